#pragma once
// The trigger group's controls by id: the dialog builds its controls under these,
// and what drives the dialog (its tests) finds them by the same names.

namespace trigger_ids {

// Capturing.
inline constexpr int kSnap = 1092, kRecord = 1101;
inline constexpr int kPreview = 1147, kStill = 1047, kFormat = 1166, kSource = 1496;
// The two modes.
inline constexpr int kVideoRadio = 1162, kTriggerRadio = 1461;
// Video mode: automatic exposure, exposure time and gain.
inline constexpr int kAutoBox = 1129, kTargetLabel = 1465, kTargetText = 1139, kTargetSlider = 1132;
inline constexpr int kExposureLabel = 1466, kExposureButton = 1144, kExposureSlider = 1137;
inline constexpr int kGainLabel = 2000, kGainButton = 1157, kGainSlider = 1142;
// Trigger mode: the source, the exposure time in three units, the gain and the runs.
inline constexpr int kSourceLabel = 1104, kTimeLabel = 2001;
inline constexpr int kSeconds = 1434, kSecondsUpDown = 1431, kMillis = 1480, kMillisUpDown = 1436;
inline constexpr int kMicros = 1435, kMicrosUpDown = 1154, kUnitS = 1486, kUnitMs = 1488, kUnitUs = 1490;
inline constexpr int kTrigGainLabel = 2002, kTrigGain = 1433, kTrigGainUpDown = 1430;
inline constexpr int kSingle = 1467, kLoop = 1468, kMultiple = 1471;
inline constexpr int kBurst = 1474, kBurstUpDown = 1476, kOptions = 1478;

} // namespace trigger_ids
