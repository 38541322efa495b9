#pragma once
// The camera histogram group's controls by id: the dialog builds its controls
// under these, and what drives the dialog (its tests) finds them by the same names.

namespace camera_histogram_ids {

// The low and high levels with their arrows.
inline constexpr int kLowEdit = 1039, kHighEdit = 1041, kLowUpDown = 1149, kHighUpDown = 1167;
// The channel, the scale (linear or logarithmic) and the level mode.
inline constexpr int kChannelList = 1106, kScaleList = 1072, kModeList = 1053;

} // namespace camera_histogram_ids
