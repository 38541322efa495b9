// The grid burnt into pixels: line positions, the pixel forms of each depth, and
// Merge to Image with its undo entry.

#include "tests/view/ViewFixtures.h"

#include "core/StartupSettings.h"
#include "imageui/commands/GridBurn.h"
#include "imageui/commands/ImageCommands.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "res/CommandIds.h"
#include "tests/support/TestEnvironment.h"
#include "view/GridLine.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"
#include "view/ViewGrid.h"
#include "view/ViewZoom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr COLORREF kRed = 0x0000FF; // red 255, green 0, blue 0

// The columns of row y whose first byte is not 0.
std::vector<int> MarkedColumns(const PackedDib* image, int y)
{
    std::vector<int> columns;
    const int bytes = DibStorageBits(image->biBitCount) / 8;
    for (int x = 0; x < image->biWidth; ++x) {
        const std::uint8_t* p = DibRow(image, y) + x * bytes;
        // Every byte of the pixel counts, because a red line leaves the blue and green bytes of a
        // 24-bit pixel at 0 and shows only in the third.
        bool any = false;
        for (int i = 0; i < bytes; ++i)
            any = any || p[i] != 0;
        if (any)
            columns.push_back(x);
    }
    return columns;
}

TEST(GridBurn, LinesLandWhereTheGridSaysAndNeverLeaveTheImage)
{
    struct Case
    {
        const char* name;
        std::vector<GridLine> lines;
        double resolution;
        std::vector<int> columns; // marked columns of a row without a horizontal line
    };
    // On 200 columns a spacing of 50 marks 50, 100 and 150; the edges 0 and 200 get no line.
    // Calibrated, 25 units at 2 pixels each give the same 50, while 1 unit at 1.5 pixels falls
    // below the smallest spacing of 2 and draws nothing. Of the single lines, column 0 is skipped,
    // 199 is the last one inside, and -5 and 200 lie outside.
    const std::vector<Case> cases = {
        {"repeated every 50", {{GridLine::Divide, 50, 0.0}}, 0.0, {50, 100, 150}},
        {"calibrated 25 units at 2 px/unit", {{GridLine::Divide | GridLine::Calibrated, 0, 25.0}}, 2.0, {50, 100, 150}},
        {"calibrated spacing below 2 px", {{GridLine::Divide | GridLine::Calibrated, 0, 1.0}}, 1.5, {}},
        {"calibrated without a resolution", {{GridLine::Divide | GridLine::Calibrated, 0, 10.0}}, 0.0, {}},
        {"spacing above 32767", {{GridLine::Divide, 40000, 0.0}}, 0.0, {}},
        {"single lines, edges skipped",
         {{GridLine::Vertical, 0, 0.0}, {GridLine::Vertical, 199, 0.0}, {GridLine::Vertical, 200, 0.0},
          {GridLine::Vertical, -5, 0.0}, {GridLine::Vertical, 7, 0.0}},
         0.0, {7, 199}},
    };
    for (const Case& c : cases) {
        DibHandle image(DibCreate(200, 120, 24));
        BurnUserGridLines(image.get(), c.lines, c.resolution, false, kRed);
        EXPECT_EQ(MarkedColumns(image.get(), 5), c.columns) << c.name;
    }

    // A horizontal line at 10 is the tenth row from the top, across the width.
    DibHandle image(DibCreate(200, 120, 24));
    BurnGridLine(image.get(), 10, false, kRed);
    EXPECT_EQ(MarkedColumns(image.get(), 10).size(), 200u);
    EXPECT_TRUE(MarkedColumns(image.get(), 9).empty());
    const std::uint8_t* p = DibRow(image.get(), 10);
    EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{0, 0, 255}));
    BurnGridLine(image.get(), 120, false, kRed); // the height: outside
    EXPECT_EQ(MarkedColumns(image.get(), 119).size(), 0u);
}

TEST(GridBurn, EachDepthTakesTheColourInItsOwnForm)
{
    const COLORREF color = 0x102030; // red 0x30, green 0x20, blue 0x10
    struct Case
    {
        int bits;
        std::vector<std::uint16_t> expected; // blue, green, red
    };
    // Each 8-bit part is shifted up to the sample width, a third of the bit count: 42 bits means
    // 14 per sample, a shift by 6, so blue 0x10 becomes 0x400 in the low bits of its 16-bit word.
    for (const Case& c : {Case{48, {0x1000, 0x2000, 0x3000}}, Case{42, {0x400, 0x800, 0xC00}},
                          Case{36, {0x100, 0x200, 0x300}}, Case{30, {0x40, 0x80, 0xC0}}}) {
        DibHandle image(DibCreate(8, 8, c.bits));
        BurnGridLine(image.get(), 3, true, color);
        std::uint16_t v[3];
        // A pixel of these depths takes three 16-bit words, so column 3 starts 18 bytes into the
        // row. The vertical line crosses every row, so row 5 serves as well as another.
        std::memcpy(v, DibRow(image.get(), 5) + 3 * 6, sizeof v);
        EXPECT_EQ((std::vector<std::uint16_t>{v[0], v[1], v[2]}), c.expected) << c.bits;
    }

    // An 8-bit grey frame takes the nearest entry of its table.
    DibHandle grey(DibCreate(8, 8, 8));
    BurnGridLine(grey.get(), 2, false, 0x808080);
    EXPECT_EQ(DibRow(grey.get(), 2)[0], 0x80);
    EXPECT_EQ(DibRow(grey.get(), 2)[7], 0x80);
    EXPECT_EQ(DibRow(grey.get(), 3)[0], 0);

    // Depths without three colour samples stay untouched.
    for (const int bits : {1, 4}) {
        DibHandle image(DibCreate(16, 8, bits));
        ASSERT_TRUE(image);
        const std::size_t size = DibComputeSize(image.get());
        // The copy covers the whole block with header and palette, so a change outside the pixels
        // is noticed too.
        const std::vector<std::uint8_t> before(reinterpret_cast<std::uint8_t*>(image.get()),
                                               reinterpret_cast<std::uint8_t*>(image.get()) + size);
        BurnGridLine(image.get(), 3, true, kRed);
        EXPECT_EQ(std::memcmp(before.data(), image.get(), size), 0) << bits;
    }
}

TEST(GridBurn, RepeatedPositionsStartAtZeroAndRound)
{
    EXPECT_EQ(RepeatedGridPositions(50.0, 200), (std::vector<int>{0, 50, 100, 150}));
    // 2.5, 5 and 7.5 become 3, 5 and 8. The limit is applied before rounding, so the last position
    // can equal the size; BurnGridLine draws nothing there.
    EXPECT_EQ(RepeatedGridPositions(2.5, 8), (std::vector<int>{0, 3, 5, 8}));
    EXPECT_TRUE(RepeatedGridPositions(1.9, 100).empty());
}

class MergeGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // Installed before a test builds its frames, since views take the commands that are
        // present when they are made.
        InstallImageCommands(commands);
        // MarkedColumns finds lines only by non-zero bytes, so the grid colour must not be black
        // on these empty images.
        main.settings.view.gridColor = kRed;
    }
    void TearDown() override { RemoveImageCommands(); }

    ImageCommandTable commands;
    TestMainWindow main;
};

TEST_F(MergeGridTest, MergePushesOneEntryWithTheLinesAndUndoTakesThemAway)
{
    auto* frame = new CImageFrame(main.settings);
    main.Add(frame);
    CScopeView* view = frame->View();
    view->SetImage(DibHandle(DibCreate(200, 100, 24)), CScopeView::UpdateGeometry, 0);
    // Flag 0 makes a horizontal line, here at row 30; the vertical one is at column 40. Style 2
    // selects these lines, where style 1 in the next test selects the fixed grid.
    view->Grid().SetGridLines({{GridLine::Vertical, 40, 0.0}, {0, 30, 0.0}});
    view->Grid().SetGridStyle(2);

    ASSERT_TRUE(view->RunCommand(ID_GRID_MERGE_TO_IMAGE));
    const UndoHistory& history = view->Document()->Undo();
    ASSERT_EQ(history.Entries().size(), 2u);
    EXPECT_EQ(history.Entries()[1].label, QStringLiteral("Merge to Image"));
    EXPECT_TRUE(view->Flags() & CScopeView::FlagImageModified);
    // Row 10 meets only the vertical line, while row 30 is the horizontal line and is marked in
    // all 200 columns.
    EXPECT_EQ(MarkedColumns(view->Document()->Image(), 10), (std::vector<int>{40}));
    EXPECT_EQ(MarkedColumns(view->Document()->Image(), 30).size(), 200u);

    view->Document()->Undo().StepBack();
    EXPECT_TRUE(MarkedColumns(view->Document()->Image(), 10).empty());
    EXPECT_TRUE(MarkedColumns(view->Document()->Image(), 30).empty());
}

TEST_F(MergeGridTest, TheFixedGridIsMergedWhereTheViewDrawsIt)
{
    auto* frame = new CImageFrame(main.settings);
    main.Add(frame);
    CScopeView* view = frame->View();
    view->SetImage(DibHandle(DibCreate(1200, 60, 24)), CScopeView::UpdateGeometry, 0);
    view->Zooming().SetRatio(1, 1);
    view->Grid().SetGridStyle(1);
    // The positions depend on the screen's resolution, so the expected columns are computed here
    // and not written out; 96 is used where the screen reports none.
    const std::vector<int> expected = ImageFixedGridPositions(1200, 1, 1, 0.0, 0.0, ScreenDpiY() > 0 ? ScreenDpiY() : 96);
    // With an empty list the comparison at the end would also pass if nothing had been burnt.
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(view->RunCommand(ID_GRID_MERGE_TO_IMAGE));
    // With no horizontal line in row 5 (the first lies further down), the marked
    // columns are the vertical lines.
    std::vector<int> columns = MarkedColumns(view->Document()->Image(), 5);
    EXPECT_EQ(columns, expected);
}

} // namespace
