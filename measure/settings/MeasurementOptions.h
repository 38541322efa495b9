#pragma once
// The measurement options sheet: general options, length units, angle unit,
// measurement list and object defaults, on pages 0 to 4.

// Shows the sheet modally on `startPage`.
void ShowMeasurementOptions(int startPage);
