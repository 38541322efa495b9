// The thumbnail strip of open windows and its commands, in the real main window of
// a CScopeApp with images made in memory. (Its Insert into the image database runs
// in the whole program: DbProgramTest.)

#include "core/BrandInfo.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "core/ProgramSettings.h"
#include "browse/BrowseHost.h"
#include "browse/CompareFrame.h"
#include "compose/composite/ColorCompositeDlg.h"
#include "compose/jobs/MultiImageJobs.h"
#include "compose/stitch/StitchPropertySheet.h"
#include "compose/focus/EdfPropertySheet.h"
#include "browse/strip/ThumbnailFrame.h"
#include "browse/strip/ThumbnailView.h"
#include "libs/ostimar/olvo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureRows.h"
#include "measure/settings/ReportTemplates.h"
#include "platform/ProfileStore.h"
#include "platform/ooxml/DocxDocument.h"
#include "platform/ooxml/OpenWithDesktop.h"
#include "platform/CommandRouter.h"
#include "platform/ShellOpen.h"
#include "res/CommandIds.h"
#include "res/OtherCommandIds.h"
#include "tests/measure/settings/ReportFixtures.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "view/ImageDocument.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ReportCommands.h"
#include "view/UndoHistory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// Runs `action` once the next modal window is up, with that window.
void WhenModal(std::function<void(QWidget*)> action)
{
    // A modal dialog started by RunCommand does not return until it is closed, so the code after
    // the call cannot reach it. The timer polls every 10 ms and keeps firing inside the dialog's
    // own event loop. WhenModal must therefore be called before the command that opens the dialog.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before the action runs, since the action may spin the event loop again and
            // would otherwise be entered twice. One call thus serves one window: a progress dialog
            // that follows a wizard is left alone.
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

// The ordinary edition as its start-up assembles it.
class ThumbnailStripWindowTest : public OrdinaryProgramTest
{
protected:
    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        // A skip raised in the base SetUp leaves just that function, so this one has to check for
        // it before it touches the main window.
        if (IsSkipped())
            return;
        // Clicks are aimed at cell rectangles in viewport coordinates, so the window is made large
        // enough for the strip to show the few cells a test uses.
        Main().resize(1400, 1000);
        ProcessEvents();
    }
    void TearDown() override
    {
        // The handlers installed by the tests capture local variables by reference. They are
        // removed here, before anything later in the tear-down could call one whose variables are
        // gone.
        SetShellOpenHandler({});
        SetMimeDefaultQuery({});
        SetStitchCallForTest(nullptr);
        // The settings belong to the application object and not to the fixture, so a program path
        // set by one test would otherwise carry over to the next.
        Program::App().Settings().startup.externalProgram = m_savedExternalProgram;
        // The composite window keeps its source images locked and blocks a second composite. It is
        // closed while the application is still whole, ahead of the base tear-down.
        if (QWidget* composite = Program::App().Composites().Files().Window())
            composite->close();
        OrdinaryProgramTest::TearDown();
    }

    static CMainFrame& Main() { return Program::MainFrame(); }

    // A new image window; a name with an extension counts as a saved file.
    CScopeView* Open(int width, int height, int bits = 24, const QString& name = QString(), double resolution = 0.0)
    {
        DibHandle image(DibCreate(width, height, bits));
        // Filling the rows with 0x80 makes every channel 128, a mid grey that the picture test can
        // tell from the window colour. The fill covers the row padding too, as it goes by stride.
        // Other depths keep whatever DibCreate left in them.
        if (bits == 24)
            std::memset(DibBits(image.get()), 0x80, DibStride(image.get()) * std::size_t(height));
        CScopeView* view =
            theApp.OpenDibInNewWindow(image, QByteArray(), nullptr, false, resolution, true, 0, 0, name);
        ProcessEvents();
        return view;
    }

    CThumbnailView* ShowStrip()
    {
        // EXPECT does not end the test, so a failed command still reaches the return and may give
        // a null strip. That is why callers follow with ASSERT_NE before they use it.
        EXPECT_TRUE(Main().RunCommand(ID_VIEW_THUMBNAIL));
        ProcessEvents();
        return OpenThumbnailView();
    }

    static void Close(CScopeView* view)
    {
        // Deleting the MDI child takes the frame and the view inside it along and sends no close
        // event, so no save question can come up. The view pointer dangles afterwards and may just
        // be compared, not dereferenced.
        delete qobject_cast<QMdiSubWindow*>(view->Frame()->parentWidget());
        ProcessEvents();
    }

    static void Click(CThumbnailView* strip, int index, Qt::KeyboardModifiers keys = {})
    {
        // The cell rectangle is read at the moment of the click, so the index means the strip's
        // present order, also after windows were closed. The centre of the cell lies on the
        // picture, which is what selects it; Ctrl adds or removes a cell.
        QTest::mouseClick(strip->viewport(), Qt::LeftButton, keys, strip->GetCellRect(index).center());
    }

    static bool Enabled(CThumbnailView* strip, UINT id)
    {
        CommandUi ui(id);
        // False covers two cases: the strip has no handler for the command, or it has one and
        // greys the command. An EXPECT_FALSE on this helper does not tell them apart, which is why
        // most tests also check a state where the command is on.
        return strip->RunUpdate(ui) && ui.IsEnabled();
    }

    int CompareWindowCount() const
    {
        int count = 0;
        // Compare windows are MDI children like the image windows and the strip, so they are told
        // apart by the type of the widget inside.
        for (QMdiSubWindow* child : Main().MdiClient()->subWindowList())
            count += qobject_cast<CCompareFrame*>(child->widget()) ? 1 : 0;
        return count;
    }

    MessageBoxRecorder m_boxes;
    // Set when the fixture is constructed, hence before SetUp and the test body can change the
    // setting.
    const QString m_savedExternalProgram = Program::App().Settings().startup.externalProgram;
};

// Stitches by handing back a copy of the first image.
BITMAPINFOHEADER* FakeStitch(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t, std::int32_t, std::int32_t, BITMAPINFOHEADER* const* images,
                             std::int32_t count, std::int32_t, OlvoStitchProgress, void*, const volatile std::int32_t*)
{
    // The height is taken as an absolute value because a top-down DIB stores it negative. The
    // result has the first image's size at 24 bits, enough for a test that looks at the new window
    // and its resolution. Fewer than two images give null, so a job that passed on too few would
    // open no window.
    return count >= 2 ? DibCreate(images[0]->biWidth, std::abs(images[0]->biHeight), 24) : nullptr;
}

} // namespace

TEST_F(ThumbnailStripWindowTest, ShowsOneCellPerImageWindowWithPicturesCentred)
{
    CScopeView* wide = Open(512, 256);
    CScopeView* small = Open(100, 50);
    CThumbnailView* strip = ShowStrip();
    ASSERT_NE(strip, nullptr);
    // The strip is opened after both images, so this checks that it picks up windows already
    // there, in the order they were opened.
    ASSERT_EQ(strip->Strip().Count(), 2);
    EXPECT_EQ(strip->ViewAt(0), wide);
    EXPECT_EQ(strip->ViewAt(1), small);
    // A second View > Thumbnail activates the same strip.
    EXPECT_EQ(ShowStrip(), strip);
    EXPECT_EQ(strip->parentWidget()->windowTitle(), parlo_string(QStringLiteral("ids_thumbnail")));

    // The pictures are grey on the window colour: 128 × 64 and 100 × 50, centred.
    const QImage shot = strip->viewport()->grab().toImage();
    const StripMetrics& m = strip->Strip().Metrics();
    // The fill value 128 lies well inside the range 60 to 200, which leaves room for scaling and
    // colour conversion. A light window background is above it, and black text is below it.
    const auto grey = [&](QPoint p) { return qGray(shot.pixel(p)) < 200 && qGray(shot.pixel(p)) > 60; };
    // The 512 x 256 image is scaled by 4 to 128 x 64, so the longer side fills the picture box.
    // The 100 x 50 image already fits in the box and is not enlarged.
    const QRect wideRect = StripPictureRect(strip->GetCellRect(0), QSize(512, 256), m);
    const QRect smallRect = StripPictureRect(strip->GetCellRect(1), QSize(100, 50), m);
    EXPECT_EQ(wideRect.size(), QSize(m.picture, m.picture / 2));
    EXPECT_EQ(smallRect.size(), QSize(100, 50));
    EXPECT_TRUE(grey(wideRect.topLeft()) && grey(wideRect.bottomRight()));
    // A 64 pixel high picture in a 128 pixel box has 32 free pixels above it, so two pixels up is
    // still background if the picture is centred.
    EXPECT_FALSE(grey(wideRect.topLeft() - QPoint(0, 2)));
    EXPECT_TRUE(grey(smallRect.center()));
    // Here the free space is at the sides: 128 less 100 leaves 14 pixels on each, and two pixels
    // to the left must not be picture.
    EXPECT_FALSE(grey(smallRect.topLeft() - QPoint(2, 0)));

    // A window opened later joins the strip.
    Open(64, 64);
    // The strip is not asked to show itself again; the count has to rise from the opening of the
    // window alone.
    EXPECT_EQ(strip->Strip().Count(), 3);
}

TEST_F(ThumbnailStripWindowTest, SelectionPaneAndClosing)
{
    std::vector<CScopeView*> views;
    for (int i = 0; i < 5; ++i)
        views.push_back(Open(80, 60));
    CThumbnailView* strip = ShowStrip();
    ASSERT_NE(strip, nullptr);
    Click(strip, 1);
    Click(strip, 3, Qt::ControlModifier);
    CommandUi pane(ID_INDICATOR_THUMBNAILS);
    ASSERT_TRUE(strip->RunUpdate(pane));
    // The plain click leaves cell 1 as the sole selection and the Ctrl click adds cell 3, giving
    // two selected out of five.
    EXPECT_EQ(pane.Text(), QStringLiteral("2/5"));

    // Closing an unselected window re-flows the grid; the selection stays.
    Close(views[0]);
    ASSERT_EQ(strip->Strip().Count(), 4);
    // After the first window is gone, views[1] has moved from cell 1 to cell 0 and views[3] from
    // cell 3 to cell 2. A selection kept by cell number would now name views[2] and views[4], so
    // this shows that it follows the views.
    EXPECT_EQ(strip->SelectedViews(), (std::vector<CScopeView*>{views[1], views[3]}));

    EXPECT_TRUE(strip->RunCommand(ID_EDIT_SELECT_ALL));
    EXPECT_EQ(strip->GetSelectedCount(), 4);
    EXPECT_TRUE(strip->RunCommand(ID_EDIT_SELECT_NONE));
    EXPECT_EQ(strip->GetSelectedCount(), 0);
    EXPECT_FALSE(Enabled(strip, ID_EDIT_SELECT_NONE));
}

TEST_F(ThumbnailStripWindowTest, RightClickOnAnEmptyStripStillOpensTheMenu)
{
    CThumbnailView* strip = ShowStrip();
    ASSERT_NE(strip, nullptr);
    int shown = 0;
    QStringList items;
    // The hook stands in for showing the menu, which would otherwise wait for the user and hang
    // the test. It gets the finished menu, so the visible items can be read from it.
    strip->showContextMenu = [&](QMenu* menu, const QPoint&) {
        ++shown;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->isVisible())
                items << action->text();
    };
    QTest::mouseClick(strip->viewport(), Qt::RightButton, {}, QPoint(40, 40));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(strip->GetSelectedCount(), 0);
    // Looks at the top level of the menu and asks that these items be present, whatever else the
    // menu holds and whether or not they are greyed.
    for (const char* item : {"&Close", "&Batch Save...", "S&titch...", "Color &Composite...", "Current &Report...",
                             "Re&port", "&Insert..."})
        EXPECT_TRUE(items.contains(QString::fromLatin1(item))) << item << ": " << items.join(u',').toStdString();
}

// The report popup is the program's, built from the templates in the user's data
// folder: its items are greyed while no image is selected.
TEST_F(ThumbnailStripWindowTest, TheReportPopupListsTheTemplatesForSelectedImages)
{
    const QString templatePath = QDir(ReportTemplateFolder()).filePath(QStringLiteral("strip popup.docx"));
    {
        QFile file(templatePath);
        // An empty file will do, because the popup lists templates by file name and this test does
        // not run the report.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The folder is the user's real template folder for this run, so the file must go even when an
    // ASSERT below leaves the test early.
    const auto removeTemplate = qScopeGuard([&] { QFile::remove(templatePath); });
    Open(80, 60);
    CThumbnailView* strip = ShowStrip();
    ASSERT_NE(strip, nullptr);
    static std::vector<bool> built;
    // A static keeps its content when the test is repeated in one process, and old entries would
    // spoil the comparison at the end.
    built.clear();
    strip->showContextMenu = [](QMenu* menu, const QPoint&) {
        // The templates sit in a submenu, so the search goes down through the menus. The function
        // refers to itself by reference, which holds because it is used just while this hook runs.
        std::function<void(QMenu*)> find = [&find](QMenu* m) {
            for (QAction* action : m->actions()) {
                if (action->menu())
                    find(action->menu());
                else if (action->text() == QStringLiteral("strip popup.docx"))
                    built.push_back(action->isEnabled());
            }
        };
        find(menu);
    };
    // Two pixels inside the cell's corner is beside the picture, so this right click selects
    // nothing. The next one hits the centre, which selects the image before the menu is built. One
    // entry is recorded per menu: first greyed, then enabled.
    QTest::mouseClick(strip->viewport(), Qt::RightButton, {}, QPoint(2, 2) + strip->GetCellRect(0).topLeft());
    QTest::mouseClick(strip->viewport(), Qt::RightButton, {}, strip->GetCellRect(0).center());
    EXPECT_EQ(built, (std::vector<bool>{false, true})) << "greyed with no image selected";
}

TEST_F(ThumbnailStripWindowTest, HighDepthImagesGetOneSmallCopy)
{
    CScopeView* deep = Open(400, 300, 48);
    CThumbnailView* strip = ShowStrip();
    ASSERT_NE(strip, nullptr);
    strip->viewport()->repaint();
    // The second paint must reuse the copy made by an earlier one, which is what the count of 1
    // below shows.
    strip->viewport()->repaint();
    EXPECT_TRUE(strip->HasSmallCopy(deep));
    EXPECT_EQ(strip->SmallCopiesMade(), 1);
    // Changed pixels drop the copy; the next paint makes a new one.
    deep->Document()->NotifyPixelsChanged();
    // Checked before any repaint: the copy has to go with the notification itself, not when the
    // strip is next drawn.
    EXPECT_FALSE(strip->HasSmallCopy(deep));
    strip->viewport()->repaint();
    // The counter is a running total that dropping a copy does not lower, so one remake brings it
    // from 1 to 2.
    EXPECT_EQ(strip->SmallCopiesMade(), 2);
}

TEST_F(ThumbnailStripWindowTest, DeleteClosesWithoutAskingCloseAsks)
{
    CScopeView* a = Open(80, 60);
    CScopeView* b = Open(80, 60);
    a->Document()->SetImageModifiedFlag(true);
    b->Document()->SetImageModifiedFlag(true);
    CThumbnailView* strip = ShowStrip();
    ASSERT_NE(strip, nullptr);

    // Close asks the save question; answering Cancel keeps the window.
    Click(strip, 1);
    m_boxes.SetAnswer(IDCANCEL);
    // RunCommand returns true because the strip handled the command, even though the user
    // cancelled it. Whether a window was closed has to be read from the count.
    EXPECT_TRUE(strip->RunCommand(ID_THUMBNAIL_CLOSE));
    ProcessEvents();
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(strip->Strip().Count(), 2);

    // Delete asks only whether to delete, then closes the modified image at once.
    m_boxes.Clear();
    m_boxes.SetAnswer(IDYES);
    EXPECT_TRUE(strip->RunCommand(ID_EDIT_DELETE));
    ProcessEvents();
    // The image is still marked as modified, so a save question after the delete question would
    // show up here as a second box.
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Texts().front(), parlo_string(QStringLiteral("ids_deleteitem")));
    ASSERT_EQ(strip->Strip().Count(), 1);
    EXPECT_EQ(strip->ViewAt(0), a);
}

TEST_F(ThumbnailStripWindowTest, InputsShareOneDepthAndFoldResolutions)
{
    Open(80, 60, 24, QString(), 2.5);
    Open(80, 60, 8, QString(), 2.5);
    Open(80, 60, 24, QString(), 3.0);
    CThumbnailView* strip = ShowStrip();
    ASSERT_NE(strip, nullptr);
    // Nothing selected: every image window; the 8-bit one is skipped.
    const MultiImageInputs all = strip->CollectInputs();
    // The strip holds depths of 24, 8 and 24 bits. The sources come from cells 0 and 2, so a
    // source's place in this list is not its cell number.
    ASSERT_EQ(all.sources.size(), 2u);
    EXPECT_EQ(all.sources[0].view, strip->ViewAt(0));
    EXPECT_EQ(all.sources[1].view, strip->ViewAt(2));
    // The two sources have 2.5 and 3.0. Differing resolutions fold to 0.0, since neither would be
    // right for a result made from both.
    EXPECT_EQ(all.resolution, 0.0);
    EXPECT_FALSE(all.captured);
    // With a selection only the selected ones.
    Click(strip, 0);
    EXPECT_EQ(strip->CollectInputs().sources.size(), 1u);
    // With one cell selected the inputs shrink to one image, too few for an exposure merge.
    EXPECT_FALSE(Enabled(strip, ID_PROCESS_HDR));
}

TEST_F(ThumbnailStripWindowTest, FocusStackingTakesTheImagesInStripOrder)
{
    CScopeView* a = Open(80, 60);
    Open(80, 60, 8);
    CScopeView* c = Open(80, 60);
    CThumbnailView* strip = ShowStrip();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(Enabled(strip, ID_PROCESS_EDF));
    int source = -1;
    std::vector<PackedDib*> images;
    // Armed before the command, as the sheet blocks it. The values are copied out at once, because
    // the sheet cannot be relied on after the command returns.
    WhenModal([&](QWidget* modal) {
        if (auto* sheet = qobject_cast<CEdfPropertySheet*>(modal)) {
            source = sheet->source;
            images = sheet->images;
        }
        // Closed whatever its type, so that an unexpected dialog fails the checks below instead of
        // hanging the test. In that case source is still -1.
        modal->close();
    });
    EXPECT_TRUE(strip->RunCommand(ID_PROCESS_EDF));
    EXPECT_EQ(source, 2);
    // The pointers themselves are compared: the sheet receives the documents' own images, not
    // copies, and the 8-bit one between them is left out.
    EXPECT_EQ(images, (std::vector<PackedDib*>{a->Document()->Image(), c->Document()->Image()}));
    // One 24-bit image is not enough.
    Click(strip, 0);
    EXPECT_FALSE(Enabled(strip, ID_PROCESS_EDF));
}

TEST_F(ThumbnailStripWindowTest, CompareNeedsTwoOrFourOfOneSize)
{
    Open(80, 60);
    Open(80, 60);
    Open(80, 60);
    Open(90, 60);
    CThumbnailView* strip = ShowStrip();
    ASSERT_NE(strip, nullptr);
    strip->RunCommand(ID_EDIT_SELECT_ALL);
    EXPECT_FALSE(Enabled(strip, ID_VIEW_COMPARE));  // 4 of two sizes
    // A plain click drops the selection of all four and leaves cell 0. The Ctrl clicks then build
    // {0, 3}, next {0, 2, 3}, and finally take cell 3 out again, which leaves {0, 2}, two images
    // of 80 x 60.
    Click(strip, 0);
    Click(strip, 3, Qt::ControlModifier);
    EXPECT_FALSE(Enabled(strip, ID_VIEW_COMPARE));  // 2 of different sizes
    Click(strip, 2, Qt::ControlModifier);
    EXPECT_FALSE(Enabled(strip, ID_VIEW_COMPARE));  // 3
    Click(strip, 3, Qt::ControlModifier);
    ASSERT_TRUE(Enabled(strip, ID_VIEW_COMPARE));
    EXPECT_TRUE(strip->RunCommand(ID_VIEW_COMPARE));
    ProcessEvents();
    EXPECT_EQ(CompareWindowCount(), 1);
}

TEST_F(ThumbnailStripWindowTest, FileCommandsUseTheSelectedWindowsPath)
{
    CScopeView* untitled = Open(80, 60);
    CThumbnailView* strip = ShowStrip();
    ASSERT_NE(strip, nullptr);
    Click(strip, 0);
    // An untitled image has no path: nothing to copy or browse.
    EXPECT_FALSE(Enabled(strip, ID_FILE_COPY_FULL_PATH));
    EXPECT_FALSE(Enabled(strip, ID_FILE_OPEN_FOLDER));
    EXPECT_TRUE(ViewFilePath(untitled).isEmpty());

    // No such file exists. The path alone makes the image count as saved, and both commands work
    // from the path without looking at the disk.
    Open(80, 60, 24, QStringLiteral("/data/slides/cells.png"));
    ASSERT_EQ(ShowStrip(), strip);
    ASSERT_EQ(strip->Strip().Count(), 2);
    Click(strip, 1);
    ASSERT_TRUE(Enabled(strip, ID_FILE_COPY_FULL_PATH));
    EXPECT_TRUE(strip->RunCommand(ID_FILE_COPY_FULL_PATH));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/data/slides/cells.png"));
    QStringList opened;
    SetShellOpenHandler([&](const QString& path) {
        opened << path;
        return true;
    });
    EXPECT_TRUE(strip->RunCommand(ID_FILE_OPEN_FOLDER));
    // The handler is given the folder that holds the image, without the file name.
    EXPECT_EQ(opened, QStringList{QStringLiteral("/data/slides")});
    // Two selected: the file commands are off.
    Click(strip, 0, Qt::ControlModifier);
    EXPECT_FALSE(Enabled(strip, ID_FILE_OPEN_FOLDER));
}

TEST_F(ThumbnailStripWindowTest, ExternalApplicationOpensTheOneSelectedImageInTheProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The "program" appends the file it was handed to a list, one line per start.
    const QString program = dir.filePath(QStringLiteral("viewer.sh"));
    const QString received = dir.filePath(QStringLiteral("received.txt"));
    {
        // The block closes the script before it is started. Linux refuses to execute a file that
        // is still open for writing.
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Only %1 is replaced by the path of the list; the %s and $1 are left for the shell.
        // Appending with >> keeps every start visible, so an unwanted one cannot be overwritten by
        // a later one.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(received).toUtf8());
        ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }
    CScopeView* cells = Open(80, 60, 24, dir.filePath(QStringLiteral("cells.png")));
    CScopeView* nuclei = Open(80, 60, 24, dir.filePath(QStringLiteral("nuclei.png")));
    Open(80, 60); // untitled
    cells->Document()->SetImageModifiedFlag(false);
    nuclei->Document()->SetImageModifiedFlag(false);
    CThumbnailView* strip = ShowStrip();
    ASSERT_NE(strip, nullptr);
    // Through the main window's routing, as the File menu, F7 and the toolbar send it
    // while the strip is the active window.
    const auto enabled = [] {
        // Asks the application's router instead of the strip, so the test also covers that the
        // command finds its way to the active window.
        CommandUi ui(ID_FILE_EXTERNAL_APP);
        return AppCommands().RunUpdate(ui) && ui.IsEnabled();
    };

    Program::App().Settings().startup.externalProgram.clear();
    Click(strip, 1);
    EXPECT_FALSE(enabled()) << "no program set";
    // The setting is read each time the command is updated, so a change takes effect without
    // reopening the strip.
    Program::App().Settings().startup.externalProgram = program;
    EXPECT_TRUE(enabled());
    Click(strip, 2);
    EXPECT_TRUE(enabled()) << "an untitled image counts as well";
    Click(strip, 0, Qt::ControlModifier);
    EXPECT_FALSE(enabled()) << "two selected";
    // True again means handled, not started. The proof that nothing ran comes later, when the list
    // holds a single line.
    ASSERT_TRUE(AppCommands().Execute(ID_FILE_EXTERNAL_APP)); // starts nothing
    strip->RunCommand(ID_EDIT_SELECT_NONE);
    EXPECT_FALSE(enabled()) << "none selected";

    Click(strip, 1);
    ASSERT_TRUE(AppCommands().Execute(ID_FILE_EXTERNAL_APP));
    const auto lines = [&] {
        QFile file(received);
        // Until the shell has created the list, opening it fails and counts as no lines yet, so
        // the wait below can simply poll.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                              : QStringList();
    };
    // The program runs as a process of its own and Execute does not wait for it, hence the polling
    // with a limit of ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lines().isEmpty(); }, 10000)) << "the program never ran";
    // Compares the whole list: one line, from the one start with a single image selected. A start
    // from the two-image attempt would have added another.
    EXPECT_EQ(lines(), QStringList{nuclei->Document()->Path()});
    EXPECT_EQ(nuclei->Document()->Path(), dir.filePath(QStringLiteral("nuclei.png")));
}

// Batch Save saves the selected windows that need it and no other; the file
// properties are those of the one selected image's file.
TEST_F(ThumbnailStripWindowTest, BatchSaveAndFilePropertiesActOnTheSelection)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cells = dir.filePath(QStringLiteral("cells.png"));
    const QString other = dir.filePath(QStringLiteral("other.png"));
    CScopeView* plain = Open(80, 60);
    CScopeView* changed = Open(80, 60, 24, cells);
    CScopeView* unselected = Open(80, 60, 24, other);
    plain->Document()->SetImageModifiedFlag(false);
    changed->Document()->SetImageModifiedFlag(true);
    unselected->Document()->SetImageModifiedFlag(true);
    CThumbnailView* strip = ShowStrip();
    ASSERT_NE(strip, nullptr);
    Click(strip, 0);
    EXPECT_FALSE(Enabled(strip, ID_FILE_BATCH_SAVE)) << "nothing selected needs saving";
    EXPECT_FALSE(Enabled(strip, ID_IMAGE_FILE_PROPERTIES)) << "an untitled image has no file";
    // The selection is now cells 0 and 1. One image that needs saving is enough to enable the
    // command, and the unchanged untitled one does not bring up a question for a file name.
    Click(strip, 1, Qt::ControlModifier);
    ASSERT_TRUE(Enabled(strip, ID_FILE_BATCH_SAVE));
    EXPECT_TRUE(strip->RunCommand(ID_FILE_BATCH_SAVE));
    ProcessEvents();
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Texts().join(u'|').toStdString();
    // The size of a missing file is reported as 0, so this one check covers both that the file was
    // created and that something was written.
    EXPECT_TRUE(QFileInfo(cells).size() > 0) << "the selected modified image was saved";
    EXPECT_FALSE(changed->Flags() & CScopeView::FlagImageModified);
    EXPECT_FALSE(QFileInfo::exists(other)) << "an unselected window is left alone";
    EXPECT_TRUE(unselected->Flags() & CScopeView::FlagImageModified);

    QStringList shown;
    strip->showShellProperties = [&](const QString& path) {
        shown << path;
        return true;
    };
    // A plain click reduces the selection from two cells to one, which the file properties need.
    Click(strip, 1);
    ASSERT_TRUE(Enabled(strip, ID_IMAGE_FILE_PROPERTIES));
    EXPECT_TRUE(strip->RunCommand(ID_IMAGE_FILE_PROPERTIES));
    EXPECT_EQ(shown, QStringList{cells});
}

TEST_F(ThumbnailStripWindowTest, StitchRunsTheWizardThenTheJobOnCopies)
{
    Open(80, 60, 24, QString(), 2.5);
    Open(80, 60, 8);
    Open(80, 60, 24, QString(), 2.5);
    CThumbnailView* strip = ShowStrip();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(Enabled(strip, ID_PROCESS_STITCH));
    // Set before the wizard runs, so that the job calls FakeStitch instead of the stitching
    // library. TearDown takes it out again.
    SetStitchCallForTest(&FakeStitch);
    const int before = int(theApp.OpenViewList.size());

    // Cancel in the wizard: nothing runs.
    bool wizard = false;
    WhenModal([&](QWidget* modal) {
        wizard = qobject_cast<CStitchPropertySheet*>(modal) != nullptr;
        modal->close();
    });
    EXPECT_TRUE(strip->RunCommand(ID_PROCESS_STITCH));
    ProcessEvents();
    EXPECT_TRUE(wizard);
    // The images in the list are counted, so a job started in spite of the cancel would show as an
    // extra window, provided it had finished by now.
    EXPECT_EQ(int(theApp.OpenViewList.size()), before);

    // Finish: the job runs under its progress dialog and the result opens untitled
    // with the common resolution.
    WhenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
    EXPECT_TRUE(strip->RunCommand(ID_PROCESS_STITCH));
    // The job ends on its own time and the result window opens through the event loop. The loop
    // gives it up to 200 rounds of 10 ms and leaves as soon as the count changes.
    for (int i = 0; i < 200 && int(theApp.OpenViewList.size()) == before; ++i) {
        QTest::qWait(10);
        ProcessEvents();
    }
    ASSERT_EQ(int(theApp.OpenViewList.size()), before + 1);
    // The newest view is last in the list. Both 24-bit inputs have 2.5, so the fold keeps that
    // value; the 8-bit image does not count.
    EXPECT_EQ(theApp.OpenViewList.back()->Document()->Resolution(), 2.5);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(ThumbnailStripWindowTest, ColorCompositeUsesTheSelectionOrderAndOneSize)
{
    CScopeView* first = Open(80, 60);
    CScopeView* other = Open(90, 60);
    CScopeView* third = Open(80, 60);
    CThumbnailView* strip = ShowStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(Enabled(strip, ID_PROCESS_COLOR_COMPOSITE)) << "nothing selected";
    // Selected third, first, then the one of another size.
    Click(strip, 2);
    Click(strip, 0, Qt::ControlModifier);
    Click(strip, 1, Qt::ControlModifier);
    ASSERT_TRUE(Enabled(strip, ID_PROCESS_COLOR_COMPOSITE));
    EXPECT_TRUE(strip->RunCommand(ID_PROCESS_COLOR_COMPOSITE));
    ProcessEvents();
    ASSERT_NE(Program::App().Composites().Files().Window(), nullptr);
    // Bit 0 of the lock count or flags marks a document held by the composite. It is set for the
    // two 80 x 60 images and clear for the 90 x 60 one, which shows which images were taken.
    EXPECT_NE(third->Document()->Locked() & 1, 0);
    EXPECT_NE(first->Document()->Locked() & 1, 0);
    EXPECT_EQ(other->Document()->Locked() & 1, 0) << "another size is skipped";
    EXPECT_FALSE(Enabled(strip, ID_PROCESS_COLOR_COMPOSITE)) << "one composite at a time";
}

// The reports take the selected images in strip order, each into its numbered
// picture of the template, through the report runner start-up installs.
TEST_F(ThumbnailStripWindowTest, ReportsCollectTheSelectedImagesWithoutAskingWhenNothingIsMeasured)
{
    using namespace report_fixtures;
    const QString name = QStringLiteral("strip report.docx");
    const QString templatePath = QDir(ReportTemplateFolder()).filePath(name);
    ASSERT_TRUE(MakeDocx(templatePath, Picture(QStringLiteral("{{IP1}}"), 100, 100) +
                                           Picture(QStringLiteral("{{IP2}}"), 100, 100) +
                                           Picture(QStringLiteral("{{IP3}}"), 100, 100)));
    // The Report entry names the template that the Current Report command uses; it is read from
    // the profile when the command runs.
    AppProfile().WriteString(QStringLiteral("Settings"), QStringLiteral("Report"), name);
    QStringList opened;
    SetShellOpenHandler([&opened](const QString& path) {
        opened << path;
        return true;
    });
    // The answer to the query names an application for documents, so the outcome does not depend
    // on what is installed on the machine.
    SetMimeDefaultQuery([](const QString&) { return QStringLiteral("office.desktop"); });
    const auto cleanUp = qScopeGuard([&] {
        AppProfile().DeleteEntry(QStringLiteral("Settings"), QStringLiteral("Report"));
        QFile::remove(templatePath);
        for (const QString& path : opened)
            QFile::remove(path);
    });
    // The pictures of each report opened: their sizes in points, and whether each
    // is still the template's placeholder.
    const auto reportPictures = [&opened]() {
        std::vector<std::pair<QSizeF, bool>> pictures;
        DocxDocument report;
        // Anything but exactly one readable report gives an empty list, which then fails the
        // comparison.
        if (opened.size() != 1 || !report.Open(opened.front()))
            return pictures;
        // The boxes are 100 x 100. An 80 x 60 image is scaled by 1.25 to 100 x 75, and a 40 x 60
        // one by 100 / 60 to 66.7 x 100, which rounds to 67. A title that is still there marks a
        // placeholder that no image replaced.
        for (const DocumentPicture& picture : report.Pictures())
            pictures.push_back({QSizeF(std::round(picture.width), std::round(picture.height)), !picture.title.isEmpty()});
        return pictures;
    };
    // 80 x 60 fills its box's width, 40 x 60 its height; the third box has no image.
    const std::vector<std::pair<QSizeF, bool>> both = {
        {QSizeF(100, 75), false}, {QSizeF(67, 100), false}, {QSizeF(100, 100), true}};

    Open(80, 60);
    Open(40, 60);
    CThumbnailView* strip = ShowStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(Enabled(strip, ID_MEASURE_REPORT));
    strip->RunCommand(ID_EDIT_SELECT_ALL);
    ASSERT_TRUE(Enabled(strip, ID_MEASURE_REPORT));
    // No measurement objects: the export options never show (a modal would hang here).
    EXPECT_TRUE(strip->RunCommand(ID_MEASURE_REPORT));
    EXPECT_EQ(reportPictures(), both);

    // Entry n of the report popup is the n-th template.
    const int index = int(ListReportTemplates().indexOf(name));
    // A missing template gives -1, which would wrap to a huge command number in the unsigned sum
    // below.
    ASSERT_GE(index, 0);
    opened.clear();
    EXPECT_TRUE(strip->RunCommand(ID_FILE_REPORT_FIRST + UINT(index)));
    EXPECT_EQ(reportPictures(), both);
    opened.clear();
    // The list size is one past the last valid index. The strip still takes the command as its own
    // but opens nothing.
    EXPECT_TRUE(strip->RunCommand(ID_FILE_REPORT_FIRST + UINT(ListReportTemplates().size())));
    EXPECT_TRUE(opened.isEmpty()) << "no such template";
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Texts().join(u'|').toStdString();
}

TEST(ThumbnailInputsTest, CaptureFlagAndCommonResolution)
{
    // inputs (captured, resolution) -> flag, resolution
    const struct
    {
        std::vector<std::pair<bool, double>> inputs;
        bool captured;
        double resolution;
    } cases[] = {
        {{{true, 2.5}, {true, 2.5}, {true, 2.5}}, true, 2.5},
        {{{true, 2.5}, {true, 3.0}, {true, 2.5}}, true, 0.0},
        {{{true, 2.5}, {false, 2.5}}, false, 2.5},
        {{}, true, -1.0},
    };
    // The flag behaves like a logical AND that starts as true. The resolution starts at -1.0 for
    // no input yet, takes the first value and falls to 0.0 at the first difference. In the second
    // row the third input, 2.5, does not bring the first value back.
    for (const auto& c : cases) {
        InputFold fold;
        for (const auto& [captured, resolution] : c.inputs)
            fold.Add(captured, resolution);
        EXPECT_EQ(fold.captured, c.captured);
        EXPECT_EQ(fold.resolution, c.resolution);
    }
}

TEST(ThumbnailInputsTest, CompareSets)
{
    const QSize a(80, 60);
    EXPECT_TRUE(IsCompareSet({a, a}));
    EXPECT_TRUE(IsCompareSet({a, a, a, a}));
    EXPECT_FALSE(IsCompareSet({a, a, a}));
    EXPECT_FALSE(IsCompareSet({a, QSize(80, 61)}));
    EXPECT_FALSE(IsCompareSet({a}));
    // Two default sizes are equal to each other, so equality alone would accept them; a set also
    // needs real sizes.
    EXPECT_FALSE(IsCompareSet({QSize(), QSize()}));  // a live window without video
}
