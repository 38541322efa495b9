// The layer pane: rows following the active set and the hub, the check boxes by
// mouse, the toolbar's and the context menu's enabling, the Delete key, and the
// layer dialogs with their naming rules.

#include "measure/panes/LayerPane.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureChange.h"
#include "measure/panes/LayerDialogs.h"
#include "measure/panes/LayerList.h"
#include "measure/panes/MeasurementPanes.h"
#include "platform/Dpi.h"
#include "res/CommandIds.h"
#include "tests/measure/layers/HubRecorder.h"
#include "tests/measure/objects/TestShapes.h"
#include "tests/support/TestEnvironment.h"
#include "ui/ToolBarEx.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

// Answers the next modal dialog: `fill` sets it up, then it is accepted (or
// rejected when `fill` returns false).
void AnswerNextDialog(std::function<bool(QDialog*)> fill)
{
    // A modal dialog blocks its caller, so the answer is queued first and runs inside the dialog's
    // own event loop. Call this before the code that opens the dialog. The function object is
    // captured by value because this function has returned by then.
    QTimer::singleShot(0, [fill] {
        // With no modal dialog open the test fails here and nothing is answered.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (fill(dialog))
            dialog->accept();
        else
            dialog->reject();
    });
}

void AnswerName(const QString& name)
{
    // The edit field is found by its control number, which serves as the widget's object name. The
    // name is captured by value since the answer runs later.
    AnswerNextDialog([name](QDialog* d) {
        d->findChild<QLineEdit*>(QString::number(CLayerNameDlg::kEditId))->setText(name);
        return true;
    });
}

// Expected texts come from the same translation lookup by key, so the tests do not repeat the
// wording.
QString LayerPaneText(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

// Shows a real pane for one active layer set. Row 0 of the list is the background and row n is
// layer n - 1, an offset that the row and index numbers in the tests rely on.
class LayerPaneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        m_pane = std::make_unique<CLayerPane>();
        m_pane->resize(300, 300);
        m_pane->show();
        LayerSetInit(&m_set, &m_window, nullptr);
        m_set.selection->enabled = 1;
        // The set is found through its window, so it must have been initialised for that window
        // first.
        SetActiveLayerSet(&m_window);
    }
    void TearDown() override
    {
        LayerSetDestroy(&m_set);
        // The set is a member of the fixture, so it must not stay the active one after the test
        // ends.
        MakeLayerSetActive(nullptr);
        m_pane.reset();
    }

    CLayerList& List() { return *m_pane->List(); }
    // The new layer becomes the current one, so a test that needs another current layer sets it
    // after its last Add.
    CLayer* Add(const QString& name) { return LayerSetAddLayer(&m_set, name); }
    // Runs the update the toolbar button would get. The pane must also report the command as
    // handled, otherwise a false result could just mean that nobody answered.
    bool ToolbarEnabled(UINT id)
    {
        CommandUi ui(id);
        EXPECT_TRUE(m_pane->RunUpdate(ui));
        return ui.IsEnabled();
    }
    // Prepares the menu for the row and finds the item by the command number in its data. A
    // missing item is reported as a failure, so that it cannot pass for a disabled one.
    bool MenuEnabled(int row, UINT id)
    {
        List().PrepareContextMenu(row);
        for (QAction* action : List().ContextMenu()->actions())
            if (action->data().toUInt() == id)
                return action->isEnabled();
        ADD_FAILURE() << "no item " << id;
        return false;
    }
    void SelectRow(int row)
    {
        List().clearSelection();
        // Selects the whole row through the selection model, without moving the view's current
        // item as a click would.
        List().selectionModel()->select(List().model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Aims at the centre of the cell's box rectangle and sends the event to the viewport, where an
    // item view takes its mouse input.
    void Click(int row, int column, bool twice = false)
    {
        const QPoint at = List().CheckBoxRect(row, column).center();
        if (twice)
            QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, at);
    }

    QWidget m_window;
    LayerSet m_set;
    std::unique_ptr<CLayerPane> m_pane;
};

// The list holds one row more than the active set has layers, through adding, renaming, deleting
// and a change of the active set.
TEST_F(LayerPaneTest, RowsFollowTheActiveSetAndTheHub)
{
    EXPECT_EQ(List().RowCount(), 1) << "the background row alone";
    Add(QStringLiteral("Cells"));
    Add(QString());
    ASSERT_EQ(List().RowCount(), 3);
    EXPECT_EQ(CLayerList::RowText(0), LayerPaneText("ids_layerbackground"));
    EXPECT_EQ(CLayerList::RowText(1), QStringLiteral("Cells"));
    EXPECT_EQ(CLayerList::RowText(2), LayerPaneText("ids_noname"));
    EXPECT_EQ(List().model()->headerData(0, Qt::Horizontal).toString(), LayerPaneText("ids_layer0"));

    // A rename announces an added layer: no phantom row.
    for (int i = 0; i < 5; ++i) {
        // Each round queues its own answer before the rename opens its dialog, because one answer
        // serves one dialog.
        AnswerName(QStringLiteral("Name %1").arg(i));
        EXPECT_TRUE(LayerSetRenameLayerDialog(&m_set, nullptr, 0));
    }
    EXPECT_EQ(List().RowCount(), 3);
    EXPECT_EQ(CLayerList::RowText(1), QStringLiteral("Name 4"));

    SelectRow(2);
    // Layer 1 was added last and is current; the current layer moves to 0 so that layer 1 can be
    // deleted. Its row 2 was selected, and that selection must go with it.
    LayerSetSetCurrentLayer(&m_set, 0);
    LayerSetDeleteLayer(&m_set, 1, false);
    EXPECT_EQ(List().RowCount(), 2);
    EXPECT_TRUE(List().SelectedRows().empty());

    // Another set: its changes leave the list alone until it becomes active.
    QWidget other;
    LayerSet second;
    LayerSetInit(&second, &other, nullptr);
    // Three layers against the first set's one: 4 rows when this set is shown, 2 when the first
    // is, so the counts tell which set the list follows.
    LayerSetAddLayer(&second);
    LayerSetAddLayer(&second);
    LayerSetAddLayer(&second);
    EXPECT_EQ(List().RowCount(), 2);
    SetActiveLayerSet(&other);
    EXPECT_EQ(List().RowCount(), 4);
    LayerSetDestroy(&second);
    // Makes the fixture's set active again after the other, which was active, has been destroyed.
    SetActiveLayerSet(&m_window);
    EXPECT_EQ(List().RowCount(), 2);
}

// Both panes register the function that makes the list, and the later one wins. A pane being
// destroyed may clear the registration only if it is still its own.
TEST_F(LayerPaneTest, APaneThatGoesLeavesTheListMakerOfANewerPane)
{
    auto newer = std::make_unique<CLayerPane>();
    // The older pane goes first. TearDown resets the same pointer again, which does nothing when
    // it is empty.
    m_pane.reset();
    ASSERT_TRUE(LayerListMaker());
    EXPECT_EQ(RegisteredLayerList(), newer->List()) << "the hub makes the newer pane's list";
    newer.reset();
    EXPECT_FALSE(LayerListMaker());
    EXPECT_EQ(RegisteredLayerList(), nullptr);
}

// Clicks go through real mouse events. The visible box of the current layer is locked, and making
// a layer current also shows it.
TEST_F(LayerPaneTest, CheckBoxesByMouse)
{
    CLayer* cells = Add(QStringLiteral("Cells"));
    CLayer* nuclei = Add(QStringLiteral("Nuclei"));
    // Nuclei was added last and is current; Cells takes over so that the box in row 2 can be
    // cleared. The recorder starts only after this.
    LayerSetSetCurrentLayer(&m_set, 0);
    HubRecorder hub;

    Click(2, CLayerList::ColumnVisible);
    EXPECT_FALSE(nuclei->visible);
    EXPECT_FALSE(CLayerList::RowVisibleTicked(2));
    ASSERT_EQ(hub.Codes(), std::vector<int>{MC_LAYER_VISIBILITY});
    // Row 2 is layer 1, and the announcement carries the layer index, not the row.
    EXPECT_EQ(HubRecorder::Heard()[0].index, 1);

    hub.Clear();
    Click(1, CLayerList::ColumnVisible);
    EXPECT_TRUE(cells->visible) << "the current layer stays visible";
    EXPECT_TRUE(hub.Codes().empty());

    // Nuclei was hidden by the first click, so this one has to both select it as current and show
    // it again.
    Click(2, CLayerList::ColumnCurrent);
    EXPECT_EQ(m_set.currentIndex, 1);
    EXPECT_TRUE(CLayerList::RowCurrentTicked(2));
    EXPECT_TRUE(nuclei->visible) << "a current layer shows";
    // Only the last code is checked, as showing the layer may announce something before it.
    EXPECT_EQ(hub.Codes().back(), MC_CURRENT_LAYER);

    // A click beside the box only selects.
    const QRect box = List().CheckBoxRect(1, CLayerList::ColumnVisible);
    // Cells is no longer current, so its box could be cleared now. That it stays visible is due to
    // the click landing two pixels left of the box.
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, QPoint(box.left() - 2, box.center().y()));
    EXPECT_TRUE(cells->visible);
    EXPECT_EQ(List().SelectedRows(), std::vector<int>{1});

    Click(0, CLayerList::ColumnName, true);
    EXPECT_EQ(m_set.currentIndex, -1) << "a double click on the background row";
    EXPECT_TRUE(CLayerList::RowCurrentTicked(0));
    EXPECT_TRUE(CLayerList::RowVisibleTicked(0));
}

// Follows the commands from one layer to two and then to rows that stand for no layer. The toolbar
// looks at the selected row, while the menu looks at the row it was prepared for.
TEST_F(LayerPaneTest, ToolbarAndContextMenuEnabling)
{
    Add(QStringLiteral("One"));
    SelectRow(1);
    EXPECT_FALSE(ToolbarEnabled(ID_LTOOLBAR_REMOVE)) << "the only layer is current";
    EXPECT_FALSE(ToolbarEnabled(ID_LTOOLBAR_SHOW));
    EXPECT_FALSE(MenuEnabled(1, ID_LAYER_REMOVE));
    EXPECT_TRUE(MenuEnabled(1, ID_LAYER_LIST_SHOW)) << "the menu's Show/Hide only needs the layer";
    EXPECT_TRUE(ToolbarEnabled(ID_LTOOLBAR_RENAME));
    EXPECT_TRUE(ToolbarEnabled(ID_LTOOLBAR_CLEAR));
    EXPECT_FALSE(ToolbarEnabled(ID_LTOOLBAR_CLEAR_OBJECTS)) << "no object yet";

    // The new layer becomes current, which frees the first one for removing and hiding.
    Add(QStringLiteral("Two"));
    SelectRow(1);
    EXPECT_TRUE(ToolbarEnabled(ID_LTOOLBAR_REMOVE));
    EXPECT_TRUE(ToolbarEnabled(ID_LTOOLBAR_SHOW));
    EXPECT_TRUE(MenuEnabled(1, ID_LAYER_REMOVE));
    EXPECT_FALSE(MenuEnabled(2, ID_LAYER_REMOVE)) << "row 2 is the current layer";
    // The background can be made current, but it is no layer that could be removed or renamed.
    SelectRow(0);
    EXPECT_FALSE(ToolbarEnabled(ID_LTOOLBAR_REMOVE));
    EXPECT_FALSE(ToolbarEnabled(ID_LTOOLBAR_RENAME));
    EXPECT_TRUE(ToolbarEnabled(ID_LTOOLBAR_CURRENT));

    // Rows outside the layers enable nothing that needs a layer.
    for (int row : {-1, 3}) {
        EXPECT_FALSE(MenuEnabled(row, ID_LAYER_RENAME)) << row;
        EXPECT_FALSE(MenuEnabled(row, ID_LAYER_CURRENT)) << row;
        EXPECT_TRUE(MenuEnabled(row, ID_LAYER_NEW)) << row;
    }
    EXPECT_TRUE(MenuEnabled(0, ID_LAYER_CURRENT));

    // The object is in layer 0 while the background row was the last one selected, so this command
    // does not depend on the selected row holding objects.
    m_set.layers[0]->AddShape(new TestShape(ShapeKind::Line, {0, 0, 5, 5}));
    EXPECT_TRUE(ToolbarEnabled(ID_LTOOLBAR_CLEAR_OBJECTS));

    // The menu's commands act on the remembered row.
    List().PrepareContextMenu(1);
    List().RunContextCommand(ID_LAYER_LIST_SHOW);
    EXPECT_FALSE(m_set.layers[0]->visible);
    List().PrepareContextMenu(0);
    List().RunContextCommand(ID_LAYER_CURRENT);
    EXPECT_EQ(m_set.currentIndex, -1);
    List().PrepareContextMenu(7);
    List().RunContextCommand(ID_LAYER_CURRENT);
    EXPECT_EQ(m_set.currentIndex, -1) << "a row outside the layers does nothing";
}

// A name already in use, the background's included, asks before a second layer gets it. The
// comparison is case-sensitive, and an empty name asks nothing.
TEST_F(LayerPaneTest, NewLayerNames)
{
    Add(QStringLiteral("Cells"));
    struct Case
    {
        QString name;
        int answer;       // 0: no question expected
        bool created;
    };
    const Case cases[] = {
        {QStringLiteral("Cells"), IDNO, false},
        {LayerPaneText("ids_layerbackground"), IDNO, false},
        {QStringLiteral("Cells"), IDYES, true},
        {QString(), 0, true},
        {QStringLiteral("cells"), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Created layers stay for the following cases, so the size is taken anew each time. The
        // accepted duplicate "Cells" starts with one layer and becomes layer 1, shown in row 2.
        const std::size_t before = m_set.layers.size();
        // Where no question is expected the recorder would still answer No, so an unexpected
        // question would also stop the layer from being created.
        MessageBoxRecorder boxes(c.answer == 0 ? IDNO : c.answer);
        AnswerName(c.name);
        NewLayerDialog(nullptr);
        if (c.answer == 0)
            EXPECT_TRUE(boxes.Texts().isEmpty());
        else
            EXPECT_EQ(boxes.Texts(), QStringList{LayerPaneText("ids_layersamename")});
        ASSERT_EQ(m_set.layers.size(), before + (c.created ? 1 : 0));
        if (c.created) {
            EXPECT_EQ(m_set.currentIndex, int(before)) << "the new layer is current";
            EXPECT_EQ(CLayerList::RowText(int(before) + 1), c.name.isEmpty() ? LayerPaneText("ids_noname") : c.name);
        }
        EXPECT_EQ(List().RowCount(), int(m_set.layers.size()) + 1);
    }
    // The question's default button is No.
    MessageBoxRecorder boxes(IDNO);
    AnswerName(QStringLiteral("Cells"));
    NewLayerDialog(nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // No is the second button of a Yes/No box, hence the second-button flag.
    EXPECT_TRUE(boxes.Boxes()[0].type & MB_DEFBUTTON2);
}

// Renaming compares the new name with the other layers only, and case counts as a difference.
TEST_F(LayerPaneTest, RenameRule)
{
    CLayer* cells = Add(QStringLiteral("Cells"));
    Add(QStringLiteral("Other"));
    {
        MessageBoxRecorder boxes(IDNO);
        AnswerName(QStringLiteral("cells"));
        EXPECT_TRUE(LayerSetRenameLayerDialog(&m_set, nullptr, 0));
        EXPECT_TRUE(boxes.Texts().isEmpty()) << "another case is a change, and no layer has it";
        EXPECT_EQ(cells->name, QStringLiteral("cells"));
    }
    // Sets the clash up directly: layer 0 is now "cells" and layer 1 "Cells", so going back to
    // "Cells" must ask.
    m_set.layers[1]->name = QStringLiteral("Cells");
    {
        MessageBoxRecorder boxes(IDNO);
        AnswerName(QStringLiteral("Cells"));
        LayerSetRenameLayerDialog(&m_set, nullptr, 0);
        EXPECT_EQ(boxes.Texts(), QStringList{LayerPaneText("ids_layersamename")});
        EXPECT_EQ(cells->name, QStringLiteral("cells")) << "No keeps the name";
    }
    {
        MessageBoxRecorder boxes(IDNO);
        AnswerName(QStringLiteral("cells"));
        LayerSetRenameLayerDialog(&m_set, nullptr, 0);
        EXPECT_TRUE(boxes.Texts().isEmpty()) << "its own name asks nothing";
    }
    HubRecorder hub;
    // A cancelled dialog returns false and announces nothing, unlike a completed rename, which
    // raises a code.
    AnswerNextDialog([](QDialog*) { return false; });
    EXPECT_FALSE(LayerSetRenameLayerDialog(&m_set, nullptr, 0));
    // With two layers, index 2 is one past the end. No answer is queued for this call or the next,
    // so both must return without opening a dialog.
    EXPECT_FALSE(LayerSetRenameLayerDialog(&m_set, nullptr, 2)) << "no such layer";
    EXPECT_FALSE(LayerSetRenameLayerDialog(&m_set, nullptr, -1));
    EXPECT_TRUE(hub.Codes().empty());
}

// Delete asks first, Shift+Delete does not, and the current layer is refused whatever the answer.
TEST_F(LayerPaneTest, DeleteKey)
{
    Add(QStringLiteral("A"));
    Add(QStringLiteral("B"));
    Add(QStringLiteral("C"));
    // C was added last and is current; moving to layer 0 makes row 1 the protected one and leaves
    // rows 2 and 3 deletable.
    LayerSetSetCurrentLayer(&m_set, 0);
    List().setFocus();
    {
        MessageBoxRecorder boxes(IDYES);
        SelectRow(1);
        QTest::keyClick(&List(), Qt::Key_Delete);
        // The recorder answers Yes, yet all three layers remain: this text is a refusal, not a
        // question that Yes could settle.
        EXPECT_EQ(boxes.Texts(), QStringList{LayerPaneText("ids_removecurrent")});
        EXPECT_EQ(m_set.layers.size(), 3u);
    }
    {
        MessageBoxRecorder boxes(IDYES);
        SelectRow(3);
        QTest::keyClick(&List(), Qt::Key_Delete);
        EXPECT_EQ(boxes.Texts(), QStringList{LayerPaneText("ids_removelayer")});
        EXPECT_EQ(m_set.layers.size(), 2u);
        EXPECT_EQ(List().RowCount(), 3);
    }
    {
        // The recorder would answer No, so the layer can only disappear if the question is never
        // asked.
        MessageBoxRecorder boxes(IDNO);
        SelectRow(2);
        QTest::keyClick(&List(), Qt::Key_Delete, Qt::ShiftModifier);
        EXPECT_TRUE(boxes.Texts().isEmpty());
        EXPECT_EQ(m_set.layers.size(), 1u);
    }
}

// The choice dialogs only return an index, which the caller has to apply; the manage dialog
// changes the layers itself when accepted.
TEST_F(LayerPaneTest, CurrentDeleteAndShowHideDialogs)
{
    Add(QStringLiteral("A"));
    Add(QStringLiteral("B"));
    Add(QStringLiteral("C"));
    LayerSetSetCurrentLayer(&m_set, 1);

    // This list starts with the background, so entry n stands for layer n - 1: three layers give
    // four entries, current layer 1 is entry 2, and entry 0 returns -1.
    CLayerCurrentDlg current(&m_set);
    AnswerNextDialog([](QDialog* d) {
        auto* combo = d->findChild<QComboBox*>(QString::number(CLayerChoiceDlg::kComboId));
        EXPECT_EQ(combo->itemText(0), LayerPaneText("ids_layerbackground"));
        EXPECT_EQ(combo->count(), 4);
        EXPECT_EQ(combo->currentIndex(), 2) << "the current layer";
        combo->setCurrentIndex(0);
        return true;
    });
    ASSERT_EQ(current.DoModal(), IDOK);
    EXPECT_EQ(current.Result(), -1) << "the background entry: no current layer";

    // The background cannot be deleted and is left out, so here the entry and the layer index are
    // the same.
    CLayerDeleteDlg remove(&m_set);
    AnswerNextDialog([](QDialog* d) {
        auto* combo = d->findChild<QComboBox*>(QString::number(CLayerChoiceDlg::kComboId));
        EXPECT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("A"));
        return true;
    });
    ASSERT_EQ(remove.DoModal(), IDOK);
    EXPECT_EQ(remove.Result(), 0);

    HubRecorder hub;
    CLayerManageDlg manage(&m_set);
    AnswerNextDialog([&manage](QDialog*) {
        EXPECT_EQ(manage.List()->topLevelItemCount(), 3);
        EXPECT_EQ(manage.List()->topLevelItem(2)->text(0), QStringLiteral("3"));
        // Row 1 is layer 1, still current because the first dialog's result was never applied, so
        // the flip has no effect.
        manage.FlipRow(1);
        return true;
    });
    manage.DoModal();
    EXPECT_TRUE(m_set.layers[1]->visible) << "the current layer's box cannot change";
    // Collects only the visibility codes, so other announcements do not affect the comparison.
    std::vector<int> indices;
    for (const HeardChange& h : HubRecorder::Heard())
        if (h.code == MC_LAYER_VISIBILITY)
            indices.push_back(h.index);
    EXPECT_EQ(indices, (std::vector<int>{0, 2})) << "one per other layer, flipped or not";

    // One flip hides layer 0, while two flips of layer 2 cancel out and leave it visible.
    CLayerManageDlg hide(&m_set);
    AnswerNextDialog([&hide](QDialog*) {
        hide.FlipRow(0);
        hide.FlipRow(2);
        hide.FlipRow(2);
        return true;
    });
    hide.DoModal();
    EXPECT_FALSE(m_set.layers[0]->visible);
    EXPECT_TRUE(m_set.layers[2]->visible);
}

// The box columns take the larger of a scaled minimum and their header text plus padding; the name
// column gets what is left of the pane's width.
TEST_F(LayerPaneTest, ColumnWidthsAndLayout)
{
    const int visible = List().columnWidth(CLayerList::ColumnVisible);
    const int current = List().columnWidth(CLayerList::ColumnCurrent);
    EXPECT_EQ(visible, std::max(DpiScaleX(16), List().fontMetrics().horizontalAdvance(LayerPaneText("ids_layer0")) + DpiScaleX(6)));
    EXPECT_EQ(current, std::max(DpiScaleX(24), List().fontMetrics().horizontalAdvance(LayerPaneText("ids_current")) + DpiScaleX(6)));
    m_pane->widget()->resize(400, 200);
    m_pane->AdjustLayout();
    // At a scale of 1 with box columns of, say, 26 and 40 pixels, the name column gets 400 - 6 -
    // 26 - 40 = 328.
    EXPECT_EQ(List().columnWidth(CLayerList::ColumnName), 400 - DpiScaleX(6) - visible - current);
    EXPECT_EQ(List().geometry().width(), 400 - 2);
    const int name = List().columnWidth(CLayerList::ColumnName);
    // This width leaves exactly the scaled 64 pixels for the name column by the same sum. That
    // limit already counts as too narrow, so the earlier width must remain.
    m_pane->widget()->resize(visible + current + DpiScaleX(6) + DpiScaleX(64), 200);
    m_pane->AdjustLayout();
    EXPECT_EQ(List().columnWidth(CLayerList::ColumnName), name) << "too narrow: the column keeps its width";
}

} // namespace
