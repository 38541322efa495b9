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
    for (const CountCategory& category : categories) {
        blocks.methods.push_back(MakeSegmRenderParams(category.param));
        blocks.renders.push_back(MakeSegmRenderBlock(category.color, category.extra, levelScale));
    }
    return blocks;
}

CountRunCall& CountRunEntry()
{
    static CountRunCall entry = &olvo_segm_pro;
    return entry;
}

std::int32_t RunCountCategories(OlvoSegmHandle handle, BITMAPINFOHEADER* image,
                                const std::vector<CountCategory>& categories, int levelScale)
{
    const CountRunBlocks blocks = MakeCountRunBlocks(categories, levelScale);
    const bool none = categories.empty();
    return CountRunEntry()(handle, image, std::int32_t(categories.size()), none ? nullptr : blocks.methods.data(),
                           none ? nullptr : blocks.renders.data());
}

CountCubeRange PickedCube(int red, int green, int blue, int redTolerance, int greenTolerance, int blueTolerance,
                          int maxLevel, bool exclude)
{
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
    return QStringLiteral("t%1%2").arg(QChar::fromLatin1(channel)).arg(bitsPerPixel);
}

} // namespace

CubeTolerances ReadCubeTolerances(const ProfileStore& profile, int bitsPerPixel)
{
    const int fallback = 10 * CountLevelScale(bitsPerPixel);
    const int maxLevel = CountMaxLevel(bitsPerPixel);
    const auto read = [&](char channel) {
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
