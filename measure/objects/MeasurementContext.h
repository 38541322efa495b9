#pragma once
// The measurement settings of a run that objects, layers, panes and pages read:
// the records new objects copy, the prefixes of their automatic names, the column
// layout of the measurement list, the CSV log and the user's tables. The
// application owns the program's and hands it to the image windows (whose layer
// sets keep it), the measurement panes, tools and pages; a test makes its own.

#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/ObjectDefaults.h"

#include <QString>

struct LayerSet;

struct MeasurementContext
{
    // The factory values; the column titles in the language of that moment.
    MeasurementContext();

    ObjectDefaultsRecord defaults;
    ObjectNamePrefixes prefixes;
    // The live layout of the measurement list, which its rows, exports and
    // reports follow.
    MeasureColumnTable columns;
    // The measurement pane's CSV log: while on, deleting objects asks nothing and
    // the rows of objects that go are appended to the file the user chose.
    struct CsvLog
    {
        bool on = false;
        QString path; // empty until one was chosen
    } csvLog;
    // The user's measurement types, column types, row types, scripts and column
    // presets.
    MeasureTableSet tables;

    // Every object record back to its factory values (the text font from the menu
    // font now), and the factory column layout.
    void ResetDefaults();
};

// The factory settings, which objects outside a set and sets made without the
// run's read.
const MeasurementContext& FactoryMeasurementContext();
// The settings a set keeps, else the factory ones (no set, or one made without).
const MeasurementContext& ContextOf(const LayerSet* set);
