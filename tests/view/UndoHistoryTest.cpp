// The undo history as a store: pushes, Undo, Redo, jumps, deletes and the rows it
// writes into the pane's list, with recording stand-ins for the view and the list.

#include "imaging/DibGeometry.h"
#include "view/UndoHistory.h"
#include "view/UndoList.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>

namespace {

// Records what the history writes into the list, as the list would show it.
class RecordingList : public IUndoList
{
public:
    struct Row
    {
        QString number;
        QString label;
        bool checked = false;
    };
    std::vector<Row> rows;
    std::vector<int> selected;
    bool single = false;

    void InsertRow(int row, int number, const QString& label) override
    {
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
    void SetMarks(int row) override
    {
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i].checked = int(i) == row;
    }
    void SetSingleSelection(bool on) override { single = on; }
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

// What the history asked of the view.
struct ViewCalls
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
    int applyResult = 1;
    QPoint origin;
    DibHandle viewImage;
};
ViewCalls* g_calls = nullptr;

UndoHistoryCallbacks RecordingCallbacks()
{
    UndoHistoryCallbacks callbacks;
    callbacks.applyEntry = [](CScopeView*, const QString&, const PackedDib* image, std::size_t, unsigned kind,
                              int x, int y, unsigned id) {
        g_calls->applied.push_back({kind, id, image ? int(DibBits(image)[0]) : -1, x, y});
        return g_calls->applyResult;
    };
    callbacks.copyViewImage = [](const CScopeView*) -> PackedDib* {
        return g_calls->viewImage ? DibDuplicate(g_calls->viewImage.get()) : nullptr;
    };
    callbacks.splitRemoved = [](CScopeView*, unsigned kind, unsigned id) {
        g_calls->splitsRemoved.emplace_back(kind, id);
    };
    callbacks.viewOrigin = [](const CScopeView*) { return g_calls->origin; };
    return callbacks;
}

// A 4 by 2 grey image whose first pixel is `value`.
DibHandle State(std::uint8_t value)
{
    DibHandle image(DibCreate(4, 2, 24));
    DibBits(image.get())[0] = value;
    return image;
}

class UndoHistoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitUndoHistories();
        g_calls = &m_calls;
        SetUndoPaneList(&m_list);
        m_calls.viewImage = State(10);
    }
    void TearDown() override
    {
        for (CScopeView* view : {First(), Second()})
            DeleteUndoHistory(view);
        SetUndoPaneList(nullptr);
        g_calls = nullptr;
    }

    // Views are only told apart by their address here; nothing reaches them but
    // the recording callbacks.
    CScopeView* First() { return reinterpret_cast<CScopeView*>(&m_views[0]); }
    CScopeView* Second() { return reinterpret_cast<CScopeView*>(&m_views[1]); }

    // A history shown in the pane: the opened state (first pixel 10) and a step for
    // each value, with the opened state saved as a processing step saves it.
    void Open(CScopeView* view, std::initializer_list<std::uint8_t> steps)
    {
        CreateUndoHistory("image.png", view, RecordingCallbacks());
        ShowUndoHistoryInPane(view);
        ASSERT_EQ(UndoHistoryPush(view, "open", m_calls.viewImage.get(), UndoImageState, 0), 1);
        for (std::uint8_t value : steps) {
            UndoHistorySaveOriginal(view, m_calls.viewImage.get());
            m_calls.viewImage = State(value);
            ASSERT_EQ(UndoHistoryPush(view, QString("step %1").arg(value), m_calls.viewImage.get(), UndoImageState,
                                      0),
                      1);
        }
    }
    int Current(CScopeView* view) { return GetUndoHistory(view).current; }

    char m_views[2] = {};
    RecordingList m_list;
    ViewCalls m_calls;
};

TEST_F(UndoHistoryTest, TheOpenedStateKeepsNoCopyUntilTheFirstChange)
{
    Open(First(), {});
    const UndoHistory& history = GetUndoHistory(First());
    ASSERT_EQ(history.entries.size(), 1u);
    EXPECT_FALSE(history.entries[0].image);
    EXPECT_EQ(m_list.Numbers(), QStringList{"1"});
    EXPECT_EQ(m_list.Checked(), 0);
    EXPECT_FALSE(CanUndoStep(First()));
    EXPECT_FALSE(CanRedoStep(First()));
    EXPECT_TRUE(CanOpenCurrentUndoState(First()));
    EXPECT_FALSE(CanDeleteUndoRows(First(), 1)) << "one row is never deleted";

    // Only a single entry without a copy takes the opened state.
    EXPECT_EQ(UndoHistorySaveOriginal(First(), nullptr), 0);
    EXPECT_EQ(UndoHistorySaveOriginal(First(), m_calls.viewImage.get()), 1);
    EXPECT_EQ(UndoHistorySaveOriginal(First(), m_calls.viewImage.get()), 0);
    EXPECT_EQ(DibBits(GetUndoHistory(First()).entries[0].image.get())[0], 10);
}

TEST_F(UndoHistoryTest, UndoRedoAndANewStepDropTheUndoneStates)
{
    Open(First(), {20, 30});
    EXPECT_EQ(m_list.Numbers(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(m_list.Checked(), 2);

    UndoStepBack(First());
    UndoStepBack(First());
    EXPECT_FALSE(CanUndoStep(First()));
    EXPECT_EQ(m_list.Checked(), 0);
    UndoStepForward(First());
    EXPECT_EQ(m_list.Checked(), 1);
    UndoStepBack(First());
    ASSERT_EQ(m_calls.applied.size(), 4u);
    const int shown[] = {20, 10, 20, 10};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_calls.applied[std::size_t(i)].firstByte, shown[i]) << i;

    DibHandle third = State(40);
    ASSERT_EQ(UndoHistoryPush(First(), "third", third.get(), UndoImageState, 0), 1);
    EXPECT_EQ(m_list.Labels(), (QStringList{"open", "third"}));
    EXPECT_EQ(m_list.Numbers(), (QStringList{"1", "2"}));
    EXPECT_EQ(m_list.Checked(), 1);
    EXPECT_EQ(Current(First()), 1);
    EXPECT_FALSE(CanRedoStep(First()));
}

TEST_F(UndoHistoryTest, ARedoThatCannotApplyKeepsTheIndexButNotTheMark)
{
    Open(First(), {20, 30});
    UndoStepBack(First());
    m_calls.applyResult = 0;
    UndoStepForward(First());
    EXPECT_EQ(Current(First()), 2);
    EXPECT_EQ(m_list.Checked(), 1);
    // Undo and the jump move on regardless.
    UndoStepBack(First());
    EXPECT_EQ(m_list.Checked(), 1);
    UndoJumpTo(First(), 0);
    EXPECT_EQ(Current(First()), 0);
    EXPECT_EQ(m_list.Checked(), 0);
}

TEST_F(UndoHistoryTest, AJumpAppliesTheRowOnceAndIgnoresRowsPastTheEntries)
{
    Open(First(), {20, 30});
    UndoJumpTo(First(), 2);
    EXPECT_TRUE(m_calls.applied.empty()) << "the current row is not applied again";
    UndoJumpTo(First(), 0);
    ASSERT_EQ(m_calls.applied.size(), 1u);
    EXPECT_EQ(m_calls.applied[0].firstByte, 10);
    for (int row : {-1, 3, 99})
        UndoJumpTo(First(), row);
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
    for (const Case& c : {Case{2, 1, 20}, Case{1, 1, -1}, Case{0, 0, -1}}) {
        SCOPED_TRACE(c.current);
        m_calls.applied.clear();
        m_calls.viewImage = State(10);
        Open(First(), {20, 30});
        UndoJumpTo(First(), c.current);
        m_calls.applied.clear();
        m_list.selected = {0, 2};
        ASSERT_TRUE(CanDeleteUndoRows(First(), 2));
        UndoDeleteSelected(First());
        EXPECT_EQ(m_list.Labels(), (QStringList{"open", "step 20"}));
        EXPECT_EQ(m_list.Numbers(), (QStringList{"1", "2"}));
        EXPECT_EQ(GetUndoHistory(First()).entries.size(), 2u);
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
    ASSERT_EQ(UndoHistoryPush(First(), "count", nullptr, UndoSegmentationStart, 0), 1);
    EXPECT_TRUE(m_list.single);
    const unsigned splitId = NextUndoStepId();
    ASSERT_EQ(UndoHistoryPush(First(), "split", nullptr, UndoObjectSplit, splitId), 1);
    EXPECT_EQ(GetUndoHistory(First()).entries[3].id, splitId);
    EXPECT_FALSE(CanDeleteUndoRows(First(), 2)) << "one row at a time";
    EXPECT_TRUE(CanDeleteUndoRows(First(), 1));
    EXPECT_FALSE(CanOpenCurrentUndoState(First())) << "a split has no picture";

    // The start of the segmentation stays: the state before it becomes current.
    m_list.selected = {2};
    UndoDeleteSelected(First());
    EXPECT_EQ(GetUndoHistory(First()).entries.size(), 4u);
    EXPECT_EQ(Current(First()), 1);
    EXPECT_EQ(m_list.Checked(), 1);
    ASSERT_EQ(m_calls.applied.size(), 1u);
    EXPECT_EQ(m_calls.applied[0].firstByte, 20);

    // A split goes alone, and the segmentation hears of it.
    UndoJumpTo(First(), 3);
    m_list.selected = {3};
    UndoDeleteSelected(First());
    EXPECT_EQ(m_list.Labels(), (QStringList{"open", "step 20", "count"}));
    EXPECT_EQ(Current(First()), 2);
    ASSERT_EQ(m_calls.splitsRemoved.size(), 1u);
    EXPECT_EQ(m_calls.splitsRemoved[0], std::make_pair(unsigned(UndoObjectSplit), splitId));
    EXPECT_TRUE(m_list.single) << "the segmentation start is still there";

    // Removing the last segmentation entry brings multiple selection back.
    UndoRemoveLast(First());
    EXPECT_FALSE(m_list.single);
    EXPECT_EQ(m_list.Numbers(), (QStringList{"1", "2"}));
}

TEST_F(UndoHistoryTest, RemoveLastAppliesTheStateBeforeWhenTheLastWasCurrent)
{
    Open(First(), {});
    UndoRemoveLast(First());
    EXPECT_EQ(GetUndoHistory(First()).entries.size(), 1u) << "the opened state stays";

    Open(First(), {20, 30});
    UndoRemoveLast(First());
    EXPECT_EQ(m_list.Numbers(), (QStringList{"1", "2"}));
    EXPECT_EQ(m_list.Checked(), 1);
    ASSERT_EQ(m_calls.applied.size(), 1u);
    EXPECT_EQ(m_calls.applied[0].firstByte, 20);

    UndoJumpTo(First(), 0);
    m_calls.applied.clear();
    UndoRemoveLast(First());
    EXPECT_TRUE(m_calls.applied.empty()) << "an entry that was not current goes quietly";
    EXPECT_EQ(m_list.Checked(), 0);
}

TEST_F(UndoHistoryTest, HistoriesOfTwoViewsStayApartAndOnlyThePaneViewReachesTheList)
{
    Open(First(), {20});
    Open(Second(), {50, 60});
    EXPECT_EQ(m_list.Labels(), (QStringList{"open", "step 50", "step 60"}));

    DibHandle more = State(70);
    ASSERT_EQ(UndoHistoryPush(First(), "other", more.get(), UndoImageState, 0), 1);
    EXPECT_EQ(m_list.RowCount(), 3) << "the first view's history is not shown";

    ShowUndoHistoryInPane(First());
    EXPECT_EQ(m_list.Labels(), (QStringList{"open", "step 20", "other"}));
    EXPECT_EQ(m_list.Checked(), 2);

    DeleteUndoHistory(Second());
    EXPECT_EQ(m_list.RowCount(), 3) << "closing another view leaves the pane";
    DeleteUndoHistory(First());
    EXPECT_EQ(m_list.RowCount(), 0);
    EXPECT_EQ(UndoPaneView(), nullptr);
}

TEST_F(UndoHistoryTest, ANewHistoryReplacesTheOldOneOfTheView)
{
    Open(First(), {20, 30});
    CreateUndoHistory("again.png", First(), RecordingCallbacks());
    EXPECT_EQ(m_list.RowCount(), 0);
    const UndoHistory& history = GetUndoHistory(First());
    EXPECT_EQ(history.name, "again.png");
    EXPECT_TRUE(history.entries.empty());
    EXPECT_EQ(history.current, -1);
    DeleteUndoHistory(First());
    EXPECT_EQ(GetUndoHistory(First()).owner, nullptr) << "no second record is left behind";
}

TEST_F(UndoHistoryTest, EveryPushRecordsWhereTheImageLies)
{
    Open(First(), {});
    m_calls.origin = QPoint(12, -3);
    DibHandle cropped = State(20);
    ASSERT_EQ(UndoHistoryPush(First(), "crop", cropped.get(), UndoImageState, 0), 1);
    const UndoEntry& entry = GetUndoHistory(First()).entries[1];
    EXPECT_EQ(QPoint(entry.originX, entry.originY), QPoint(12, -3));
    UndoStepBack(First());
    UndoStepForward(First());
    ASSERT_EQ(m_calls.applied.size(), 2u);
    EXPECT_EQ(QPoint(m_calls.applied[1].originX, m_calls.applied[1].originY), QPoint(12, -3));
}

TEST_F(UndoHistoryTest, LabelsKeepTheirFirst79CharactersAndBadPushesAddNothing)
{
    Open(First(), {});
    const QString label(100, u'x');
    DibHandle image = State(20);
    ASSERT_EQ(UndoHistoryPush(First(), label, image.get(), UndoImageState, 0), 1);
    EXPECT_EQ(m_list.rows[1].label, label.left(79));
    EXPECT_EQ(GetUndoHistory(First()).entries[1].label.size(), 79);

    EXPECT_EQ(UndoHistoryPush(First(), "none", nullptr, UndoImageState, 0), 0);
    EXPECT_EQ(UndoHistoryPush(Second(), "no history", image.get(), UndoImageState, 0), 0);
    EXPECT_EQ(m_list.RowCount(), 2);
}

TEST_F(UndoHistoryTest, OpenAsNewAndDragTakeTheOpenedStateOnDemand)
{
    Open(First(), {});
    ASSERT_FALSE(GetUndoHistory(First()).entries[0].image);
    const UndoEntry* entry = UndoDragEntry(First(), 0);
    ASSERT_TRUE(entry);
    EXPECT_EQ(DibBits(entry->image.get())[0], 10);
    EXPECT_EQ(UndoDragEntry(First(), 1), nullptr);
    EXPECT_EQ(UndoDragEntry(First(), -1), nullptr);
    EXPECT_EQ(GetUndoHistory(First()).entries.size(), 1u) << "a drag changes nothing";
}

} // namespace
