#pragma once
// The calibration dialog's controls by id (their object names): the dialog makes
// its controls under these, and what drives the dialog (its tests) finds them by
// the same names.

namespace calibrate_ids {

// The calibration's name, and the known length of the line in a unit.
inline constexpr int kName = 1147, kLength = 1041, kUnits = 1143;
// The line's length in pixels, and the resolution that follows.
inline constexpr int kPixels = 1050, kResolution = 1057;
// Picks the line's other end in the image; applies the calibration to the image.
inline constexpr int kEndPoint = 1092, kApply = 1093;
inline constexpr int kPicture = 1141;

} // namespace calibrate_ids
