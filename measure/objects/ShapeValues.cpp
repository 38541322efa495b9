// The calibration of an object's values in its layer set, the store of its
// properties and its details' base rows. The texts of the values are the
// measures' (ShapeMeasures.cpp), their rows ShapeRows.cpp's.

#include "measure/objects/Shape.h"

#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/ShapeScripts.h"
#include "measure/units/LengthUnitTable.h"

#include <cfloat>

namespace {

double CurrentUnitFactor()
{
    if (CurrentLengthUnit < 0 || CurrentLengthUnit >= kLengthUnitSlots)
        return -1.0;
    return LengthUnitTable[std::size_t(CurrentLengthUnit)].factor;
}

} // namespace

// --- Calibration -------------------------------------------------------------------

bool Shape::IsCalibrated() const
{
    const LayerSet* set = Set();
    return set && set->resolution > DBL_EPSILON && CurrentUnitFactor() > 0.0;
}

double Shape::GetPixelsPerUnit() const
{
    return IsCalibrated() ? Set()->resolution / CurrentUnitFactor() : 1.0;
}

// --- Properties ----------------------------------------------------------------------

void Shape::OnPropertyStored()
{
    if (layer)
        layer->OnShapeChanged(this);
    NotifyChange(MC_PROPERTY);
}

// --- Details ---------------------------------------------------------------------------

bool Shape::GetDetails(ShapeDetails* details, bool useCache)
{
    if (!details)
        return false;
    AddScriptRows(*this, details, useCache);
    return true;
}
