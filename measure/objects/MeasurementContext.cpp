#include "measure/objects/MeasurementContext.h"

#include "measure/objects/LayerSet.h"

const MeasurementContext& FactoryMeasurementContext()
{
    // Constant: made once, when first asked, with the menu font of that moment.
    static const MeasurementContext factory;
    return factory;
}

const ObjectDefaultsRecord& FactoryObjectDefaults()
{
    return FactoryMeasurementContext().defaults;
}

const MeasurementContext& ContextOf(const LayerSet* set)
{
    return set && set->context ? *set->context : FactoryMeasurementContext();
}

MeasurementContext::MeasurementContext()
{
    SetFactoryColumnLayout(columns);
}

void MeasurementContext::ResetDefaults()
{
    // The initialisers are the one table of factory values; the text font's
    // default is taken from the menu font now.
    defaults = ObjectDefaultsRecord();
    SetFactoryColumnLayout(columns);
}
