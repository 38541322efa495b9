#pragma once
// The dark- and flat-field correction groups' controls by id: the groups build
// their controls under these, and what drives the groups (their tests) finds them
// by the same names. The two groups share the frame count, the progress, Import and
// Export; each has its own switch and capture button.

namespace correction_ids {

// The frames a capture averages: the edit, its up-down and its label.
inline constexpr int kCount = 1039, kUpDown = 1149, kCountLabel = 1177;
inline constexpr int kProgress = 1141;
inline constexpr int kInstruction = 1104;
inline constexpr int kImport = 1101, kExport = 1131;
// Dark field: the switch ("Enable") and Capture.
inline constexpr int kDarkEnable = 1450, kDarkCapture = 1092;
// Flat field: the switch and Capture.
inline constexpr int kFlatEnable = 1494, kFlatCapture = 1570;

} // namespace correction_ids
