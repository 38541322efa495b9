// Manual counting on images opened in the real main window: the types of the
// dialog, marks set and erased by clicks, closing and reopening, and the exports
// of the manual table and the result list.

#include "app/MainFrame.h"
#include "app/OpenFiles.h"
#include "app/ScopeApp.h"
#include "counting/auto/CountAutoDlg.h"
#include "counting/auto/CountAutoRules.h"
#include "counting/manual/CountManualDlg.h"
#include "counting/presets/PresetMenus.h"
#include "counting/results/CountExports.h"
#include "counting/results/CountResultPane.h"
#include "counting/results/MFCListCtrlCountResult.h"
#include "libs/ostimar/olvo.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/ProfileStore.h"
#include "platform/ShellOpen.h"
#include "platform/ooxml/OpenWithDesktop.h"
#include "platform/ooxml/XlsxReader.h"
#include "res/CommandIds.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "ui/MFCColorPopupMenuEx.h"
#include "ui/Texts.h"
#include "view/ExportDialogs.h"
#include "view/SaveServices.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewCounting.h"
#include "view/ViewZoom.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cerrno>

namespace {

// Runs `action` once the next modal window of type T is up.
template <typename T>
void WhenModal(std::function<void(T*)> action)
{
    // The timer polls every 10 ms, and its ticks keep coming inside the event loop a modal window
    // runs, so this has to be armed before the call that opens the window. A modal window of
    // another type is passed over and polling goes on. Once a T is up, the timer is stopped before
    // the action runs, so an action that spins the event loop itself can't be entered a second
    // time.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

// Answers no to each question and ignores the rest. A test only needs a non-null pointer in the
// view's autoCount slot, which makes the view take the automatic dialog for open without building
// one.
class AutoCountStandIn : public IAutoCountDialog
{
public:
    bool IsPicking() const override { return false; }
    bool ShowsHsvPage() const override { return false; }
    bool HasChildDialog() const override { return false; }
    void ShowPixelColor(const PixelColor&) override {}
    void AddPickedColor(const PixelColor&) override {}
    void Close() override {}
};

// The ordinary edition as its start-up assembles it, with no length unit of the
// user's.
class ManualCountTest : public OrdinaryProgramTest
{
protected:
    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        // A skip in the base fixture returns from the base SetUp only, so it has to be asked for
        // again here before the main window is touched.
        if (IsSkipped())
            return;
        // Nothing writes none.unit into the fresh temporary folder, so no unit is found there. The
        // index is put back to 0 because it is global and may still hold another test's choice.
        LoadLengthUnits(m_dir.filePath(QStringLiteral("none.unit")));
        CurrentLengthUnit = 0;
        m_main = &Program::MainFrame();
        // The clicks go to viewport positions worked out from image points, so the window is made
        // large enough to hold them before any image is opened.
        m_main->resize(1200, 900);
        ProcessEvents();
        // The profile outlasts a test, and one test below switches this setting on, so each test
        // starts with it off.
        AppProfile().WriteInt(QStringLiteral("CountManual"), QStringLiteral("showSeq"), 0);
    }
    // Draws two dark red discs on black, each given by its centre and a point on its rim, so their
    // radii are 40 and 30. The colour (220,20,20) lies inside the ranges Count() uses and black
    // lies outside, which gives exactly two objects. PNG24 forces 24 bits per pixel, which the
    // pixel and preset checks further down rely on. The convert program of ImageMagick must be
    // installed.
    QString WriteDiscs(const char* name = "discs.png")
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        const QStringList args{"-size", "400x300", "xc:black", "-fill", "rgb(220,20,20)",
                               "-draw", "circle 100,100 140,100", "-draw", "circle 300,110 330,110",
                               "PNG24:" + path};
        EXPECT_EQ(QProcess::execute(QStringLiteral("convert"), args), 0);
        return path;
    }
    // Gives null when no window came of the file, so callers assert on the result before using it.
    CScopeView* Open(const QString& path)
    {
        CScopeFrame* frame = Program::OpenImage(path);
        return frame ? frame->View() : nullptr;
    }
    // Opens the view's dialog; fresh drops the types an earlier test left as the
    // shared default.
    CCountManualDlg* OpenDialog(CScopeView* view, bool fresh = true)
    {
        view->RunCommand(ID_PROCESS_COUNT_MANUAL);
        ProcessEvents();
        // The cast gives null when the slot is empty or holds some other dialog, so a command that
        // was refused shows up as a null result in the calling test.
        auto* dialog = dynamic_cast<CCountManualDlg*>(view->Dialogs().manualCount);
        if (dialog && fresh) {
            // The types are changed directly, behind the dialog's back. The current index is
            // therefore reset by hand, since it could point past the end of the emptied list, and
            // the table is filled again to match.
            dialog->MarkTypes().clear();
            dialog->SetCurrentType(-1);
            dialog->FillTypeList();
        }
        return dialog;
    }
    // Adds a type through the add dialog, named and sized as given.
    void AddType(CCountManualDlg* dialog, const QString& name, int size = 3, int shape = 0)
    {
        // The answer object has to exist before OnAdd(), which doesn't return until the add dialog
        // is closed. Sizes count from 1 but the list's rows from 0, so size 3 picks row 2; shapes
        // count from 0 and are used as they are.
        const ModalAnswer<CCountManualAddDlg> answer([=](CCountManualAddDlg& add) {
            add.NameEdit()->setText(name);
            add.SizeList()->setCurrentIndex(size - 1);
            add.ShapeList()->setCurrentIndex(shape);
            add.accept();
        });
        dialog->OnAdd();
    }
    // One RGB category run as the automatic dialog runs it.
    void Count(CScopeView* view)
    {
        CountCategory red = NewCountCategory(AppProfile());
        red.name = QStringLiteral("Red, dark");
        red.param.enable = 1;
        red.param.method = 0;
        // The bounds come in pairs, low then high, for red, green and blue. A disc's (220,20,20)
        // fits 200 to 255, 0 to 50 and 0 to 50, while black already fails on red.
        red.param.range = {200, 255, 0, 50, 0, 50};
        view->Counting().Categories() = {red};
        view->Counting().StartSegmentation();
        // The handle exists only once the segmentation has been started, and the render call below
        // needs it. An ASSERT in this helper leaves only the helper: the calling test is marked as
        // failed but runs on.
        ASSERT_NE(view->Counting().SegmHandle(), 0);
        const CountCategory& c = view->Counting().Categories()[0];
        const SegmMethodBlock method = MakeSegmRenderParams(c.param);
        const SegmRenderBlock render = MakeSegmRenderBlock(c.color, c.extra, CountLevelScale(view->Document()->Image()->biBitCount));
        ASSERT_GE(olvo_segm_pro(view->Counting().SegmHandle(), view->Document()->Image(), 1, &method, &render), 0);
        // The library call works on the handle alone, so the view's counting is told afterwards to
        // take up the new result.
        view->Counting().Refresh(true);
    }
    void Click(CScopeView* view, const QPoint& imagePoint)
    {
        // The position is worked out at the moment of the click, so the same image point is hit at
        // whatever zoom and scroll position the view has then. Handling the events afterwards lets
        // the caller check the marks at once.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->ImageToClientPoint(imagePoint));
        ProcessEvents();
    }

    QTemporaryDir m_dir;
    CMainFrame* m_main = nullptr;
    // Collects the message boxes a test raises, so a test can check both the text of a box and
    // that none came up.
    MessageBoxRecorder m_boxes;
};

} // namespace

TEST_F(ManualCountTest, TypesTheirColoursAndTheTotalRow)
{
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    CCountManualDlg* dialog = OpenDialog(view);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->GetDlgItem(CCountManualDlg::kExportId)->isEnabled()) << "no types: nothing to export";

    // The add dialog takes its first choices from the profile when it opens, so both values are
    // written before OnAdd(). The size is stored counting from 1: a stored 6 must show as row 5,
    // which the answer below turns back into 6.
    AppProfile().WriteInt(QStringLiteral("CountManual"), QStringLiteral("size"), 6);
    AppProfile().WriteInt(QStringLiteral("CountManual"), QStringLiteral("shape"), 4);
    // Neither start value is the expected one, so the checks fail if the dialog didn't come up and
    // the answer didn't run.
    int openedSize = 0, openedShape = -1;
    {
        const ModalAnswer<CCountManualAddDlg> answer([&](CCountManualAddDlg& add) {
            openedSize = add.SizeList()->currentIndex() + 1;
            openedShape = add.ShapeList()->currentIndex();
            add.NameEdit()->setText(QStringLiteral("  first  "));
            add.accept();
        });
        dialog->OnAdd();
    }
    EXPECT_EQ(openedSize, 6);
    EXPECT_EQ(openedShape, 4);
    ASSERT_EQ(dialog->MarkTypes().size(), 1u);
    EXPECT_EQ(dialog->MarkTypes()[0].name, QStringLiteral("first")) << "trimmed";
    EXPECT_EQ(dialog->CurrentType(), 0) << "the new type is the current one";
    EXPECT_EQ(dialog->List()->rowCount(), 1) << "one type: no total row";
    EXPECT_TRUE(dialog->GetDlgItem(CCountManualDlg::kExportId)->isEnabled());

    {
        const ModalAnswer<CCountManualAddDlg> answer([](CCountManualAddDlg& add) { add.reject(); });
        dialog->OnAdd();
    }
    EXPECT_EQ(dialog->MarkTypes().size(), 1u) << "cancel adds nothing";

    // Twenty unnamed types join the first one, which makes 21. An empty name is accepted here,
    // whereas renaming a type to an empty name is refused.
    for (int i = 1; i < 21; ++i)
        AddType(dialog, QString());
    ASSERT_EQ(dialog->MarkTypes().size(), 21u);
    EXPECT_EQ(dialog->List()->rowCount(), 22) << "the total row";
    EXPECT_EQ(dialog->MarkTypes()[0].color, 0x0000FFu);
    EXPECT_EQ(dialog->MarkTypes()[2].color, 0xFF0000u);
    // The default colours don't go on changing for ever: the 20th and the 21st type, at indexes 19
    // and 20, get the same one.
    EXPECT_EQ(dialog->MarkTypes()[19].color, 0x00C0A8u);
    EXPECT_EQ(dialog->MarkTypes()[20].color, 0x00C0A8u);

    while (dialog->MarkTypes().size() > 1) {
        // Deleting leaves no type current, so row 0 has to be ticked anew in each of the 20
        // rounds. The ASSERT also keeps the loop finite: with no current type OnDelete() removes
        // nothing and the size would stay above 1.
        dialog->ClickCheck(0);
        ASSERT_EQ(dialog->CurrentType(), 0);
        dialog->OnDelete();
        EXPECT_EQ(dialog->CurrentType(), -1);
    }
    EXPECT_EQ(dialog->List()->rowCount(), 1) << "back to one type: the total row goes";
    dialog->OnDelete();
    EXPECT_EQ(dialog->MarkTypes().size(), 1u) << "no current type: delete does nothing";
}

TEST_F(ManualCountTest, ClicksAddAndEraseMarksAtAnyZoom)
{
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    // The scroll bars clamp a value to their range, and that range depends on the zoomed size. The
    // zoom therefore comes first and its events are handled before the bars are moved.
    view->Zooming().SetRatio(2, 1);
    ProcessEvents();
    view->horizontalScrollBar()->setValue(60);
    view->verticalScrollBar()->setValue(40);
    ProcessEvents();
    CCountManualDlg* dialog = OpenDialog(view);
    ASSERT_TRUE(dialog);
    AddType(dialog, QStringLiteral("small"), 1);
    AddType(dialog, QStringLiteral("large"), 7);
    // A reference to the dialog's own list, so the counts below follow each click. Index 0 is the
    // small type and index 1 the large one, which was added last and is therefore current for the
    // first click.
    auto& types = dialog->MarkTypes();

    Click(view, QPoint(100, 100));
    ASSERT_EQ(types[1].marks.size(), 1u);
    EXPECT_EQ(types[1].marks[0], QPoint(100, 100)) << "the image point under the cursor";
    // ClickCheck() is a toggle: on the current row it leaves no type current, on another row it
    // makes that one current.
    dialog->ClickCheck(1);
    EXPECT_EQ(dialog->CurrentType(), -1) << "ticking the current type again clears it";
    Click(view, QPoint(120, 120));
    EXPECT_EQ(types[1].marks.size(), 1u) << "no current type: clicks add nothing";
    dialog->OnReset();
    EXPECT_EQ(types[1].marks.size(), 1u) << "no current type: reset does nothing";

    // Sets the scene for erasing: both types get a mark at (100,100) and one at (150,80), so four
    // marks in all lie in two pairs of different types.
    dialog->ClickCheck(0);
    Click(view, QPoint(100, 100));
    Click(view, QPoint(150, 80));
    dialog->ClickCheck(1);
    Click(view, QPoint(150, 80));
    ASSERT_EQ(types[0].marks.size(), 2u);
    ASSERT_EQ(types[1].marks.size(), 2u);
    const std::size_t marksOnly = types[0].marks.size() + types[1].marks.size();

    dialog->OnErase(true);
    EXPECT_EQ(dialog->CurrentType(), -1) << "erase mode clears the current type";
    // Two marks of different types under the click: both go.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->ImageToClientPoint(QPoint(150, 80)) + QPoint(2, 0));
    ProcessEvents();
    // Two pixels beside the pair is within reach of both sizes, so one mark of each type goes and
    // 4 becomes 2. What is left is the pair at (100,100), which the next clicks take apart by
    // distance.
    EXPECT_EQ(types[0].marks.size() + types[1].marks.size(), marksOnly - 2);
    // The small type is hit within 2 px only, the large one within 7 px, whatever the zoom.
    const QPoint at = view->ImageToClientPoint(QPoint(100, 100));
    // Six pixels is beyond the small mark's reach of 2 and within the large mark's reach of 7, so
    // one click tells the two apart. The offset is added after the conversion, hence counted in
    // screen pixels and not in image pixels at 2:1.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at + QPoint(6, 0));
    ProcessEvents();
    EXPECT_EQ(types[0].marks.size(), 1u) << "size 1 is not hit at 6 px";
    EXPECT_EQ(types[1].marks.size(), 0u) << "size 7 is hit at 6 px";
    // Tried while the small mark is still there, so that a click erasing regardless of distance
    // would show in the count.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at + QPoint(40, 40));
    ProcessEvents();
    EXPECT_EQ(types[0].marks.size(), 1u) << "a click on nothing changes nothing";
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at + QPoint(2, 0));
    ProcessEvents();
    EXPECT_EQ(types[0].marks.size(), 0u) << "size 1 is hit at 2 px";

    // Two marks of one type need two clicks.
    dialog->ClickCheck(0);
    EXPECT_FALSE(dialog->IsDeleteMode()) << "choosing a type ends erase mode";
    // Both marks lie on the very same point. A click in erase mode takes at most one mark of each
    // type, so the count goes 2, 1, 0, unlike the pair of different types above that went in one
    // click.
    Click(view, QPoint(50, 50));
    Click(view, QPoint(50, 50));
    dialog->OnErase(true);
    Click(view, QPoint(50, 50));
    EXPECT_EQ(types[0].marks.size(), 1u);
    Click(view, QPoint(50, 50));
    EXPECT_EQ(types[0].marks.size(), 0u);
}

TEST_F(ManualCountTest, MarksAreDrawnOverTheImageWhileTheDialogIsOpen)
{
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    CCountManualDlg* dialog = OpenDialog(view);
    ASSERT_TRUE(dialog);
    AddType(dialog, QStringLiteral("green"), 5);
    // The colour is set in the type itself. Pure green has the same value whichever way round red
    // and blue are stored, so the comparison below doesn't depend on that order.
    dialog->MarkTypes()[0].color = 0x00FF00;
    // The point lies on the black ground, clear of both discs, so green there can only come from
    // the mark.
    Click(view, QPoint(200, 250));
    // The setting goes to the profile at once and is on when the picture is taken, so the centre
    // of the mark has to keep its colour with it too.
    dialog->OnShowSequence(true);
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("CountManual"), QStringLiteral("showSeq"), 0), 1);
    view->viewport()->repaint();
    const QImage shown = view->viewport()->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(view->ImageToClientPoint(QPoint(200, 250)))), QColor(0, 255, 0));
}

TEST_F(ManualCountTest, ClosingKeepsTheMarksAndAnotherViewStartsWithTheTypes)
{
    CScopeView* first = Open(WriteDiscs("first.png"));
    ASSERT_TRUE(first);
    CCountManualDlg* dialog = OpenDialog(first);
    ASSERT_TRUE(dialog);
    AddType(dialog, QStringLiteral("a"), 4, 2);
    Click(first, QPoint(40, 40));
    Click(first, QPoint(60, 60));
    dialog->Close();
    ProcessEvents();
    // The dialog takes itself out of the view's slot on closing, and its types with their marks
    // stay behind in the view's counting.
    EXPECT_EQ(first->Dialogs().manualCount, nullptr);
    ASSERT_EQ(first->Counting().CountMarks().size(), 1u);
    EXPECT_EQ(first->Counting().CountMarks()[0].marks.size(), 2u);

    // Opened without the clearing, since a fresh dialog would drop the very types this test looks
    // for.
    dialog = OpenDialog(first, false);
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->MarkTypes().size(), 1u);
    EXPECT_EQ(dialog->MarkTypes()[0].marks.size(), 2u) << "reopened on the same view: every mark";
    dialog->Close();
    ProcessEvents();

    CScopeView* second = Open(WriteDiscs("second.png"));
    ASSERT_TRUE(second);
    // This view has no types of its own, so it gets the ones last used elsewhere. Name and shape
    // come along, but the marks are points of the other image and must not.
    dialog = OpenDialog(second, false);
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->MarkTypes().size(), 1u);
    EXPECT_EQ(dialog->MarkTypes()[0].name, QStringLiteral("a"));
    EXPECT_EQ(dialog->MarkTypes()[0].shape, 2);
    EXPECT_TRUE(dialog->MarkTypes()[0].marks.empty()) << "the types without marks";
    dialog->Close();
    ProcessEvents();

    AutoCountStandIn automatic;
    // The slot only borrows the pointer to this local object. The view outlives the test body, so
    // the slot is emptied again below before the object goes.
    second->Dialogs().autoCount = &automatic;
    CommandUi ui(ID_PROCESS_COUNT_MANUAL);
    second->RunUpdate(ui);
    EXPECT_FALSE(ui.IsEnabled()) << "refused while the automatic dialog is open";
    second->Dialogs().autoCount = nullptr;
}

TEST_F(ManualCountTest, TheManualExports)
{
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    CCountManualDlg* dialog = OpenDialog(view);
    ASSERT_TRUE(dialog);
    // A known text on the clipboard makes it visible that an export without types leaves the
    // clipboard alone, instead of writing an empty table.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    dialog->OnExport(ID_COUNT_MANUAL_EXPORT_CLIPBOARD);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before")) << "no types: nothing";

    AddType(dialog, QStringLiteral("a"));
    Click(view, QPoint(10, 10));
    AddType(dialog, QString());
    Click(view, QPoint(20, 10));
    dialog->OnExport(ID_COUNT_MANUAL_EXPORT_CLIPBOARD);
    // Each of the two types has one mark, so the last row reads a total of 2 and 100%. Only the
    // end is compared, and it also shows that no line end follows the total.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(Text(u"ids_total") + QStringLiteral("\t2\t100%")));

    // No application for workbooks: nothing opened, and the workbook kept where
    // the box says.
    QStringList opened;
    // The handler records the path instead of starting a program. It holds a reference to the
    // local list and is set for the whole program, so the previous one is kept and put back
    // further down.
    const auto previousOpen = SetShellOpenHandler([&](const QString& path) {
        opened << path;
        return true;
    });
    // An empty answer means that no application is registered for the file type, which sends the
    // export down the road where the workbook is only kept.
    const auto previousQuery = SetMimeDefaultQuery([](const QString&) { return QString(); });
    dialog->OnExport(ID_COUNT_MANUAL_EXPORT_EXCEL);
    const QString kept = dialog->LastWorkbook();
    ASSERT_EQ(m_boxes.Texts(), QStringList{Text(u"ids_noexcel") + u'\n' + Text(u"ids_exportkept").arg(kept)});
    EXPECT_TRUE(opened.isEmpty());
    // The view is set at rest while an export is under way, and it must be usable again after the
    // message box too.
    EXPECT_TRUE(view->Dialogs().interactive);
    XlsxReader unopened;
    ASSERT_TRUE(unopened.Open(kept));
    // Row 1 holds the headings, rows 2 and 3 the two types and row 4 the total, so B4 is the
    // number of all marks: 1 + 1 = 2.
    EXPECT_EQ(unopened.Cell("B4"), QStringLiteral("2"));

    SetMimeDefaultQuery([](const QString&) { return QStringLiteral("calc.desktop"); });
    dialog->OnExport(ID_COUNT_MANUAL_EXPORT_EXCEL);
    // Only the second export may have reached the handler, since the first found no application.
    ASSERT_EQ(opened.size(), 1);
    XlsxReader reader;
    ASSERT_TRUE(reader.Open(opened.front()));
    // The type without a name gets a placeholder text in the table; its own name stays empty.
    EXPECT_EQ(reader.Cell("A3"), Text(u"ids_noname"));
    EXPECT_EQ(reader.Cell("B4"), QStringLiteral("2"));
    SetShellOpenHandler(previousOpen);
    SetMimeDefaultQuery(previousQuery);

    // The image: a new untitled window with the marks at the chosen size.
    const int windows = m_main->MdiClient()->subWindowList().size();
    dialog->MarkTypes()[0].color = 0x00FF00;
    // The single mark at (200,150) replaces the one clicked earlier and lies on black between the
    // discs, so the pixel checked below can only be coloured by the mark.
    dialog->MarkTypes()[0].marks = {QPoint(200, 150)};
    // Armed before the export, because OnExport() opens the dialog and waits in it. Accepting it
    // untouched keeps the size it offers.
    WhenModal<CManualCountExportDlg>([](CManualCountExportDlg* d) { d->accept(); });
    dialog->OnExport(ID_COUNT_MANUAL_EXPORT_IMAGE);
    ProcessEvents();
    ASSERT_EQ(m_main->MdiClient()->subWindowList().size(), windows + 1);
    EXPECT_TRUE(view->Dialogs().interactive);
    CScopeView* made = nullptr;
    // The new window is known only by its view being another than the source's.
    for (QMdiSubWindow* child : m_main->MdiClient()->subWindowList())
        if (auto* frame = qobject_cast<CScopeFrame*>(child->widget()); frame && frame->View() != view)
            made = frame->View();
    ASSERT_TRUE(made && made->Document()->Image());
    // A 24-bit row holds three bytes per pixel in the order blue, green, red, so x = 200 starts at
    // byte 600, index 1 is green and index 2 is red. The black ground has 0 in all three, so the
    // 255 is what proves the mark.
    const std::uint8_t* pixel = DibRow(made->Document()->Image(), 150) + 3 * 200;
    EXPECT_EQ(pixel[1], 255) << "the mark is burnt in";
    EXPECT_EQ(pixel[2], 0);
}

TEST_F(ManualCountTest, TheResultListToCsvAndToAWorkbook)
{
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    Count(view);
    CCountResultPane* pane = CountResultPane();
    ASSERT_TRUE(pane);
    // The exports take their rows from the view the list is attached to, so this has to be the one
    // just counted.
    ASSERT_EQ(pane->List()->AttachedView(), view);
    // The buttons get their state from this call, so it comes before they are checked.
    pane->UpdateButtons();
    ASSERT_TRUE(pane->Button(ID_COUNT_EXPORT_CSV)->isEnabled());
    ASSERT_TRUE(pane->Button(ID_COUNT_EXPORT_EXCEL)->isEnabled());

    const QString path = m_dir.filePath(QStringLiteral("result.csv"));
    // Starts as true so that the check below also fails if the chooser was not called at all.
    bool interactiveInDialog = true;
    CMFCListCtrlCountResult& list = *pane->List();
    const CountCsvPathChooser chooser = [&] {
        interactiveInDialog = view->Dialogs().interactive;
        return path;
    };
    // The first entry stands in for the save dialog. The second can make the write fail with an
    // error number, and left empty it lets the write go through.
    list.SetCsvRoad({chooser, {}});
    pane->RunCommand(ID_COUNT_EXPORT_CSV);
    EXPECT_FALSE(interactiveInDialog) << "the view rests while the save dialog is open";
    EXPECT_TRUE(view->Dialogs().interactive);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const QList<QByteArray> lines = bytes.split('\n');
    // Two discs give two rows with one line end between them. A line end after the last row would
    // add an empty third piece to the split.
    ASSERT_EQ(lines.size(), 2) << bytes.constData();
    EXPECT_TRUE(lines[0].startsWith("\"Red, dark\",\"(")) << "the name with a comma is quoted";
    EXPECT_TRUE(lines[0].endsWith("\r"));
    EXPECT_FALSE(bytes.endsWith("\n")) << "no line end after the last row";

    // A write that fails leaves the file as it was and says why.
    list.SetCsvRoad({chooser, [] { return ENOSPC; }});
    // ENOSPC is the system's error for a full disk. The old content must be there byte for byte,
    // so the file may not be emptied before the new content is known to be written.
    pane->RunCommand(ID_COUNT_EXPORT_CSV);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    file.close();
    // The chooser refers to locals of this test, so it is taken out again once the CSV part is
    // done.
    list.SetCsvRoad({});
    m_boxes.Clear();

    QStringList opened;
    const auto previousOpen = SetShellOpenHandler([&](const QString& opening) {
        opened << opening;
        return true;
    });
    const auto previousQuery = SetMimeDefaultQuery([](const QString&) { return QStringLiteral("calc.desktop"); });
    pane->RunCommand(ID_COUNT_EXPORT_EXCEL);
    // The handlers are put back before the ASSERTs, because a failing ASSERT leaves the test at
    // once and the handler would go on referring to the local list.
    SetShellOpenHandler(previousOpen);
    SetMimeDefaultQuery(previousQuery);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    XlsxReader reader;
    ASSERT_TRUE(reader.Open(opened.front()));
    EXPECT_EQ(reader.Cell("A1"), Text(u"ids_cate"));
    EXPECT_EQ(reader.Cell("A2"), QStringLiteral("Red, dark"));
    EXPECT_EQ(reader.Cell("A3"), QStringLiteral("Red, dark"));
    // Headings in row 1 and one row for each disc in rows 2 and 3, so the first empty row is 4.
    EXPECT_EQ(reader.Cell("A4"), QString()) << "no average or total rows";
}

TEST_F(ManualCountTest, ClosingTheViewTakesTheDialogAlong)
{
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    // A QPointer turns null when its object is destroyed, which makes the end of the dialog
    // visible without touching freed memory.
    QPointer<CCountManualDlg> dialog = OpenDialog(view);
    ASSERT_TRUE(dialog);
    AddType(dialog, QStringLiteral("kept"));
    Click(view, QPoint(30, 30));
    view->Document()->SetImageModifiedFlag(false);
    // subWindowList() returns a list of its own, so deleting the windows doesn't disturb the loop.
    for (QMdiSubWindow* child : m_main->MdiClient()->subWindowList())
        delete child;
    // An object given to deleteLater() goes only when its deferred delete is delivered, so that is
    // forced here before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog) << "the dialog went with its view";
    // The types shared between views belong to the main window's services and therefore outlive
    // the view. They keep the name but drop the mark, which was a point of the closed image.
    const std::vector<ManualCountMarkType>& left = *m_main->Services().manualCountTypes;
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, QStringLiteral("kept"));
    EXPECT_TRUE(left[0].marks.empty());
}

TEST_F(ManualCountTest, TheListRenamesAndRecoloursATypeInPlace)
{
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    CCountManualDlg* dialog = OpenDialog(view);
    ASSERT_TRUE(dialog);
    AddType(dialog, QStringLiteral("a"));
    AddType(dialog, QStringLiteral("b"));
    auto& types = dialog->MarkTypes();

    // The check box of a row takes clicks inside its glyph.
    dialog->ClickCheck(1);
    ASSERT_EQ(dialog->CurrentType(), -1);
    // Item views take their mouse events in the viewport, and visualRect() is given in its
    // coordinates.
    QWidget* rows = dialog->List()->viewport();
    const QRect check = dialog->List()->visualRect(dialog->List()->model()->index(0, 0));
    QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(check.left() + 3, check.center().y()));
    EXPECT_EQ(dialog->CurrentType(), 0);
    // The same cell, but near its right edge. Had it counted as a tick, type 0 would have been
    // switched off again and the current type would be -1.
    QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(check.right() - 1, check.center().y()));
    EXPECT_EQ(dialog->CurrentType(), 0) << "beside the glyph nothing changes";

    // The edit is looked for only after the second click on the name. Further down, with the row
    // already clicked, a single click is enough.
    dialog->ClickName(0);
    dialog->ClickName(0);
    ASSERT_TRUE(dialog->NameEdit());
    dialog->NameEdit()->setText(QStringLiteral("  renamed  "));
    QTest::keyClick(dialog->NameEdit(), Qt::Key_Return);
    ProcessEvents();
    EXPECT_FALSE(dialog->NameEdit());
    EXPECT_TRUE(dialog->isVisible()) << "Return ends the edit, not the dialog";
    EXPECT_EQ(types[0].name, QStringLiteral("renamed"));
    dialog->ClickName(0);
    ASSERT_TRUE(dialog->NameEdit());
    // The text is trimmed first, so three blanks count as an empty name and the old one stays.
    dialog->NameEdit()->setText(QStringLiteral("   "));
    QTest::keyClick(dialog->NameEdit(), Qt::Key_Return);
    ProcessEvents();
    EXPECT_EQ(types[0].name, QStringLiteral("renamed")) << "an empty name changes nothing";

    // The automatic entry is the row's default colour.
    types[1].color = 0x123456;
    // The call is a toggle as well: it opens the popup, closes it while it is open, and opens it
    // again for the last step.
    dialog->ShowCountColorPopup(1);
    ASSERT_TRUE(dialog->ColorPopup());
    dialog->ShowCountColorPopup(1);
    ProcessEvents();
    EXPECT_FALSE(dialog->ColorPopup()) << "a second click closes the popup";
    dialog->ShowCountColorPopup(1);
    ASSERT_TRUE(dialog->ColorPopup());
    // The colour was moved away from the default beforehand, so the change to 0x00FF00, the
    // default of the second row, can only come from this button.
    dialog->ColorPopup()->Bar()->AutomaticButton()->click();
    ProcessEvents();
    EXPECT_EQ(types[1].color, 0x00FF00u);
}

namespace {

TEST_F(ManualCountTest, PresetsReplaceTheTypesAndClearTheMarks)
{
    // Presets live in the profile and outlast a test, and clearing the types in OpenDialog()
    // doesn't touch them. The entry goes before the dialog is opened, so that its list starts
    // empty.
    AppProfile().DeleteEntry(QStringLiteral("CountManual"), QStringLiteral("save"));
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    CCountManualDlg* dialog = OpenDialog(view);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->Presets().empty());

    // Without types Save is grayed and does nothing.
    auto menu = BuildCountPresetMenu(PresetMenuEntries(dialog->Presets()), !dialog->MarkTypes().empty());
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    // Sent directly, past the grayed menu entry, so the dialog itself has to refuse it.
    dialog->OnPresetCommand(ID_COUNTPRESET_SAVE);
    EXPECT_TRUE(dialog->Presets().empty());

    AddType(dialog, QStringLiteral("Kern"), 5, 2);
    AddType(dialog, QStringLiteral("Rand"), 2, 1);
    {
        const ModalAnswer<CCountPresetNameDlg> answer([](CCountPresetNameDlg& name) {
            name.NameEdit()->setText(QStringLiteral("two types"));
            name.accept();
        });
        dialog->OnPresetCommand(ID_COUNTPRESET_SAVE);
    }
    ASSERT_EQ(dialog->Presets().size(), 1u);
    std::vector<CountManualSaveV2> stored;
    // Read back from the profile and not from the dialog, to show that a preset is stored as soon
    // as it is named.
    LoadManualPresets(AppProfile(), stored);
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].types.size(), 2u);
    EXPECT_EQ(stored[0].types[0].size, 5);
    EXPECT_EQ(stored[0].types[1].shape, 1);

    // Marks on a third type, then the preset: its two types without marks.
    AddType(dialog, QStringLiteral("Extra"));
    dialog->SetCurrentType(2);
    Click(view, QPoint(100, 100));
    ASSERT_EQ(dialog->MarkTypes()[2].marks.size(), 1u);
    // A preset's command is the first load id plus its index, so this is preset 0 and the + 1
    // further down is the second.
    dialog->OnPresetCommand(ID_COUNTPRESET_LOAD_FIRST);
    ASSERT_EQ(dialog->MarkTypes().size(), 2u);
    EXPECT_EQ(dialog->MarkTypes()[0].name, QStringLiteral("Kern"));
    for (const ManualCountMarkType& type : dialog->MarkTypes())
        EXPECT_TRUE(type.marks.empty());
    EXPECT_EQ(dialog->List()->rowCount(), 3) << "two types and the total row";
    EXPECT_TRUE(dialog->GetDlgItem(CCountManualDlg::kExportId)->isEnabled());

    // Sizes and shapes from a file are brought into their drawable range.
    CountManualSaveV2 odd{QStringLiteral("odd"), {{QStringLiteral("x"), 0xFF, 200, 9}}};
    // Written past the dialog, whose own list still has one preset. After the manage dialog has
    // been opened and accepted, the list has both.
    AppProfile().WriteBinary(QStringLiteral("CountManual"), QStringLiteral("save"),
                             ManualPresetsToBlob({stored[0], odd}));
    {
        const ModalAnswer<CCountPresetDlgBase> answer([](CCountPresetDlgBase& m) {
            m.accept();
        });
        dialog->OnPresetCommand(ID_COUNTPRESET_MANAGE);
    }
    ASSERT_EQ(dialog->Presets().size(), 2u);
    dialog->OnPresetCommand(ID_COUNTPRESET_LOAD_FIRST + 1);
    ASSERT_EQ(dialog->MarkTypes().size(), 1u);
    // Size 200 is cut to 7 and shape 9 to 6 in the type made from the preset. The preset itself
    // isn't changed, so saving the list again wouldn't alter what was stored.
    EXPECT_EQ(dialog->MarkTypes()[0].sizeIndex, 7);
    EXPECT_EQ(dialog->MarkTypes()[0].shape, 6);
    EXPECT_EQ(dialog->Presets()[1].types[0].size, 200) << "the stored bytes stay";
}

TEST_F(ManualCountTest, AutomaticCountPresetsKeepTheirBitCount)
{
    // Removes the presets and settings of earlier tests before the dialog is opened, since the
    // checks below count presets from zero.
    AppProfile().DeleteSection(QStringLiteral("CountAutoDlg"));
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    view->RunCommand(ID_PROCESS_COUNT_AUTO);
    ProcessEvents();
    auto* dialog = dynamic_cast<CCountAutoDlg*>(view->Dialogs().autoCount);
    ASSERT_TRUE(dialog);
    // The stored preset takes its bit count from the image, so the 24 expected below rests on
    // this.
    ASSERT_EQ(view->Document()->Image()->biBitCount, 24);

    // A preset without categories is stored too.
    {
        const ModalAnswer<CCountPresetNameDlg> answer([](CCountPresetNameDlg& name) {
            name.NameEdit()->setText(QStringLiteral("empty"));
            name.accept();
        });
        // Unlike manual counting, which refuses to save without types, an empty list of categories
        // is a preset here.
        dialog->OnPresetCommand(ID_COUNTPRESET_SAVE);
    }
    ASSERT_EQ(dialog->Presets().size(), 1u);
    EXPECT_EQ(dialog->Presets()[0].bits, 24);
    EXPECT_TRUE(view->Dialogs().interactive) << "interaction is back after the name dialog";

    // Applying it empties the categories.
    CountCategory red = NewCountCategory(AppProfile());
    red.name = QStringLiteral("red");
    // One category is put in first, so that the empty list after loading shows the preset was
    // applied.
    view->Counting().Categories() = {red};
    dialog->OnPresetCommand(ID_COUNTPRESET_LOAD_FIRST);
    ProcessEvents();
    EXPECT_TRUE(view->Counting().Categories().empty());
    EXPECT_EQ(dialog->List()->rowCount(), 0);

    // Presets of another bit count are not offered; an id outside the range does nothing.
    std::vector<CountAutoSave> list = dialog->Presets();
    // The 8-bit preset goes in front, so the 24-bit one moves to index 1 of the list. The menu has
    // three fixed entries and then only the presets that fit.
    list.insert(list.begin(), CountAutoSave{QStringLiteral("eight"), 8, {red}});
    auto menu = BuildCountPresetMenu(PresetMenuEntries(list, ViewImageBits(view)), true);
    ASSERT_EQ(menu->actions().size(), 4);
    // The id follows the position in the whole list, not in the menu: the only preset shown is at
    // index 1 and carries the first load id plus 1. Counting shown entries instead would load the
    // wrong preset.
    EXPECT_EQ(menu->actions()[3]->data().toUInt(), uint(ID_COUNTPRESET_LOAD_FIRST + 1));
    dialog->OnPresetCommand(0);
    EXPECT_TRUE(view->Counting().Categories().empty());
}

} // namespace
