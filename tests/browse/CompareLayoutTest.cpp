// The arithmetic of the compare window and of the mosaic pages, without windows.

#include "browse/CompareGeometry.h"
#include "browse/MosaicLayout.h"
#include "view/DisplayCopy.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

CompareGrid Grid(int width, int height, int cells)
{
    return CompareGrid{QRect(0, 0, width, height), 4, cells};
}

} // namespace

TEST(CompareGeometry, FitModesOfTwoAndFourCells)
{
    struct Row
    {
        QSize image;
        int cells;
        int mode;
        int percent;
    };
    const Row rows[] = {
        // min(500 / 1000, 600 / 800)
        {{1000, 800}, 2, -3, 50},
        {{1000, 800}, 2, -1, 50},
        {{1000, 800}, 2, -2, 75},
        // The first fit leaves small images at 100 %; Best Fit enlarges them.
        {{400, 300}, 2, -4, 0},
        {{400, 300}, 2, -3, 125},
        // Four cells: half the height less the splitter, (600 - 4) / 2 = 298.
        {{400, 300}, 4, -2, 99},
        {{1000, 800}, 4, -3, 37},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CompareFitPercent(r.mode, Grid(1004, 600, r.cells), r.image), r.percent)
            << r.image.width() << " " << r.cells << " " << r.mode;
}

TEST(CompareGeometry, CellsAndImageRectangles)
{
    const CompareGrid two = Grid(1004, 600, 2);
    EXPECT_EQ(two.CellRect(0), QRect(0, 0, 500, 600));
    EXPECT_EQ(two.CellRect(1), QRect(504, 0, 500, 600));
    const CompareGrid four = Grid(1004, 600, 4);
    EXPECT_EQ(four.CellRect(0), QRect(0, 0, 500, 298));
    EXPECT_EQ(four.CellRect(3), QRect(504, 302, 500, 298));
    // A smaller image is centred in its cell, a larger one spans it.
    EXPECT_EQ(two.ImageRect(1, QSize(400, 300)), QRect(554, 150, 400, 300));
    EXPECT_EQ(two.ImageRect(0, QSize(1000, 800)), QRect(0, 0, 500, 600));
}

TEST(CompareGeometry, SourceRectangleFollowsScrollAndZoomAndStopsAtTheImage)
{
    // 50 %: 500 x 600 screen pixels show 1000 x 1200 image pixels, cut at the image.
    EXPECT_EQ(CompareSourceRect(QRect(0, 0, 500, 600), QPoint(0, 0), {1, 2}, QSize(1000, 800), false),
              QRect(0, 0, 1000, 800));
    EXPECT_EQ(CompareSourceRect(QRect(0, 0, 500, 600), QPoint(100, 50), {2, 1}, QSize(1000, 800), false),
              QRect(50, 25, 250, 300));
    // A copy of the zoomed size is read 1:1.
    EXPECT_EQ(CompareSourceRect(QRect(0, 0, 500, 600), QPoint(100, 50), {2, 1}, QSize(2000, 1600), true),
              QRect(100, 50, 500, 600));
}

TEST(CompareGeometry, ScrollBarsRetestTheWidthNarrowedByTheVerticalBar)
{
    // Only the height exceeds: the vertical bar takes 16 pixels, and the width of
    // 2 x 500 + 4 no longer fits in 1004 - 16.
    const CompareScrollNeed tall = CompareScrollBars(QSize(1004, 600), QSize(500, 700), 4, 2, 16, 16);
    EXPECT_TRUE(tall.vertical);
    EXPECT_TRUE(tall.horizontal);
    const CompareScrollNeed fits = CompareScrollBars(QSize(1004, 600), QSize(400, 700), 4, 2, 16, 16);
    EXPECT_TRUE(fits.vertical);
    EXPECT_FALSE(fits.horizontal);
    EXPECT_EQ(fits.vPage, 600);
    const CompareScrollNeed none = CompareScrollBars(QSize(1004, 600), QSize(500, 600), 4, 2, 16, 16);
    EXPECT_FALSE(none.vertical || none.horizontal);
}

TEST(CompareGeometry, DisplayCopyRules)
{
    const std::uint64_t budget = 64u << 20;
    const QSize image(1000, 800);
    struct Row
    {
        int bits;
        bool deep;
        QSize zoomed;
        CompareZoom zoom;
        bool live;
        std::uint64_t budget;
        CompareCopyKind kind;
    };
    const Row rows[] = {
        {8, false, {500, 400}, {1, 2}, false, budget, CompareCopyKind::None},
        {24, false, {500, 400}, {1, 2}, false, budget, CompareCopyKind::Resampled},
        {24, false, {1000, 800}, {1, 1}, false, budget, CompareCopyKind::None},
        {48, true, {1000, 800}, {1, 1}, false, budget, CompareCopyKind::Converted},
        {48, true, {500, 400}, {1, 2}, false, budget, CompareCopyKind::Resampled},
        // Beyond twice the width, above the budget, or in the live window: none
        // (a deep image is still converted at its size).
        {24, false, {2100, 1680}, {21, 10}, false, budget, CompareCopyKind::None},
        {24, false, {500, 400}, {1, 2}, false, Dib24PixelBytes(500, 400) - 1, CompareCopyKind::None},
        {48, true, {500, 400}, {1, 2}, false, 1, CompareCopyKind::Converted},
        {24, false, {500, 400}, {1, 2}, true, budget, CompareCopyKind::None},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ChooseCompareCopy(r.bits, r.deep, image, r.zoomed, r.zoom, r.live, r.budget), r.kind)
            << r.bits << " " << r.zoomed.width();
}

TEST(MosaicLayout, GridRule)
{
    const int rows[][3] = {{1, 2, 1}, {4, 3, 2}, {9, 4, 3}, {20, 5, 4}, {2, 2, 1}};
    for (const auto& r : rows) {
        const MosaicGrid grid = MosaicGridRule(r[0]);
        EXPECT_EQ(grid.columns, r[1]) << r[0];
        EXPECT_EQ(grid.rows, r[2]) << r[0];
    }
}

TEST(MosaicLayout, CellsOfThreeColumnsAndPagesOfAFixedGrid)
{
    MosaicPageSettings page;
    const MosaicLayout three = LayoutMosaic(3, false, 3, 1, page, 16);
    EXPECT_EQ(three.cellWidth, 328);
    ASSERT_EQ(three.cells.size(), 1u);
    ASSERT_EQ(three.cells[0].size(), 3u);
    EXPECT_EQ(three.cells[0][2].left(), 686);
    EXPECT_EQ(three.cells[0][2].left() + three.cells[0][2].width(), 1014);
    // Top of the first row: 10 + title height + row spacing.
    EXPECT_EQ(three.cells[0][0].top(), 36);

    const MosaicLayout nine = LayoutMosaic(9, false, 2, 2, page, 16);
    EXPECT_EQ(nine.pages, 3);
    ASSERT_EQ(nine.cells.size(), 3u);
    EXPECT_EQ(nine.cells[0].size(), 4u);
    EXPECT_EQ(nine.cells[1].size(), 4u);
    EXPECT_EQ(nine.cells[2].size(), 1u);
    // With the grid rule everything lands on one page.
    const MosaicLayout twenty = LayoutMosaic(20, true, 1, 1, page, 16);
    EXPECT_EQ(twenty.pages, 1);
    EXPECT_EQ(twenty.columns, 5);
    EXPECT_EQ(twenty.rows, 4);
}

TEST(MosaicLayout, GridsWithoutRoomDrawNothing)
{
    MosaicPageSettings page;
    // 100000 x 100000 cells: the product needs 64 bits, and the cells no pixel.
    EXPECT_TRUE(LayoutMosaic(5, false, 100000, 100000, page, 16).noSpace);
    page.ColSpacing = 600;
    EXPECT_TRUE(LayoutMosaic(1, true, 1, 1, page, 16).noSpace);
    EXPECT_FALSE(LayoutMosaic(1, true, 1, 1, MosaicPageSettings(), 16).noSpace);
}

TEST(MosaicLayout, PicturesKeepTheirAspectAndAreCentred)
{
    const QRect cell(10, 36, 300, 416);
    // Wide: the full width, centred vertically in the area above the caption.
    const QRect wide = MosaicPictureRect(QSize(1000, 100), cell, 16);
    EXPECT_EQ(wide, QRect(10, 36 + (400 - 30) / 2, 300, 30));
    // Tall: the full height of the area, centred horizontally.
    const QRect tall = MosaicPictureRect(QSize(100, 1000), cell, 16);
    EXPECT_EQ(tall, QRect(10 + (300 - 40) / 2, 36, 40, 400));
}

TEST(MosaicLayout, EntryNamesAreTheFileNamePart)
{
    EXPECT_EQ(MosaicEntryName(QStringLiteral("/data/set/a.png")), QStringLiteral("a.png"));
    EXPECT_EQ(MosaicEntryName(QStringLiteral("Untitled")), QStringLiteral("Untitled"));
    EXPECT_EQ(MosaicEntryName(QString(300, u'x')).size(), kMosaicTextMax);
}
