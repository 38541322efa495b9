#pragma once
// The focus groups' controls by id: the dialogs build their controls under these,
// and what drives the dialogs (their tests) finds them by the same names. "Plus"
// and "Minus" name the buttons by what they show.

// Autofocus (and the focus half of autofocus with zoom).
namespace focus_ids {

inline constexpr int kSlider = 1585;
inline constexpr int kPlus = 1092, kMinus = 1101;
inline constexpr int kOnce = 1570, kCalibrate = 1556;
inline constexpr int kAuto = 1586, kManual = 1587;
// The lens's distance and the motor's position, each a button that opens the
// typed entry, and the ends of the slider's scale: the distance and position at
// the greatest position (top) and at the smallest (bottom).
inline constexpr int kDistance = 1600, kPosition = 1602;
inline constexpr int kDistanceTop = 1581, kDistanceBottom = 1582;
inline constexpr int kPositionTop = 1604, kPositionBottom = 1605;
inline constexpr int kMount = 1584;

} // namespace focus_ids

// The focus motor: three rows of steps beside focus_ids::kSlider.
namespace focus_motor_ids {

inline constexpr int kCoarsePlus = 1092, kCoarseMinus = 1101;
inline constexpr int kMediumPlus = 1131, kMediumMinus = 1093;
inline constexpr int kFinePlus = 1097, kFineMinus = 1111;

} // namespace focus_motor_ids

// The zoom half of autofocus with zoom.
namespace focus_zoom_ids {

inline constexpr int kZoomSlider = 1726, kZoomPlus = 1131, kZoomMinus = 1093;
inline constexpr int kFocusValue = 1141, kZoomValue = 1177, kFocusLabel = 1182;
inline constexpr int kReset = 1251;

} // namespace focus_zoom_ids
