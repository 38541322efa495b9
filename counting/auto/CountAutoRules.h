#pragma once
// The rules of the automatic counting dialog and its colour-cube page that need no
// window: what a rename, a chosen colour and a picked colour do to a category,
// the blocks a recount hands the image-processing library, and the stored
// tolerances of the colour cube.

#include "view/counting/CountRecords.h"

#include <QString>

#include <optional>
#include <vector>

class ProfileStore;

// The list's columns.
enum CountAutoColumn
{
    CountColumnEnable = 0,
    CountColumnName = 1,
    CountColumnColor = 2,
    CountColumnLabelColor = 3,
};

// The name an in-place edit leaves: its text trimmed at both ends, when that is
// neither empty nor the current name.
std::optional<QString> RenamedCategory(const QString& typed, const QString& current);

// A colour chosen in the popup of a colour column (-1 is the popup's automatic
// entry: 255 for the objects, 65280 for the labels). True when the category changed.
bool SetChosenColor(CountCategory& category, int column, int colour);

// Both block arrays of a recount: every category in order, disabled ones included.
// The method blocks point into the categories' cube vectors.
struct CountRunBlocks
{
    std::vector<SegmMethodBlock> methods;
    std::vector<SegmRenderBlock> renders;
};
CountRunBlocks MakeCountRunBlocks(const std::vector<CountCategory>& categories, int levelScale);

// Runs all categories on a segmentation (null arrays when there are none) through
// `run`, the library's olvo_segm_pro unless a caller records the runs.
using CountRunCall = std::int32_t (*)(OlvoSegmHandle, BITMAPINFOHEADER*, std::int32_t, const SegmMethodBlock*,
                                      const SegmRenderBlock*);
std::int32_t RunCountCategories(OlvoSegmHandle handle, BITMAPINFOHEADER* image,
                                const std::vector<CountCategory>& categories, int levelScale,
                                CountRunCall run = &olvo_segm_pro);

// The box around a picked colour: each channel ± its tolerance, held to
// 0..maxLevel; invert 1 when the page picks colours to exclude.
CountCubeRange PickedCube(int red, int green, int blue, int redTolerance, int greenTolerance, int blueTolerance,
                          int maxLevel, bool exclude);

// The colour cube's tolerances of one image depth ("tr24", "tg24", "tb24" for 24
// bits per pixel): 10 levels of 8 bits by default, held to 0..CountMaxLevel.
struct CubeTolerances
{
    int red = 0;
    int green = 0;
    int blue = 0;
};
CubeTolerances ReadCubeTolerances(const ProfileStore& profile, int bitsPerPixel);
void WriteCubeTolerances(ProfileStore& profile, int bitsPerPixel, const CubeTolerances& tolerances);

// The histogram page's markers, in the graph's channel order (0 blue or hue,
// 1 green or saturation, 2 red or value).
struct CountMarkers
{
    std::uint16_t lows[3] = {0, 0, 0};
    std::uint16_t highs[3] = {0, 0, 0};
};
// Each pair ordered: red (or value) from channel 2, green from 1, blue (or hue) from 0.
CountColorRange RangeFromMarkers(const CountMarkers& markers);
// An existing category's range as markers, each level cut to 16 bits.
CountMarkers MarkersFromRange(const CountColorRange& range);
// A new category: lows 0, highs the library's suggestions in reverse channel order
// (suggestion 0 is channel 2), or the top level when there are none.
CountMarkers NewCategoryMarkers(int maxLevel, const std::uint16_t* suggestions);
// A value typed into the low or high edit of a channel, clamped to 0..maxLevel; a
// low above the high (or a high below the low) swaps the two.
void ApplyMarkerEdit(CountMarkers& markers, bool low, int channel, unsigned value, int maxLevel);
// The characters a level edit takes: the decimal digits of the top level.
int LevelEditDigits(int maxLevel);
// The probe line of the histogram page: "RGB: " (or "HSV: ") off the image, else
// the three levels.
QString HistogramProbeText(bool rgb, int c0, int c1, int c2);
