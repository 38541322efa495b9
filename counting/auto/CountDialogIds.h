#pragma once
// The automatic counting's dialogs by their controls' ids (their object names):
// the dialogs make their controls under these, and what drives the dialogs (their
// tests) finds them by the same names.

namespace count_auto_ids {

// The list of counted colour ranges and its buttons.
inline constexpr int kList = 1136;
inline constexpr int kAdd = 1092, kDelete = 1101, kEdit = 1131, kOptions = 1093, kPreset = 1542;

} // namespace count_auto_ids

namespace count_option_ids {

// The colours of the objects and of their labels.
inline constexpr int kLabelColor = 1078, kObjectColor = 1082;
// The limits of what counts as an object: its area and its perimeter.
inline constexpr int kArea = 1066, kMinArea = 1039, kMaxArea = 1041;
inline constexpr int kPerimeter = 1076, kMinPerimeter = 1044, kMaxPerimeter = 1048;
inline constexpr int kPreset = 1542;

} // namespace count_option_ids

namespace count_global_ids {

inline constexpr int kOutline = 1061, kShape = 1065, kWithHoles = 1447;
inline constexpr int kLabelMethod = 1070, kLabelType = 1072;

} // namespace count_global_ids
