// The grid of the browse view, its rescan period, and the selection's status texts.

#include "browse/BrowseList.h"
#include "browse/BrowseSelection.h"

#include <gtest/gtest.h>

namespace {

// Ten loaded items of the same size, so a test makes just the one difference it needs before it
// reads the status texts.
class BrowseSelectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 10; ++i) {
            auto* item = new BrowseItem(QStringLiteral("/f/%1.jpg").arg(i));
            item->Loaded.store(1);
            item->SourceWidth = 640;
            item->SourceHeight = 480;
            list.push_back(item);
        }
    }
    void TearDown() override { FreeBrowseItems(list); }
    BrowseItem* Item(int i) { return list[std::size_t(i)]; }
    void Select(int i) { SelectBrowseItem(Item(i), selections); }

    BrowseItems list;
    // Running number handed on by Select; a later selection gets the higher SelectionOrder.
    std::int32_t selections = 0;
};

} // namespace

TEST(BrowseGridTest, ColumnsRowsAndScrollBars)
{
    // count, client w x h, bars shown (v, h), bar width, cell w x h -> columns, rows
    const struct
    {
        int count, width, height;
        bool v, h;
        int columns, rows;
    } cases[] = {
        {25, 600, 300, false, false, 5, 5},  // 680 > 300: 583 still gives 5 columns
        {25, 583, 300, true, false, 5, 5},   // the same view with its bar shown
        {4, 600, 300, false, false, 5, 1},   // one row fits: all the width
        {3, 60, 300, false, false, 1, 3},    // narrower than a cell: one column
        {12, 230, 1000, false, false, 2, 6}, // no bar needed
        {12, 230, 200, false, false, 1, 12}, // the bar costs a column
        {0, 600, 300, false, false, 0, 0},
    };
    // 12 items in 230 x 200: two columns would need 6 rows or 816 pixels, too high, so the
    // 17-pixel bar leaves 213, which holds one column of 112 and gives 12 rows.
    for (const auto& c : cases) {
        const BrowseGrid grid = LayoutBrowseGrid(c.count, c.width, c.height, c.v, c.h, 17, 112, 136);
        EXPECT_EQ(grid.columns, c.columns) << c.count << " in " << c.width << "x" << c.height;
        EXPECT_EQ(grid.rows, c.rows) << c.count << " in " << c.width << "x" << c.height;
        EXPECT_EQ(grid.totalWidth, c.columns * 112);
        EXPECT_EQ(grid.totalHeight, c.rows * 136);
    }
    // Item 7 in five columns is column 2 of row 1, counted from 0, so left is 224 and bottom 272.
    EXPECT_EQ(BrowseCellRect(7, 5, 112, 136).left, 2 * 112);
    EXPECT_EQ(BrowseCellRect(7, 5, 112, 136).bottom, 2 * 136);
}

// The period grows by 1000 at 1000 and at 2000 items and is still 4000 at 50000.
TEST(BrowseGridTest, RescanPeriod)
{
    const int cases[][2] = {{0, 2000}, {999, 2000}, {1000, 3000}, {1999, 3000}, {2000, 4000}, {50000, 4000}};
    for (const auto& c : cases)
        EXPECT_EQ(BrowseRescanPeriod(c[0]), c[1]) << c[0];
}

// One selected item gives its position counted from 1, index 3 as "4/10"; none or several give the
// number selected and the total.
TEST_F(BrowseSelectionTest, CountAndSizeTexts)
{
    EXPECT_EQ(BrowseCountText(list), "0, 10");
    EXPECT_EQ(BrowseSizeText(list, "x", "Waiting..."), "");
    Select(3);
    EXPECT_EQ(BrowseCountText(list), "4/10");
    EXPECT_EQ(FindSingleSelectedBrowseItem(list), Item(3));
    Select(7);
    EXPECT_EQ(BrowseCountText(list), "2, 10");
    EXPECT_EQ(FindSingleSelectedBrowseItem(list), nullptr);
    EXPECT_EQ(BrowseSizeText(list, "x", "Waiting..."), "640 x 480");
    Item(7)->Loaded.store(0);
    // The size shows while the selected items agree on it; one that is not loaded yet brings up
    // the waiting text instead.
    EXPECT_EQ(BrowseSizeText(list, "x", "Waiting..."), "Waiting...");
    Item(7)->Loaded.store(1);
    Item(7)->SourceWidth = 641;
    EXPECT_EQ(BrowseSizeText(list, "x", "Waiting..."), "");
    EXPECT_GT(Item(7)->SelectionOrder, Item(3)->SelectionOrder);
}

TEST_F(BrowseSelectionTest, FocusTextNamesAShortcutsTarget)
{
    EXPECT_EQ(GetBrowseFocusText(list), "");
    Item(0)->FilePath = "/f/a.lnk";
    Item(0)->TargetPath = "/f/b.jpg";
    Select(0);
    // A target in the shortcut's own folder is shown by its name, one elsewhere by its full path.
    EXPECT_EQ(GetBrowseFocusText(list), "a.lnk --> b.jpg");
    Item(0)->TargetPath = "/elsewhere/b.jpg";
    EXPECT_EQ(GetBrowseFocusText(list), "a.lnk --> /elsewhere/b.jpg");
    Item(0)->FilePath = "/f/" + QString(300, u'n') + ".jpg";
    Item(0)->TargetPath.clear();
    // 300 letters and .jpg make 304 characters, cut to 259.
    EXPECT_EQ(GetBrowseFocusText(list).size(), 259);
}
