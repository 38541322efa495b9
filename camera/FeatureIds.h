#pragma once
// The camera feature groups' controls by id (black level, sharpening, noise
// reduction, binning; sampling, speed, precise frame rate, bit rate, light source,
// codec): the dialogs build their controls under these, and what drives the
// dialogs (their tests) finds them by the same names. Each group is a window of
// its own, so the groups share ids: every one with a slider has it under 1409.

// Black level, sharpening and noise reduction: the slider, its value, the top of
// its scale and (sharpening and noise reduction) the bottom's "disabled" text.
// Binning: the factor and the method.
namespace feature_ids {

inline constexpr int kSlider = 1409, kValue = 1552, kMaximum = 1698, kLowEnd = 1141;
inline constexpr int kBinningNumber = 1147, kBinningMethod = 1143;

} // namespace feature_ids

namespace stream_ids {

// The speed, frame rate, bit rate or light level.
inline constexpr int kSlider = 1409;
// The note on what the speed or frame rate does, and the speed scale's top end.
inline constexpr int kNote = 1104, kSpeedHigh = 1314;
// Sampling radios.
inline constexpr int kBin = 1394, kSkip = 1395;
// Precise group: frame-rate value and range, bandwidth slider and value, and the
// labels above the two sliders.
inline constexpr int kRateValue = 1141, kRateRange = 1182, kBandwidth = 1646, kBandwidthValue = 1177;
inline constexpr int kRateLabel = 1738, kBandwidthLabel = 1739;
// Bit rate and light source: the ends, the value and (bit rate) Defaults.
inline constexpr int kLow = 1337, kHigh = 1341, kValue = 1576, kBpsDefaults = 1344;
// Codec list and Defaults.
inline constexpr int kCodecList = 1143, kCodecDefaults = 1352;

} // namespace stream_ids
