/*
 * Prepares the automatic count's data for the segmentation library: default categories from the
 * profile, level ranges by bit depth, and flat blocks for methods and painting. CountLevelScale
 * supplies the factor with which MakeSegmRenderBlock lifts 8-bit colours to the image's levels.
 * ParseCountLimit turns typed limits into numbers and leaves its output alone on failure.
 */
#include "view/counting/CountRecords.h"

#include "platform/ProfileStore.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

CountCategory NewCountCategory(const ProfileStore& profile)
{
    const QString section = QStringLiteral("CountOption");
    CountCategory category;
    // Colours are 0x00BBGGRR, so the fallback 255 is pure red and 65280 below is pure green.
    category.color = std::uint32_t(profile.GetInt(section, QStringLiteral("ocolor"), 255));
    category.extra.labelcolor = std::uint32_t(profile.GetInt(section, QStringLiteral("color"), 65280));
    category.extra.bEnableArea = profile.GetInt(section, QStringLiteral("area"), 1);
    category.extra.bEnablePerimeter = profile.GetInt(section, QStringLiteral("perimeter"), 0);
    return category;
}

static bool IsDeepCountDepth(int bits)
{
    // Three channels of 10, 12, 14 or 16 bits. Other depths, 32 included, count as 8 bits per
    // channel.
    return bits == 30 || bits == 36 || bits == 42 || bits == 48;
}

int CountLevelScale(int bits)
{
    // For 36 bits, 12 per channel, this is 1 << 4 = 16, and the largest level below is 4095.
    return IsDeepCountDepth(bits) ? 1 << (bits / 3 - 8) : 1;
}

int CountMaxLevel(int bits)
{
    return IsDeepCountDepth(bits) ? (1 << (bits / 3)) - 1 : 255;
}

SegmMethodBlock MakeSegmRenderParams(const CountMethodParam& param)
{
    SegmMethodBlock block;
    // With no cubes this leaves the count at zero and the pointer null.
    std::memset(&block, 0, sizeof block);
    block.enable = param.enable;
    block.method = param.method;
    block.rmin = param.range.rmin;
    block.rmax = param.range.rmax;
    block.gmin = param.range.gmin;
    block.gmax = param.range.gmax;
    block.bmin = param.range.bmin;
    block.bmax = param.range.bmax;
    if (!param.cubes.empty()) {
        block.cubeCount = std::uint32_t(param.cubes.size());
        // Seven int32 each, as the library reads them.
        block.cubes = reinterpret_cast<const SegmCubeRange*>(param.cubes.data());
    }
    return block;
}

SegmRenderBlock MakeSegmRenderBlock(std::uint32_t color, const CountExtra& extra, int scale)
{
    SegmRenderBlock block;
    std::memset(&block, 0, sizeof block);
    const std::uint32_t s = std::uint32_t(scale);
    // Blue sits in the high byte and red in the low one. At 48 bits the scale is 256, so a level
    // of 255 becomes 65280.
    block.blue = ((color >> 16) & 0xFF) * s;
    block.green = ((color >> 8) & 0xFF) * s;
    block.red = (color & 0xFF) * s;
    // Limits entered the wrong way round still work: 500 and 10 give a largest of 500 and a
    // smallest of 10.
    block.largestArea = extra.bEnableArea ? std::max(extra.minArea, extra.maxArea) : kCountNoLimit;
    block.smallestArea = extra.bEnableArea ? std::min(extra.minArea, extra.maxArea) : 0.0;
    block.largestPerimeter =
        extra.bEnablePerimeter ? std::max(extra.minPerimeter, extra.maxPerimeter) : kCountNoLimit;
    block.smallestPerimeter = extra.bEnablePerimeter ? std::min(extra.minPerimeter, extra.maxPerimeter) : 0.0;
    block.labelColor = extra.labelcolor;
    return block;
}

bool ParseCountLimit(const QString& text, QChar decimalSeparator, double emptyValue, double& value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        value = emptyValue;
        return true;
    }
    QByteArray ascii;
    for (QChar c : trimmed) {
        // The separator is tested before the point, or a point would be refused even where it is
        // the separator. With a comma, "12,5" reads as 12.5 and "1.5" is refused.
        if (c == decimalSeparator)
            ascii += '.';
        else if (c == u'.' || c.unicode() > 0x7F)
            return false; // a point is no decimal separator where the comma is one
        else
            ascii += char(c.unicode());
    }
    // The C locale reads the point only, whatever the process's locale is.
    bool ok = false;
    const double parsed = QLocale::c().toDouble(QString::fromLatin1(ascii), &ok);
    // Texts such as "inf" can parse as numbers, but a limit must be finite.
    if (!ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}
