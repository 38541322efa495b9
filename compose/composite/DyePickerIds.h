#pragma once
// The colour pickers' controls by id: the pickers build their controls under
// these, and what drives the pickers (their tests) finds them by the same names.

namespace dye_picker_ids {

// The hue gradient and the slider beneath it.
inline constexpr int kGradient = 1117, kHue = 1263;
// The fixed colour buttons, by the colour they show.
inline constexpr int kRed = 1174, kGreen = 1642, kBlue = 1276, kYellow = 1189, kCyan = 1194, kMagenta = 1199,
                     kWhite = 1204;
// The dye list, its label and the swatch of the chosen dye.
inline constexpr int kDyeLabel = 1281, kDyes = 1280, kDyeSwatch = 1082;
// The selected and the current colour: label, swatch and text each.
inline constexpr int kSelectedLabel = 1266, kSelectedSwatch = 1212, kSelectedText = 1268;
inline constexpr int kCurrentLabel = 1267, kCurrentSwatch = 1219, kCurrentText = 1271;
// The image picker's "Background" box.
inline constexpr int kBackground = 1059;

} // namespace dye_picker_ids
