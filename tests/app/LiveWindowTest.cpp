// The live window as a user opens it: a device chosen from the device list, a
// video file, a stream by its address. Each opens in exactly one live window,
// draws at 1/1 the pixels the capture library grabs, names itself and the status
// bar after its source and leaves the live geometry holding the source's size.
// A source that does not start closes its window and says why.

#include "app/CaptureDevices.h"
#include "core/LiveFrameSlot.h"
#include "core/LiveGeometry.h"
#include "app/MainFrame.h"
#include "app/OpenFiles.h"
#include "app/ScopeApp.h"
#include "core/SequenceList.h"
#include "dialogs/OpenurlDlg.h"
#include "core/StartupValues.h"
#include "camera/CameraPane.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/MessageBox.h"
#include "platform/DeviceChanges.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "res/OtherCommandIds.h"
#include "tests/libs/velcor/VelcorTestSupport.h"
#include "tests/support/HiddenSwitch.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WidgetChecks.h"
#include "platform/CommandRouter.h"
#include "ui/ToolBarEx.h"
#include "view/LiveViewPart.h"
#include "view/ScopeFrame.h"
#include "ui/StatusBarMoreClick.h"
#include "view/LiveWindowServices.h"
#include "view/PlaybackFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "view/ViewGuideRect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

namespace {

// The program with a camera of the camera SDK and four video-class devices.
class LiveWindowTest : public OrdinaryProgramTest
{
protected:
    LiveWindowTest()
    {
        cameras.wrenloxScene = "still";
        cameras.videoClassModels = "uvc,fbs,his10,sam";
    }

    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        if (!Program::Started() || IsSkipped())
            return;
        main = &Program::MainFrame();
        main->resize(1800, 1400);
        ASSERT_TRUE(theApp.Devices().List().has_value());
    }

    // A test that plugs devices in or out sets the simulation's lists; the next
    // test of this process finds them as the program started with them.
    void TearDown() override
    {
        OrdinaryProgramTest::TearDown();
        qputenv("WRENLOX_MODELS", cameras.wrenloxModels);
        qputenv("VELCOR_UVC_MODELS", cameras.videoClassModels);
        qputenv("QUORBEL_MODELS", cameras.networkModels);
    }

    // The command of the first device of that kind (and simulation key, when given).
    UINT DeviceCommand(int kind, const QString& key = {})
    {
        const std::vector<CaptureDevice>& devices = *theApp.Devices().List();
        for (std::size_t i = 0; i < devices.size(); ++i)
            if (devices[i].kind == kind && (key.isEmpty() || devices[i].path.endsWith(u'#' + key)))
                return ID_DEVICE_FIRST + UINT(i);
        return 0;
    }
    static QString DeviceName(UINT command) { return (*theApp.Devices().List())[command - ID_DEVICE_FIRST].name; }

    static CVideoFrame* Live() { return Program::LiveWindow(); }

    int LiveWindowCount() const
    {
        int count = 0;
        for (QMdiSubWindow* child : main->MdiClient()->subWindowList())
            count += qobject_cast<CVideoFrame*>(child->widget()) != nullptr;
        return count;
    }

    // Waits for a running source whose geometry is known and whose view has drawn.
    bool WaitForLiveVideo()
    {
        return WaitUntil(
            [] {
                CVideoFrame* live = Live();
                return live && live->CaptureHandle() && velcor_get_state(live->CaptureHandle()) == 1 &&
                       LivePicture().ImageWidth() > 0 && velcor_fsource(live->CaptureHandle());
            },
            15000);
    }

    // The view's picture at 1/1 equals the frame the library grabs, over the part
    // the view shows.
    void ExpectViewShowsGrabbedFrame()
    {
        CVideoFrame* live = Live();
        ASSERT_TRUE(live);
        CScopeView* view = live->View();
        // The stream start fits the picture into the window; compare at 1/1.
        ASSERT_TRUE(WaitUntil([view] { return view->GuideRect().Guides()[2] > 0; }));
        view->Live()->SetZoom(1, 1, true);
        ASSERT_EQ(LivePicture().zoomNumerator, LivePicture().zoomDenominator);
        // Two grabs with the same pixels around the view's own paint: the picture did
        // not change while it was drawn. A sanitizer build paints so slowly that a
        // noisy camera always delivers a new frame meanwhile: there the source is
        // paused, and its display holds the frame it last showed.
        const bool pause = kSlowBuildFactor > 1;
        if (pause) {
            ASSERT_EQ(velcor_put_state(live->CaptureHandle(), 2), 0);
            ProcessEvents(500); // the frames posted before the pause reach the view
        }
        DibHandle before, after;
        QImage shot;
        const bool same = WaitUntil([&] {
            before = velcor_test::Grab(live->CaptureHandle());
            shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            after = velcor_test::Grab(live->CaptureHandle());
            return before && after && DibBlockSize(before.get()) == DibBlockSize(after.get()) &&
                   std::memcmp(DibBits(before.get()), DibBits(after.get()), DibStride(before.get()) *
                                                                                 std::size_t(before->biHeight)) == 0;
        });
        if (pause)
            EXPECT_EQ(velcor_put_state(live->CaptureHandle(), 1), 0);
        ASSERT_TRUE(same);
        const QRect display = view->GetImageDisplayRect();
        const QPoint scroll = view->ScrollPosition();
        const int width = std::min(LivePicture().ImageWidth(), int(before->biWidth));
        const int height = std::min(LivePicture().ImageHeight(), int(before->biHeight));
        int compared = 0, differing = 0;
        for (int vy = 0; vy < shot.height(); vy += 7)
            for (int vx = 0; vx < shot.width(); vx += 7) {
                const int ix = vx + scroll.x() - display.left();
                const int iy = vy + scroll.y() - display.top();
                if (ix < 0 || iy < 0 || ix >= width || iy >= height)
                    continue;
                const std::uint8_t* p = DibRow(before.get(), iy) + 3 * ix;
                const QRgb shown = shot.pixel(vx, vy);
                ++compared;
                if (qRed(shown) != p[2] || qGreen(shown) != p[1] || qBlue(shown) != p[0])
                    ++differing;
            }
        EXPECT_GT(compared, 100);
        EXPECT_EQ(differing, 0) << "of " << compared << " samples";
    }

    void ExpectNamedAfter(const QString& name)
    {
        CVideoFrame* live = Live();
        ASSERT_TRUE(live);
        const QString title = parlo_string(QStringLiteral("ids_video")) + QStringLiteral(" [") + name + u']';
        EXPECT_EQ(live->windowTitle(), title);
        EXPECT_EQ(main->StatusPaneText(kSourceNamePaneId), name);
    }

    void ExpectGeometryOfSource()
    {
        std::int32_t width = 0, height = 0;
        ASSERT_TRUE(velcor_video_size(Live()->CaptureHandle(), &width, &height));
        EXPECT_EQ(LivePicture().videoWidth, width);
        EXPECT_EQ(LivePicture().videoHeight, height);
        EXPECT_GT(LivePicture().sensorWidth, 0);
    }

    CMainFrame* main = nullptr;
};

TEST_F(LiveWindowTest, SimulatedCameraOpensThroughItsDeviceCommandAndShowsItsFrames)
{
    const UINT command = DeviceCommand(VELCOR_KIND_CAMERA_SDK);
    ASSERT_NE(command, 0u) << "the simulated camera SDK lists no camera";
    const QString name = DeviceName(command);
    main->RunCommand(command);
    ASSERT_TRUE(WaitForLiveVideo());
    EXPECT_EQ(LiveWindowCount(), 1);
    EXPECT_EQ(Live()->SourceKind(), VELCOR_KIND_CAMERA_SDK);
    EXPECT_TRUE(Live()->GetCaptureInterface());
    ExpectNamedAfter(name);
    ExpectGeometryOfSource();
    ExpectViewShowsGrabbedFrame();
    // The camera pane works on the source.
    ASSERT_TRUE(main->CameraPane() == nullptr || main->CameraPane()->CaptureHandle() == Live()->CaptureHandle());

    // Choosing a device again only activates the live window.
    HVELCOR handle = Live()->CaptureHandle();
    main->RunCommand(DeviceCommand(VELCOR_KIND_VIDEO_CLASS));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(LiveWindowCount(), 1);
    EXPECT_EQ(Live()->CaptureHandle(), handle);
    EXPECT_EQ(Live()->SourceKind(), VELCOR_KIND_CAMERA_SDK);
}

// The camera service commands and the space bar: ServiceCommandsTest; the count
// list and manual counting over the live picture: LiveCountingTest (both on the
// program, whose start-up fills the dialogs they open).

TEST_F(LiveWindowTest, VideoClassCamerasOpenWithTheirBridgeFlags)
{
    struct Row
    {
        const char* name;
        std::uint32_t bridgeFlags;
    };
    for (const Row& row : {Row{"uvc", 0}, Row{"fbs", 1}, Row{"his10", 0x12}, Row{"sam", 8}}) {
        SCOPED_TRACE(row.name);
        const UINT command = DeviceCommand(VELCOR_KIND_VIDEO_CLASS, QString::fromLatin1(row.name));
        ASSERT_NE(command, 0u);
        main->RunCommand(command);
        ASSERT_TRUE(WaitForLiveVideo());
        EXPECT_EQ(LiveWindowCount(), 1);
        EXPECT_EQ(Live()->BridgeFlags(), row.bridgeFlags);
        ExpectNamedAfter(DeviceName(command));
        ExpectGeometryOfSource();
        ExpectViewShowsGrabbedFrame();

        // Closing detaches the pane with nulls, clears busy bit 0x40 and frees the
        // handle once (the library's state of a freed handle is 0).
        if (main->CameraPane())
            main->CameraPane()->NotifyCaptureState(1, 0x40);
        Live()->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(main->LiveFrame().Get(), nullptr);
        if (CCameraPane* pane = main->CameraPane()) {
            EXPECT_EQ(pane->CaptureHandle(), nullptr);
            EXPECT_EQ(pane->SourceKind(), 0);
            EXPECT_EQ(pane->BusyBits() & 0x40, 0u);
        }
    }
}

TEST_F(LiveWindowTest, VideoFileOpensInAPlaybackWindowWhoseSliderFollows)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("clip.avi"));
    ASSERT_TRUE(velcor_test::MakePatternVideo(path, 320, 240, 50, 10, {"-c:v", "ffv1"}));

    // Through File > Open Video: the dialog is answered as a user would.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    main->RunCommand(ID_FILE_OPEN_VIDEO);
    ASSERT_TRUE(WaitForLiveVideo());
    auto* playback = qobject_cast<CPlaybackFrame*>(Live());
    ASSERT_TRUE(playback);
    EXPECT_EQ(LiveWindowCount(), 1);
    EXPECT_EQ(playback->SourceKind(), VELCOR_KIND_FILE);
    ExpectNamedAfter(QStringLiteral("clip.avi"));
    ExpectGeometryOfSource();
    EXPECT_EQ(LivePicture().videoWidth, 320);
    ASSERT_TRUE(playback->SeekSlider()->isVisible());
    EXPECT_TRUE(playback->Timer(63).isActive());
    const int start = playback->SeekSlider()->value();
    EXPECT_TRUE(WaitUntil([&] { return playback->SeekSlider()->value() > start; }, 8000));

    // Opening or dropping a video while a live window exists opens nothing.
    PostMessage(main, wm::CreatePlaybackFrame, 0, 0, MakeBlock(path));
    QCoreApplication::processEvents();
    EXPECT_EQ(LiveWindowCount(), 1);
}

TEST_F(LiveWindowTest, PlaybackPausesAndSeeksFromItsSlider)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("seek.avi"));
    ASSERT_TRUE(velcor_test::MakePatternVideo(path, 160, 120, 50, 10, {"-c:v", "ffv1"}));
    PostMessage(main, wm::CreatePlaybackFrame, 0, 0, MakeBlock(path));
    ASSERT_TRUE(WaitForLiveVideo());
    auto* playback = qobject_cast<CPlaybackFrame*>(Live());
    ASSERT_TRUE(playback);
    HVELCOR handle = playback->CaptureHandle();

    // The playback toolbar's pause button pauses and resumes.
    ASSERT_TRUE(playback->RunCommand(ID_VIDEO_PAUSE));
    EXPECT_EQ(velcor_get_state(handle), 2);
    playback->RunCommand(ID_VIDEO_PAUSE);
    EXPECT_EQ(velcor_get_state(handle), 1);

    std::int64_t duration = 0;
    ASSERT_GE(velcor_get_seek(handle, &duration), 0);
    ASSERT_GT(duration, 0);
    QSlider* slider = playback->SeekSlider();
    const std::int64_t frame = duration / 50;
    // End jumps to the last frames sooner than playing could reach them.
    slider->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_TRUE(WaitUntil([&] { return velcor_get_pos(handle) >= duration - 2 * frame; }, 1500))
        << velcor_get_pos(handle) << " of " << duration;
    // Home and a page step go back to a tenth, and playing goes on from there.
    slider->triggerAction(QAbstractSlider::SliderToMinimum);
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(slider->value(), 10);
    EXPECT_TRUE(WaitUntil([&] {
        const std::int64_t pos = velcor_get_pos(handle);
        return pos >= duration / 10 - frame && pos <= duration / 10 + 5 * frame;
    }, 4000)) << velcor_get_pos(handle) << " of " << duration;
}

// The playback toolbar as a user sees and clicks it: five buttons, each with its
// icon and tooltip; the speed steps down and up within its range, a step pauses;
// and a click in the seek groove after the end pauses there, the pause button
// showing the play image.
TEST_F(LiveWindowTest, ThePlaybackToolbarAndASeekAfterTheEnd)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("five.avi"));
    ASSERT_TRUE(velcor_test::MakePatternVideo(path, 160, 120, 50, 10, {"-c:v", "ffv1"}));
    PostMessage(main, wm::CreatePlaybackFrame, 0, 0, MakeBlock(path));
    ASSERT_TRUE(WaitForLiveVideo());
    auto* playback = qobject_cast<CPlaybackFrame*>(Live());
    ASSERT_TRUE(playback);
    HVELCOR handle = playback->CaptureHandle();

    auto* bar = playback->findChild<CMFCToolBarEx*>(QString::number(kPlaybackToolBarId));
    ASSERT_TRUE(bar);
    QStringList tips;
    std::vector<QToolButton*> buttons;
    for (QAction* action : bar->actions()) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        if (action->isSeparator() || !button || !button->isVisible())
            continue;
        EXPECT_FALSE(button->icon().isNull()) << CommandRouter::CommandId(action);
        tips << bar->TooltipFor(action);
        buttons.push_back(button);
    }
    EXPECT_EQ(tips, (QStringList{"Slower", "Faster", "Normal Speed", "Pause", "Step"}));
    ASSERT_EQ(buttons.size(), 5u);
    EXPECT_EQ(CheckWidgetTree(bar), QStringList());


    // Speeds from -4 to 4: a button whose end is reached greys.
    const auto click = [&](int index) {
        AppCommands().UpdateAll();
        QTest::mouseClick(buttons[std::size_t(index)], Qt::LeftButton);
        QCoreApplication::processEvents();
        AppCommands().UpdateAll();
    };
    for (int i = 0; i < 5; ++i)
        click(0);
    EXPECT_EQ(velcor_get_speed(handle), -4);
    EXPECT_FALSE(buttons[0]->isEnabled());
    click(2);
    EXPECT_EQ(velcor_get_speed(handle), 0);
    for (int i = 0; i < 5; ++i)
        click(1);
    EXPECT_EQ(velcor_get_speed(handle), 4);
    EXPECT_FALSE(buttons[1]->isEnabled());
    EXPECT_TRUE(buttons[0]->isEnabled());

    // Five times faster, the video soon ends.
    ASSERT_TRUE(WaitUntil([&] { return velcor_get_state(handle) == 3; }, 8000)) << velcor_get_state(handle);
    std::int64_t duration = 0;
    ASSERT_GE(velcor_get_seek(handle, &duration), 0);
    QSlider* slider = playback->SeekSlider();
    // A click in the groove left of the thumb pages back a tenth.
    slider->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_TRUE(WaitUntil([&] { return velcor_get_pos(handle) > duration / 2; }, 2000)) << velcor_get_pos(handle);
    QTest::qWait(500);
    EXPECT_EQ(velcor_get_state(handle), 2) << "paused at the place sought";
    const auto image = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    EXPECT_EQ(image(buttons[3]->icon()), image(QIcon(QStringLiteral(":/icons/resume.svg"))))
        << "the pause button shows the play image";
    // Play goes on from there.
    click(3);
    EXPECT_EQ(velcor_get_state(handle), 1);
    // A step shows the next frame and pauses.
    click(4);
    EXPECT_EQ(velcor_get_state(handle), 2);
}

// The position pane shows where a file is; played to its end the seek slider
// shows the end, and a click in its groove stays where it sought.
TEST_F(LiveWindowTest, ThePositionPaneAndTheSliderAfterASeekPastTheEnd)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("five.avi"));
    ASSERT_TRUE(velcor_test::MakePatternVideo(path, 160, 120, 50, 10, {"-c:v", "ffv1"}));
    PostMessage(main, wm::CreatePlaybackFrame, 0, 0, MakeBlock(path));
    ASSERT_TRUE(WaitForLiveVideo());
    auto* playback = qobject_cast<CPlaybackFrame*>(Live());
    ASSERT_TRUE(playback);
    HVELCOR handle = playback->CaptureHandle();
    // "h:mm:ss/h:mm:ss" of a five-second video.
    const QRegularExpression position(QStringLiteral("^0:00:0[0-5]/0:00:05$"));
    EXPECT_TRUE(WaitUntil([&] { return position.match(main->StatusPaneText(ID_INDICATOR_VIDEO_MARKER)).hasMatch(); },
                          3000))
        << qPrintable(main->StatusPaneText(ID_INDICATOR_VIDEO_MARKER));
    velcor_put_speed(handle, 4);
    ASSERT_TRUE(WaitUntil([&] { return velcor_get_state(handle) == 3; }, 8000));
    QSlider* slider = playback->SeekSlider();
    ASSERT_TRUE(WaitUntil([&] { return slider->value() == slider->maximum(); }, 3000)) << slider->value();
    slider->triggerAction(QAbstractSlider::SliderPageStepSub);
    QTest::qWait(500);
    EXPECT_GE(slider->value(), 80) << "the slider stays at the place sought";
    EXPECT_TRUE(position.match(main->StatusPaneText(ID_INDICATOR_VIDEO_MARKER)).hasMatch());
}

TEST_F(LiveWindowTest, MjpegStreamOpensByItsAddress)
{
    velcor_test::MjpegTestServer server(320, 240, 100000, 15);
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(server.Port());

    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->findChild<QLineEdit*>(QString::number(COpenurlDlg::kUrlEditId))->setText(QStringLiteral("  ") + url);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    main->RunCommand(ID_FILE_OPEN_URL);
    ASSERT_TRUE(WaitForLiveVideo());
    EXPECT_EQ(Live()->SourceKind(), VELCOR_KIND_URL);
    EXPECT_EQ(qobject_cast<CPlaybackFrame*>(Live()), nullptr);
    ExpectNamedAfter(url);
    ExpectGeometryOfSource();
    ExpectViewShowsGrabbedFrame();
}

// The broadcast dialog's address opens a stream of its own kind in a live window.
TEST_F(LiveWindowTest, MjpegStreamOpensThroughTheBroadcastDialog)
{
    velcor_test::MjpegTestServer server(320, 240, 100000, 15);
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(server.Port());
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->findChild<QLineEdit*>()->setText(url);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    main->RunCommand(ID_FILE_OPEN_BROADCAST);
    ASSERT_TRUE(WaitForLiveVideo());
    EXPECT_EQ(Live()->SourceKind(), VELCOR_KIND_STREAM);
    EXPECT_EQ(LiveWindowCount(), 1);
    ExpectNamedAfter(url);
    ExpectViewShowsGrabbedFrame();
}

TEST_F(LiveWindowTest, SourcesThatDoNotStartCloseTheirWindowAndSayWhy)
{
    QTemporaryDir folder;
    const QString junk = folder.filePath(QStringLiteral("junk.avi"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, '\x5a'));
    file.close();
    struct Row
    {
        QString path;
        QString text;
    };
    const Row rows[] = {
        {folder.filePath(QStringLiteral("missing.avi")), parlo_string(QStringLiteral("ids_filenofound"))},
        {junk, parlo_string(QStringLiteral("ids_videofileformat"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        QStringList shown;
        SetMessageBoxHandler([&](const MessageBoxRequest& box) {
            EXPECT_TRUE(box.type & MB_ICONEXCLAMATION);
            shown << box.text;
            return IDOK;
        });
        PostMessage(main, wm::CreatePlaybackFrame, 0, 0, MakeBlock(row.path));
        ASSERT_TRUE(WaitUntil([&] { return !shown.isEmpty(); }, 10000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(WaitUntil([&] { return main->LiveFrame().Get() == nullptr && LiveWindowCount() == 0; }));
        // The window's display name: the file-name part.
        EXPECT_EQ(shown.value(0), row.text + u'\n' + QFileInfo(row.path).fileName());
        SetMessageBoxHandler(nullptr);
    }
}

} // namespace

namespace {

TEST(CaptureDeviceListTest, VideoClassCamerasTakeTheBrandsNames)
{
    std::u16string his = u"sim:vid_5a50&pid_0102#his1", hisName = u"his1";
    std::u16string other = u"sim:vid_5a50&pid_0100#uvc", otherName = u"uvc";
    std::u16string sdk = u"wrenlox:0", sdkName = u"SCM1200C vid_5a50&pid_0100";
    VelcorSourceDesc devices[] = {
        {his.data(), hisName.data(), VELCOR_KIND_VIDEO_CLASS, VELCOR_BRIDGE_HIS, nullptr},
        {other.data(), otherName.data(), VELCOR_KIND_VIDEO_CLASS, VELCOR_BRIDGE_NONE, nullptr},
        {sdk.data(), sdkName.data(), VELCOR_KIND_CAMERA_SDK, 0, nullptr},
        {nullptr, nullptr, 0, 0, nullptr},
    };
    // The first pair with a name whose id occurs in the path; cameras of the SDKs
    // keep their own names.
    const std::vector<UvcCamera> names = {{QStringLiteral("vid_5a50&pid_0102"), QString()},
                                          {QStringLiteral("vid_5a50&pid_0102"), QStringLiteral("Brand His")},
                                          {QStringLiteral("vid_5a50&pid_0100"), QStringLiteral("Brand Uvc")},
                                          {QStringLiteral("vid_5a50&pid_0102"), QStringLiteral("Later")}};
    const CaptureDeviceList list = MakeCaptureDeviceList(devices, names);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].name, QStringLiteral("Brand His"));
    EXPECT_EQ((*list)[0].subKind, VELCOR_BRIDGE_HIS);
    EXPECT_EQ((*list)[1].name, QStringLiteral("Brand Uvc"));
    EXPECT_EQ((*list)[2].name, QString::fromStdU16String(sdkName));
    EXPECT_FALSE(MakeCaptureDeviceList(devices + 3, names));
    EXPECT_FALSE(MakeCaptureDeviceList(nullptr, names));
}

TEST_F(LiveWindowTest, RescansFollowDeviceChangesAndNetworkCamerasMarkedAsRefusedStayClosed)
{
    // The same devices again: no change to tell the camera pane.
    EXPECT_FALSE(theApp.EnumerateCameras());
    qputenv("WRENLOX_MODELS", "SCM1200C,SCM1200M");
    main->LiveSources().OnDeviceChange(0x8000);
    EXPECT_EQ(main->LiveSources().DeviceChanges().PendingCount(1168), 1);
    auto listed = [](const char* name) {
        const CaptureDeviceList& devices = theApp.Devices().List();
        return devices && std::any_of(devices->begin(), devices->end(), [&](const CaptureDevice& d) {
                   return d.name.contains(QString::fromLatin1(name));
               });
    };
    EXPECT_TRUE(WaitUntil([&] { return listed("SCM1200M"); }, 5000));

    qputenv("QUORBEL_MODELS", "QNC100(!)");
    theApp.EnumerateCameras();
    const UINT refused = DeviceCommand(VELCOR_KIND_NETWORK);
    ASSERT_NE(refused, 0u);
    main->RunCommand(refused);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(main->LiveFrame().Get(), nullptr);
    EXPECT_EQ(LiveWindowCount(), 0);
}

} // namespace

namespace {

// Cameras of a catalogue of the test's own: a software-trigger-only camera with a
// sequencer, and one that is busy whenever it starts.
const char kCatalogue[] = R"({"models": [
  {"name": "SCM2000S", "default": true, "scene": "cells", "flags": ["Cmos", "Raw8", "TriggerSoftware"],
   "resolutions": [[800, 600], [400, 300]], "pixelSize": [4.5, 4.5], "bitDepth": 8, "pattern": "GBRG",
   "gain": [100, 2400, 100], "exposure": [50, 5000000, 10000], "maxFps": 40, "maxSpeed": 2,
   "ioLines": 2, "sequencer": true},
  {"name": "SCM2000B", "scene": "cells", "flags": ["Cmos", "Raw8"],
   "resolutions": [[800, 600]], "pixelSize": [4.5, 4.5], "bitDepth": 8, "pattern": "GBRG",
   "gain": [100, 2400, 100], "exposure": [50, 5000000, 10000], "maxFps": 40, "maxSpeed": 2,
   "startFailure": 2147942570}
]})";

class LiveStartTest : public LiveWindowTest
{
protected:
    LiveStartTest() { cameras.wrenloxModels = "SCM2000S,SCM2000B"; }

    // The simulated SDK reads the catalogue whenever it lists its models, the
    // first time at start-up.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("catalogue.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kCatalogue);
        file.close();
        qputenv("WRENLOX_CATALOGUE", QFile::encodeName(path));
        LiveWindowTest::SetUp();
    }
    void TearDown() override
    {
        LiveWindowTest::TearDown();
        qunsetenv("WRENLOX_CATALOGUE");
    }
    void Open(const QString& model)
    {
        UINT command = 0;
        for (std::size_t i = 0; i < theApp.Devices().List()->size(); ++i)
            if ((*theApp.Devices().List())[i].name.contains(model))
                command = ID_DEVICE_FIRST + UINT(i);
        ASSERT_NE(command, 0u);
        main->RunCommand(command);
    }
    QTemporaryDir folder;
};

TEST_F(LiveStartTest, TriggerUartAndSequenceComeFromTheProfileAsTheModelAllows)
{
    struct Row
    {
        bool magicSwitch;
        int profileMode;
        std::uint8_t mode;
    };
    for (const Row& row : {Row{true, 2, 1}, Row{false, 2, 0}, Row{true, 7, 0}, Row{true, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << row.magicSwitch << " " << row.profileMode);
        const ScopedHiddenSwitch hiddenSwitch(row.magicSwitch);
        AppProfile().WriteInt(QStringLiteral("CameraTrigger"), QStringLiteral("Trigger"), row.profileMode);
        AppProfile().WriteInt(QStringLiteral("Settings"), QStringLiteral("UartBaudrate"), 7);
        // Two sequences: none becomes the frame's.
        AppProfile().WriteBinary(QStringLiteral("Sequencer"), QStringLiteral("SCM2000S"),
                                 WriteSequenceList({{QString(), {{10, 1, 0}}}, {QString(), {{20, 2, 0}}}}));
        Open(QStringLiteral("SCM2000S"));
        ASSERT_TRUE(WaitForLiveVideo());
        EXPECT_EQ(g_liveSourceValues.triggerMode, row.mode);
        EXPECT_TRUE(g_liveSourceValues.uartSupported);
        EXPECT_EQ(Live()->UartSettings().baudRateIndex, 4);
        EXPECT_TRUE(Live()->TriggerSequence().steps.empty());
        Live()->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // One sequence becomes the frame's; 32 bytes or fewer are no list at all.
    AppProfile().WriteBinary(QStringLiteral("Sequencer"), QStringLiteral("SCM2000S"),
                             WriteSequenceList({{QString(), {{10, 1, 0}, {20, 2, 5}}}}));
    Open(QStringLiteral("SCM2000S"));
    ASSERT_TRUE(WaitForLiveVideo());
    EXPECT_EQ(Live()->TriggerSequence().steps.size(), 2u);
}

TEST_F(LiveStartTest, ABusyCameraClosesItsWindowWithTheSystemsText)
{
    QStringList shown;
    SetMessageBoxHandler([&](const MessageBoxRequest& box) {
        EXPECT_TRUE(box.type & MB_ICONEXCLAMATION);
        shown << box.text;
        return IDOK;
    });
    Open(QStringLiteral("SCM2000B"));
    ASSERT_TRUE(WaitUntil([&] { return !shown.isEmpty(); }, 10000));
    SetMessageBoxHandler(nullptr);
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return main->LiveFrame().Get() == nullptr && LiveWindowCount() == 0;
    }));
    EXPECT_TRUE(shown.value(0).contains(parlo_string(QStringLiteral("ids_ebusy")))) << shown.value(0).toStdString();
    EXPECT_TRUE(shown.value(0).section(u'\n', -1).contains(QStringLiteral("SCM2000B")));
}

TEST_F(LiveWindowTest, HisBridgesGiveTheirFlagsAndZoneGrids)
{
    struct Row
    {
        const char* key;
        std::uint32_t flags;
        bool zones;
    };
    for (const Row& row : {Row{"his1", 2, false}, Row{"his5", 6, false}, Row{"his20", 0x32, false},
                           Row{"his45", 0x72, true}, Row{"his60", 0xb2, true}}) {
        SCOPED_TRACE(row.key);
        qputenv("VELCOR_UVC_MODELS", row.key);
        theApp.EnumerateCameras();
        main->RunCommand(DeviceCommand(VELCOR_KIND_VIDEO_CLASS, QString::fromLatin1(row.key)));
        ASSERT_TRUE(WaitForLiveVideo());
        EXPECT_EQ(Live()->BridgeFlags(), row.flags);
        EXPECT_EQ(Live()->HisZoneColumns() > 0 && Live()->HisZoneRows() > 0, row.zones);
        EXPECT_EQ(LivePicture().sensorRoi, 1);
        Live()->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A cooled camera: once it is open the status bar's temperature pane makes room
// for its temperature.
class CooledCameraTest : public LiveWindowTest
{
protected:
    CooledCameraTest() { cameras.wrenloxModels = "ATR3CMOS08300KPA"; }
};

TEST_F(CooledCameraTest, TheTemperaturePaneMakesRoomForTheTemperature)
{
    CMFCStatusBarMoreClick* bar = main->StatusBar();
    const auto temperatureWidth = [bar] { return bar->GetPaneWidth(bar->CommandToIndex(31260)); };
    main->RunCommand(DeviceCommand(VELCOR_KIND_CAMERA_SDK));
    ASSERT_TRUE(WaitForLiveVideo());
    QCoreApplication::processEvents();
    ASSERT_EQ(main->StatusLayout(), 2);
    const QFontMetrics metrics(bar->font());
    const QString sample = QStringLiteral("-999.9") + parlo_string(QStringLiteral("ids_ucelsius"));
    EXPECT_EQ(temperatureWidth(), DpiScaleX(16) + DpiScaleX(8) + metrics.horizontalAdvance(sample) + DpiScaleX(24));
}

} // namespace
