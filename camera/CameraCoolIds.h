#pragma once
// The cooling group's controls by id: the dialog builds its controls under these,
// and what drives the dialog (its tests) finds them by the same names.

namespace cool_ids {

// The fan's speed, or the heater's level on a camera with a heater only.
inline constexpr int kTrackbar = 1409;
// The cooler (TEC): on and off, the target temperature and its apply button, the power.
inline constexpr int kTecBox = 1141;
inline constexpr int kOn = 1215, kOff = 1140;
inline constexpr int kTargetLabel = 1182, kTarget = 1039, kApply = 1092;
inline constexpr int kPowerLabel = 1190, kPower = 1184;
inline constexpr int kFanBox = 1177;
// The heater's high setting.
inline constexpr int kHigh = 1314;

} // namespace cool_ids
