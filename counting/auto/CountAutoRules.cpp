/*
 * Turns what the user picks, types or stores in the counting dialogs into category data, and hands
 * whole category lists to the segmentation call. A list becomes two parallel block arrays, a
 * picked colour becomes a clamped box, and typed levels become low/high marker pairs. Levels are
 * plain integers, and the caller supplies the image's top level or its depth. The tolerance
 * functions keep their values in the profile store, under one key for each channel and depth.
 */
#include "counting/auto/CountAutoRules.h"

#include "platform/ProfileStore.h"

#include <algorithm>

std::optional<QString> RenamedCategory(const QString& typed, const QString& current)
{
    const QString name = typed.trimmed();
    if (name.isEmpty() || name == current)
        return std::nullopt;
    return name;
}

bool SetChosenColor(CountCategory& category, int column, int colour)
{
    std::uint32_t* target = nullptr;
    std::uint32_t automatic = 0;
    if (column == CountColumnColor) {
        target = &category.color;
        automatic = 255;
    } else if (column == CountColumnLabelColor) {
        target = &category.extra.labelcolor;
        automatic = 65280;
    } else {
        return false;
    }
    const std::uint32_t value = colour == -1 ? automatic : std::uint32_t(colour);
    // Choosing the colour already in place reports no change: with 255 stored for the objects,
    // both -1 and 255 return false.
    if (*target == value)
        return false;
    *target = value;
    return true;
}

CountRunBlocks MakeCountRunBlocks(const std::vector<CountCategory>& categories, int levelScale)
{
    CountRunBlocks blocks;
    blocks.methods.reserve(categories.size());
    blocks.renders.reserve(categories.size());
    // Both arrays are filled in the same pass, so entry i of each belongs to category i. The list
    // must stay alive and unmodified while the blocks are in use, because they point into its
    // cubes.
    for (const CountCategory& category : categories) {
        blocks.methods.push_back(MakeSegmRenderParams(category.param));
        blocks.renders.push_back(MakeSegmRenderBlock(category.color, category.extra, levelScale));
    }
    return blocks;
}

std::int32_t RunCountCategories(OlvoSegmHandle handle, BITMAPINFOHEADER* image,
                                const std::vector<CountCategory>& categories, int levelScale, CountRunCall run)
{
    const CountRunBlocks blocks = MakeCountRunBlocks(categories, levelScale);
    // An empty vector's data() need not be null, so the empty case passes null explicitly.
    const bool none = categories.empty();
    return run(handle, image, std::int32_t(categories.size()), none ? nullptr : blocks.methods.data(),
                           none ? nullptr : blocks.renders.data());
}

CountCubeRange PickedCube(int red, int green, int blue, int redTolerance, int greenTolerance, int blueTolerance,
                          int maxLevel, bool exclude)
{
    // Signed arithmetic lets c - t fall below zero before the clamp. With tolerance 10 and top
    // level 255, a channel at 5 gives 0..15 and one at 250 gives 240..255.
    const auto low = [maxLevel](int c, int t) { return std::int32_t(std::clamp(c - t, 0, maxLevel)); };
    const auto high = [maxLevel](int c, int t) { return std::int32_t(std::clamp(c + t, 0, maxLevel)); };
    CountCubeRange cube;
    cube.range = {low(red, redTolerance),     high(red, redTolerance),   low(green, greenTolerance),
                  high(green, greenTolerance), low(blue, blueTolerance), high(blue, blueTolerance)};
    cube.invert = exclude ? 1 : 0;
    return cube;
}

namespace {

const QString kCubeSection = QStringLiteral("CountColorCubeDlg");

QString ToleranceKey(char channel, int bitsPerPixel)
{
    // The depth is part of the key, so tolerances set on 8-bit channels do not carry over to a
    // deeper image.
    return QStringLiteral("t%1%2").arg(QChar::fromLatin1(channel)).arg(bitsPerPixel);
}

} // namespace

CubeTolerances ReadCubeTolerances(const ProfileStore& profile, int bitsPerPixel)
{
    const int fallback = 10 * CountLevelScale(bitsPerPixel);
    const int maxLevel = CountMaxLevel(bitsPerPixel);
    const auto read = [&](char channel) {
        // The clamp follows the read, so a stored value outside the depth's range is also brought
        // into it.
        return std::clamp(profile.GetInt(kCubeSection, ToleranceKey(channel, bitsPerPixel), fallback), 0, maxLevel);
    };
    return {read('r'), read('g'), read('b')};
}

void WriteCubeTolerances(ProfileStore& profile, int bitsPerPixel, const CubeTolerances& tolerances)
{
    profile.WriteInt(kCubeSection, ToleranceKey('r', bitsPerPixel), tolerances.red);
    profile.WriteInt(kCubeSection, ToleranceKey('g', bitsPerPixel), tolerances.green);
    profile.WriteInt(kCubeSection, ToleranceKey('b', bitsPerPixel), tolerances.blue);
}

CountColorRange RangeFromMarkers(const CountMarkers& m)
{
    // The markers may arrive crossed: a low of 200 with a high of 50 comes out as 50..200.
    const auto lo = [&](int c) { return std::int32_t(std::min(m.lows[c], m.highs[c])); };
    const auto hi = [&](int c) { return std::int32_t(std::max(m.lows[c], m.highs[c])); };
    return {lo(2), hi(2), lo(1), hi(1), lo(0), hi(0)};
}

CountMarkers MarkersFromRange(const CountColorRange& r)
{
    CountMarkers m;
    m.lows[0] = std::uint16_t(r.bmin);
    m.lows[1] = std::uint16_t(r.gmin);
    m.lows[2] = std::uint16_t(r.rmin);
    m.highs[0] = std::uint16_t(r.bmax);
    m.highs[1] = std::uint16_t(r.gmax);
    m.highs[2] = std::uint16_t(r.rmax);
    return m;
}

CountMarkers NewCategoryMarkers(int maxLevel, const std::uint16_t* suggestions)
{
    CountMarkers m;
    // When given, suggestions must hold three values; 2 - c reverses them, so suggestion 0 lands
    // in highs[2].
    for (int c = 0; c < 3; ++c)
        m.highs[c] = suggestions ? suggestions[2 - c] : std::uint16_t(maxLevel);
    return m;
}

void ApplyMarkerEdit(CountMarkers& m, bool low, int channel, unsigned value, int maxLevel)
{
    if (channel < 0 || channel > 2)
        return;
    // A negative top level is raised to 0 first; cast to unsigned as it is, it would become a huge
    // limit.
    const auto v = std::uint16_t(std::min<unsigned>(value, unsigned(std::max(maxLevel, 0))));
    std::uint16_t& lowLevel = m.lows[channel];
    std::uint16_t& highLevel = m.highs[channel];
    if (low) {
        lowLevel = v;
        // Crossing swaps instead of refusing: with 50..100, typing 120 as the low gives 100..120.
        // Typing 30 as the high gives 30..50 in the other branch.
        if (highLevel < v) {
            lowLevel = highLevel;
            highLevel = v;
        }
    } else {
        highLevel = v;
        if (v < lowLevel) {
            highLevel = lowLevel;
            lowLevel = v;
        }
    }
}

int LevelEditDigits(int maxLevel)
{
    // 255 gives 3 and 65535 gives 5; a top level of 0 or below still leaves one character.
    return int(QString::number(std::max(maxLevel, 0)).size());
}

QString HistogramProbeText(bool rgb, int c0, int c1, int c2)
{
    const QString model = rgb ? QStringLiteral("RGB") : QStringLiteral("HSV");
    // Only the first level marks a point off the image, so the other two are not looked at then.
    if (c0 < 0)
        return model + QStringLiteral(": ");
    return QStringLiteral("%1: %2, %3, %4").arg(model).arg(unsigned(c0)).arg(unsigned(c1)).arg(unsigned(c2));
}
