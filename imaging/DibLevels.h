#pragma once
// Tone curves, value ranges, the black-and-white threshold, pseudo colour and the
// measurements their dialogs show (channel histogram, median grey level, Otsu's
// level).
// Indexed images (1, 4 and 8 bits) are changed through their colour table, 24-bit
// images pixel by pixel. Results: 1 done, 0 nothing done; no messages.
//
// Luminance (threshold, median): 0.3 red + 0.59 green + 0.11 blue in single
// precision, in that order. Grey level (histogram): (30 red + 59 green + 11 blue)
// / 100 in integers.

#include "imaging/PackedDib.h"

#include <array>
#include <cstdint>

// Four consecutive curves of 256 entries: master, red, green, blue. The low byte of
// entry v is the output level for input level v.
constexpr int kCurveEntries = 256;
constexpr int kCurveCount = 4;

// Maps every level through the curves: the colour-table entries of 1- and 4-bit
// images through the master curve only; an 8-bit image with exactly 256 entries
// gets the master curve itself as its table when it is grey, else each entry goes
// through the master curve and then its channel's curve (8-bit images with another
// table size stay as they are); 24-bit pixels like the colour entries. 1 also when
// nothing applies, 0 without an image or curves.
int DibApplyCurves(PackedDib* dib, const std::int32_t* curves);

// Stretches [low, high] to 0..255: below low 0, above high 255, else
// (v - low) * 255 / (high - low). A high not above low becomes low + 1, and the
// caller's value is updated. Colour-table entries at 1, 4 and 8 bits, every byte
// of the pixels at 24. 0 for other depths.
int DibApplyRange(PackedDib* dib, int* low, int* high);

// Finds the range from the 0.5 % and 99.5 % points of the channel histograms (of
// the pixels at 24 bits, of the table entries, each once, at 1, 4 and 8), takes the
// smallest low and the smallest high of the three channels, stretches as
// DibApplyRange does and reports the range in `low` and `high`. 0 for other depths.
int DibAutoRange(PackedDib* dib, int* low, int* high);

// Replaces the image in the slot by a 1-bit black (entry 0) and white (entry 1)
// image: luminance above the threshold white, below black, equal white only when
// the threshold is above 128. A 1-bit image keeps its pixels and has its two
// entries turned black or white (equal: white from 128 on). 0 without an image,
// for depths other than 1, 4, 8 and 24, or without memory (the slot unchanged).
int DibThreshold(PackedDib** slot, int threshold);

// The median of the truncated luminance of all pixels, moved down by one level
// when the cumulative count of the level below lies nearer to half the pixels.
// 0 for other depths.
int DibMedianLuminance(const PackedDib* dib);

// Otsu's level of a 256-level histogram: the level k that best splits the levels
// up to k from those above (the largest variance between the two classes; the
// middle of several equal ones). A histogram of one level gives that level, an
// empty one 0.
int OtsuLevel(const std::array<std::uint64_t, 256>& histogram);
// The black-and-white threshold of Binary's Best Fit: Otsu's level of the
// truncated luminance of all pixels, which parts the dark from the bright objects
// of a picture whatever their areas. 0 for other depths.
int DibAutoThreshold(const PackedDib* dib);

// Gives a grey-table image the colours of `colors` (one per table entry, the fourth
// byte not read). 0 without an image or colours, and for colour images.
int DibApplyPseudoColor(PackedDib* dib, const RGBQUAD* colors);

// Histogram kinds.
constexpr int kHistogramRed = 1;
constexpr int kHistogramGreen = 2;
constexpr int kHistogramBlue = 3;
constexpr int kHistogramGrey = 4;

// Counts one channel (of the table entry at 1, 4 and 8 bits) or the grey level of
// every pixel into 256 counters, cleared first. Counting grey levels also greys
// the entries or pixels counted. A 1-bit image with another kind gives 0, other
// images then stay uncounted and give 1. 0 without an image or counters, and for
// depths other than 1, 4, 8 and 24.
int DibChannelHistogram(PackedDib* dib, std::uint32_t* counters, int kind);
