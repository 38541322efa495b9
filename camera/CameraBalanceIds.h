#pragma once
// The white- and black-balance groups' controls by id: the dialogs build their
// controls under these, and what drives the dialogs (their tests) finds them by
// the same names. The black balance has the white balance's gain sliders and
// texts; a mono camera shows the green ones only.

namespace balance_ids {

// Colour temperature and tint.
inline constexpr int kTemperatureSlider = 1170, kTemperatureText = 1180;
inline constexpr int kTintSlider = 1183, kTintText = 1188;
// The gains of the three channels.
inline constexpr int kRedSlider = 1451, kGreenSlider = 1452, kBlueSlider = 1453;
inline constexpr int kRedText = 1454, kGreenText = 1455, kBlueText = 1456;
// White balance: the one-shot button, defaults, automatic, and the mode radios
// (automatic over the whole picture, manual, over the region of interest).
inline constexpr int kWhiteBalance = 1158;
inline constexpr int kDefaults = 1164;
inline constexpr int kAutoBox = 1347;
inline constexpr int kGlobalAuto = 1162, kManual = 1461, kRoi = 1463;
inline constexpr int kNote = 1138;
// Black balance: the one-shot button and defaults.
inline constexpr int kBlackBalance = 1566, kBlackDefaults = 1568;

} // namespace balance_ids
