// The bookkeeping of the MDI tab groups and the tiling of Window > Windows...,
// without any window.

#include "ui/MdiGroupLayout.h"

#include <gtest/gtest.h>

#include <QRegion>
#include <QSet>

namespace {

using Alignment = MdiGroupLayout::Alignment;

// Window identities for the layout: addresses of distinct objects.
const int kWindows[6] = {};
// The index must stay between 0 and 5. The ints themselves are all zero and never read; two
// windows are the same only when their addresses are.
MdiGroupLayout::Window W(int i) { return &kWindows[i]; }

// Copies the groups in order, so that one comparison covers the number of groups, their order and
// the tab order inside them.
std::vector<std::vector<MdiGroupLayout::Window>> Groups(const MdiGroupLayout& layout)
{
    std::vector<std::vector<MdiGroupLayout::Window>> groups;
    for (int g = 0; g < layout.GroupCount(); ++g)
        groups.push_back(layout.Group(g));
    return groups;
}

// Walks one layout through growing and splitting, and checks the mask of allowed items after most
// steps. Each expectation builds on the state the earlier lines left, so the steps cannot be
// reordered.
TEST(MdiGroupLayout, TheTabMenuOffersWhatTheGroupsAllow)
{
    constexpr unsigned V = MdiGroupLayout::AllowVerticalGroup;
    constexpr unsigned H = MdiGroupLayout::AllowHorizontalGroup;
    constexpr unsigned Prev = MdiGroupLayout::AllowMoveToPrevious;
    constexpr unsigned Next = MdiGroupLayout::AllowMoveToNext;

    MdiGroupLayout layout;
    EXPECT_EQ(layout.AllowedItems(), 0u) << "an empty workspace";
    layout.Add(W(0));
    EXPECT_EQ(layout.AllowedItems(), 0u) << "one window cannot leave its only group";
    // Splitting off a lone window would only leave an empty group behind, so the call is refused
    // and the layout stays as it was.
    EXPECT_FALSE(layout.NewGroup(W(0), Alignment::Vertical));
    layout.Add(W(1));
    layout.Add(W(2));
    EXPECT_EQ(layout.AllowedItems(), V | H);

    ASSERT_TRUE(layout.NewGroup(W(2), Alignment::Vertical));
    EXPECT_EQ(Groups(layout), (std::vector<std::vector<MdiGroupLayout::Window>>{{W(0), W(1)}, {W(2)}}));
    EXPECT_EQ(layout.ActiveGroup(), 1) << "the new group is active";
    // No new group is offered because the window is alone in its group, and no move to the next
    // because none follows.
    EXPECT_EQ(layout.AllowedItems(), Prev) << "alone in the last group";
    layout.Add(W(3));
    EXPECT_EQ(layout.Group(1).size(), 2u) << "a new window opens into the active group";
    EXPECT_EQ(layout.AllowedItems(), V | Prev) << "vertical groups take no horizontal one";
    EXPECT_FALSE(layout.NewGroup(W(3), Alignment::Horizontal));

    layout.SetActiveGroup(0);
    EXPECT_EQ(layout.AllowedItems(), V | Next);
    // Group 0 holds W(0) and W(1) here, and group 1 holds W(2) and W(3). The split puts W(1)
    // between them, giving [0], [1], [2, 3], so the active window has a neighbour on both sides
    // but cannot split again.
    ASSERT_TRUE(layout.NewGroup(W(1), Alignment::Vertical));
    EXPECT_EQ(layout.ActiveGroup(), 1) << "right after the group it came from";
    EXPECT_EQ(layout.AllowedItems(), Prev | Next);
}

TEST(MdiGroupLayout, AnEmptiedGroupGoesAndTheNextOneTakesOver)
{
    MdiGroupLayout layout;
    for (int i = 0; i < 4; ++i)
        layout.Add(W(i));
    ASSERT_TRUE(layout.NewGroup(W(3), Alignment::Horizontal));
    // The horizontal group held W(3) alone, so moving it back removes that group. With a single
    // group left the alignment falls back to None, which is why a vertical group can be made
    // further down.
    ASSERT_TRUE(layout.MoveToPrevious(W(3)));
    EXPECT_EQ(layout.GroupCount(), 1) << "moving its last window away empties a group";
    EXPECT_EQ(layout.GroupAlignment(), Alignment::None);
    EXPECT_EQ(layout.AllowedItems(), unsigned(MdiGroupLayout::AllowVerticalGroup | MdiGroupLayout::AllowHorizontalGroup))
        << "one group left: either alignment again";

    // Groups [0], [2, 1], [3]; closing the only window of the active first group
    // makes the next group active.
    ASSERT_TRUE(layout.NewGroup(W(3), Alignment::Vertical));
    layout.SetActiveGroup(0);
    // Starting from [0, 1, 2], [3] with group 0 active, this gives [0, 1], [2], [3] and makes
    // group 1 active.
    ASSERT_TRUE(layout.NewGroup(W(2), Alignment::Vertical));
    // W(1) sits in group 0 while group 1 is active: the move goes by the window's own group. The
    // window is put after the tabs already in the target group, hence [2, 1].
    ASSERT_TRUE(layout.MoveToNext(W(1)));
    ASSERT_EQ(Groups(layout), (std::vector<std::vector<MdiGroupLayout::Window>>{{W(0)}, {W(2), W(1)}, {W(3)}}));
    // The split above moved the active group on, so it is set back to make W(0) the active group's
    // only window.
    layout.SetActiveGroup(0);
    // In this test Remove answers true when the window was the last of its group, and false when
    // others stay in the group or the window is unknown.
    EXPECT_TRUE(layout.Remove(W(0)));
    // The index is still 0 but now names the former second group, as the next check shows.
    EXPECT_EQ(layout.ActiveGroup(), 0);
    EXPECT_EQ(layout.Group(0), (std::vector<MdiGroupLayout::Window>{W(2), W(1)}));
    // The last group closing hands over to the one before it.
    layout.SetActiveGroup(1);
    EXPECT_TRUE(layout.Remove(W(3)));
    EXPECT_EQ(layout.ActiveGroup(), 0);
    // Closing a window of another group leaves the active group alone.
    layout.Add(W(4));
    // The groups are [2, 1] and [4] after this, so removing W(1) below leaves W(2) behind and no
    // group disappears.
    ASSERT_TRUE(layout.NewGroup(W(4), Alignment::Vertical));
    layout.SetActiveGroup(1);
    EXPECT_FALSE(layout.Remove(W(1)));
    EXPECT_EQ(layout.ActiveGroup(), 1);
    // A window in no group changes nothing.
    EXPECT_FALSE(layout.Remove(W(5)));
    EXPECT_FALSE(layout.MoveToNext(W(4))) << "no group after the last";
}

// Writes an arrangement and reads it back, then feeds the reader records it must refuse without
// touching the caller's arrangement.
TEST(MdiGroupLayout, AnArrangementComesBackAndAForeignRecordIsRefused)
{
    MdiGroupLayout::Arrangement saved{Alignment::Vertical, {300, 500}, {{"/a.bmp", "/b.bmp"}, {"/c.bmp"}}};
    MdiGroupLayout::Arrangement read;
    ASSERT_TRUE(MdiGroupLayout::ReadArrangement(MdiGroupLayout::SaveArrangement(saved), read));
    EXPECT_EQ(read.alignment, Alignment::Vertical);
    EXPECT_EQ(read.sizes, saved.sizes);
    EXPECT_EQ(read.files, saved.files);

    // Saving does not check consistency, so SaveArrangement can produce the bad records. This one
    // has two groups but no direction to lay them out in; the next has two sizes but a file list
    // for one group.
    const MdiGroupLayout::Arrangement twoGroupsNoAlignment{Alignment::None, {1, 1}, {{}, {}}};
    const MdiGroupLayout::Arrangement filesForOneOfTwo{Alignment::Horizontal, {1, 1}, {{"/a.bmp"}}};
    QByteArray truncated = MdiGroupLayout::SaveArrangement(saved);
    // Cutting the end leaves the beginning of the record intact, so the reader has to notice that
    // the data runs out.
    truncated.chop(3);
    for (const QByteArray& record : {QByteArray(), QByteArray("not a layout"), truncated,
                                     MdiGroupLayout::SaveArrangement(twoGroupsNoAlignment),
                                     MdiGroupLayout::SaveArrangement(filesForOneOfTwo)}) {
        // The values differ from what a refused record could plausibly bring, so a partly filled
        // result would show in the sizes.
        MdiGroupLayout::Arrangement untouched{Alignment::Horizontal, {7}, {}};
        EXPECT_FALSE(MdiGroupLayout::ReadArrangement(record, untouched));
        EXPECT_EQ(untouched.sizes, QList<int>{7});
    }
}

TEST(TileRects, HorizontallyInRowsVerticallyInColumnsCoveringTheAreaOnce)
{
    // The height of 601 divides by neither 2 nor 3, so the rows must share out a leftover pixel
    // for the area to be covered without a gap.
    const QRect area(10, 20, 900, 601);
    struct Case
    {
        int count;
        bool horizontally;
        // In the cases below up to three windows get a band each. Beyond that the number of bands
        // is the whole part of the square root of the count: 5 gives 2, 9 and 10 give 3.
        int bands; // distinct tops (rows) or lefts (columns)
    } cases[] = {
        {1, true, 1}, {2, true, 2}, {3, true, 3}, {4, true, 2}, {5, true, 2}, {9, true, 3},
        {2, false, 2}, {3, false, 3}, {5, false, 2}, {10, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << (c.horizontally ? " horizontally" : " vertically"));
        const QList<QRect> rects = TileRects(c.count, area, c.horizontally);
        ASSERT_EQ(rects.size(), c.count);
        QRegion covered;
        long long sum = 0;
        QSet<int> bands;
        for (const QRect& r : rects) {
            EXPECT_FALSE(covered.intersects(r)) << "no two windows overlap";
            covered += r;
            // The region shows that nothing is left out; the sum of the single areas, equal to the
            // whole, confirms that nothing is counted twice.
            sum += 1LL * r.width() * r.height();
            bands.insert(c.horizontally ? r.top() : r.left());
            if (c.count <= 3) {
                // Rows as wide as the area, columns as tall.
                EXPECT_EQ(c.horizontally ? r.width() : r.height(),
                          c.horizontally ? area.width() : area.height());
            }
        }
        EXPECT_EQ(covered, QRegion(area));
        EXPECT_EQ(sum, 1LL * area.width() * area.height());
        EXPECT_EQ(bands.size(), c.bands);
    }
    // Later bands take the windows the division leaves: five windows in two rows of 2 and 3.
    const QList<QRect> five = TileRects(5, area, true);
    // The list runs band by band: indexes 0 and 1 are the first row, 2 to 4 the second.
    EXPECT_EQ(five[0].top(), five[1].top());
    EXPECT_EQ(five[2].top(), five[4].top());
    EXPECT_NE(five[1].top(), five[2].top());
    EXPECT_TRUE(TileRects(0, area, true).isEmpty());
    EXPECT_TRUE(TileRects(3, QRect(), false).isEmpty());
}

TEST(CascadeRects, StepsDownAndRightInsideTheAreaAndStartAgainWhenTheyRunOut)
{
    const QRect area(10, 20, 900, 600);
    // The sizes follow from the step of 20. Three windows need two steps, 40 pixels, which leaves
    // 860 by 560. Forty windows would need far more, so the size stops at two thirds, 600 by 400;
    // the 200 pixels left in height allow ten steps, which makes 11 places before the corners
    // repeat.
    struct Case
    {
        int count;
        QSize size;
        int places; // distinct top-left corners
    } cases[] = {
        {1, {900, 600}, 1},   // one window fills the area
        {3, {860, 560}, 3},   // a step apart, as large as the steps leave room for
        {40, {600, 400}, 11}, // never smaller than two thirds; the steps wrap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const QList<QRect> rects = CascadeRects(c.count, area, 20);
        ASSERT_EQ(rects.size(), c.count);
        // Repeated corners collapse in the set, so its size tells how many places were used before
        // the cascade began again.
        QSet<QPair<int, int>> corners;
        for (int i = 0; i < rects.size(); ++i) {
            EXPECT_EQ(rects[i].size(), c.size);
            EXPECT_TRUE(area.contains(rects[i])) << i;
            corners.insert({rects[i].left(), rects[i].top()});
        }
        EXPECT_EQ(rects.front().topLeft(), area.topLeft());
        EXPECT_EQ(corners.size(), c.places);
        if (c.count > 1)
            EXPECT_EQ(rects[1].topLeft() - rects[0].topLeft(), QPoint(20, 20));
    }
    EXPECT_TRUE(CascadeRects(0, area, 20).isEmpty());
    EXPECT_TRUE(CascadeRects(2, QRect(), 20).isEmpty());
    EXPECT_EQ(CascadeRects(2, area, 0).size(), 2) << "a zero step is taken as one pixel";
}

} // namespace
