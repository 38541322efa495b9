// The measurement sheet: its columns, the list's rows following the change hub,
// selection both ways, copying and deleting rows, and the toolbar's commands.

#include "measure/panes/MeasurementPane.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/exports/MeasureExports.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/MeasureRows.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/Rect.h"
#include "measure/panes/MeasureList.h"
#include "measure/panes/MeasurementPanes.h"
#include "platform/Dpi.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"
#include "res/CommandIds.h"
#include "tests/measure/layers/HubRecorder.h"
#include "tests/measure/objects/TestShapes.h"
#include "tests/support/TestEnvironment.h"
#include "ui/ToolBarEx.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWidthColumn = 10; // slots 0-12 shown: the column of slot 10

// Connects one pane and one layer set through a shared context. The pane is built first and the
// set is activated last, so the list fills through the same notifications the program uses. Tests
// then change the layer and read the cells back.
class MeasurementPaneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        m_options = MeasureOptions();
        // The columns must be laid out before the pane is made, because the pane takes its header
        // from this context.
        SetFactoryColumnLayout(m_context.columns);
        MeasureSettings& s = MeasureOptions();
        s.staCount = s.staMean = s.staMax = s.staMin = s.staPopulation = s.staSample = true;
        s.showSubobj = true;
        // The statistic rows are derived from the options, so switching the six flags on has no
        // effect until they are rebuilt. TearDown does the same after restoring the options.
        RebuildStatisticRows(m_context.tables);
        m_pane = std::make_unique<CMeasurementPane>(m_context);
        m_pane->resize(900, 300);
        m_pane->show();
        LayerSetInit(&m_set, &m_window, nullptr, &m_context);
        m_layer = LayerSetAddLayer(&m_set);
        m_set.selection->enabled = 1;
        // The set is found through the window it was initialised with, so this call has to follow
        // LayerSetInit.
        SetActiveLayerSet(&m_window);
    }
    void TearDown() override
    {
        LayerSetDestroy(&m_set);
        MakeLayerSetActive(nullptr);
        m_pane.reset();
        MeasureOptions() = m_options;
        RebuildStatisticRows(m_context.tables);
        m_context.csvLog.on = false;
        m_context.csvLog.path.clear();
        // The screen resolution is process-wide, and a failed assertion in a test can leave it
        // changed.
        SetScreenDpi(96, 96);
    }

    CMeasureList& List() { return *m_pane->List(); }
    Rect* AddRect(int width)
    {
        auto* rect = new Rect(RectSubKind::Rectangle, {0, 0, width, 5});
        m_layer->AddShape(rect);
        return rect;
    }
    QStringList Column(int column)
    {
        QStringList cells;
        for (int row = 0; row < List().RowCount(); ++row)
            cells << List().CellText(row, column);
        return cells;
    }
    void ClickRow(int row)
    {
        // visualRect answers in viewport coordinates, so the click has to go to the viewport and
        // not to the list itself. It also needs the pane to be shown and laid out, which SetUp
        // takes care of.
        const QRect r = List().visualRect(List().model()->index(row, 1));
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, r.center());
    }
    static QString Text(const char* key) { return parlo_string(QString::fromLatin1(key)); }

    // The settings of the sets' objects and of the pane's list.
    MeasurementContext m_context;
    QWidget m_window;
    LayerSet m_set;
    CLayer* m_layer = nullptr;
    std::unique_ptr<CMeasurementPane> m_pane;
    MeasureSettings m_options;
};

TEST_F(MeasurementPaneTest, ColumnsFollowTheShownSlots)
{
    QHeaderView* header = List().header();
    ASSERT_EQ(header->count(), 13);
    EXPECT_EQ(List().model()->headerData(0, Qt::Horizontal).toString(), Text("ids_index"));
    EXPECT_EQ(List().model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft));
    EXPECT_EQ(List().model()->headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignHCenter));

    const struct
    {
        int dpi;
        int stored;
        // The stored width is clamped, not scaled: 100 stays 100 at 144 dpi. The lower bound is 16
        // at both resolutions, while the upper one grows with the resolution, 512 * 144 / 96 =
        // 768.
        int width;
    } widths[] = {{96, 5, 16}, {144, 5, 16}, {96, 2000, 512}, {144, 2000, 768}, {144, 100, 100}};
    for (const auto& w : widths) {
        SetScreenDpi(w.dpi, w.dpi);
        EXPECT_EQ(CMeasureList::ColumnWidthForSlot(w.stored), w.width) << w.dpi << " " << w.stored;
    }
    SetScreenDpi(96, 96);

    // A later slot of the row-number kind is never a column, even when shown.
    m_context.columns.kind[4] = 0;
    m_context.columns.width[2] = 5;
    // The header does not watch the column settings; they take effect when the columns are created
    // again.
    ASSERT_TRUE(List().CreateColumns());
    EXPECT_EQ(header->count(), 12);
    EXPECT_EQ(List().SlotOfColumn(3), 3);
    // Leaving out slot 4 shifts the columns behind it, so from here on a column number is no
    // longer a slot number. Code that goes from the header to the settings has to use
    // SlotOfColumn.
    EXPECT_EQ(List().SlotOfColumn(4), 5);
    EXPECT_EQ(List().columnWidth(2), 16);
    List().setColumnWidth(2, 77);
    // Widths changed in the header stay there until this call writes them back to their slots.
    // Column 2 lies before the gap, so it is still slot 2.
    List().StoreColumnWidths();
    EXPECT_EQ(m_context.columns.width[2], 77);
}

TEST_F(MeasurementPaneTest, RowsAndStatisticRowsFollowTheLayer)
{
    AddRect(10);
    AddRect(20);
    // Two objects and six statistic rows: count, mean, maximum, minimum and two deviations. Both
    // widths lie 5 from the mean of 15, so the population deviation is the root of 50 / 2, or
    // 5.00, and the sample deviation the root of 50 / 1, or 7.07.
    EXPECT_EQ(Column(kWidthColumn),
              QStringList({"10.00", "20.00", "2", "15.00", "20.00", "10.00", "5.00", "7.07"}));
    EXPECT_EQ(Column(0), QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(Column(1).mid(2), QStringList({Text("ids_count"), Text("ids_mean"), Text("ids_max"), Text("ids_min"),
                                             Text("ids_starddev"), Text("ids_samstarddev")}));

    // Another set's objects leave the list alone.
    QWidget otherWindow;
    LayerSet other;
    LayerSetInit(&other, &otherWindow, nullptr, &m_context);
    // The other set shares the context and sends its changes through the same hub, but it is never
    // made active, so the list must ignore it.
    LayerSetAddLayer(&other)->AddShape(new Rect(RectSubKind::Rectangle, {0, 0, 3, 3}));
    EXPECT_EQ(List().RowCount(), 8);
    LayerSetDestroy(&other);

    // New decimals (code 20, no set) redraw every row.
    QSignalSpy redrawn(List().model(), &QAbstractItemModel::dataChanged);
    MeasureOptions().decimals = 1;
    // Writing the option alone redraws nothing. The null set addresses no particular image, and
    // the list has to react to it all the same.
    NotifyMeasurementChange(nullptr, MC_DECIMALS, nullptr);
    EXPECT_FALSE(redrawn.isEmpty());
    EXPECT_EQ(List().CellText(3, kWidthColumn), QStringLiteral("15.0"));
    MeasureOptions().decimals = 2;

    // A layer of arrows only shows nothing at all.
    m_layer->Clear();
    m_layer->AddShape(new Rect(RectSubKind::Arrow, {0, 0, 9, 9}));
    // An arrow has no measurement row, and without object rows the statistic rows disappear as
    // well, so the count is 0 and not 6.
    EXPECT_EQ(List().RowCount(), 0);
}

TEST_F(MeasurementPaneTest, AMovedObjectsRowIsRedrawnWithItsNewValues)
{
    AddRect(10);
    Rect* moved = AddRect(20);
    QSignalSpy redrawn(List().model(), &QAbstractItemModel::dataChanged);
    // Writing the bounds directly notifies nobody, so the change is announced by hand below. That
    // keeps the recorded signals down to those caused by this one notification.
    moved->bounds.right = 30;
    const int index = 1;
    const MeasureChangeInfo info{0, 1, 0, &index};
    NotifyMeasurementChange(&m_set, MC_RESULTS, &info);
    ASSERT_GE(redrawn.size(), 2); // the row, then the statistic rows
    EXPECT_EQ(redrawn.first().at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(List().CellText(1, kWidthColumn), QStringLiteral("30.00"));
    // Row 3 is the mean, now (10 + 30) / 2 = 20.00, which shows that the statistics are computed
    // again and not merely repainted.
    EXPECT_EQ(List().CellText(3, kWidthColumn), QStringLiteral("20.00"));
}

TEST_F(MeasurementPaneTest, SelectionGoesBothWays)
{
    Rect* first = AddRect(10);
    Rect* second = AddRect(20);
    ClickRow(1);
    EXPECT_EQ(m_set.selection->selected, std::vector<Shape*>{second});

    ShapeSelectRequest request;
    request.shape = first;
    ShapeSelectionSelect(m_set.selection, request);
    EXPECT_EQ(List().HotRow(), 0);
    EXPECT_EQ(List().currentIndex().row(), 0);

    // Switching to another image rebuilds the rows and tracks its selection.
    QWidget otherWindow;
    LayerSet other;
    LayerSetInit(&other, &otherWindow, nullptr, &m_context);
    CLayer* layer = LayerSetAddLayer(&other);
    for (int i = 0; i < 3; ++i)
        layer->AddShape(new Rect(RectSubKind::Rectangle, {0, 0, 3 + i, 3}));
    other.selection->enabled = 1;
    // Selected before the set becomes active and without a request, so no selection change reaches
    // the pane. It has to read the existing selection when it switches over.
    other.selection->selected = {layer->shapes[2]};
    SetActiveLayerSet(&otherWindow);
    EXPECT_EQ(List().RowCount(), 3 + kStatisticRowCount);
    EXPECT_EQ(List().HotRow(), 2);
    // The pane is moved back to the first set before the other one is destroyed, so it is not left
    // showing objects that are gone.
    SetActiveLayerSet(&m_window);
    LayerSetDestroy(&other);
}

TEST_F(MeasurementPaneTest, AGroupRowSelectsExactlyItsMembers)
{
    m_context.tables.MeatypeTable = new std::list<Meatype>{{"0b7e0000-0000-4000-8000-00000000000a", QStringLiteral("Gap"), {5, 5}}};
    AddRect(10);
    ShapeGroup& group = m_layer->groups.emplace_back();
    group.meaobjId = m_context.tables.MeatypeTable->front().guid.c_str();
    // A braced list is evaluated from left to right, so the members are objects 1 and 2 of the
    // layer; the change notice further down relies on that order.
    group.members = {AddRect(11), AddRect(12)};
    // The group is written straight into the layer, which tells the list nothing, so the rows are
    // rebuilt by hand. Three objects take rows 0 to 2 and the group comes after them.
    List().RebuildRows();
    ASSERT_EQ(List().CellText(3, 1), QStringLiteral("Gap1"));
    ClickRow(3);
    EXPECT_EQ(m_set.selection->selected, group.members);

    // The command toggles the option and stores it for the user. With the members hidden, the
    // single object keeps row 0 and the group moves up to row 1.
    m_pane->OnShowSubobj();
    EXPECT_EQ(List().CellText(1, 1), QStringLiteral("Gap1"));
    EXPECT_EQ(AppUserStore().Value(MeasureSettingsKey(), QStringLiteral("ShowSubobj"))->dword, 0u);
    // A member's change redraws its group's row and the statistic rows.
    QSignalSpy redrawn(List().model(), &QAbstractItemModel::dataChanged);
    const int member = 1;
    const MeasureChangeInfo info{0, 1, 0, &member};
    NotifyMeasurementChange(&m_set, MC_RESULTS, &info);
    std::vector<int> rows;
    for (const QList<QVariant>& signal : redrawn)
        rows.push_back(signal.at(0).value<QModelIndex>().row());
    // Object 1 has no row of its own now, so its index must be mapped to the group's row 1. The
    // statistic rows start at 2 and are announced together, which gives exactly two signals.
    EXPECT_EQ(rows, (std::vector<int>{1, 2}));
    m_pane->OnShowSubobj();
    EXPECT_EQ(List().RowCount(), 4 + kStatisticRowCount);
    EXPECT_EQ(AppUserStore().Value(MeasureSettingsKey(), QStringLiteral("ShowSubobj"))->dword, 1u);
    // The groups go before the table, since their type ids were taken from its entries.
    m_layer->groups.clear();
    delete m_context.tables.MeatypeTable;
    m_context.tables.MeatypeTable = nullptr;
}

TEST_F(MeasurementPaneTest, CtrlCCopiesTheSelectedRowOrEveryRow)
{
    AddRect(10);
    AddRect(20);
    List().setFocus();
    QTest::keyClick(&List(), Qt::Key_C, Qt::ControlModifier);
    const QStringList all = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    // Two objects and six statistic rows. A heading line or a line break after the last row would
    // make it nine.
    EXPECT_EQ(all.size(), 8);
    EXPECT_EQ(all.first().split(QLatin1Char('\t')).size(), 13);
    List().selectionModel()->select(List().model()->index(1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(&List(), Qt::Key_C, Qt::ControlModifier);
    const QString one = QGuiApplication::clipboard()->text();
    EXPECT_FALSE(one.contains(QStringLiteral("\r\n")));
    EXPECT_EQ(one.split(QLatin1Char('\t')).value(kWidthColumn), QStringLiteral("20.00"));
}

TEST_F(MeasurementPaneTest, DeleteAsksUnlessShiftIsHeld)
{
    const struct
    {
        Qt::KeyboardModifiers modifiers;
        int answer;
        std::size_t questions;
        // Rows 0 and 2 of three are selected each time. Declining keeps all three objects and
        // agreeing leaves one. With Shift the prepared answer is No, so the single object left
        // shows that nobody was asked.
        std::size_t left;
    } cases[] = {{{}, IDNO, 1, 3}, {{}, IDYES, 1, 1}, {Qt::ShiftModifier, IDNO, 0, 1}};
    for (const auto& c : cases) {
        m_layer->Clear();
        for (int w : {10, 20, 30})
            AddRect(w);
        MessageBoxRecorder boxes(c.answer);
        List().clearSelection();
        for (int row : {0, 2})
            List().selectionModel()->select(List().model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keyClick(&List(), Qt::Key_Delete, c.modifiers);
        EXPECT_EQ(boxes.Boxes().size(), c.questions);
        if (!boxes.Boxes().empty()) {
            // Two selected rows still lead to a single question.
            EXPECT_EQ(boxes.Texts().value(0), Text("ids_removeitem"));
        }
        EXPECT_EQ(m_layer->shapes.size(), c.left);
    }
    EXPECT_EQ(List().RowCount(), 1 + kStatisticRowCount);
}

TEST_F(MeasurementPaneTest, TheToolbarShowsTheExportLogAndSubobjectButtons)
{
    QStringList shown;
    for (QAction* action : m_pane->ToolBar()->actions())
        if (action->isVisible() && !action->isSeparator())
            shown << QString::number(CommandRouter::CommandId(action)) + QLatin1Char(' ')
                         + m_pane->ToolBar()->TooltipFor(action);
    const auto row = [](UINT id, const char* tip) { return QString::number(id) + QLatin1Char(' ') + Text(tip); };
    EXPECT_EQ(shown, QStringList({row(ID_SHEET_EXPORT_EXCEL, "ids_exportexcel"), row(ID_SHEET_EXPORT_CSV, "ids_exportcsv"),
                                  row(ID_SHEET_EXPORT_HTML, "ids_toolbarhtml"), row(ID_SHEET_CSV_LOG, "ids_csvplus"),
                                  row(ID_SHEET_SHOW_SUBOBJ, "ids_showsub")}));

    // The export buttons follow any layer of the set, not only the current one.
    EXPECT_FALSE(CMeasurementPane::CanExport());
    AddRect(10);
    // The new layer is empty and becomes the current one, which separates the two checks below:
    // CanExport looks through the whole set, while the Excel table is built from the current layer
    // alone.
    LayerSetAddLayer(&m_set);
    EXPECT_TRUE(CMeasurementPane::CanExport());
    MeasureRowTable table;
    EXPECT_FALSE(CMeasurementPane::BuildExcelTable(table));
    LayerSetSetCurrentLayer(&m_set, 0);
    ASSERT_TRUE(CMeasurementPane::BuildExcelTable(table));
    EXPECT_EQ(table.rows.size(), 1u + kStatisticRowCount);

    // The CSV button runs the export, which asks for its file.
    int asked = 0;
    // The chooser stands in for the file dialog, and its empty answer means that the user
    // cancelled. The counter shows that the command got as far as asking.
    m_pane->SetCsvExportChooser([&] {
        ++asked;
        return QString();
    });
    EXPECT_TRUE(m_pane->RunCommand(ID_SHEET_EXPORT_CSV));
    EXPECT_EQ(asked, 1);
}

TEST_F(MeasurementPaneTest, TheCsvLogAsksForItsFileEachTimeItIsSwitchedOn)
{
    QTemporaryDir dir;
    int asked = 0;
    QString answer;
    m_pane->SetCsvLogChooser([&] {
        ++asked;
        return answer;
    });
    m_pane->OnCsvLog();
    EXPECT_FALSE(m_context.csvLog.on) << "cancelled";
    answer = dir.filePath(QStringLiteral("a.csv"));
    m_pane->OnCsvLog();
    EXPECT_TRUE(m_context.csvLog.on);
    EXPECT_EQ(m_context.csvLog.path, answer);
    EXPECT_FALSE(QFile::exists(answer)) << "the file waits for rows";
    m_pane->OnCsvLog();
    EXPECT_FALSE(m_context.csvLog.on);
    m_pane->OnCsvLog();
    EXPECT_TRUE(m_context.csvLog.on);
    // Four presses but three questions: the cancelled one and the two that switched the log on.
    // Switching it off does not ask.
    EXPECT_EQ(asked, 3);

    // Deleting from the list with the log on asks nothing and logs the row.
    MessageBoxRecorder boxes(IDNO);
    AddRect(10);
    List().selectionModel()->select(List().model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(&List(), Qt::Key_Delete);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(m_layer->shapes.empty());
}

TEST_F(MeasurementPaneTest, PaneColoursReachTheListBeforeAndAfterItIsMade)
{
    // Removes the fixture's own pane, so the sheet made by MeasurementPanes is the one under test.
    m_pane.reset();
    QMainWindow frame;
    MeasurementPanes panes(&frame, m_context, nullptr, 200, false, nullptr);
    auto* sheet = qobject_cast<CMeasurementPane*>(panes.Sheet());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->IsContentPending());
    // Given before the list is made, the colours wait for it.
    panes.SetColors(RGB(200, 200, 200), RGB(16, 16, 16), 0);
    // The first colour given is the text and the second the background, the reverse of the order
    // checked here. The list must already have both when List() returns it.
    EXPECT_EQ(sheet->List()->palette().color(QPalette::Base), QColor(16, 16, 16));
    EXPECT_EQ(sheet->List()->palette().color(QPalette::Text), QColor(200, 200, 200));
    // Given after, they reach the list at once.
    panes.SetColors(RGB(10, 20, 30), RGB(240, 240, 240), 0);
    EXPECT_EQ(sheet->List()->palette().color(QPalette::Base), QColor(240, 240, 240));
    // RGB packs red into the lowest byte, unlike QColor. The three different channel values would
    // reveal a swap of red and blue that the greys cannot show.
    EXPECT_EQ(sheet->List()->palette().color(QPalette::Text), QColor(10, 20, 30));
}

} // namespace
