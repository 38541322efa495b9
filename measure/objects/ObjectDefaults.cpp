#include "measure/objects/ObjectDefaults.h"

#include "measure/objects/MeasureTables.h"

ObjectDefaultsRecord& ObjectDefaults()
{
    static ObjectDefaultsRecord record;
    return record;
}

void ResetMeasurementDefaults()
{
    // The initialisers are the one table of factory values; the text font's
    // default is taken from the menu font now.
    ObjectDefaults() = ObjectDefaultsRecord();
    SetFactoryColumnLayout(MeasureColumns());
}
