/*
 * Checks what a view's file commands, mouse buttons, gestures and closing do, for image windows
 * and for live ones. The fixture opens an image window with nothing in it, and each test loads its
 * own picture before it asks for command states or runs commands. Results are read back from the
 * clipboard, the zoom ratio, the scroll bars and the fixture's list of folders. That list is
 * filled by a handler that stands in for the system's shell and has to be taken out again after
 * each test.
 */
#include "ViewFixtures.h"

#include "platform/CommandRouter.h"
#include "platform/Dpi.h"
#include "platform/ShellOpen.h"
#include "res/CommandIds.h"
#include "view/CameraRoi.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "view/ViewCounting.h"
#include "view/ViewDialogs.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "view/ViewFullScreen.h"
#include "view/ViewLoader.h"
#include "view/ViewPanes.h"
#include "view/ViewTouch.h"
#include "view/ViewZoom.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGestureEvent>
#include <QPanGesture>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

namespace {

class ViewFileCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetScreenDpi(96, 96);
        frame = new CImageFrame(main.settings);
        main.Add(frame, QSize(520, 420));
        view = frame->View();
        // Records the path and reports success, so no folder window opens during the tests. The
        // former handler is returned here and kept for TearDown.
        saved = SetShellOpenHandler([this](const QString& path) {
            opened.push_back(path);
            return true;
        });
    }
    void TearDown() override
    {
        // The installed handler captures this fixture and must not stay behind when the fixture is
        // gone.
        SetShellOpenHandler(saved);
    }
    bool Enabled(UINT id) { return Enabled(view, id); }
    // The division drops the remainder, so a ratio of 1/2 reads 50 and 2/17 reads 11.
    int Percent() const { return view->Zooming().Ratio().num * 100 / view->Zooming().Ratio().den; }
    // Takes the view as an argument because the live windows of OpenLive are asked the same
    // questions as the fixture's own image view.
    static bool Enabled(CScopeView* target, UINT id)
    {
        CommandUi ui(id);
        target->RunUpdate(ui);
        return ui.IsEnabled();
    }
    // A live window whose frame plays `source` (kind 4 a video file, 1 a camera).
    CScopeView* OpenLive(int sourceKind, const QString& source)
    {
        auto* live = new CVideoFrame(main.settings);
        main.Add(live, QSize(520, 420));
        live->SetLiveSource(sourceKind, 0, 0);
        live->SetSourceNames(source, QStringLiteral("source"));
        return live->View();
    }

    TestMainWindow main;
    CImageFrame* frame = nullptr;
    CScopeView* view = nullptr;
    ShellOpenHandler saved;
    std::vector<QString> opened;
};

} // namespace

TEST_F(ViewFileCommandsTest, CopyPathAndOpenFolderActOnTheImageFile)
{
    // The pair 2, 1 shows the image at half its size, hence the 50% expected in the zoom pane. The
    // folder's name has a space in it to show that the path is passed on unchanged, without quotes
    // or escapes.
    view->Loader().InitImage(PatternImage(16, 8), {}, 2, 1, QStringLiteral("/data/run 1/cells.tif"), nullptr, false, 0);
    ProcessEvents();
    EXPECT_TRUE(Enabled(ID_FILE_COPY_FULL_PATH));
    EXPECT_TRUE(Enabled(ID_FILE_OPEN_FOLDER));
    view->RunCommand(ID_FILE_COPY_FULL_PATH);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("/data/run 1/cells.tif"));
    view->RunCommand(ID_FILE_OPEN_FOLDER);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QStringLiteral("/data/run 1"));

    // The status panes of the same image.
    const ViewStatusTexts texts = view->Panes().StatusTexts();
    EXPECT_EQ(texts.file, QStringLiteral("/data/run 1/cells.tif"));
    // Only the value at the end of the text is compared, so the wording before the colon is free
    // to differ.
    EXPECT_TRUE(texts.zoom.endsWith(QStringLiteral(": 50%")));
    EXPECT_TRUE(texts.size.startsWith(QStringLiteral("16 ")));
    EXPECT_TRUE(texts.bits.endsWith(QStringLiteral(": 24")));
}

TEST_F(ViewFileCommandsTest, UntitledImageDisablesThem)
{
    view->Loader().InitImage(PatternImage(16, 8), {}, 1, 1, QString(), nullptr, false, 0);
    ProcessEvents();
    EXPECT_FALSE(Enabled(ID_FILE_COPY_FULL_PATH));
    EXPECT_FALSE(Enabled(ID_FILE_OPEN_FOLDER));
    // Run in spite of being disabled: the command must open nothing when the image has no path.
    view->RunCommand(ID_FILE_OPEN_FOLDER);
    EXPECT_TRUE(opened.empty());
}

// What Browse Folder and the file's properties do with the file a window shows:
// ViewProgramTest.BrowseAndPropertiesActOnTheImageFile and ProgramViewFileCommandsTest.

TEST_F(ViewFileCommandsTest, LiveWindowsActOnThePlayedVideoFileOnly)
{
    CScopeView* camera = OpenLive(kSourceSdkCamera, QStringLiteral("sim:wrenlox#0"));
    CScopeView* video = OpenLive(kSourceVideoFile, QStringLiteral("/videos/night/run.avi"));
    ProcessEvents();
    struct Row
    {
        UINT id;
        bool camera, video;
    };
    // Browsing goes by the view's own path, which a live window has not.
    const Row rows[] = {{ID_FILE_COPY_FULL_PATH, false, true},
                        {ID_FILE_OPEN_FOLDER, false, true},
                        {ID_IMAGE_FILE_PROPERTIES, false, true},
                        {ID_FILE_BROWSE_FOLDER, false, false}};
    // The id is added to each message because the loop's line number alone would not tell which
    // command failed.
    for (const Row& row : rows) {
        EXPECT_EQ(Enabled(camera, row.id), row.camera) << row.id;
        EXPECT_EQ(Enabled(video, row.id), row.video) << row.id;
    }
    video->RunCommand(ID_FILE_COPY_FULL_PATH);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("/videos/night/run.avi"));
    video->RunCommand(ID_FILE_OPEN_FOLDER);
    // Comparing the whole list also proves that the folder was opened exactly once. The camera's
    // command below must then leave the count at 1.
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("/videos/night")});
    camera->RunCommand(ID_FILE_OPEN_FOLDER);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ViewFileCommandsTest, UntitledImageHasNoFolderNorProperties)
{
    view->Loader().InitImage(PatternImage(16, 8), {}, 1, 1, QString(), nullptr, false, 0);
    ProcessEvents();
    EXPECT_FALSE(Enabled(ID_FILE_BROWSE_FOLDER));
    EXPECT_FALSE(Enabled(ID_IMAGE_FILE_PROPERTIES));
}

TEST_F(ViewFileCommandsTest, MiddleButtonGivesOneToOneOrFitsTheWholeImage)
{
    view->Loader().InitImage(PatternImage(2000, 1500), {}, 1, 1, QStringLiteral("/data/big.tif"), nullptr, false, 0);
    ProcessEvents();
    // The clicks below depend on this start: a plain middle click at 100% fits the image, while
    // one with Ctrl or Shift returns to 100%.
    ASSERT_EQ(Percent(), 100);
    QTest::mouseClick(view->viewport(), Qt::MiddleButton, {}, {50, 50});
    // The fit is bound by the narrower side: 520 / 2000 is 26% and 420 / 1500 is 28%, so the
    // result lies well below 50.
    EXPECT_LT(Percent(), 50); // the whole image in a 520 x 420 window
    QTest::mouseClick(view->viewport(), Qt::MiddleButton, Qt::ControlModifier, {50, 50});
    EXPECT_EQ(Percent(), 100);
    // Fits the image again first. At 100% already, the Shift click would have nothing to change
    // and the last check would prove nothing.
    QTest::mouseClick(view->viewport(), Qt::MiddleButton, {}, {50, 50});
    QTest::mouseClick(view->viewport(), Qt::MiddleButton, Qt::ShiftModifier, {50, 50});
    EXPECT_EQ(Percent(), 100);
}

TEST_F(ViewFileCommandsTest, DoubleClickLeavesFullScreen)
{
    view->Loader().InitImage(PatternImage(64, 48), {}, 1, 1, QStringLiteral("/data/small.tif"), nullptr, false, 0);
    ProcessEvents();
    view->FullScreen().Toggle();
    ProcessEvents();
    // Stops the test if full screen was not entered, since the check after the double click would
    // otherwise pass for the wrong reason.
    ASSERT_TRUE(view->FullScreen().IsOn());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, {10, 10});
    ProcessEvents();
    EXPECT_FALSE(view->FullScreen().IsOn());
}

TEST_F(ViewFileCommandsTest, GesturesPanAndPinch)
{
    view->Loader().InitImage(PatternImage(2000, 1500), {}, 1, 1, QStringLiteral("/data/big.tif"), nullptr, false, 0);
    ProcessEvents();
    const int screenHeight = view->screen()->geometry().height();
    // The change of the fingers' distance that makes `percent` more or less.
    auto pixels = [screenHeight](int percent) { return percent * screenHeight / 200 + (percent > 0 ? 1 : -1); };

    EXPECT_FALSE(view->Zooming().OnPinch(false, 0));
    EXPECT_FALSE(view->Zooming().OnPinch(true, pixels(50)));   // the gesture's start only begins it
    EXPECT_FALSE(view->Zooming().OnPinch(false, pixels(5) / 2)); // under one step of ten
    // Sets a known start for the sums that follow: 100 + 50 gives 150.
    view->Zooming().SetPercent(100);
    EXPECT_TRUE(view->Zooming().OnPinch(false, pixels(50)));
    EXPECT_EQ(Percent(), 150);
    // A pinch that would end at or below 0 % is taken but leaves the zoom.
    EXPECT_TRUE(view->Zooming().OnPinch(false, pixels(-150)));
    // 150 - 150 would be 0%, so the zoom stays. The call still returns true, unlike the ones above
    // that are too small to count.
    EXPECT_EQ(Percent(), 150);
    // The change is counted from the present zoom: 150 - 100 = 50. Counted from the 100% before
    // the first pinch it would come to 0 and be refused.
    EXPECT_TRUE(view->Zooming().OnPinch(false, pixels(-100)));
    EXPECT_EQ(Percent(), 50);

    // A pan gesture event scrolls by its delta; a zero one is left alone.
    view->Zooming().SetPercent(100);
    const QPoint start(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    auto* pan = new QPanGesture;
    pan->setLastOffset(QPointF(0, 0));
    pan->setOffset(QPointF(30, 20));
    // The gesture is made by hand, with a delta of offset minus last offset, (30, 20). The event
    // only refers to it and does not own it, hence the delete at the end.
    QGestureEvent event({pan});
    event.setAccepted(false);
    EXPECT_TRUE(QApplication::sendEvent(view->viewport(), &event));
    const QPoint moved(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    // The distance is checked without its direction. The two amounts differ, so swapped axes would
    // be noticed.
    EXPECT_EQ(std::abs(moved.x() - start.x()), 30);
    EXPECT_EQ(std::abs(moved.y() - start.y()), 20);
    EXPECT_FALSE(view->Touch().OnPan(QPoint(5, 5), QPoint(5, 5)));
    delete pan;
}

namespace {

struct ClosingDialogs : IAutoCountDialog, ICalibrationDialog, IManualCountDialog
{
    bool IsPicking() const override { return false; }
    bool ShowsHsvPage() const override { return false; }
    bool HasChildDialog() const override { return false; }
    void ShowPixelColor(const PixelColor&) override {}
    void AddPickedColor(const PixelColor&) override {}
    // Reports itself pinned, the case in which a dialog might be expected to stay open.
    bool IsPinned() const override { return true; }
    void SetLine(const QPointF&, const QPointF&) override {}
    std::vector<ManualCountMarkType>& MarkTypes() override { return types; }
    int CurrentType() const override { return -1; }
    bool IsDeleteMode() const override { return false; }
    void MarksChanged() override {}
    void Close() override { ++closed; }

    std::vector<ManualCountMarkType> types;
    int closed = 0;
};

} // namespace

TEST_F(ViewFileCommandsTest, ClosingTheViewClosesItsToolDialogsAndClearsThePointerMark)
{
    view->Loader().InitImage(PatternImage(64, 48), {}, 1, 1, QStringLiteral("/data/small.tif"), nullptr, false, 0);
    ProcessEvents();
    view->Counting().SetPointerMark(true);
    // SendMessage returns after the view has handled the message, so the mark can be checked at
    // once without processing events.
    SendMessage(view, wm::ClearPointerMark);
    EXPECT_FALSE(view->Counting().PointerMark());

    // Pinned or not, no tool dialog outlives the view it works on.
    ClosingDialogs autoCount, guiding, manualCount;
    view->Dialogs().autoCount = &autoCount;
    view->Dialogs().guiding = &guiding;
    view->Dialogs().manualCount = &manualCount;
    // Deleting the frame takes the view with it. TearDown uses neither pointer, so nothing reaches
    // the deleted objects afterwards.
    delete frame;
    frame = nullptr;
    // Exactly one call each: a dialog must be neither forgotten nor closed twice.
    EXPECT_EQ(autoCount.closed, 1);
    EXPECT_EQ(guiding.closed, 1);
    EXPECT_EQ(manualCount.closed, 1);
}
