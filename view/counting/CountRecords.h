#pragma once
// The records of the automatic count that every image view keeps: its categories
// with their methods, colours and size limits, and the flat blocks the
// segmentation of the image-processing library takes for a run or a preview.

#include "libs/ostimar/olvo.h"

#include <QChar>
#include <QString>

#include <cstdint>
#include <vector>

class ProfileStore;

// The largest single-precision value as a double: "no upper limit".
inline constexpr double kCountNoLimit = 3.4028234663852886e38;

// A colour box: levels of red, green and blue (value, saturation and hue for the
// HSV histogram).
struct CountColorRange
{
    std::int32_t rmin = 0, rmax = 0, gmin = 0, gmax = 0, bmin = 0, bmax = 0;
};

// A box of the colour-cube method around a picked colour; invert 1 removes its
// colours instead of adding them.
struct CountCubeRange
{
    CountColorRange range;
    std::int32_t invert = 0;
};
// The library reads a category's own vector of these as its cube ranges.
static_assert(sizeof(CountCubeRange) == sizeof(SegmCubeRange));
static_assert(offsetof(CountCubeRange, invert) == offsetof(SegmCubeRange, invert));

// How a category's objects are found.
struct CountMethodParam
{
    std::int32_t enable = 0; // the category takes part in the count
    std::int32_t method = 0; // 0 RGB histogram, 1 HSV histogram, 2 colour cube, 3 watershed,
                             // 4 Otsu dark, 5 Otsu bright
    CountColorRange range;   // methods 0 and 1
    std::vector<CountCubeRange> cubes; // method 2
};

// The label colour and the size filters of a category.
struct CountExtra
{
    std::uint32_t labelcolor = 65280; // 0x00BBGGRR
    std::int32_t bEnableArea = 1;
    double minArea = 10.0;
    double maxArea = kCountNoLimit;
    QString strminArea = QStringLiteral("10");
    QString strmaxArea;
    std::int32_t bEnablePerimeter = 0;
    double minPerimeter = 0.0;
    double maxPerimeter = kCountNoLimit;
    QString strminPerimeter;
    QString strmaxPerimeter;
};

struct CountCategory
{
    QString name;
    std::uint32_t color = 255; // the colour its objects are painted in, 0x00BBGGRR
    CountMethodParam param;
    CountExtra extra;
};

// A new category with the defaults of ("CountOption", "ocolor", "color", "area",
// "perimeter").
CountCategory NewCountCategory(const ProfileStore& profile);

// A mark in image pixels: manual marks count rows from the top, split strokes from
// the bottom.
struct CountMark
{
    std::int32_t x = 0, y = 0;
};
static_assert(sizeof(CountMark) == 8);

// The levels of an image of `bits` bits per pixel: the factor from 8-bit levels
// (2^(bits/3 - 8) for 30- to 48-bit images, else 1) and the largest level.
int CountLevelScale(int bits);
int CountMaxLevel(int bits);

// The flat form of a method; the cube pointer refers to param's own vector and is
// valid while it is unchanged.
SegmMethodBlock MakeSegmRenderParams(const CountMethodParam& param);
// How a category is painted and filtered: the colour in the image's levels, each
// pair of limits ordered (or 0 up to no limit with its filter off), the label
// colour as it is.
SegmRenderBlock MakeSegmRenderBlock(std::uint32_t color, const CountExtra& extra, int scale);

// Reads a limit text of the options dialog: trimmed, then a decimal number with
// the user's decimal separator and nothing after it. An empty text gives
// `emptyValue`. False for anything else.
bool ParseCountLimit(const QString& text, QChar decimalSeparator, double emptyValue, double& value);
