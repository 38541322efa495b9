#pragma once
// The colour-adjustment, miscellaneous, HDR, dynamic-defect and video-format
// groups' controls by id: the dialogs build their controls under these, and what
// drives the dialogs (their tests) finds them by the same names. The groups sit
// side by side in the camera pane but are windows of their own, so one id names
// different controls in different groups (1409 is the HDR threshold slider and the
// defect threshold slider; 1092 is HDR's Defaults, the defect group's Disable and
// the video-format group's Properties button).

// Hue, saturation, brightness, contrast and gamma: a slider, the value beside it
// and the label above it each (the bridge chip's form has the last three only).
namespace colour_ids {

inline constexpr int kHueSlider = 1388, kHueText = 1391, kHueLabel = 1390;
inline constexpr int kSaturationSlider = 1227, kSaturationText = 1211, kSaturationLabel = 1109;
inline constexpr int kBrightnessSlider = 1389, kBrightnessText = 1393, kBrightnessLabel = 1392;
inline constexpr int kContrastSlider = 1223, kContrastText = 1208, kContrastLabel = 1198;
inline constexpr int kGammaSlider = 1217, kGammaText = 1203, kGammaLabel = 1193;
inline constexpr int kDefaults = 1024;

} // namespace colour_ids

// The miscellaneous options: negative, demosaic, tone curve, low noise, anti
// shutter effect and high full-well capacity of SDK and network cameras;
// sharpness and denoise of video-class cameras (with negative and Defaults).
namespace misc_ids {

inline constexpr int kDefaults = 1352, kNegative = 1351;
inline constexpr int kTone = 1143, kToneLabel = 1144, kDemosaic = 1147, kDemosaicLabel = 1148;
inline constexpr int kLowNoise = 1354, kAntiShutter = 1059, kHighFullWell = 1355;
inline constexpr int kSharpnessSlider = 1233, kSharpnessText = 1235, kSharpnessLabel = 1234;
inline constexpr int kDenoiseSlider = 1238, kDenoiseText = 1241, kDenoiseLabel = 1239;

} // namespace misc_ids

// HDR: the threshold, its K factor and B, each a slider and its value.
namespace hdr_ids {

inline constexpr int kThresholdSlider = 1409, kThresholdText = 1141, kThresholdLabel = 1410;
inline constexpr int kKSlider = 1646, kKText = 1177, kKLabel = 1647;
inline constexpr int kBSlider = 1729, kBText = 1182, kBLabel = 1730;
inline constexpr int kDefaults = 1092;

} // namespace hdr_ids

// Dynamic defect correction: the threshold and the value, Disable and Defaults.
namespace defect_ids {

inline constexpr int kThresholdSlider = 1409, kThresholdText = 1141, kThresholdLabel = 1410;
inline constexpr int kValueSlider = 1646, kValueText = 1177, kValueLabel = 1647;
inline constexpr int kDisable = 1092, kDefaults = 1101;

} // namespace defect_ids

// The video-class camera's property and format pages.
namespace video_format_ids {

inline constexpr int kProperties = 1092, kFormat = 1101;

} // namespace video_format_ids
