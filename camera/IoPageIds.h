#pragma once
// The trigger sheet's input/output pages by their controls' ids: the pages build
// their controls under these, and what drives the pages (their tests) finds them
// by the same names.

// Input/output control: one GPIO line at a time.
namespace io_control_ids {

// The line, its mode, the text over the mode, the inverter and the activation.
inline constexpr int kLine = 1615, kGpioMode = 1608, kFormat = 1609, kInverter = 1610, kActivation = 1612;
// The input's debouncer and trigger delay, each with its up-down and range text.
inline constexpr int kDebouncer = 1614, kDebouncerUpDown = 1149, kDebouncerRange = 1627;
inline constexpr int kTriggerDelay = 1624, kTriggerDelayUpDown = 1167, kTriggerDelayRange = 1628;
// The counter and its sources.
inline constexpr int kCounterSource = 1616, kPwmSource = 1617;
inline constexpr int kCounter = 1618, kCounterUpDown = 1448, kCounterRange = 1631, kReset = 1623;
// The output: its mode, the strobe's mode, delay and duration, or the user value.
inline constexpr int kOutputMode = 1619, kStrobeMode = 1621;
inline constexpr int kStrobeDelay = 1622, kStrobeDelayUpDown = 1353, kStrobeDelayRange = 1629;
inline constexpr int kStrobeDuration = 1613, kStrobeDurationUpDown = 1399, kStrobeDurationRange = 1630;
inline constexpr int kUserValue = 1620, kUserValueUpDown = 1155;

} // namespace io_control_ids

// Advanced input/output: the trigger mix, the shutter, the exposure-active signal
// and the serial port.
namespace io_advanced_ids {

inline constexpr int kTriggerMix = 1059, kShutter = 1152, kExposureActive = 1156;
inline constexpr int kStartLine = 1057, kStartUpDown = 1149, kEndLine = 1044, kEndUpDown = 1167;
inline constexpr int kUartEnable = 1172, kBaudRate = 1143, kLineMode = 1147;
inline constexpr int kTransmit = 1041, kSend = 1101, kReceive = 1050, kRecv = 1131;

} // namespace io_advanced_ids
