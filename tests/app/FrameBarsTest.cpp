// The main window's status bar (layouts, pane icons, clicks on panes), the main
// toolbar's boxes and drop-down buttons, and the frame's own commands and messages.

#include "core/BrandInfo.h"
#include "core/LiveFrameSlot.h"
#include "core/Magnifications.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "app/StatusLayouts.h"
#include "app/WindowsManagerDialog.h"
#include "imaging/PackedDib.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "measure/panes/MeasurementPanes.h"
#include "measure/settings/DefOptionSheet.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/CommandRouter.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/app/BrandFixtures.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestEnvironment.h"
#include "ui/DockablePaneEx.h"
#include "ui/StatusBarMoreClick.h"
#include "ui/Texts.h"
#include "ui/ToolBarEx.h"
#include "ui/ToolBarMenuButton.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/VideoFrame.h"
#include "view/ViewLoader.h"
#include "view/ViewZoom.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidgetAction>

#include <map>

namespace {

// Notes the commands posted to the frame.
class RecordingFrame : public CMainFrame
{
public:
    explicit RecordingFrame(Edition edition) : CMainFrame(theApp.Sdks(), edition, theApp.Settings()) {}
    // Each command is noted and then passed on, so it still runs as it would in the real frame.
    LRESULT OnMessage(Message& m) override
    {
        if (m.id == WM_COMMAND)
            commands.push_back(UINT(m.wParam));
        return CMainFrame::OnMessage(m);
    }
    std::vector<UINT> commands;
};

struct FrameBarsFrameDeleter
{
    void operator()(CMainFrame* frame) const
    {
        // The library is shut down while the frame still exists; the delete comes last.
        velcor_fini();
        // Load makes the new frame before the old one is deleted, so the program's pointer is
        // cleared only if it still names the frame that is going.
        if (AppMainWindow() == frame)
            theApp.SetMainWindow(nullptr);
        delete frame;
    }
};
using FrameBarsFramePtr = std::unique_ptr<RecordingFrame, FrameBarsFrameDeleter>;

// The ids come in the order of the panes on the bar, so comparing the lists checks the order as
// well.
std::vector<UINT> PaneIdsOf(const CMainFrame& frame)
{
    std::vector<UINT> ids;
    for (int i = 0; i < frame.StatusBar()->GetCount(); ++i)
        ids.push_back(frame.StatusBar()->GetItemID(i));
    return ids;
}

// The width the layout gave the pane, which can differ from the width its widget has when the
// window is too narrow.
int PaneWidth(const CMainFrame& frame, UINT id)
{
    return frame.StatusBar()->GetPaneWidth(frame.StatusBar()->CommandToIndex(id));
}

QFont FixedFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A size in pixels does not change with the screen's resolution. The tests measure their
    // samples in this same font, so their sums match the frame's.
    font.setPixelSize(12);
    return font;
}

class FrameBarsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // Both sections are saved between runs, and what an earlier run left there would change
        // how the frame comes up.
        AppProfile().DeleteSection("Workspace");
        AppProfile().DeleteSection("Settings");
        // The name is one that should not exist, so that no unit file of the user has a say in the
        // list of units.
        LoadLengthUnits(QDir::temp().filePath("no-such-unit-file.unit"));
        ClearMagnifications();
        UseBrand(false);
    }

    void TearDown() override
    {
        // The frame goes first, while the settings and lists reset below are still as it knew
        // them.
        frame.reset();
        theApp.SetMainWindow(nullptr);
        // The separator, the view list and the magnifications are shared by the whole process and
        // would reach the next test.
        theApp.SetDecimalSeparator(u'.');
        theApp.OpenViewList.clear();
        ClearMagnifications();
        AppProfile().DeleteSection("Settings");
        UseBrand(false);
    }

    // The names of a development brand file; the edition it names.
    static Edition UseBrand(bool astronomy)
    {
        QFile xml(SourceDir() + (astronomy ? "/tools/brandfile/dev/calpenor.xml" : "/tools/brandfile/dev/norvane.xml"));
        EXPECT_TRUE(xml.open(QIODevice::ReadOnly));
        const BrandOutcome brand = ReadBrandXml(xml.readAll());
        Brand() = brand.info;
        // The cast assigns only the BrandLists part of the program object and leaves the rest of
        // it alone.
        static_cast<BrandLists&>(theApp) = brand.lists;
        return brand.astronomy ? Edition::Astronomy : Edition::Ordinary;
    }

    // A frame of the edition whose pane widths are measured against a maximised
    // width of 1920 pixels and a fixed font; popups are noted, not shown.
    void Load(Edition edition = Edition::Ordinary)
    {
        // May be called again in one test: the new frame is made first, then reset deletes the old
        // one, and only after that is the new one made the main window.
        frame.reset(new RecordingFrame(edition));
        theApp.SetMainWindow(frame.get());
        // A failure here leaves Load alone; the test that called it goes on.
        ASSERT_TRUE(frame->LoadFrame(edition == Edition::Astronomy ? 129 : 128));
        frame->SetStatusMeasures(1920, FixedFont());
        // `popups` gathers the menu names until a test clears it, while `lastPopup` holds only the
        // newest menu's items. `firstSubmenuItems` is written only when the first item has a
        // submenu, so a test that reads it sets it to -1 beforehand.
        frame->SetPopupShower([this](QMenu& menu, const QPoint&) {
            popups << menu.objectName();
            lastPopup.clear();
            for (const QAction* action : menu.actions())
                lastPopup << (action->isSeparator() ? QStringLiteral("-") : action->text());
            if (!menu.actions().isEmpty() && menu.actions().front()->menu())
                firstSubmenuItems = int(menu.actions().front()->menu()->actions().size());
        });
        // Maximised on that screen: the panes have the room they were measured for.
        frame->resize(1920, 800);
        frame->show();
    }

    // The window is made through the frame's own CreateChildFrame, so that the frame sees it come,
    // and the image is put in afterwards. The events are handled before the return, so the layout
    // and toolbar have followed by then.
    CImageFrame* OpenImage(int width = 320, int height = 240)
    {
        DibHandle image(DibCreate(width, height, 24));
        auto* child = static_cast<CImageFrame*>(frame->CreateChildFrame([&] { return CImageFrame::CreateObject(frame->Settings(), frame->Offers(), frame->Services()); }, 130, true));
        child->View()->Loader().InitImage(std::move(image), QByteArray(), 1, 1, QStringLiteral("*picture"), nullptr, false, 0.0);
        ProcessEvents();
        return child;
    }

    // A wParam of 1 reports an activation and 0 a deactivation, which leaves the panes alone.
    void Layout(UINT message, WPARAM wParam = 1)
    {
        SendMessage(frame.get(), message, wParam);
    }

    // The frame sits directly inside its MDI window; for a widget nested deeper the result is
    // null.
    QMdiSubWindow* SubWindowOf(QWidget* child) const
    {
        return qobject_cast<QMdiSubWindow*>(child->parentWidget());
    }

    // Closing an image window asks about its unsaved image: no.
    MessageBoxRecorder boxes{IDNO};
    FrameBarsFramePtr frame;
    QStringList popups;
    QStringList lastPopup;
    int firstSubmenuItems = -1;
};

// ---------------------------------------------------------------------------
// Status bar

TEST_F(FrameBarsTest, EachLayoutHasItsPanesAndWidths)
{
    // `widths` names only the panes whose width is known as a number; panes sized by their text
    // are measured further down.
    struct Row
    {
        bool astronomy;
        UINT message;
        std::vector<UINT> panes;
        std::map<UINT, int> widths;
    } rows[] = {
        {false, wm::StatusLayoutImage, {149, 154, 283, 152, 156, 179, ID_INDICATOR_UNIT, 158}, {{149, 320}, {158, 384}}},
        {true, wm::StatusLayoutImage, {149, 154, 283, 152, 156, 179, 159}, {{149, 436}}},
        {false, wm::StatusLayoutLive, {140, 31263, ID_INDICATOR_VIDEO_MARKER, 173, 147, ID_INDICATOR_MAGNIFICATION, 31260, ID_INDICATOR_UNIT}, {}},
        {true, wm::StatusLayoutLive, {140, 31263, ID_INDICATOR_VIDEO_MARKER, 173, 147, 31260}, {}},
        {false, wm::StatusLayoutBrowse, {141, 144, 142}, {{144, 375}}},
        {false, wm::StatusLayoutThumbnails, {169}, {{169, DpiScaleX(256)}}},
        {false, wm::StatusLayoutLiveStitch, {154, 151, 152}, {}},
        {false, wm::StatusLayoutCompare, {152, 154}, {}},
        {false, wm::StatusLayoutDatabase, {566, 563}, {}},
    };
    const QFontMetrics metrics(FixedFont());
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << (r.astronomy ? "astronomy " : "ordinary ") << r.message - WM_USER);
        // Each row gets its own brand and a fresh frame, so no layout is built on the one before.
        Load(UseBrand(r.astronomy));
        Layout(r.message);
        EXPECT_EQ(PaneIdsOf(*frame), r.panes);
        for (const auto& [pane, width] : r.widths)
            EXPECT_EQ(PaneWidth(*frame, pane), width) << pane;
        const CMFCStatusBarMoreClick& bar = *frame->StatusBar();
        // The first pane takes up the spare room in all these layouts but the thumbnails', where
        // it has a fixed width.
        EXPECT_EQ(bar.GetPaneStyle(0) & SBPS_STRETCH, r.message == wm::StatusLayoutThumbnails ? 0u : SBPS_STRETCH);
        if (r.message == wm::StatusLayoutImage) {
            // Measured: the sample in the font, the margins and the zoom pane's icon.
            EXPECT_EQ(PaneWidth(*frame, 152),
                      metrics.horizontalAdvance(QStringLiteral("Zoom: 9999.9%")) + DpiScaleX(24) + DpiScaleX(16));
            EXPECT_TRUE(bar.HasPaneIcon(bar.CommandToIndex(152)));
            // The bits pane: its share, but never narrower than its longest text.
            const int bits = metrics.horizontalAdvance(QStringLiteral("Bits per pixel: 48")) + DpiScaleX(24);
            // For the ordinary edition the width must be the larger of 128 and the text's. For
            // astronomy the width is compared with itself, so the line holds exactly when it is no
            // smaller than the text needs.
            EXPECT_EQ(PaneWidth(*frame, 283), std::max(r.astronomy ? PaneWidth(*frame, 283) : 128, bits));
        }
        if (r.message == wm::StatusLayoutLive) {
            EXPECT_EQ(PaneWidth(*frame, 31260), DpiScaleX(16) + DpiScaleX(8)) << "no camera reports a temperature";
        }
        if (r.message == wm::StatusLayoutLiveStitch) {
            EXPECT_EQ(bar.PaneTextById(kStitchQualityPaneId), "Quality");
        }
    }
}

// A window narrower than the widths the layout adds up to: the stretching pane
// gives up its room before any pane of fixed width is cut at the window's edge.
TEST_F(FrameBarsTest, TheLiveLayoutFitsAWindowNarrowerThanItsPanes)
{
    Load();
    Layout(wm::StatusLayoutLive);
    CMFCStatusBarMoreClick& bar = *frame->StatusBar();
    // Starts at 1 because pane 0 is the stretching one; the sum is the room the others need.
    int fixed = 0;
    for (int i = 1; i < bar.GetCount(); ++i)
        fixed += bar.GetPaneWidth(i);
    ASSERT_GT(bar.GetPaneWidth(0), 100);
    // Keeps the room of the fixed panes but not all of the first one's. With a first pane of 400
    // the window is 200 + 80 = 280 wider than `fixed`, which leaves it 120 short.
    const int narrow = fixed + bar.GetPaneWidth(0) / 2 + 80;
    frame->resize(narrow, 800);
    ProcessEvents();
    EXPECT_EQ(frame->width(), narrow) << "the status bar does not widen the window";
    const QRect inside = bar.contentsRect();
    for (int i = 0; i < bar.GetCount(); ++i) {
        const QWidget* pane = bar.PaneWidget(i);
        SCOPED_TRACE(testing::Message() << "pane " << bar.GetItemID(i));
        EXPECT_TRUE(pane->isVisible());
        EXPECT_LE(pane->geometry().right(), inside.right());
        if (i > 0) {
            EXPECT_EQ(pane->width(), bar.GetPaneWidth(i)) << "fixed panes keep their width";
        }
    }
    // The widget has shrunk although the layout's width for it, given by GetPaneWidth, is
    // unchanged.
    EXPECT_LT(bar.PaneWidget(0)->width(), bar.GetPaneWidth(0));
    // With room again, it takes its width and more.
    frame->resize(fixed + bar.GetPaneWidth(0) + 300, 800);
    ProcessEvents();
    // At least its laid-out width, because a stretching pane also takes the room left over.
    EXPECT_GE(bar.PaneWidget(0)->width(), bar.GetPaneWidth(0));
}

TEST_F(FrameBarsTest, TheLayoutFollowsTheWindowsThatAreMadeActivatedAndClosed)
{
    Load();
    // With no child window open, the bar has the default pane alone.
    EXPECT_EQ(PaneIdsOf(*frame), std::vector<UINT>{122});
    EXPECT_EQ(frame->StatusPaneText(122), "Norvane");

    CImageFrame* first = OpenImage();
    EXPECT_EQ(frame->StatusLayout(), 1);
    // A QPointer becomes null when its widget is deleted. If the panes were built again, the
    // comparison would fail even if a new pane happened to get the old address.
    const QPointer<QWidget> pane = frame->StatusBar()->PaneWidget(0);
    OpenImage();
    EXPECT_EQ(frame->StatusBar()->PaneWidget(0), pane.data()) << "a second image window lays out nothing again";

    // A layout message while a window is being made is left alone.
    frame->CreateChildFrame(
        [this] {
            // Runs inside CreateChildFrame, so the message reaches the frame before the new window
            // is finished.
            Layout(wm::StatusLayoutBrowse);
            return CVideoFrame::CreateObject(frame->Settings(), frame->Offers(), frame->Services());
        },
        130, true);
    ProcessEvents();
    EXPECT_EQ(frame->StatusLayout(), 2) << "the live window's own layout, not the browse layout";
    EXPECT_EQ(frame->StatusBar()->CommandToIndex(140), 0);

    const std::vector<UINT> live = PaneIdsOf(*frame);
    // Closing or leaving a window is followed by the activation of another, so the panes wait for
    // that message.
    Layout(wm::StatusLayoutImage, 0);
    EXPECT_EQ(PaneIdsOf(*frame), live) << "a deactivation changes no pane";

    frame->MdiClient()->setActiveSubWindow(SubWindowOf(first));
    ProcessEvents();
    EXPECT_EQ(frame->StatusLayout(), 1);

    // subWindowList returns a copy, so windows can be closed while it is walked. Each question
    // about an unsaved image is answered No by `boxes`.
    for (QMdiSubWindow* child : frame->MdiClient()->subWindowList())
        child->close();
    ProcessEvents();
    EXPECT_EQ(frame->StatusLayout(), 0);
    EXPECT_EQ(PaneIdsOf(*frame), std::vector<UINT>{122});
}

TEST_F(FrameBarsTest, TheDefaultPaneShowsTheProductOrNorvane)
{
    Load();
    // The maker's name is put in front only when the flag asks for it, and an empty product name
    // gives "Norvane" whatever the maker is called.
    struct Row
    {
        QString product;
        bool showMaker;
        QString text;
    } rows[] = {{"Scopia", false, "Scopia"}, {"Scopia", true, "Drovetta Scopia"}, {"", false, "Norvane"}};
    for (const Row& r : rows) {
        Brand().productName = r.product;
        Brand().makerName = "Drovetta";
        Brand().showMakerOnMainWindow = r.showMaker;
        // Changing the brand does not repaint anything by itself; the panes take the new names on
        // this call.
        frame->UpdateStatusPanes();
        EXPECT_EQ(frame->StatusPaneText(122), r.text);
    }
}

TEST_F(FrameBarsTest, StitchIconsFollowTheStates)
{
    Load();
    frame->SetStitchStatusIcon(1);
    // Without the stitch layout the request is dropped, not kept for later.
    EXPECT_EQ(frame->StitchIconState(), 0) << "only the stitch layout shows stitch icons";
    Layout(wm::StatusLayoutLiveStitch);
    const CMFCStatusBarMoreClick& bar = *frame->StatusBar();
    const int index = bar.CommandToIndex(151);
    // States 1 to 3 show as asked and 4 shows as 2. Anything else, such as 7 or -1, counts as 0,
    // which has neither icon nor text.
    struct Row
    {
        int asked, shown;
    } rows[] = {{4, 2}, {7, 0}, {2, 2}, {3, 3}, {-1, 0}, {1, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.asked);
        frame->SetStitchStatusIcon(r.asked);
        EXPECT_EQ(frame->StitchIconState(), r.shown);
        EXPECT_EQ(bar.HasPaneIcon(index), r.shown != 0);
        if (r.shown == 0) {
            EXPECT_TRUE(bar.GetPaneText(index).isEmpty());
        }
    }
}

TEST_F(FrameBarsTest, ClicksOnPanesOpenMenusAndPostCommands)
{
    Load();
    OpenImage();
    // The unit pane's command opens the measurement options; they close at once.
    const ModalAnswer<CDefOptionSheet> closeOptions([](CDefOptionSheet& sheet) { sheet.reject(); });
    CMFCStatusBarMoreClick* bar = frame->StatusBar();
    // An empty menu name means that a right click opens nothing, and a command of 0 that a double
    // click posts nothing.
    struct Row
    {
        UINT pane;
        QString menu;
        UINT command;
    } rows[] = {
        {149, "menu_imagefile", ID_IMAGE_FILE_PROPERTIES}, {152, "menu_zoom", ID_VIEW_ACTUAL_SIZE},
        {ID_INDICATOR_UNIT, "menu_ruler", ID_UINT_CUSTOMIZE},          {154, "", ID_IMAGE_SIZE},
        {158, "", ID_IMAGE_RESOLUTION},                    {283, "", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pane);
        QWidget* pane = bar->PaneWidget(bar->CommandToIndex(r.pane));
        ASSERT_NE(pane, nullptr);
        popups.clear();
        // Set back for each pane, because a menu without a submenu would leave the last pane's
        // count standing.
        firstSubmenuItems = -1;
        QTest::mouseClick(pane, Qt::RightButton, {}, pane->rect().center());
        ProcessEvents();
        EXPECT_EQ(popups, r.menu.isEmpty() ? QStringList() : QStringList{r.menu});
        if (r.pane == ID_INDICATOR_UNIT) {
            // The unit menu's first submenu holds more entries than there are units, so an
            // unfilled one would fail here.
            EXPECT_GT(firstSubmenuItems, DefinedUnitCount()) << "the unit list is filled";
        }

        // Cleared after the right click, so that only what the double click posts is looked at.
        frame->commands.clear();
        // The command runs where a menu's would: the image view's own commands open
        // its dialogs, which are closed here as they come.
        QStringList dialogs;
        // A dialog opened by the command runs its own event loop inside the calls below. The timer
        // goes on firing there and rejects the dialog, without which the test would hang.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialogs << QString::fromLatin1(dialog->metaObject()->className());
                dialog->reject();
            }
        });
        closer.start(20);
        QTest::mouseDClick(pane, Qt::LeftButton, {}, pane->rect().center());
        ProcessEvents();
        closer.stop();
        // The posted commands are searched, not compared as a whole, so others may be among them.
        // For the pane without a command, 0 must not turn up.
        const bool posted = std::find(frame->commands.begin(), frame->commands.end(), r.command) != frame->commands.end();
        EXPECT_EQ(posted, r.command != 0);
        if (r.command == ID_IMAGE_SIZE || r.command == ID_IMAGE_RESOLUTION) {
            EXPECT_EQ(dialogs.size(), 1) << "the view's dialog opened";
        }
    }
}

TEST_F(FrameBarsTest, ThePipetteWritesItsPane)
{
    Load();
    OpenImage();
    frame->SetStatusPaneText(179, "RGB: 1, 2, 3");
    // The update must leave the pipette's text alone and not put a text of its own over it.
    frame->UpdateStatusPanes();
    EXPECT_EQ(frame->StatusPaneText(179), "RGB: 1, 2, 3");
}

// ---------------------------------------------------------------------------
// Main toolbar

std::vector<UINT> DropDownsOf(const CMainFrame& frame)
{
    // Boxes and drop-down buttons both sit in the toolbar as widget actions. The second cast keeps
    // only the drop-down buttons, in toolbar order, and plain buttons fall out at the first.
    std::vector<UINT> ids;
    for (QAction* action : frame.MainToolBar()->actions())
        if (auto* widget = qobject_cast<QWidgetAction*>(action))
            if (auto* button = qobject_cast<CMFCToolBarMenuButtonNoCustomize*>(widget->defaultWidget()))
                ids.push_back(button->CommandId());
    return ids;
}

TEST_F(FrameBarsTest, EachEditionHasItsBoxesAndDropDowns)
{
    Load();
    EXPECT_EQ(DropDownsOf(*frame),
              (std::vector<UINT>{ID_MEASURE_CIRCLE_MENU, ID_MEASURE_ANNULUS_MENU, ID_MEASURE_TWO_CIRCLES_MENU,
                                 ID_MEASURE_VERTICAL_MENU, ID_MEASURE_ANGLE_MENU, ID_MEASURE_CUSTOM_MENU,
                                 ID_MEASURE_ELLIPSE_MENU, ID_MEASURE_RECT_MENU, ID_MEASURE_PARALLEL_MENU,
                                 ID_MEASURE_POLYGON_MENU, ID_MEASURE_CURVE_MENU}));
    for (UINT id : {ID_TOOLBAR_ZOOM, ID_TOOLBAR_UNIT, ID_TOOLBAR_MAGNIFICATION})
        EXPECT_NE(frame->ToolbarBoxes().Box(id), nullptr) << id;
    // Box gives null for a box the edition does not have, so callers must ask before they use one.
    EXPECT_EQ(frame->ToolbarBoxes().Box(ID_TOOLBAR_TARGET), nullptr);
    EXPECT_EQ(frame->ToolbarBoxes().ZoomBox(), frame->ToolbarBoxes().Box(ID_TOOLBAR_ZOOM));
    EXPECT_EQ(frame->ToolbarBoxes().ZoomText(), "100%");
    QMenu* circle = frame->ToolbarBoxes().DropDownButton(ID_MEASURE_CIRCLE_MENU)->menu();
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->actions().size(), 3);
    EXPECT_EQ(frame->ToolbarBoxes().DropDownButton(ID_MEASURE_CIRCLE_MENU)->text(), Text(u"ids_circle"));

    // Replaces the ordinary frame, so the pointers taken from its toolbar above are no longer
    // valid.
    Load(UseBrand(true));
    EXPECT_EQ(DropDownsOf(*frame), std::vector<UINT>{ID_TOOLBAR_GOTO});
    for (UINT id : {ID_TOOLBAR_ZOOM, ID_TOOLBAR_TARGET, ID_TOOLBAR_IMAGE_TYPE})
        EXPECT_NE(frame->ToolbarBoxes().Box(id), nullptr) << id;
    EXPECT_EQ(frame->ToolbarBoxes().Box(ID_TOOLBAR_UNIT), nullptr);
}

TEST_F(FrameBarsTest, TheZoomBoxZoomsTheActiveImage)
{
    Load();
    CImageFrame* child = OpenImage(800, 600);
    CScopeView* view = child->View();
    auto* box = frame->ToolbarBoxes().Box(ID_TOOLBAR_ZOOM);
    const auto zoomOf = [view] { return double(view->Zooming().Ratio().num) / view->Zooming().Ratio().den; };
    // Blanks in front of the number are accepted, and blanks after it only when a percent sign
    // follows: "150 %" is read but "150 " is not. Other text and zero are refused too.
    struct Row
    {
        QString text;
        double zoom; // 0: unchanged
    } rows[] = {{"150 %", 1.5}, {"150 ", 0}, {"150%x", 0}, {"  200", 2.0}, {"abc", 0}, {"0%", 0}, {"50\t%\t", 0.5}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        // Back to 1:1 for each row, so that a refused text must leave exactly 1.0.
        view->Zooming().SetRatio(1, 1);
        box->setEditText(r.text);
        // Setting the text alone zooms nothing; the signal stands for the Enter key.
        emit box->lineEdit()->returnPressed();
        EXPECT_DOUBLE_EQ(zoomOf(), r.zoom == 0 ? 1.0 : r.zoom);
    }

    // The fit texts zoom as the view's own fit modes do.
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        // No fit is likely to end at 7:1, so a fit that did nothing would stand out.
        view->Zooming().SetRatio(7, 1);
        // The modes 0, 1 and 2 become the codes -1, -2 and -3.
        view->Zooming().Fit(-1 - mode);
        const double expected = zoomOf();
        // Undoes the fit just made, so that the box has to reach the same zoom by itself.
        view->Zooming().SetRatio(7, 1);
        box->setEditText(Text(QStringLiteral("ids_zoom%1").arg(mode)));
        emit box->lineEdit()->returnPressed();
        EXPECT_DOUBLE_EQ(zoomOf(), expected);
    }
}

TEST_F(FrameBarsTest, TheZoomBoxShowsTheZoom)
{
    Load();
    auto* box = frame->ToolbarBoxes().Box(ID_TOOLBAR_ZOOM);
    // 2 / 3 is 66.66…, rounded to one decimal place. A whole percentage is shown without decimals,
    // as 3 / 2 gives "150%".
    frame->ToolbarBoxes().ShowZoom(2, 3);
    EXPECT_EQ(box->currentText(), "66.7%");
    frame->ToolbarBoxes().ShowZoom(3, 2);
    EXPECT_EQ(box->currentText(), "150%");
    // Stands for a user in the middle of typing, whose text must not be replaced by a zoom that
    // has not changed.
    box->setEditText("typed");
    frame->ToolbarBoxes().ShowZoom(3, 2);
    EXPECT_EQ(box->currentText(), "typed") << "the same text again leaves the box alone";

    // In the main window of a user of the decimal comma the comma shows and is read
    // back.
    theApp.SetDecimalSeparator(u',');
    Load();
    // Set back at once: the frame has taken the comma over while loading and keeps it, as the text
    // below shows.
    theApp.SetDecimalSeparator(u'.');
    box = frame->ToolbarBoxes().Box(ID_TOOLBAR_ZOOM);
    frame->ToolbarBoxes().ShowZoom(2, 3);
    EXPECT_EQ(box->currentText(), "66,7%");
    CImageFrame* child = OpenImage(800, 600);
    box->setEditText("66,7 %");
    emit box->lineEdit()->returnPressed();
    // Compares the two ratios by cross-multiplying, without rounding: 66.7 % is read as 667 / 1000
    // and not as the 2 / 3 it was shown for.
    EXPECT_EQ(child->View()->Zooming().Ratio().num * 1000, child->View()->Zooming().Ratio().den * 667);

    // Activating a window shows its zoom.
    child->View()->Zooming().SetRatio(1, 4);
    CImageFrame* other = OpenImage(800, 600);
    other->View()->Zooming().SetRatio(2, 1);
    // Setting the ratio of both windows first and then switching shows that the box follows the
    // activation, not only the last change of zoom.
    frame->MdiClient()->setActiveSubWindow(SubWindowOf(child));
    ProcessEvents();
    EXPECT_EQ(box->currentText(), "25%");
    frame->MdiClient()->setActiveSubWindow(SubWindowOf(other));
    ProcessEvents();
    EXPECT_EQ(box->currentText(), "200%");
}

TEST_F(FrameBarsTest, TheUnitBoxListsTheUnitsAndChoosesOne)
{
    Load();
    QComboBox* box = frame->ToolbarBoxes().Box(ID_TOOLBAR_UNIT);
    ASSERT_EQ(box->count(), DefinedUnitCount());
    EXPECT_EQ(box->itemText(0), LengthUnitTable[0].name);
    // The first entry shows its name alone. The others add the abbreviation in brackets, unless it
    // is the same as the name.
    for (int n = 1; n < DefinedUnitCount(); ++n) {
        const LengthUnit& unit = LengthUnitTable[std::size_t(n)];
        EXPECT_EQ(box->itemText(n), unit.name == unit.abbreviation
                                        ? unit.name
                                        : QStringLiteral("%1 (%2)").arg(unit.name, unit.abbreviation));
    }
    // That the choice reaches the windows once is tried on the program
    // (UnitCommandsTest): it goes through the measurement module's change hook.
    box->setCurrentIndex(2);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the test
    // sends it itself.
    emit box->activated(2);
    EXPECT_EQ(CurrentLengthUnit, 2);

    // A unit's new name shows after a refill, which code 17 asks for.
    LengthUnitTable[1].name = "Renamed";
    // Code 18 must not fill the list again; only then does the change after code 17 prove
    // anything.
    SendMessage(frame.get(), wm::UnitOrScaleChanged, 18);
    EXPECT_NE(box->itemText(1).left(7), "Renamed");
    SendMessage(frame.get(), wm::UnitOrScaleChanged, 17);
    EXPECT_EQ(box->itemText(1).left(7), "Renamed");
    // Filling the list again keeps the chosen unit selected.
    EXPECT_EQ(box->currentIndex(), 2);
    CurrentLengthUnit = 0;
}

// A live window that notes the messages it gets.
class RecordingVideoFrame : public CVideoFrame
{
public:
    using CVideoFrame::CVideoFrame;
    // Notes both parameters of the magnification messages and still lets the window handle them.
    LRESULT OnMessage(Message& m) override
    {
        if (m.id == wm::MagnificationChanged)
            received.push_back({m.wParam, m.lParam});
        return CVideoFrame::OnMessage(m);
    }
    std::vector<std::pair<WPARAM, LPARAM>> received;
};

void SetMagnification(int index, const QString& name, double resolution, const QString& unit)
{
    MagEntry& entry = Magnifications()[std::size_t(index)];
    // Clearing the entry first leaves nothing of a longer old name or unit behind the copied
    // characters. At most 31 and 15 UTF-16 units are taken, and longer texts are cut.
    entry = MagEntry{};
    std::copy_n(name.utf16(), std::min<qsizetype>(name.size(), 31), entry.name);
    entry.resolution = resolution;
    std::copy_n(unit.utf16(), std::min<qsizetype>(unit.size(), 15), entry.unit);
}

TEST_F(FrameBarsTest, TheMagnificationBoxChoosesTheMagnificationAndItsUnit)
{
    // The micrometre's symbol, given to a user unit too: the last unit of that
    // symbol becomes current.
    int micrometre = -1;
    // The search runs to the end of the table, so the last entry with this key is the one kept.
    for (int n = 1; n < DefinedUnitCount(); ++n)
        if (LengthUnitTable[std::size_t(n)].key == "um")
            micrometre = n;
    // Without a match the index would still be -1 and the lines below would read outside the
    // table.
    ASSERT_GT(micrometre, 0);
    const QString symbol = LengthUnitTable[std::size_t(micrometre)].abbreviation;
    // The number of units is also the index of the first free place, where the user's unit goes.
    const int userUnit = DefinedUnitCount();
    LengthUnitTable[std::size_t(userUnit)] = LengthUnitTable[std::size_t(micrometre)];
    LengthUnitTable[std::size_t(userUnit)].system = 0;
    LengthUnitTable[std::size_t(userUnit)].name = "Micron";
    SetMagnification(0, "10x", 1.5, symbol);
    SetMagnification(1, "40x", 0.25, "");
    // Set together with the table before Load, because the box is filled and its selection made
    // while the frame loads.
    CurrentMagIndex = 1;

    Load();
    QComboBox* box = frame->ToolbarBoxes().Box(ID_TOOLBAR_MAGNIFICATION);
    // Two magnifications and the item for none, which comes last.
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(2), Text(u"ids_na"));
    EXPECT_EQ(box->currentIndex(), 1);

    // Made with the frame's offers, the window is the frame's live frame.
    auto* live = new RecordingVideoFrame(frame->Settings(), frame->Offers());
    frame->CreateChildFrame([live] { return live; }, 130, false);
    ProcessEvents();
    // Making the window may send it messages of its own; only those of the two choices below are
    // to be counted.
    live->received.clear();

    box->setCurrentIndex(2);
    emit box->activated(2);
    // The item after the last magnification stands for no choice and is stored as -1, not as its
    // index 2.
    EXPECT_EQ(CurrentMagIndex, -1) << "the none item";

    box->setCurrentIndex(0);
    emit box->activated(0);
    EXPECT_EQ(CurrentMagIndex, 0);
    // Two units share the symbol of the 10x entry, the micrometre and the user's copy, and the
    // later one wins.
    EXPECT_EQ(CurrentLengthUnit, userUnit);
    EXPECT_EQ(frame->ToolbarBoxes().Box(ID_TOOLBAR_UNIT)->currentIndex(), userUnit);
    // The messages to the live window are posted, so they arrive only when the events are handled.
    ProcessEvents();
    EXPECT_EQ(live->received, (std::vector<std::pair<WPARAM, LPARAM>>{{0, 1}, {0, 1}})) << "one for each choice";

    // A changed table is listed again when the message says so.
    SetMagnification(2, "100x", 0.1, "");
    // A wParam of 1 asks for the list to be filled again, which brings it to three magnifications
    // and the none item.
    SendMessage(frame.get(), wm::MagnificationChanged, 1, 0);
    EXPECT_EQ(box->count(), 4);
    // The table and the current unit are global, so the place is emptied again for the tests that
    // follow.
    LengthUnitTable[std::size_t(userUnit)] = LengthUnit();
    CurrentLengthUnit = 0;
}

TEST_F(FrameBarsTest, TheTargetAndImageTypeBoxes)
{
    const Edition astronomy = UseBrand(true);
    theApp.Targets = {"Moon", "Mars"};
    // The list is Moon, Mars and then the item for no target, at 0, 1 and 2. A name that is not
    // listed, such as Pluto, selects that last item.
    struct Row
    {
        QString target;
        int selected;
    } rows[] = {{"NA", 2}, {"Mars", 1}, {"Pluto", 2}, {"Moon", 0}};
    Load(astronomy);
    QComboBox* target = frame->ToolbarBoxes().Box(ID_TOOLBAR_TARGET);
    for (const Row& r : rows) {
        theApp.TargetName = r.target;
        frame->ToolbarBoxes().RefreshTargetCombo();
        ASSERT_EQ(target->count(), 3);
        EXPECT_EQ(target->currentIndex(), r.selected) << r.target.toStdString();
    }
    target->setCurrentIndex(2);
    emit target->activated(2);
    // The stored value is "NA" itself, so it can be told from any listed target when it is read
    // back.
    EXPECT_EQ(theApp.TargetName, "NA");
    EXPECT_EQ(AppProfile().GetString("Settings", "Target", ""), "NA");
    target->setCurrentIndex(1);
    emit target->activated(1);
    EXPECT_EQ(AppProfile().GetString("Settings", "Target", ""), "Mars");

    QComboBox* type = frame->ToolbarBoxes().Box(ID_TOOLBAR_IMAGE_TYPE);
    EXPECT_EQ(type->currentText(), "Light Frame");
    type->setCurrentIndex(2);
    emit type->activated(2);
    // The choice is stored as its text and not as its index; the frame loaded next has to find the
    // item by that text.
    EXPECT_EQ(AppProfile().GetString("Settings", "ImageType", ""), Text(u"ids_darkf"));
    Load(astronomy);
    EXPECT_EQ(frame->ToolbarBoxes().Box(ID_TOOLBAR_IMAGE_TYPE)->currentIndex(), 2) << "the saved choice";
}

TEST_F(FrameBarsTest, TheToolbarContextMenuHasTheResetItemOnlyOnTheMainToolbar)
{
    Load();
    frame->OnToolbarContextMenu(frame->MainToolBar(), QPoint());
    // Stops the test before mid would be asked for a negative start.
    ASSERT_GE(lastPopup.size(), 4);
    EXPECT_EQ(lastPopup.mid(lastPopup.size() - 4),
              (QStringList{"-", "&Customize Toolbar...", "-", Text(u"ids_toolbarreset")}));

    frame->OnToolbarContextMenu(frame->Pane(421), QPoint());
    EXPECT_FALSE(lastPopup.contains("&Customize Toolbar...")) << lastPopup.join('|').toStdString();
    // A pane's menu must not end in a separator left over from the items that only the toolbar
    // has.
    EXPECT_NE(lastPopup.back(), "-");
}

// ---------------------------------------------------------------------------
// Frame commands

TEST_F(FrameBarsTest, PaneCommandsToggleTheirPanes)
{
    Load();
    // Two of the commands name the same pane, 505, so each pass must leave its pane as it found
    // it.
    struct Row
    {
        UINT command;
        CDockablePaneEx* pane;
    } rows[] = {
        {ID_VIEW_CAMERA_PANE, frame->Pane(407)},    {ID_VIEW_FOLDERS_PANE, frame->Pane(421)},
        {ID_VIEW_UNDO_PANE, frame->Pane(420)},      {ID_VIEW_HISTOGRAM, frame->Pane(505)},
        {ID_VIEW_HISTOGRAM_PANE, frame->Pane(505)}, {ID_VIEW_COUNT, frame->Pane(489)},
        {ID_VIEW_LAYER_PANE, frame->Pane(kLayerPaneId)}, {ID_VIEW_MEASUREMENT_SHEET, frame->Pane(kMeasurementSheetPaneId)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        ASSERT_NE(r.pane, nullptr);
        QAction* item = AppCommands().Action(r.command);
        // Some panes may start hidden, so the expected state is worked out from the present one
        // and not fixed.
        const bool shown = !r.pane->isHidden();
        ASSERT_TRUE(AppCommands().Execute(r.command));
        EXPECT_EQ(r.pane->isHidden(), shown);
        // The check mark changes only when the item is updated; running the command does not do it
        // here.
        AppCommands().Update(item);
        EXPECT_EQ(item->isChecked(), !shown);
        // The second run shows that the command works in both directions and puts the pane back.
        AppCommands().Execute(r.command);
        EXPECT_EQ(r.pane->isHidden(), !shown);
    }

    // Once a measurement pane is gone its command does nothing, unchecked.
    delete frame->Pane(kLayerPaneId);
    // Deleting the pane directly must also clear the frame's own record of it, or the command
    // below would use a dead pointer.
    ASSERT_EQ(frame->Pane(kLayerPaneId), nullptr);
    QAction* item = AppCommands().Action(ID_VIEW_LAYER_PANE);
    AppCommands().Execute(ID_VIEW_LAYER_PANE);
    AppCommands().Update(item);
    EXPECT_FALSE(item->isChecked());
}

// The service commands and the space bar: ServiceCommandsTest, on the program.

TEST_F(FrameBarsTest, AMosaicPageOpensInANewWindow)
{
    Load();
    // A message without an image must open nothing and must not end the program.
    PostMessage(frame.get(), wm::OpenDibInNewWindow);
    ProcessEvents();
    EXPECT_TRUE(frame->MdiClient()->subWindowList().isEmpty());
    // The image's handle travels inside the message, so the block stays owned until the frame
    // handles it.
    PostMessage(frame.get(), wm::OpenDibInNewWindow, 0, 0, MakeBlock(DibHandle(DibCreate(40, 30, 24))));
    ProcessEvents();
    ASSERT_EQ(frame->MdiClient()->subWindowList().size(), 1);
    EXPECT_EQ(frame->ActiveScopeFrame()->View()->Document()->Image()->biWidth, 40);
}

TEST_F(FrameBarsTest, TheWindowsDialogListsTheWindowsInItsOwnEnglish)
{
    Load();
    OpenImage();
    OpenImage();
    CMFCWindowsManagerDialogEx dialog(frame->TabGroups(), frame.get());
    dialog.show();
    EXPECT_EQ(dialog.List()->count(), 2);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QString::number(CMFCWindowsManagerDialogEx::kActivateId))->text(), "&Activate");
    EXPECT_EQ(dialog.windowTitle(), "Windows");
    // Leaves exactly one window selected, whatever the dialog selected when it opened, so that
    // Close must take that one and spare the other.
    dialog.List()->clearSelection();
    dialog.List()->item(0)->setSelected(true);
    dialog.findChild<QPushButton*>(QString::number(CMFCWindowsManagerDialogEx::kCloseId))->click();
    ProcessEvents();
    EXPECT_EQ(frame->MdiClient()->subWindowList().size(), 1);
}

} // namespace
