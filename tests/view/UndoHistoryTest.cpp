// The undo history as a store: pushes, Undo, Redo, jumps, deletes and the rows it
// writes into the pane's list, with recording stand-ins for the view and the list.

#include "imaging/DibGeometry.h"
#include "imaging/PackedDib.h"
#include "view/UndoHistory.h"
#include "view/UndoList.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <memory>

namespace {

// Records what the history writes into the list, as the list would show it.
class RecordingList : public IUndoList
{
public:
    // The number is kept as text, as the list shows it, and is separate from the row's index: it
    // keeps the value given at insertion until Renumber() runs.
    struct Row
    {
        QString number;
        QString label;
        bool checked = false;
    };
    std::vector<Row> rows;
    // Set directly by the tests to play the user's selection; the history reads it through
    // SelectedRows().
    std::vector<int> selected;
    bool single = false;

    void InsertRow(int row, int number, const QString& label) override
    {
        // The row must lie between 0 and the current row count; a row equal to the count appends.
        rows.insert(rows.begin() + row, Row{QString::number(number), label, false});
    }
    void DeleteRow(int row) override
    {
        rows.erase(rows.begin() + row);
        selected.erase(std::remove(selected.begin(), selected.end(), row), selected.end());
    }
    void DeleteAllRows() override
    {
        rows.clear();
        selected.clear();
    }
    int RowCount() const override { return int(rows.size()); }
    // Leaves at most one row checked, since every other row is unchecked in the same pass. A row
    // outside the list, such as -1, clears all marks.
    void SetMarks(int row) override
    {
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i].checked = int(i) == row;
    }
    void SetSingleSelection(bool on) override { single = on; }
    // Numbers are one-based and follow position alone: deleting the middle row of "1", "2", "3"
    // leaves "1", "3", and this turns them into "1", "2".
    void Renumber() override
    {
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i].number = QString::number(i + 1);
    }
    std::vector<int> SelectedRows() const override { return selected; }

    QStringList Numbers() const
    {
        QStringList numbers;
        for (const Row& r : rows)
            numbers << r.number;
        return numbers;
    }
    QStringList Labels() const
    {
        QStringList labels;
        for (const Row& r : rows)
            labels << r.label;
        return labels;
    }
    int Checked() const
    {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].checked)
                return int(i);
        return -1;
    }
};

// What the history asked of its document's owner.
struct OwnerCalls
{
    struct Applied
    {
        unsigned kind;
        unsigned id;
        int firstByte; // of the state's pixels; -1 without an image
        int originX;
        int originY;
    };
    std::vector<Applied> applied;
    std::vector<std::pair<unsigned, unsigned>> splitsRemoved;
    // What applyEntry returns. Zero plays a state that could not be applied; the call is recorded
    // in `applied` either way.
    int applyResult = 1;
    QPoint origin;
    DibHandle image; // the image as it is now
};

// The callbacks hold `calls` by reference, so it must outlive each history that was started with
// them.
UndoHistoryCallbacks RecordingCallbacks(OwnerCalls& calls)
{
    UndoHistoryCallbacks callbacks;
    callbacks.applyEntry = [&calls](const UndoEntry& e) {
        calls.applied.push_back({e.kind, e.id, e.image ? int(DibBits(e.image.get())[0]) : -1, e.originX, e.originY});
        return calls.applyResult;
    };
    // Hands out a duplicate rather than the image itself, so replacing `calls.image` later does
    // not touch what was given away. Without an image the result is null.
    callbacks.copyImage = [&calls]() -> PackedDib* { return calls.image ? DibDuplicate(calls.image.get()) : nullptr; };
    callbacks.splitRemoved = [&calls](unsigned kind, unsigned id) { calls.splitsRemoved.emplace_back(kind, id); };
    callbacks.imageOrigin = [&calls] { return calls.origin; };
    return callbacks;
}

// A 4 by 2 grey image whose first pixel is `value`.
DibHandle State(std::uint8_t value)
{
    DibHandle image(DibCreate(4, 2, 24));
    // The first byte is the mark by which the tests tell states apart; applyEntry records the same
    // byte as `firstByte`.
    DibBits(image.get())[0] = value;
    return image;
}

// Two histories, as two documents hold them, with recording stand-ins for what
// owns them and for the pane's list.
class UndoHistoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The list has to be attached before a history is shown, because a pane without a list
        // shows nothing.
        m_pane.SetList(&m_list);
        m_calls.image = State(10);
    }

    UndoHistory& First() { return m_histories[0]; }
    UndoHistory& Second() { return m_histories[1]; }

    // A history shown in the pane: the opened state (first pixel 10) and a step for
    // each value, with the opened state saved as a processing step saves it.
    void Open(UndoHistory& history, std::initializer_list<std::uint8_t> steps)
    {
        history.Start("image.png", RecordingCallbacks(m_calls));
        // Shown before the first push, so that each push below also writes its row into the list.
        m_pane.Show(&history);
        ASSERT_EQ(history.Push("open", m_calls.image.get(), UndoImageState, 0), 1);
        for (std::uint8_t value : steps) {
            // Must come before the image is replaced, or the opened state would be lost. It takes
            // effect on the first pass only: with steps 20 and 30, the first call stores byte 10
            // in entry 0, and the second finds two entries and stores nothing.
            history.SaveOriginal(m_calls.image.get());
            m_calls.image = State(value);
            ASSERT_EQ(history.Push(QString("step %1").arg(value), m_calls.image.get(), UndoImageState, 0), 1);
        }
    }
    int Current(const UndoHistory& history) { return history.Current(); }

    // Members are destroyed in reverse order, so the pane goes first, then the histories, and the
    // calls and the list they refer to go last.
    RecordingList m_list;
    OwnerCalls m_calls;
    UndoHistory m_histories[2];
    UndoPaneLink m_pane;
};

TEST_F(UndoHistoryTest, TheOpenedStateKeepsNoCopyUntilTheFirstChange)
{
    Open(First(), {});
    const UndoHistory& history = First();
    ASSERT_EQ(history.Entries().size(), 1u);
    EXPECT_FALSE(history.Entries()[0].image);
    EXPECT_EQ(m_list.Numbers(), QStringList{"1"});
    EXPECT_EQ(m_list.Checked(), 0);
    EXPECT_FALSE(First().CanUndo());
    EXPECT_FALSE(First().CanRedo());
    EXPECT_TRUE(First().CanOpenCurrent());
    EXPECT_FALSE(First().CanDeleteRows(1)) << "one row is never deleted";

    // Only a single entry without a copy takes the opened state.
    EXPECT_EQ(First().SaveOriginal(nullptr), 0);
    // The refused null above left the entry without a copy, so this call fills it; the next one
    // finds the copy and returns 0.
    EXPECT_EQ(First().SaveOriginal(m_calls.image.get()), 1);
    EXPECT_EQ(First().SaveOriginal(m_calls.image.get()), 0);
    EXPECT_EQ(DibBits(First().Entries()[0].image.get())[0], 10);
}

TEST_F(UndoHistoryTest, UndoRedoAndANewStepDropTheUndoneStates)
{
    Open(First(), {20, 30});
    EXPECT_EQ(m_list.Numbers(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(m_list.Checked(), 2);

    First().StepBack();
    First().StepBack();
    EXPECT_FALSE(First().CanUndo());
    EXPECT_EQ(m_list.Checked(), 0);
    First().StepForward();
    EXPECT_EQ(m_list.Checked(), 1);
    First().StepBack();
    ASSERT_EQ(m_calls.applied.size(), 4u);
    // Starting from index 2, the moves go to 1, 0, 1 and 0, and each applies the state it arrives
    // at.
    const int shown[] = {20, 10, 20, 10};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_calls.applied[std::size_t(i)].firstByte, shown[i]) << i;

    DibHandle third = State(40);
    // The current index is 0 here, so the push first drops "step 20" and "step 30" and then lands
    // at index 1.
    ASSERT_EQ(First().Push("third", third.get(), UndoImageState, 0), 1);
    EXPECT_EQ(m_list.Labels(), (QStringList{"open", "third"}));
    EXPECT_EQ(m_list.Numbers(), (QStringList{"1", "2"}));
    EXPECT_EQ(m_list.Checked(), 1);
    EXPECT_EQ(Current(First()), 1);
    EXPECT_FALSE(First().CanRedo());
}

TEST_F(UndoHistoryTest, ARedoThatCannotApplyKeepsTheIndexButNotTheMark)
{
    Open(First(), {20, 30});
    First().StepBack();
    m_calls.applyResult = 0;
    // The redo from 1 to 2 is refused by the owner: the index still moves to 2, but the mark stays
    // on row 1, the last state that was really applied.
    First().StepForward();
    EXPECT_EQ(Current(First()), 2);
    EXPECT_EQ(m_list.Checked(), 1);
    // Undo and the jump move on regardless.
    First().StepBack();
    EXPECT_EQ(m_list.Checked(), 1);
    // applyResult is still 0, yet the jump moves both the index and the mark, unlike the redo
    // above.
    First().JumpTo(0);
    EXPECT_EQ(Current(First()), 0);
    EXPECT_EQ(m_list.Checked(), 0);
}

TEST_F(UndoHistoryTest, AJumpAppliesTheRowOnceAndIgnoresRowsPastTheEntries)
{
    Open(First(), {20, 30});
    // After Open the last entry, index 2, is already current.
    First().JumpTo(2);
    EXPECT_TRUE(m_calls.applied.empty()) << "the current row is not applied again";
    First().JumpTo(0);
    ASSERT_EQ(m_calls.applied.size(), 1u);
    EXPECT_EQ(m_calls.applied[0].firstByte, 10);
    // Row 3 is the first index past the three entries; the refused rows must leave both the index
    // and the mark alone.
    for (int row : {-1, 3, 99})
        First().JumpTo(row);
    EXPECT_EQ(Current(First()), 0);
    EXPECT_EQ(m_list.Checked(), 0);
}

TEST_F(UndoHistoryTest, DeletingSelectedRowsKeepsRowZeroAndRenumbers)
{
    struct Case
    {
        int current;
        int newCurrent;
        int applied; // first byte of the state applied, -1 for none
    };
    // Rows 0 and 2 are selected each time, and only row 2 goes. If it was current, the entry
    // before it becomes current and is applied (byte 20); with row 1 or 0 current, nothing needs
    // applying.
    for (const Case& c : {Case{2, 1, 20}, Case{1, 1, -1}, Case{0, 0, -1}}) {
        SCOPED_TRACE(c.current);
        m_calls.applied.clear();
        // The previous round left the image at byte 30, so it is put back for the opened state to
        // be 10 again.
        m_calls.image = State(10);
        Open(First(), {20, 30});
        First().JumpTo(c.current);
        // Drops the calls made by the jump, so that what remains comes from the delete alone.
        m_calls.applied.clear();
        m_list.selected = {0, 2};
        // The argument is how many rows are selected, not a row index.
        ASSERT_TRUE(First().CanDeleteRows(2));
        First().DeleteSelected();
        EXPECT_EQ(m_list.Labels(), (QStringList{"open", "step 20"}));
        EXPECT_EQ(m_list.Numbers(), (QStringList{"1", "2"}));
        EXPECT_EQ(First().Entries().size(), 2u);
        EXPECT_EQ(Current(First()), c.newCurrent);
        EXPECT_EQ(m_list.Checked(), c.newCurrent);
        if (c.applied < 0) {
            EXPECT_TRUE(m_calls.applied.empty());
        } else {
            ASSERT_EQ(m_calls.applied.size(), 1u);
            EXPECT_EQ(m_calls.applied[0].firstByte, c.applied);
        }
    }
}

TEST_F(UndoHistoryTest, SegmentationEntriesTakeSingleSelectionAndTheirOwnDeleteRoad)
{
    Open(First(), {20});
    ASSERT_FALSE(m_list.single);
    // A segmentation entry is accepted without an image, while an image state without one is
    // refused.
    ASSERT_EQ(First().Push("count", nullptr, UndoSegmentationStart, 0), 1);
    EXPECT_TRUE(m_list.single);
    // The id is drawn before the push so that it can be compared both with the stored entry and
    // with the one reported when the split is removed.
    const unsigned splitId = NextUndoStepId();
    ASSERT_EQ(First().Push("split", nullptr, UndoObjectSplit, splitId), 1);
    EXPECT_EQ(First().Entries()[3].id, splitId);
    EXPECT_FALSE(First().CanDeleteRows(2)) << "one row at a time";
    EXPECT_TRUE(First().CanDeleteRows(1));
    EXPECT_FALSE(First().CanOpenCurrent()) << "a split has no picture";

    // The start of the segmentation stays: the state before it becomes current.
    m_list.selected = {2};
    // Row 2 is the segmentation start and nothing is removed: all four entries remain, the index
    // goes from 3 to 1, and the image of "step 20" is applied. The split can therefore still be
    // reached by the jump below.
    First().DeleteSelected();
    EXPECT_EQ(First().Entries().size(), 4u);
    EXPECT_EQ(Current(First()), 1);
    EXPECT_EQ(m_list.Checked(), 1);
    ASSERT_EQ(m_calls.applied.size(), 1u);
    EXPECT_EQ(m_calls.applied[0].firstByte, 20);

    // A split goes alone, and the segmentation hears of it.
    First().JumpTo(3);
    m_list.selected = {3};
    First().DeleteSelected();
    EXPECT_EQ(m_list.Labels(), (QStringList{"open", "step 20", "count"}));
    EXPECT_EQ(Current(First()), 2);
    ASSERT_EQ(m_calls.splitsRemoved.size(), 1u);
    EXPECT_EQ(m_calls.splitsRemoved[0], std::make_pair(unsigned(UndoObjectSplit), splitId));
    EXPECT_TRUE(m_list.single) << "the segmentation start is still there";

    // Removing the last segmentation entry brings multiple selection back.
    First().RemoveLast();
    EXPECT_FALSE(m_list.single);
    EXPECT_EQ(m_list.Numbers(), (QStringList{"1", "2"}));
}

TEST_F(UndoHistoryTest, RemoveLastAppliesTheStateBeforeWhenTheLastWasCurrent)
{
    Open(First(), {});
    First().RemoveLast();
    EXPECT_EQ(First().Entries().size(), 1u) << "the opened state stays";

    // Opening again restarts the same history. The image is still the one with byte 10, because
    // the first Open had no steps to replace it.
    Open(First(), {20, 30});
    First().RemoveLast();
    EXPECT_EQ(m_list.Numbers(), (QStringList{"1", "2"}));
    EXPECT_EQ(m_list.Checked(), 1);
    ASSERT_EQ(m_calls.applied.size(), 1u);
    EXPECT_EQ(m_calls.applied[0].firstByte, 20);

    // Two entries are left. With index 0 current, the entry removed next is not the current one,
    // so no state has to be applied.
    First().JumpTo(0);
    m_calls.applied.clear();
    First().RemoveLast();
    EXPECT_TRUE(m_calls.applied.empty()) << "an entry that was not current goes quietly";
    EXPECT_EQ(m_list.Checked(), 0);
}

TEST_F(UndoHistoryTest, TwoHistoriesStayApartAndOnlyTheShownOneReachesTheList)
{
    Open(First(), {20});
    // Showing the second history takes the pane over from the first, which stays started and keeps
    // its entries.
    Open(Second(), {50, 60});
    EXPECT_EQ(m_list.Labels(), (QStringList{"open", "step 50", "step 60"}));

    DibHandle more = State(70);
    ASSERT_EQ(First().Push("other", more.get(), UndoImageState, 0), 1);
    EXPECT_EQ(m_list.RowCount(), 3) << "the first history is not shown";

    // Showing a history writes its rows anew from its entries, including "other", which was pushed
    // while it was out of sight, and marks its current index.
    m_pane.Show(&First());
    EXPECT_EQ(m_list.Labels(), (QStringList{"open", "step 20", "other"}));
    EXPECT_EQ(m_list.Checked(), 2);

    Second().Clear();
    EXPECT_EQ(m_list.RowCount(), 3) << "clearing another history leaves the pane";
    First().Clear();
    EXPECT_EQ(m_list.RowCount(), 0);
    EXPECT_EQ(m_pane.Shown(), nullptr);
}

TEST_F(UndoHistoryTest, AStartAgainReplacesTheStatesAndAClearStopsRecording)
{
    Open(First(), {20, 30});
    // Start empties the entries and the rows but keeps the tie to the pane, whereas Clear also
    // ends the recording and leaves the pane with nothing shown.
    First().Start("again.png", RecordingCallbacks(m_calls));
    EXPECT_EQ(m_list.RowCount(), 0);
    const UndoHistory& history = First();
    EXPECT_EQ(history.Name(), "again.png");
    EXPECT_TRUE(history.Entries().empty());
    EXPECT_EQ(history.Current(), -1);
    EXPECT_EQ(m_pane.Shown(), &First()) << "the pane still shows it";

    First().Clear();
    EXPECT_FALSE(First().IsStarted());
    DibHandle image = State(20);
    EXPECT_EQ(First().Push("after", image.get(), UndoImageState, 0), 0) << "a cleared history records nothing";
    EXPECT_TRUE(First().Entries().empty());
}

TEST_F(UndoHistoryTest, AHistoryThatGoesWhileShownLeavesAnEmptyPane)
{
    {
        // Declared in an inner scope so that it is destroyed while m_pane still lives; its end
        // must clear the pane's pointer to it as well as the rows.
        UndoHistory history;
        Open(history, {20});
        EXPECT_EQ(m_list.RowCount(), 2);
    }
    EXPECT_EQ(m_pane.Shown(), nullptr);
    EXPECT_EQ(m_list.RowCount(), 0);
}

TEST_F(UndoHistoryTest, EveryPushRecordsWhereTheImageLies)
{
    Open(First(), {});
    // Changed after the opened state was pushed, so only the new entry carries this origin; entry
    // 0 keeps the default (0, 0).
    m_calls.origin = QPoint(12, -3);
    DibHandle cropped = State(20);
    ASSERT_EQ(First().Push("crop", cropped.get(), UndoImageState, 0), 1);
    const UndoEntry& entry = First().Entries()[1];
    EXPECT_EQ(QPoint(entry.originX, entry.originY), QPoint(12, -3));
    First().StepBack();
    First().StepForward();
    // The first call is the step back to entry 0, the second the redo, which must bring the
    // recorded origin along.
    ASSERT_EQ(m_calls.applied.size(), 2u);
    EXPECT_EQ(QPoint(m_calls.applied[1].originX, m_calls.applied[1].originY), QPoint(12, -3));
}

TEST_F(UndoHistoryTest, LabelsKeepTheirFirst79CharactersAndBadPushesAddNothing)
{
    Open(First(), {});
    const QString label(100, u'x');
    DibHandle image = State(20);
    ASSERT_EQ(First().Push(label, image.get(), UndoImageState, 0), 1);
    EXPECT_EQ(m_list.rows[1].label, label.left(79));
    EXPECT_EQ(First().Entries()[1].label.size(), 79);

    // Two refusals: an image state without an image, and a push into a history that was not
    // started. The row count stays at two, the opened state and the long label.
    EXPECT_EQ(First().Push("none", nullptr, UndoImageState, 0), 0);
    EXPECT_EQ(Second().Push("not started", image.get(), UndoImageState, 0), 0);
    EXPECT_EQ(m_list.RowCount(), 2);
}

TEST_F(UndoHistoryTest, OpenAsNewAndDragTakeTheOpenedStateOnDemand)
{
    Open(First(), {});
    ASSERT_FALSE(First().Entries()[0].image);
    // Entry 0 has no copy yet, so asking for it must supply the picture. Indices outside the
    // entries, here 1 and -1, give null.
    const UndoEntry* entry = First().DragEntry(0);
    ASSERT_TRUE(entry);
    EXPECT_EQ(DibBits(entry->image.get())[0], 10);
    EXPECT_EQ(First().DragEntry(1), nullptr);
    EXPECT_EQ(First().DragEntry(-1), nullptr);
    EXPECT_EQ(First().Entries().size(), 1u) << "a drag changes nothing";
}

} // namespace

// The pane's list goes (the pane closes, or drops its list) while histories live on:
// they record without it and no longer reach it.
TEST_F(UndoHistoryTest, APaneThatGoesLeavesItsHistoryRecordingWithoutIt)
{
    auto pane = std::make_unique<UndoPaneLink>();
    RecordingList list;
    pane->SetList(&list);
    // Shown before it is started this time: Start keeps the tie to the pane, so the first push
    // already reaches the list.
    pane->Show(&First());
    First().Start("image.png", RecordingCallbacks(m_calls));
    ASSERT_EQ(First().Push("open", m_calls.image.get(), UndoImageState, 0), 1);
    EXPECT_EQ(list.RowCount(), 1);

    pane->SetList(nullptr);
    EXPECT_EQ(pane->Shown(), nullptr) << "a pane without a list shows nothing";
    // Giving the list back does not bring the history back into the pane; that takes another Show.
    pane->SetList(&list);
    DibHandle step = State(20);
    ASSERT_EQ(First().Push("step", step.get(), UndoImageState, 0), 1);
    EXPECT_EQ(list.RowCount(), 1) << "a history no longer shown writes no rows";

    pane->Show(&First());
    // Two rows rather than three: the row left from before is replaced, not added to.
    EXPECT_EQ(list.RowCount(), 2);
    // The pane goes before its history. The list keeps its two rows, since neither the push nor
    // the Clear that follows can reach it.
    pane.reset();
    ASSERT_EQ(First().Push("after", step.get(), UndoImageState, 0), 1);
    First().Clear();
    EXPECT_EQ(list.RowCount(), 2) << "the history reaches no pane once it is gone";
}

// A history shown in a second pane leaves the first, which is emptied.
TEST_F(UndoHistoryTest, AHistoryIsShownInOnePaneAtATime)
{
    Open(First(), {20});
    UndoPaneLink other;
    RecordingList otherList;
    other.SetList(&otherList);
    // The history follows its latest pane, so the earlier one must let go of it, or each push
    // would write into both lists.
    other.Show(&First());
    EXPECT_EQ(otherList.RowCount(), 2);
    EXPECT_EQ(m_list.RowCount(), 0);
    EXPECT_EQ(m_pane.Shown(), nullptr);

    DibHandle step = State(30);
    ASSERT_EQ(First().Push("step 30", step.get(), UndoImageState, 0), 1);
    EXPECT_EQ(otherList.RowCount(), 3);
    EXPECT_EQ(m_list.RowCount(), 0);
}
