#pragma once
// The measurement options sheet: general options, length units, angle unit,
// measurement list and object defaults, on pages 0 to 4.

struct MeasurementContext;

// Shows the sheet over the context's settings modally on `startPage`.
void ShowMeasurementOptions(MeasurementContext& context, int startPage);
