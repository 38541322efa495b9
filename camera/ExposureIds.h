#pragma once
// The exposure group's controls by id, the same on every kind of camera (camera
// SDK, network, video-class with or without a bridge chip; the trigger group's
// video mode has them too), and the anti-flicker group's: the dialogs build their
// controls under these, and what drives the dialogs (their tests) finds them by
// the same names. The anti-flicker radios are kFlickerRadio50/60/Dc
// (BridgeExposureText.h).

namespace exposure_ids {

// Automatic exposure and its target (or the exposure compensation).
inline constexpr int kAutoBox = 1129;
inline constexpr int kTargetLabel = 1141, kTargetSlider = 1132, kTargetText = 1139;
// Exposure time and gain: a slider and the value beside it (a button that opens
// the typed entry where the camera takes a typed value).
inline constexpr int kTimeSlider = 1137, kTimeValue = 1144;
inline constexpr int kGainSlider = 1142, kGainValue = 1157;
inline constexpr int kDefaults = 1316;
// The low-light compensation box of video-class cameras.
inline constexpr int kCompensationBox = 1411;

} // namespace exposure_ids

namespace anti_flicker_ids {

// The note that explains what anti-flicker does to the exposure time.
inline constexpr int kNote = 1104;

} // namespace anti_flicker_ids
