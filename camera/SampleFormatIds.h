#pragma once
// The preview and sample-format groups' controls by id: the dialogs build their
// controls under these, and what drives the dialogs (their tests) finds them by
// the same names.

namespace preview_ids {

inline constexpr int kSnap = 1092, kRecord = 1101;
// The live resolution, the still resolution and the video format.
inline constexpr int kPreview = 1143, kStill = 1147, kFormat = 1152;

} // namespace preview_ids

namespace sample_format_ids {

// Colour or grey, and the negative.
inline constexpr int kColour = 1016, kGrey = 1018, kNegative = 1023;
// The gain modes.
inline constexpr int kHcg = 1562, kLcg = 1564, kHdr = 1594;
// The bit depth: 8 bits or the camera's high depth.
inline constexpr int kDepth8 = 1442, kDepthHigh = 1443;
// The raw format (its 8-bit and high-depth radios share the bit depth's ids).
inline constexpr int kRaw8 = kDepth8, kRawHigh = kDepthHigh, kYuv411 = 1384, kYuv422 = 1151, kRgb888 = 1446;
inline constexpr int kHorizontal = 1396, kVertical = 1398;
// The rotations by 0, 90, 180 and 270 degrees.
inline constexpr int kRotations[4] = {1197, 1207, 1206, 1029};

} // namespace sample_format_ids
