// The automatic count's rules without windows: renames, colours from the popup,
// the recount's blocks and call, picked cubes and the stored tolerances.

#include "counting/CountPalette.h"
#include "counting/auto/CountAutoRules.h"
#include "platform/ProfileStore.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

TEST(CountAutoRules, RenamesThatCount)
{
    // No name means nothing to rename: the typed text, once trimmed, is empty or equals the
    // present name. " Cells\t" trims to Cells and so is no change.
    const struct
    {
        const char* typed;
        std::optional<QString> name;
    } cases[] = {{"Cells", std::nullopt},  {"", std::nullopt},           {"   ", std::nullopt},
                 {" Cells\t", std::nullopt}, {"Nuclei", QString("Nuclei")}, {"  Big cells ", QString("Big cells")}};
    for (const auto& c : cases)
        EXPECT_EQ(RenamedCategory(QString::fromLatin1(c.typed), QStringLiteral("Cells")), c.name) << c.typed;
}

TEST(CountAutoRules, ChosenColours)
{
    CountCategory category;
    category.color = 0x123456;
    category.extra.labelcolor = 0x654321;
    // -1 asks for the column's default colour, which is 255 for the category and 65280 for its
    // label. The result tells whether the colour changed.
    EXPECT_TRUE(SetChosenColor(category, CountColumnColor, -1));
    EXPECT_EQ(category.color, 255u);
    EXPECT_FALSE(SetChosenColor(category, CountColumnColor, 255));   // unchanged: no re-run
    EXPECT_TRUE(SetChosenColor(category, CountColumnLabelColor, -1));
    EXPECT_EQ(category.extra.labelcolor, 65280u);
    EXPECT_TRUE(SetChosenColor(category, CountColumnLabelColor, int(CountPalette[3])));
    EXPECT_EQ(category.extra.labelcolor, 0x000080u);
    // The name column holds no colour, so the call changes nothing and returns false.
    EXPECT_FALSE(SetChosenColor(category, CountColumnName, 7));
    EXPECT_EQ(CountPalette.back(), 0x00C0A8u);
}

// What RecordRun was last given, copied out of the blocks so that it can be checked after
// RunCountCategories has returned.
struct RecordedRun
{
    int calls = 0;
    std::int32_t count = -1;
    bool nullArrays = false;
    std::vector<std::int32_t> enables;
    std::vector<std::int32_t> methods;
};
// Global because RecordRun is passed as a plain function and has no parameter through which the
// test could hand it an object.
RecordedRun g_run;

std::int32_t RecordRun(OlvoSegmHandle, BITMAPINFOHEADER*, std::int32_t n, const SegmMethodBlock* methods,
                       const SegmRenderBlock* renders)
{
    // The calls add up over a test, while the other fields describe the last call.
    ++g_run.calls;
    g_run.count = n;
    g_run.nullArrays = methods == nullptr && renders == nullptr;
    g_run.enables.clear();
    g_run.methods.clear();
    for (int i = 0; i < n; ++i) {
        g_run.enables.push_back(methods[i].enable);
        g_run.methods.push_back(methods[i].method);
    }
    return 1;
}

TEST(CountAutoRules, RecountPassesEveryCategory)
{
    g_run = {};

    // With no categories the call still takes place, with count 0 and null arrays. The 1 expected
    // here is RecordRun's own result handed back. The count starts at -1, so the 0 below can only
    // come from the call.
    EXPECT_EQ(RunCountCategories(1, nullptr, {}, 1, &RecordRun), 1);
    EXPECT_EQ(g_run.count, 0);
    EXPECT_TRUE(g_run.nullArrays);

    // The middle category is disabled but must still be passed, with enable 0. Leaving it out
    // would shift the blocks after it against the category list. The methods 2, 3, 4 show that the
    // order is kept.
    std::vector<CountCategory> categories(3);
    for (int i = 0; i < 3; ++i) {
        categories[std::size_t(i)].param.enable = i == 1 ? 0 : 1;
        categories[std::size_t(i)].param.method = i + 2;
    }
    categories[0].param.cubes.push_back(PickedCube(220, 20, 20, 10, 10, 10, 255, false));
    RunCountCategories(1, nullptr, categories, 1, &RecordRun);
    EXPECT_EQ(g_run.calls, 2);
    EXPECT_EQ(g_run.count, 3);
    EXPECT_FALSE(g_run.nullArrays);
    EXPECT_EQ(g_run.enables, (std::vector<std::int32_t>{1, 0, 1}));
    EXPECT_EQ(g_run.methods, (std::vector<std::int32_t>{2, 3, 4}));
}

TEST(CountAutoRules, PickedCubesStayInTheLevels)
{
    // Each channel spans the picked level plus and minus its tolerance, cut to 0 and maxLevel. In
    // the second row 5 - 10 gives 0 and 250 + 10 gives 255, while a tolerance of 0 leaves the
    // single level 128. In the third, 5140 - 6000 gives 0 and 5140 + 6000 stays at 11140.
    // Excluding a colour sets invert and leaves the range alone.
    const struct
    {
        int c[3];
        int t[3];
        int maxLevel;
        bool exclude;
        CountColorRange want;
    } cases[] = {
        {{220, 20, 20}, {10, 10, 10}, 255, false, {210, 230, 10, 30, 10, 30}},
        {{5, 250, 128}, {10, 10, 0}, 255, true, {0, 15, 240, 255, 128, 128}},
        {{56540, 5140, 5140}, {2560, 6000, 2560}, 65535, false, {53980, 59100, 0, 11140, 2580, 7700}},
    };
    for (const auto& c : cases) {
        const CountCubeRange cube = PickedCube(c.c[0], c.c[1], c.c[2], c.t[0], c.t[1], c.t[2], c.maxLevel, c.exclude);
        EXPECT_EQ(cube.range.rmin, c.want.rmin);
        EXPECT_EQ(cube.range.rmax, c.want.rmax);
        EXPECT_EQ(cube.range.gmin, c.want.gmin);
        EXPECT_EQ(cube.range.gmax, c.want.gmax);
        EXPECT_EQ(cube.range.bmin, c.want.bmin);
        EXPECT_EQ(cube.range.bmax, c.want.bmax);
        EXPECT_EQ(cube.invert, c.exclude ? 1 : 0);
    }
}

TEST(CountAutoRules, TolerancesPerDepth)
{
    QTemporaryDir dir;
    ProfileStore profile(std::make_shared<RegistryFile>(dir.path() + "/store.reg"), "Norvane");
    // Nothing is stored yet, so these are the defaults: 10 for 24 bits and 2560, which is 10 *
    // 256, for 48.
    const CubeTolerances fresh24 = ReadCubeTolerances(profile, 24);
    EXPECT_EQ(fresh24.red, 10);
    EXPECT_EQ(ReadCubeTolerances(profile, 48).green, 2560);

    // The depth is part of the entry names, as in tr24, which keeps the tolerances of different
    // depths apart.
    WriteCubeTolerances(profile, 24, {30, 40, 50});
    EXPECT_EQ(profile.GetInt("CountColorCubeDlg", "tr24", 0), 30);
    EXPECT_EQ(profile.GetInt("CountColorCubeDlg", "tb24", 0), 50);
    EXPECT_EQ(ReadCubeTolerances(profile, 48).red, 2560);   // another depth keeps its own

    // Stored values outside the levels are held to them on reading.
    profile.WriteInt("CountColorCubeDlg", "tr24", -4);
    profile.WriteInt("CountColorCubeDlg", "tg24", 900);
    const CubeTolerances held = ReadCubeTolerances(profile, 24);
    EXPECT_EQ(held.red, 0);
    EXPECT_EQ(held.green, 255);
    // Blue was not overwritten, so it still has the 50 written above.
    EXPECT_EQ(held.blue, 50);
}

} // namespace

namespace {

TEST(CountAutoRules, HistogramMarkers)
{
    // Suggestions come in the reverse order of the marker channels: number i belongs to channel 2
    // - i. Without suggestions the high markers start at the top level.
    const std::uint16_t suggestions[3] = {180, 90, 40};
    CountMarkers m = NewCategoryMarkers(255, suggestions);
    EXPECT_EQ(m.highs[2], 180);   // suggestion 0 goes to channel 2
    EXPECT_EQ(m.highs[0], 40);
    EXPECT_EQ(NewCategoryMarkers(65535, nullptr).highs[1], 65535);

    // A low typed above the high swaps; a high below the low swaps; levels are cut.
    ApplyMarkerEdit(m, true, 2, 200, 255);
    EXPECT_EQ(m.lows[2], 180);
    EXPECT_EQ(m.highs[2], 200);
    // Channel 0 now runs from 30 to 40. Typing 10 as its high replaces the 40, and since 10 is
    // below the low of 30 the two change places, giving 10 to 30.
    m.lows[0] = 30;
    ApplyMarkerEdit(m, false, 0, 10, 255);
    EXPECT_EQ(m.lows[0], 10);
    EXPECT_EQ(m.highs[0], 30);
    // The level is cut to the maximum before it is stored, so 70000 becomes 255.
    ApplyMarkerEdit(m, false, 1, 70000, 255);
    EXPECT_EQ(m.highs[1], 255);

    // Red (or value) in r, hue in b; a reversed pair is ordered.
    m.lows[1] = 250;
    // Written directly, the pair skips the swap in ApplyMarkerEdit, so RangeFromMarkers has to
    // order 250 and 20 itself.
    m.highs[1] = 20;
    const CountColorRange range = RangeFromMarkers(m);
    EXPECT_EQ(range.rmin, 180);
    EXPECT_EQ(range.rmax, 200);
    EXPECT_EQ(range.gmin, 20);
    EXPECT_EQ(range.gmax, 250);
    EXPECT_EQ(range.bmin, 10);
    EXPECT_EQ(range.bmax, 30);
    // The way back must undo the reversed channels too: r returns to index 2 and b to index 0.
    const CountMarkers back = MarkersFromRange(range);
    EXPECT_EQ(back.lows[2], 180);
    EXPECT_EQ(back.highs[0], 30);
}

TEST(CountAutoRules, HistogramPageTexts)
{
    // The number of decimal digits in the highest level.
    EXPECT_EQ(LevelEditDigits(255), 3);
    EXPECT_EQ(LevelEditDigits(65535), 5);
    EXPECT_EQ(HistogramProbeText(true, 220, 20, 20), QStringLiteral("RGB: 220, 20, 20"));
    // Negative levels leave just the prefix, which the first argument selects.
    EXPECT_EQ(HistogramProbeText(true, -1, -1, -1), QStringLiteral("RGB: "));
    EXPECT_EQ(HistogramProbeText(false, 160, 255, 255), QStringLiteral("HSV: 160, 255, 255"));
}

} // namespace
