#pragma once
// The measurement tables of the table tests, standing where the application's
// measurement context holds its own: one per test program, which each test
// empties as it starts.

#include "measure/objects/MeasureTables.h"

inline MeasureTableSet& TestMeasureTables()
{
    static MeasureTableSet tables;
    return tables;
}
