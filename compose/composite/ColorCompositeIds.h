#pragma once
// The colour composite dialog's controls by id: the dialog builds its controls
// under these, and what drives the dialog (its tests) finds them by the same names.

namespace color_composite_ids {

// The channel list.
inline constexpr int kChannels = 1185;
// The source row of a composite of stills: its label, the open pictures, the
// source order button. "Add" assigns the source (or, live, the colour) to a channel.
inline constexpr int kSourcesLabel = 1177, kSources = 1178, kSourceOrder = 1101, kAdd = 1175;
// The buttons beside the list.
inline constexpr int kDye = 1255, kItem = 1181, kPreset = 1092;
// Whether the controls below act on all channels or the selected one.
inline constexpr int kAll = 1195, kSelected = 1200;
// The offset arrows, the button back to 0,0, and the offset shown.
inline constexpr int kUp = 1346, kLeft = 1225, kCentre = 1205, kRight = 1213, kDown = 1350;
inline constexpr int kHorizontalOffset = 1206, kVerticalOffset = 1207;
// Brightness, contrast and gamma: the labels (three ids on from kLevelLabels),
// the sliders and the values beneath them.
inline constexpr int kLevelLabels = 1233;
inline constexpr int kBrightness = 1232, kContrast = 1240, kGamma = 1242;
inline constexpr int kBrightnessValue = 1237, kContrastValue = 1245, kGammaValue = 1308;
inline constexpr int kReset = 1251, kBestFit = 1247;

} // namespace color_composite_ids
