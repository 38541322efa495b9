// The thumbnail strip's layout, hit testing and selection by click, band and command.

#include "browse/ThumbnailStrip.h"

#include <gtest/gtest.h>

namespace {

// Cells are 136 × 156 at 96 dpi with a 16-pixel text height.
constexpr int kCellW = 136;
constexpr int kCellH = 156;

const void* View(int i)
{
    static char views[16];
    return &views[i];
}

class ThumbnailStripTest : public ::testing::Test
{
protected:
    // Five thumbnails in a client three cells wide.
    void SetUp() override
    {
        strip.SetMetrics(StripMetrics::ForDpi(96, 16));
        for (int i = 0; i < 5; ++i)
            strip.Add(View(i));
    }
    QPoint Centre(int i) const { return strip.CellRect(i, width).center(); }
    int Order(int i) const { return strip.Entries()[std::size_t(i)].selectionOrder; }
    bool Selected(int i) const { return strip.Entries()[std::size_t(i)].selected; }

    ThumbnailStrip strip;
    int width = 3 * kCellW + 20;
};

} // namespace

TEST(StripMetricsTest, ScaledWithTheDpi)
{
    const StripMetrics at96 = StripMetrics::ForDpi(96, 16);
    EXPECT_EQ(at96.CellWidth(), kCellW);
    EXPECT_EQ(at96.CellHeight(), kCellH);
    const StripMetrics at144 = StripMetrics::ForDpi(144, 24);
    EXPECT_EQ(at144.picture, 192);
    EXPECT_EQ(at144.margin, 6);
    EXPECT_EQ(at144.caption, 30);
}

TEST(StripLayoutTest, RowsColumnsAndNarrowClients)
{
    ThumbnailStrip strip(StripMetrics::ForDpi(96, 16));
    EXPECT_EQ(strip.TotalSize(500), QSize(3 * kCellW, 0));  // empty: no height
    // counts 1, n and n + 1 in n = 3 columns give 1, 1 and 2 rows
    const struct
    {
        int count, rows;
    } cases[] = {{1, 1}, {3, 1}, {4, 2}};
    for (const auto& c : cases) {
        strip.Clear();
        for (int i = 0; i < c.count; ++i)
            strip.Add(View(i));
        EXPECT_EQ(strip.TotalSize(3 * kCellW + 5).height(), c.rows * kCellH) << c.count;
    }
    // A client narrower than a cell still lays out one column.
    EXPECT_EQ(strip.Columns(50), 1);
    EXPECT_EQ(strip.CellRect(3, 50), QRect(0, 3 * kCellH, kCellW, kCellH));
    EXPECT_EQ(strip.CellRect(3, 3 * kCellW), QRect(0, kCellH, kCellW, kCellH));
    EXPECT_EQ(strip.CellRect(2, 3 * kCellW), QRect(2 * kCellW, 0, kCellW, kCellH));
}

TEST(StripLayoutTest, PicturesShrinkToTheSquareAndAreCentred)
{
    const StripMetrics metrics = StripMetrics::ForDpi(96, 16);
    const QRect cell(136, 0, kCellW, kCellH);
    EXPECT_EQ(StripPictureRect(cell, QSize(512, 256), metrics), QRect(140, 4 + 32, 128, 64));
    EXPECT_EQ(StripPictureRect(cell, QSize(100, 50), metrics), QRect(140 + 14, 4 + 39, 100, 50));
    EXPECT_EQ(StripPictureRect(cell, QSize(300, 1000), metrics).size(), QSize(38, 128));  // 38.4 truncated
    EXPECT_EQ(StripCaptionRect(cell, metrics), QRect(140, 132, 128, 20));
}

TEST_F(ThumbnailStripTest, HitsOnlyInsideTheMargin)
{
    EXPECT_EQ(strip.FirstHit(QPoint(2, 2), width), -1);  // in the margin
    EXPECT_EQ(strip.FirstHit(QPoint(4, 4), width), 0);
    EXPECT_EQ(strip.FirstHit(QPoint(kCellW + 10, kCellH + 10), width), 4);
    EXPECT_EQ(strip.FirstHit(QPoint(3 * kCellW + 10, 10), width), -1);  // right of the grid
}

TEST_F(ThumbnailStripTest, OrdersFollowClicksThenSelectAll)
{
    bool band = false;
    strip.ClickSelect(false, Centre(0), width, &band);
    EXPECT_TRUE(band);
    strip.ClickSelect(true, Centre(1), width, &band);
    EXPECT_TRUE(band);  // adding with Ctrl still starts a band
    EXPECT_TRUE(strip.SelectAll());
    EXPECT_FALSE(strip.SelectAll());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Order(i), i + 1);
    EXPECT_EQ(strip.CountText(), QStringLiteral("5/5"));

    // Ctrl-clicking A off and on again ranks it after B; toggling off starts no band.
    strip.ClickSelect(true, Centre(0), width, &band);
    EXPECT_FALSE(band);
    EXPECT_FALSE(Selected(0));
    strip.ClickSelect(true, Centre(0), width, &band);
    EXPECT_TRUE(Selected(0));
    EXPECT_GT(Order(0), Order(1));
}

TEST_F(ThumbnailStripTest, PlainClickKeepsOnlyTheHitThumbnail)
{
    strip.SelectAll();
    const QRect changed = strip.ClickSelect(false, Centre(1), width, nullptr);
    EXPECT_EQ(strip.SelectedCount(), 1);
    EXPECT_TRUE(Selected(1));
    EXPECT_EQ(Order(1), 2);  // already selected: keeps its order
    EXPECT_TRUE(changed.contains(Centre(0)) && changed.contains(Centre(4)));
    // A click on no thumbnail changes nothing.
    EXPECT_TRUE(strip.ClickSelect(false, QPoint(2, 2), width, nullptr).isEmpty());
    EXPECT_EQ(strip.SelectedCount(), 1);
}

TEST_F(ThumbnailStripTest, RubberBand)
{
    strip.ClickSelect(false, Centre(4), width, nullptr);
    // Dragging over cells 0 and 1 without Ctrl drops 4, then adds 0 and 1 in strip order.
    strip.BandSelect(false, QPoint(20, 20), QPoint(kCellW + 20, 30), false, width);
    EXPECT_EQ(strip.CountText(), QStringLiteral("2/5"));
    EXPECT_TRUE(Selected(0) && Selected(1));
    EXPECT_LT(Order(0), Order(1));
    // With Ctrl the band adds to the selection.
    strip.BandSelect(true, QPoint(20, kCellH + 20), QPoint(30, kCellH + 30), true, width);
    EXPECT_EQ(strip.SelectedCount(), 3);
    EXPECT_TRUE(Selected(3));
    // A purely horizontal drag released acts as a click at its anchor.
    strip.BandSelect(false, Centre(2), Centre(2) + QPoint(300, 0), true, width);
    EXPECT_EQ(strip.SelectedCount(), 1);
    EXPECT_TRUE(Selected(2));
    // ... and with Ctrl it does nothing.
    EXPECT_TRUE(strip.BandSelect(true, Centre(0), Centre(0) + QPoint(0, 50), true, width).isEmpty());
    EXPECT_EQ(strip.SelectedCount(), 1);
}

TEST_F(ThumbnailStripTest, RightClick)
{
    strip.ClickSelect(false, Centre(0), width, nullptr);
    strip.ClickSelect(true, Centre(1), width, nullptr);
    // On a selected thumbnail the selection stays.
    EXPECT_TRUE(strip.RightClickSelect(Centre(1), width).isEmpty());
    EXPECT_EQ(strip.SelectedCount(), 2);
    // Elsewhere it is replaced by the hit thumbnail, or by nothing.
    strip.RightClickSelect(Centre(3), width);
    EXPECT_EQ(strip.SelectedCount(), 1);
    EXPECT_TRUE(Selected(3));
    strip.RightClickSelect(QPoint(2, 2), width);
    EXPECT_EQ(strip.SelectedCount(), 0);
    // With nothing selected it is a click.
    strip.RightClickSelect(Centre(2), width);
    EXPECT_TRUE(Selected(2));
}

TEST_F(ThumbnailStripTest, RemovingReflowsAndKeepsSelections)
{
    strip.ClickSelect(false, Centre(4), width, nullptr);
    EXPECT_FALSE(strip.Add(View(4)));
    EXPECT_TRUE(strip.Remove(View(1)));
    EXPECT_FALSE(strip.Remove(View(1)));
    ASSERT_EQ(strip.Count(), 4);
    EXPECT_EQ(strip.IndexOf(View(4)), 3);
    EXPECT_TRUE(Selected(3));
    EXPECT_EQ(strip.FirstHit(Centre(0) + QPoint(0, kCellH), width), 3);
    EXPECT_TRUE(strip.SelectNone());
    EXPECT_FALSE(strip.SelectNone());
}

TEST(ThumbnailStripEmptyTest, SelectsNothing)
{
    ThumbnailStrip strip;
    bool band = false;
    EXPECT_TRUE(strip.ClickSelect(false, QPoint(10, 10), 300, &band).isEmpty());
    EXPECT_TRUE(strip.BandSelect(false, QPoint(0, 0), QPoint(200, 200), true, 300).isEmpty());
    EXPECT_TRUE(strip.RightClickSelect(QPoint(10, 10), 300).isEmpty());
    EXPECT_FALSE(strip.SelectAll());
    EXPECT_EQ(strip.CountText(), QStringLiteral("0/0"));
}
