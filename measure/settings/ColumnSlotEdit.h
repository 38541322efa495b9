#pragma once
// Editing a working copy of the measurement list's column slots: moving a column
// and going back to the program's order.

#include "measure/objects/MeasureTables.h"

// Exchanges two slots whole: width, visible flag, title and kind.
void SwapColumnSlots(MeasureColumnTable& table, int a, int b);

// The built-in columns in the program's order (the first 13 shown), then every
// user column type, shown, in the order of ColtypeTable; the types become visible
// as well. Widths stay with their slots.
void SetDefaultColumnOrder(MeasureTableSet& tables, MeasureColumnTable& table);

// Whether two tables are the same in every slot.
bool SameColumnTables(const MeasureColumnTable& a, const MeasureColumnTable& b);
