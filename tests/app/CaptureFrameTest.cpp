// Capturing a frame of the live window with the simulated cameras: the capture
// command opens the frame in a new unsaved window, cut to the selection, in the
// pane's capture format, with its capture metadata; the command is disabled while
// a capture is busy. Then changes of the live geometry: resolutions chosen in the
// preview group, binning, rotation and the region command.

#include "app/CameraSdks.h"
#include "app/CaptureDevices.h"
#include "core/Magnifications.h"
#include "app/MainFrame.h"
#include "core/StartupSettings.h"
#include "dialogs/SaveDlg.h"
#include "app/ScopeApp.h"
#include "imagefiles/MetadataDefs.h"
#include "camera/CameraPane.h"
#include "camera/CameraPreviewDlg.h"
#include "camera/RoiPresets.h"
#include "camera/SampleFormatIds.h"
#include "capture/LiveSetters.h"
#include "libs/camsdk/CameraModel.h"
#include "measure/units/LengthUnitTable.h"
#include "measure/objects/MeasureSettings.h"
#include "platform/MessageBox.h"
#include "view/LiveViewPart.h"
#include "view/LiveWindowServices.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/ImageMetadata.h"
#include "libs/tessaro/Tessaro.h"
#include "libs/velcor/velcor.h"
#include "platform/CommandRouter.h"
#include "platform/Messages.h"
#include "platform/XcbKeyGrabber.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/libs/velcor/VelcorTestSupport.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "imagefiles/fits/FitsWriter.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewCommandSet.h"
#include "view/ViewGrid.h"
#include "view/ViewGuideRect.h"
#include "view/ViewSaveCommands.h"
#include "view/VideoFrame.h"
#include "view/GridLine.h"
#include "tests/support/SkipOrFail.h"
#include "view/ViewSelection.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScopeGuard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QStandardPaths>
#include <QProcess>
#include <QTemporaryDir>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cstring>

#include <xcb/xtest.h>

namespace {

// The program with cameras of each kind: three of the camera SDK, two network
// cameras and three video-class devices.
class CaptureFrameTest : public OrdinaryProgramTest
{
protected:
    // The camera lists are set in the constructor because the base class's SetUp starts the
    // program with them. A derived fixture can still replace a list in its own constructor, which
    // runs after this one.
    CaptureFrameTest()
    {
        cameras.wrenloxModels = "SCM1200C,SCM1200M,SCM5000S";
        cameras.wrenloxScene = "still";
        cameras.networkModels = "QNC200,QNC4K";
        cameras.videoClassModels = "uvc,fbs,sam";
    }

    // The preview group reads its capture format when start-up makes it.
    void PresetCaptureFormat(int format)
    {
        // The function is only stored here and runs later, during start-up, so it holds its own
        // copy of the format. It has to be set before SetUp; afterwards the preview group has
        // already read its value.
        profileBeforeStart = [format](ProfileStore& profile) {
            profile.WriteInt(QStringLiteral("CameraPreview"), QStringLiteral("eCapture"), format);
        };
    }

    // When the program did not start or the test is skipped, main stays null, and TearDown depends
    // on that to leave the windows alone. The device list is checked here because Open
    // dereferences it without asking again.
    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        if (!Program::Started() || IsSkipped())
            return;
        main = &Program::MainFrame();
        main->resize(1600, 1200);
        ASSERT_TRUE(theApp.Devices().List().has_value());
    }

    void TearDown() override
    {
        // Captures are unsaved: their windows close without asking.
        if (main)
            for (QMdiSubWindow* child : main->MdiClient()->subWindowList()) {
                // subWindowList returns a list of its own, so closing windows inside the loop does
                // not disturb it. Captures are closed without their save question, which would
                // otherwise hold up the test; the live window takes the ordinary way.
                auto* frame = qobject_cast<CScopeFrame*>(child->widget());
                if (frame && frame != Live())
                    frame->CloseWithoutCheck();
                else
                    child->close();
            }
        // Windows that were closed with a deferred deletion are destroyed now, while the program
        // they belong to still exists. The magnification table is global, so entries written by a
        // test are cleared last.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OrdinaryProgramTest::TearDown();
        ClearMagnifications();
    }

    static CVideoFrame* Live() { return Program::LiveWindow(); }

    // Opens the first device of this kind that fits the key and waits until it delivers pictures.
    // Video-class devices are told apart by the end of their path, "#uvc" for the key "uvc"; the
    // others by a part of their name.
    bool Open(int kind, const char* key)
    {
        const std::vector<CaptureDevice>& devices = *theApp.Devices().List();
        const QString k = QString::fromLatin1(key);
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const CaptureDevice& d = devices[i];
            const bool match = kind == VELCOR_KIND_VIDEO_CLASS ? d.path.endsWith(u'#' + k) : d.name.contains(k);
            if (d.kind == kind && match) {
                // The command number counts through the whole device list, other kinds included,
                // so the index is that of the full list and not of the matching devices.
                Program::RunCommand(ID_DEVICE_FIRST + UINT(i));
                return WaitUntil(
                    [] {
                        // A window alone is not enough: the tests grab and measure at once, so the
                        // source has to exist, the picture has to have a width and a frame has to
                        // be ready. A time-out returns false, which callers assert on.
                        CVideoFrame* live = Live();
                        return live && live->CaptureHandle() && LivePicture().ImageWidth() > 0 &&
                               velcor_can_grab(live->CaptureHandle(), 0);
                    },
                    15000);
            }
        }
        ADD_FAILURE() << "no device " << key;
        return false;
    }

    bool CaptureEnabled()
    {
        // Each call asks the main window's update handler afresh, so the answer can be polled
        // while the camera is still starting.
        CommandUi ui(ID_CAPTURE_IMAGE);
        main->RunUpdate(ui);
        return ui.IsEnabled();
    }

    // The image windows other than the live one.
    std::vector<CScopeView*> ImageViews()
    {
        // The windows come in the order of their creation, which lets the capture helpers take the
        // last one as the newest. A frame without a view is passed over.
        std::vector<CScopeView*> views;
        for (QMdiSubWindow* child : main->MdiClient()->subWindowList()) {
            auto* frame = qobject_cast<CScopeFrame*>(child->widget());
            if (frame && frame != Live() && frame->View())
                views.push_back(frame->View());
        }
        return views;
    }

    // Runs Capture Image and returns the window it opened.
    CScopeView* Capture()
    {
        // The result of the wait is not used, because the count afterwards decides. Exactly one
        // more window must exist; none or several give null, so a capture that opened two windows
        // fails as well.
        const std::size_t before = ImageViews().size();
        main->RunCommand(ID_CAPTURE_IMAGE);
        // The window opens at once; a busy machine may take a moment to show it.
        WaitUntil([&] { return ImageViews().size() > before; }, 10000);
        const std::vector<CScopeView*> views = ImageViews();
        return views.size() == before + 1 ? views.back() : nullptr;
    }

    // Null until SetUp has found the program running.
    CMainFrame* main = nullptr;
};

class CaptureFrameRgb48Test : public CaptureFrameTest
{
protected:
    // Set in the constructor, since the program starts in SetUp. The test checks that the preview
    // group really reports format 2 before it captures.
    CaptureFrameRgb48Test() { PresetCaptureFormat(2); }
};

class CaptureFrameRawTest : public CaptureFrameTest
{
protected:
    CaptureFrameRawTest() { PresetCaptureFormat(1); }

    // Answers the next save-as dialog with this path.
    static void AnswerSaveDialog(const QString& path)
    {
        // The capture command runs the save dialog modally and returns only when it closes, so the
        // answer has to be arranged beforehand. The timer fires inside the dialog's own event loop
        // and looks every 10 ms for an active CSaveDlg.
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, path] {
            if (auto* dialog = qobject_cast<CSaveDlg*>(QApplication::activeModalWidget())) {
                // The timer stops first, so that it can't answer a second dialog. It is being
                // served at this moment, so it is deleted later and not on the spot.
                timer->stop();
                timer->deleteLater();
                // A full path, accepted at once (the folder listing would put the
                // proposed name back).
                dialog->NameBox()->setText(path);
                dialog->accept();
            }
        });
        timer->start();
    }
};

TEST_F(CaptureFrameRawTest, ARawCaptureIsSavedAsADngOfTheSensorsPattern)
{
    // The tool is looked for before a camera is opened, so a machine without it leaves the test
    // early.
    if (QStandardPaths::findExecutable(QStringLiteral("raw-identify")).isEmpty())
        SkipOrFailWithoutTool("raw-identify (libraw-bin) is not installed");
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.dng"));
    // A busy machine may still be setting the raw stream up.
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnabled(); }, 15000));
    AnswerSaveDialog(path);
    // The command comes back after the dialog was answered and the file written, which is why the
    // window count and the file can be checked without waiting.
    const std::size_t before = ImageViews().size();
    main->RunCommand(ID_CAPTURE_IMAGE);
    EXPECT_EQ(ImageViews().size(), before) << "a raw frame goes to a file, not to a window";
    ASSERT_TRUE(QFileInfo::exists(path));
    QProcess identify;
    identify.start(QStringLiteral("raw-identify"), {QStringLiteral("-v"), path});
    ASSERT_TRUE(identify.waitForFinished(30000 * kSlowBuildFactor));
    // The report comes from a reader outside the program, so the file's model and mosaic pattern
    // are confirmed by something other than the code that wrote them.
    const QString report = QString::fromLocal8Bit(identify.readAllStandardOutput());
    EXPECT_TRUE(report.contains(QStringLiteral("SCM1200C"))) << qPrintable(report);
    EXPECT_TRUE(report.contains(QStringLiteral("RGGB"))) << qPrintable(report);
}

TEST_F(CaptureFrameRawTest, ARawCaptureThatCannotBeWrittenStopsWithTheFailureBox)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    QTemporaryDir dir;
    // A folder that does not exist: the writer fails, whoever runs the test.
    const QString path = dir.filePath(QStringLiteral("missing/capture.dng"));
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnabled(); }, 15000));
    AnswerSaveDialog(path);
    // The recorder takes the box in place of the user, so the command isn't held up by it. It is
    // made before the command and covers just this capture.
    MessageBoxRecorder boxes;
    const std::size_t before = ImageViews().size();
    main->RunCommand(ID_CAPTURE_IMAGE);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Texts(), QStringList{parlo_string(QStringLiteral("ids_savefilefail3"))});
    // Only the icon bits of the type are compared; the mask leaves the buttons out of it.
    EXPECT_EQ(boxes.Boxes().front().type & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(ImageViews().size(), before);
    EXPECT_TRUE(CaptureEnabled()) << "the failure leaves the capture free for the next try";
}

TEST_F(CaptureFrameTest, CaptureImageOpensTheLiveFrameInANewUnsavedWindowAtTheMagnificationsResolution)
{
    ClearMagnifications();
    std::u16string name = u"10x";
    // The name is copied with its terminating zero: for "10x" that is 3 + 1 characters of two
    // bytes, 8 bytes in all. Entry 0 is then made the current magnification before the camera
    // opens.
    std::memcpy(Magnifications()[0].name, name.c_str(), (name.size() + 1) * sizeof(char16_t));
    Magnifications()[0].resolution = 2.5;
    CurrentMagIndex = 0;
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnabled(); }, 15000));

    // The capture must be the live frame to the byte. Frames keep coming (each with
    // noise of its own, the exposure still settling), so the capture is compared
    // with grabs just before and after it, taken again when a frame came between.
    const auto pixelsOf = [](const PackedDib* dib) {
        // The pixels start behind the header and any palette. The height may be negative for an
        // image stored top-down, so its absolute value gives the size. QByteArray copies the
        // bytes, which therefore outlive the image they came from.
        const auto* first = reinterpret_cast<const char*>(dib) + DibPixelOffset(dib);
        return QByteArray(first, qsizetype(DibStride(dib)) * std::abs(dib->biHeight));
    };
    CScopeView* view = nullptr;
    QByteArray before, captured, after;
    // On two busy processors a capture can outlast a frame period several times over.
    for (int attempt = 0; attempt < 25 && (attempt == 0 || before != after); ++attempt) {
        // All three byte arrays start empty and thus equal, so the loop condition lets the first
        // round through by its number. Later rounds run only while the grabs before and after
        // differ, that is, while a frame arrived during the capture and the comparison would mean
        // nothing.
        DibHandle grab(Live()->GrabLiveFrame(false, 0, nullptr, nullptr, false));
        ASSERT_TRUE(grab);
        before = pixelsOf(grab.get());
        view = Capture();
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->Document()->Image());
        captured = pixelsOf(view->Document()->Image());
        grab.reset(Live()->GrabLiveFrame(false, 0, nullptr, nullptr, false));
        ASSERT_TRUE(grab);
        after = pixelsOf(grab.get());
    }
    ASSERT_TRUE(before == after) << "a new frame came during each of 25 captures";
    // Equal grabs on both sides show that the live frame did not change, so the capture between
    // them must match byte for byte. Comparing to a bool keeps a failure from printing the whole
    // image.
    EXPECT_TRUE(captured == before);

    const PackedDib* image = view->Document()->Image();
    EXPECT_EQ(image->biWidth, LivePicture().ImageWidth());
    EXPECT_EQ(std::abs(image->biHeight), LivePicture().ImageHeight());
    EXPECT_EQ(image->biBitCount, 24);
    EXPECT_TRUE(view->Document()->IsCaptured());
    EXPECT_TRUE(view->Document()->Title().isEmpty() || !view->Document()->Title().contains(u'/'));
    // The expected resolution is worked out from the live picture's own frame ratio. The check
    // above zero is needed as well, since two zeros would also be equal.
    const LiveFrameRatio pair = LivePicture().FrameRatio();
    EXPECT_DOUBLE_EQ(view->Document()->Resolution(), CurrentMagnificationResolution(pair.first, pair.second));
    EXPECT_GT(view->Document()->Resolution(), 0.0);
}

TEST_F(CaptureFrameTest, TheCaptureCutsToASelectionStrictlyInsideTheLiveImage)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    const int w = LivePicture().ImageWidth(), h = LivePicture().ImageHeight();
    // One whole frame is kept from before the captures, as the reference for the pixels of the
    // cut.
    DibHandle whole(Live()->GrabLiveFrame(false, 0, nullptr, nullptr, false));
    ASSERT_TRUE(whole);
    struct Row
    {
        const char* what;
        QRectF selection;
        QSize expected;
    };
    // Only the first selection lies strictly inside. The second ends at w - 100 + 100 = w and the
    // third at h - 60 + 60 = h, so both touch an edge and give the whole image, just as the empty
    // one does.
    const Row rows[] = {
        {"inside", QRectF(10, 20, 100, 60), QSize(100, 60)},
        {"touching the right edge", QRectF(w - 100, 20, 100, 60), QSize(w, h)},
        {"touching the bottom edge", QRectF(10, h - 60, 100, 60), QSize(w, h)},
        {"empty", QRectF(), QSize(w, h)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The rows share one live window, so each sets its selection anew; the empty rectangle
        // also removes what the row before had left.
        Live()->View()->Selection().Set(row.selection);
        CScopeView* view = Capture();
        ASSERT_TRUE(view);
        const PackedDib* image = view->Document()->Image();
        EXPECT_EQ(QSize(image->biWidth, std::abs(image->biHeight)), row.expected);
        if (row.expected == QSize(100, 60)) {
            // The cut's top row is live row 20, from column 10.
            const std::size_t wholeStride = DibStride(whole.get());
            // The rows are stored from the bottom up, so row 20 from the top has the index h - 1 -
            // 20, or 1515 at a height of 1536. Column 10 starts 30 bytes in. The cut is 60 rows
            // high, so its top row has the index 59.
            const auto* source = reinterpret_cast<const std::uint8_t*>(whole.get()) + DibPixelOffset(whole.get()) +
                                 std::size_t(h - 1 - 20) * wholeStride + 10 * 3;
            const auto* cut = reinterpret_cast<const std::uint8_t*>(image) + DibPixelOffset(image) +
                              std::size_t(59) * DibStride(image);
            EXPECT_EQ(std::memcmp(source, cut, 100 * 3), 0);
        }
    }
}

TEST_F(CaptureFrameRgb48Test, TheRgb48FormatOfThePreviewGroupGivesA48BitImage)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    // RGB48 is offered while the camera delivers more than 8 bits.
    auto* camera = static_cast<camsdk::ICameraDevice*>(Live()->GetCaptureInterface());
    ASSERT_GE(camera->SetOption(camsdk::kOptionHighBitDepth, 1), 0);
    // The depth was changed directly on the camera, behind the preview group's back. The group has
    // to read the camera again before it can offer the format that was preset.
    main->CameraPane()->Dialog(CameraDialog::Preview)->SetupFromCamera();
    ASSERT_EQ(main->CameraPane()->GetCaptureFormat(), 2);
    CScopeView* view = Capture();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Document()->Image()->biBitCount, 48);
    EXPECT_EQ(view->Document()->Image()->biWidth, LivePicture().ImageWidth());
}

TEST_F(CaptureFrameTest, TheSdkCameraFillsTheCaptureMetadata)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    auto* camera = static_cast<camsdk::ICameraDevice*>(Live()->GetCaptureInterface());
    ASSERT_TRUE(camera);
    // The exposure and gain are asked of the camera itself, so the metadata is compared with what
    // it reports now and not with fixed numbers.
    unsigned us = 0;
    unsigned short gain = 0;
    ASSERT_GE(camera->GetExposureTime(&us), 0);
    ASSERT_GE(camera->GetGain(&gain), 0);

    ImageMetadata meta;
    ClearImageMetadata(meta);
    // Without frame information the camera answers.
    FillCaptureMetadata(Live(), &meta, nullptr, false);
    EXPECT_STREQ(meta.cameraModel, "SCM1200C");
    EXPECT_EQ(meta.exposureNumerator, std::int32_t(us));
    EXPECT_EQ(meta.exposureDenominator, 1000000);
    EXPECT_EQ(meta.gain, gain);
    EXPECT_EQ(meta.monoSwitch, 0);
    EXPECT_EQ(std::strlen(meta.dateTimeOriginal), 19u);
    EXPECT_STREQ(meta.dateTimeOriginal, meta.dateTimeDigitized);
    // The start value 1 means that the check below runs only if the camera itself reported index
    // 0.
    unsigned index = 1;
    ASSERT_GE(camera->GetResolutionIndex(&index), 0);
    if (index == 0) {
        EXPECT_EQ(meta.binning, LivePicture().binning); // index 0: the binning divisor itself
    }
    EXPECT_GT(meta.pixelWidth, 0.0f);

    // With frame information its exposure and gain win.
    VelcorFrameInfo info{};
    // The flags say which members of the frame information count. The exposure is an uneven
    // number, so that the camera's own value is unlikely to pass for it.
    info.flags = VELCOR_FRAMEINFO_EXPOSURE | VELCOR_FRAMEINFO_GAIN | VELCOR_FRAMEINFO_TIME;
    info.exposureUs = 123457;
    // Only the low 16 bits of the gain go into the metadata: 0x10000 | 321 is 65857, and 321
    // arrives. The timestamp is split into two halves in the same spirit, 5 in the low and 2 in
    // the high one.
    info.gain = 0x10000 | 321;
    info.sequence = 9;
    info.timestamp = 0x2'0000'0005ull;
    ClearImageMetadata(meta);
    FillCaptureMetadata(Live(), &meta, &info, false);
    EXPECT_EQ(meta.exposureNumerator, 123457);
    EXPECT_EQ(meta.gain, 321);
    EXPECT_EQ(meta.sequenceNumber, 9u);
    EXPECT_EQ(meta.timeStampLow, 5u);
    EXPECT_EQ(meta.timeStampHigh, 2u);

    // A field the user turned off stays zero.
    const auto idOf = [](const char* key) {
        // Finds a field by its key and turns its position into the id that the definitions use. An
        // unknown key gives -1.
        const auto& fields = g_metadataDefs->Fields();
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].key == QLatin1String(key))
                return MetadataDefs::BuiltInId(int(i));
        return -1;
    };
    // The switch is flipped and not set, so both fields must be on beforehand; otherwise the next
    // line would turn them on.
    ASSERT_TRUE(g_metadataDefs->IsEnabled(QStringLiteral("gain")) && g_metadataDefs->IsEnabled(QStringLiteral("model")));
    ASSERT_TRUE(g_metadataDefs->ToggleEnabled(idOf("gain")) && g_metadataDefs->ToggleEnabled(idOf("model")));
    // The metadata still holds the values of the last call, so without this the gain would stay
    // 321 even if the field was left out.
    ClearImageMetadata(meta);
    FillCaptureMetadata(Live(), &meta, &info, false);
    // The definitions are shared by the whole program, so both fields are turned on again before
    // the checks. The exposure is checked too, to show that the other fields were still filled.
    g_metadataDefs->ToggleEnabled(idOf("gain"));
    g_metadataDefs->ToggleEnabled(idOf("model"));
    EXPECT_EQ(meta.gain, 0);
    EXPECT_STREQ(meta.cameraModel, "");
    EXPECT_EQ(meta.exposureNumerator, 123457);
}

TEST_F(CaptureFrameTest, TheUsersMetadataTextsAndPlaceGoIntoTheCapture)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    const auto idOf = [](const char* key) {
        const auto& fields = g_metadataDefs->Fields();
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].key == QLatin1String(key))
                return MetadataDefs::BuiltInId(int(i));
        return -1;
    };
    // Coordinates are stored in millionths of a degree: 52 + 31/60 + 12/3600 = 52.52 gives
    // 52520000. West counts as negative, so "13.5W" gives -13500000. The checks allow one unit for
    // rounding.
    const struct
    {
        const char* key;
        const char* text;
    } values[] = {{"observer", "Ann Example"}, {"latitude", "52\u00ba31'12\"N"}, {"longitude", "13.5W"}};
    for (const auto& v : values)
        g_metadataDefs->SetMetadataValue(idOf(v.key), QString::fromUtf8(v.text));
    ImageMetadata meta;
    ClearImageMetadata(meta);
    FillCaptureMetadata(Live(), &meta, nullptr, false);
    EXPECT_STREQ(meta.observer, "Ann Example");
    EXPECT_STREQ(meta.copyright, "");
    EXPECT_NEAR(meta.latitude, 52520000, 1);
    EXPECT_NEAR(meta.longitude, -13500000, 1);

    // A place that is not a number leaves both coordinates out.
    g_metadataDefs->SetMetadataValue(idOf("longitude"), QStringLiteral("far west"));
    // The coordinates found before are cleared first, so the zeros below show that this call wrote
    // neither of them, although the latitude by itself is still readable.
    ClearImageMetadata(meta);
    FillCaptureMetadata(Live(), &meta, nullptr, false);
    EXPECT_EQ(meta.latitude, 0);
    EXPECT_EQ(meta.longitude, 0);

    // The texts live in the shared definitions and would turn up in the metadata of later tests.
    for (const auto& v : values)
        g_metadataDefs->SetMetadataValue(idOf(v.key), std::nullopt);
}

TEST_F(CaptureFrameTest, TheMonochromeCameraIsMarkedMonochrome)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200M"));
    ImageMetadata meta;
    ClearImageMetadata(meta);
    FillCaptureMetadata(Live(), &meta, nullptr, false);
    // The same field is 0 for the SCM1200C, so the two tests together show that it follows the
    // camera.
    EXPECT_EQ(meta.monoSwitch, 1);
    EXPECT_STREQ(meta.cameraModel, "SCM1200M");
}

TEST_F(CaptureFrameTest, TheNetworkCameraTakesModelAndSerialFromItsDeviceRecord)
{
    ASSERT_TRUE(Open(VELCOR_KIND_NETWORK, "QNC4K"));
    ImageMetadata meta;
    ClearImageMetadata(meta);
    FillCaptureMetadata(Live(), &meta, nullptr, false);
    const camsdk::NetDeviceInfo& device = Live()->NetDevice();
    // The record's texts are fixed arrays, and qstrnlen stops at their end even if no zero comes
    // before it. The metadata keeps at most 31 characters, so a longer model or serial number is
    // expected cut off there.
    EXPECT_STREQ(meta.cameraModel, QByteArray(device.model, qstrnlen(device.model, 64)).left(31).constData());
    EXPECT_STREQ(meta.serialNumber, QByteArray(device.serial, qstrnlen(device.serial, 128)).left(31).constData());
    EXPECT_EQ(meta.exposureDenominator, 1000000);
    int exposure = 0;
    // The exposure is read through the SDK's own entry and compared with the metadata, which gives
    // it in millionths of a second.
    ASSERT_GE(Program::App().Sdks().quorbel.get_Para(static_cast<QuorbelCamera*>(Live()->GetCaptureInterface()), 1, &exposure), 0);
    EXPECT_EQ(meta.exposureNumerator, exposure);
}

TEST_F(CaptureFrameTest, VideoClassBridgesGiveTheirExposureInMilliseconds)
{
    for (const char* key : {"fbs", "sam"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(Open(VELCOR_KIND_VIDEO_CLASS, key));
        ImageMetadata meta;
        ClearImageMetadata(meta);
        FillCaptureMetadata(Live(), &meta, nullptr, false);
        EXPECT_EQ(meta.exposureDenominator, 1000);
        EXPECT_STRNE(meta.cameraModel, "");
        // Closing goes through the enclosing MDI window. The old live window must really be gone
        // before the next round, because Open is satisfied by any live window that delivers
        // pictures and would otherwise accept this one.
        Live()->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(WaitUntil([] { return !Live(); }, 5000));
    }
}

TEST_F(CaptureFrameTest, ABusyCaptureDisablesTheCommandAndWithoutALiveWindowNothingHappens)
{
    // The capture hot key as the main window hears it.
    const auto pressCaptureKey = [this] {
        // The message is posted straight to the main window, so this test needs no keyboard and no
        // window focus. The events are then processed for a moment, because a posted message takes
        // effect only there.
        ASSERT_NE(main->CaptureHotKey(), 0);
        PostMessage(main, WM_HOTKEY, WPARAM(main->CaptureHotKey()));
        ProcessEvents(50);
    };
    EXPECT_FALSE(CaptureEnabled());
    pressCaptureKey(); // the hot key without a live window
    EXPECT_TRUE(ImageViews().empty());

    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnabled(); }, 15000));
    // Each state is switched on alone and off again. The command must come back after every row,
    // which also proves that the next row starts from an idle camera.
    const struct
    {
        const char* what;
        void (*set)(CScopeFrame*, bool);
    } busy[] = {
        {"still pending", [](CScopeFrame* f, bool on) { f->SetStillPending(on); }},
        {"timed capture", [](CScopeFrame* f, bool on) { f->SetTimedCaptureRunning(on); }},
        {"batch recording", [](CScopeFrame* f, bool on) { f->SetBatchRecording(on); }},
        {"full screen", [](CScopeFrame* f, bool on) { f->SetFullScreenCapture(on); }},
    };
    for (const auto& row : busy) {
        SCOPED_TRACE(row.what);
        row.set(Live(), true);
        EXPECT_FALSE(CaptureEnabled());
        row.set(Live(), false);
        EXPECT_TRUE(CaptureEnabled());
    }
    // The capture hot key takes a picture too.
    const std::size_t before = ImageViews().size();
    pressCaptureKey();
    EXPECT_TRUE(WaitUntil([&] { return ImageViews().size() == before + 1; }, 10000));
}

} // namespace

namespace {

// Mean absolute difference of two 24-bit images of one size; `mirror` compares the
// first with the second mirrored left to right.
double MeanDifference(const PackedDib* a, const PackedDib* b, bool mirror)
{
    // Both images must have the same size, row order and 24 bits, since the stride and the
    // dimensions of the first are used for both.
    const int w = a->biWidth, h = std::abs(a->biHeight);
    const std::size_t stride = DibStride(a);
    const auto* pa = reinterpret_cast<const std::uint8_t*>(a) + DibPixelOffset(a);
    const auto* pb = reinterpret_cast<const std::uint8_t*>(b) + DibPixelOffset(b);
    double sum = 0.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                // Mirrored, column 0 is compared with column w - 1; for a width of 640 that is
                // 639.
                const int xb = mirror ? w - 1 - x : x;
                sum += std::abs(int(pa[y * stride + x * 3 + c]) - int(pb[y * stride + xb * 3 + c]));
            }
    return sum / (double(w) * h * 3);
}

class CaptureStillTest : public CaptureFrameTest
{
protected:
    // Capture Image, then waits for the still's window.
    CScopeView* CaptureStill()
    {
        // The still arrives some time after the command, so the window is waited for. The pending
        // flag and the busy bit 4 must then be clear as well, or the capture command would stay
        // disabled for the next call.
        const std::size_t before = ImageViews().size();
        main->RunCommand(ID_CAPTURE_IMAGE);
        if (!WaitUntil([&] { return ImageViews().size() == before + 1; }, 15000))
            return nullptr;
        EXPECT_TRUE(WaitUntil([] { return !Live()->IsStillPending(); }, 5000));
        EXPECT_EQ(main->CameraPane()->BusyBits() & 4u, 0u);
        return ImageViews().back();
    }
};

TEST_F(CaptureStillTest, ACameraWithAStillResolutionOfItsOwnTakesTheStillRoad)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM5000S"));
    // Preview at the second resolution (the resolution change of the preview group
    // as the live window will carry it out).
    auto* camera = static_cast<camsdk::ICameraDevice*>(Live()->GetCaptureInterface());
    // The resolution is set directly on the camera, which the live window does not hear of.
    // ReadLiveGeometry brings the picture's sizes up to date, and the wait covers the time until
    // frames come in the new size.
    ASSERT_GE(camera->SetResolution(1), 0);
    Live()->ReadLiveGeometry();
    ASSERT_TRUE(WaitUntil([] { return velcor_can_grab(Live()->CaptureHandle(), 0) != 0; }, 5000));
    ASSERT_EQ(LivePicture().videoWidth, 1296);
    // These are the conditions for the still road: a still size must exist and differ from the
    // video size. If they failed, the capture would merely copy the live frame and the test would
    // prove nothing.
    ASSERT_GT(LivePicture().stillWidth, 0);
    ASSERT_NE(LivePicture().stillWidth, LivePicture().videoWidth);
    ASSERT_TRUE(Program::CameraPane()->UsesStillCapture());
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnabled(); }, 15000));
    CScopeView* view = CaptureStill();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Document()->Image()->biWidth, LivePicture().stillWidth);
    EXPECT_EQ(std::abs(view->Document()->Image()->biHeight), LivePicture().stillHeight);
}

TEST_F(CaptureFrameTest, TheCaptureHotKeyCapturesWhileAnotherWindowHasTheFocus)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        SkipOrFailWithoutTool("needs an X11 display");
    // The keys are typed over a connection of their own, so the X server hands them out like those
    // of a real keyboard and the program's key grab has to catch them.
    xcb_connection_t* typing = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(typing));
    const auto disconnect = qScopeGuard([typing] { xcb_disconnect(typing); });
    const XcbKeyGrabber keys(typing); // keycodes only
    const auto press = [&] {
        constexpr xcb_keysym_t kF8 = 0xFFC5, kControlL = 0xFFE3, kAltL = 0xFFE9, kShiftL = 0xFFE1;
        const auto fake = [&](std::uint8_t type, xcb_keysym_t keysym) {
            const xcb_keycode_t code = keys.KeycodeOf(keysym);
            ASSERT_NE(code, 0);
            // Each event a few milliseconds after the one before: a press at the
            // moment of a release is how the server repeats a held key.
            xcb_test_fake_input(typing, type, code, 5, XCB_NONE, 0, 0, 0);
        };
        // The modifiers go down before F8 and come up after it, so that the whole combination is
        // held at the moment F8 is pressed.
        for (xcb_keysym_t key : {kControlL, kAltL, kShiftL, kF8})
            fake(XCB_KEY_PRESS, key);
        for (xcb_keysym_t key : {kF8, kShiftL, kAltL, kControlL})
            fake(XCB_KEY_RELEASE, key);
        xcb_flush(typing);
        // The focus itself is of no interest. Waiting for the reply makes sure that the server has
        // worked through the key events sent before it. The reply belongs to the caller and is
        // freed.
        free(xcb_get_input_focus_reply(typing, xcb_get_input_focus(typing), nullptr));
    };

    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    // The result is left unchecked, so the test goes on even when the display doesn't activate the
    // window in time.
    WaitUntil([&] { return QApplication::activeWindow() == &other; }, 2000);

    {
        SCOPED_TRACE("without a live window the key does nothing");
        press();
        // The condition is never true, so this just runs the event loop for a second and gives a
        // wrongly started capture time to show itself.
        WaitUntil([] { return false; }, 1000);
        EXPECT_TRUE(ImageViews().empty());
    }
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    other.activateWindow();
    WaitUntil([&] { return QApplication::activeWindow() == &other; }, 2000);
    press();
    EXPECT_TRUE(WaitUntil([&] { return ImageViews().size() == 1; }, 10000));
    // Every press counts, also after presses made while one of the program's own
    // windows had the keyboard.
    press();
    EXPECT_TRUE(WaitUntil([&] { return ImageViews().size() == 2; }, 10000));
}

TEST_F(CaptureFrameTest, TheLiveViewShowsTheMagnificationAndTheLiveImageSizeInItsPanes)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    const auto paneShows = [&](UINT pane, const QString& text) {
        return WaitUntil([&] {
            // The panes take their text during a command update, so every poll asks for one;
            // without it the loop might read an old text until the time runs out.
            PostMessage(main, wm::UpdateCommandStates);
            return main->StatusPaneText(pane) == text;
        });
    };
    const QString size = QStringLiteral("%1 %2 %3").arg(LivePicture().ImageWidth()).arg(parlo_string("ids_mul")).arg(LivePicture().ImageHeight());
    EXPECT_TRUE(paneShows(ID_INDICATOR_LIVE_SIZE, size)) << qPrintable(main->StatusPaneText(ID_INDICATOR_LIVE_SIZE));
    EXPECT_TRUE(paneShows(ID_INDICATOR_MAGNIFICATION, parlo_string("ids_pixel") + ": " + parlo_string("ids_na")))
        << qPrintable(main->StatusPaneText(ID_INDICATOR_MAGNIFICATION));

    // "10x" at 2,000,000 pixels per metre, shown in micrometres with 2 decimals.
    const int micrometre = int(std::find_if(LengthUnitTable.begin(), LengthUnitTable.end(),
                                            [](const LengthUnit& u) { return u.factor == 1e6; }) -
                               LengthUnitTable.begin());
    // If no unit has the factor 1e6, the search ends at the size of the table, which this is meant
    // to catch before the number is used as an index.
    ASSERT_LT(micrometre, kLengthUnitSlots);
    const int savedUnit = CurrentLengthUnit, savedDecimals = MeasureOptions().decimals;
    // The unit and the decimals are global settings, so they are put back even when an assertion
    // leaves the test early.
    const auto restore = qScopeGuard([&] {
        CurrentLengthUnit = savedUnit;
        MeasureOptions().decimals = savedDecimals;
    });
    MagEntry& entry = Magnifications()[0];
    const std::u16string name = u"10x";
    std::copy(name.begin(), name.end() + 1, entry.name);
    entry.resolution = 2000000;
    CurrentMagIndex = 0;
    CurrentLengthUnit = micrometre;
    MeasureOptions().decimals = 2;
    // 2,000,000 pixels per metre divided by 1,000,000 micrometres per metre is 2, shown as 2.00
    // with two decimals.
    const QString expected = "10x: 2.00 p/" + LengthUnitTable[std::size_t(micrometre)].abbreviation;
    EXPECT_TRUE(paneShows(ID_INDICATOR_MAGNIFICATION, expected))
        << qPrintable(main->StatusPaneText(ID_INDICATOR_MAGNIFICATION));

    // The video-marker pane of a running camera: where the marker and the water mark are.
    const auto markerText = [&] {
        CommandUi ui(ID_INDICATOR_VIDEO_MARKER);
        AppCommands().RunUpdate(ui);
        return ui.Text();
    };
    EXPECT_EQ(markerText(), QString::fromUtf8("Marker: 0, 0; Watermark: 0, 0; 0.000\u00b0"));
    // Not every source lets its marker be moved. Where it does, only the marker's numbers may
    // change, with the sign kept, while the watermark stays at 0, 0.
    if (velcor_markergeo_can(Live()->CaptureHandle())) {
        velcor_markergeo_move(Live()->CaptureHandle(), 30, -40);
        EXPECT_EQ(markerText(), QString::fromUtf8("Marker: 30, -40; Watermark: 0, 0; 0.000\u00b0"));
    }
}

TEST_F(CaptureStillTest, QuickSaveOnAStillCameraSavesTheStillWhenTheCameraAsksForIt)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM5000S"));
    auto* camera = static_cast<camsdk::ICameraDevice*>(Live()->GetCaptureInterface());
    ASSERT_GE(camera->SetResolution(1), 0);
    Live()->ReadLiveGeometry();
    ASSERT_TRUE(WaitUntil([] { return velcor_can_grab(Live()->CaptureHandle(), 0) != 0; }, 5000));
    ASSERT_TRUE(Program::CameraPane()->UsesStillCapture());
    QTemporaryDir dir;
    // The folder comes from the profile and the rename dialog is turned off, so the save runs
    // through without a question that nobody would answer.
    AppProfile().WriteString(QStringLiteral("QuickSave"), QStringLiteral("Path"), dir.path());
    Program::MainFrame().Settings().startup.quickSaveShowRenameDlg = false;
    // What the start-up reads from the profile; this test frame has no start-up.
    const auto restore = qScopeGuard([saved = theApp.AutoSaveExtension] { theApp.AutoSaveExtension = saved; });
    theApp.AutoSaveExtension = QStringLiteral("png");
    MessageBoxRecorder boxes;
    const std::size_t before = ImageViews().size();
    // Quick Save asks the camera for its still, which comes back as the camera's
    // capture request with action 2: that request saves it.
    Live()->View()->Commands().Save().QuickSave();
    const auto files = [&] { return QDir(dir.path()).entryList(QDir::Files); };
    // The wait ends on a file or on a message box, so a failed save is reported at once with its
    // text and not only as a time-out.
    ASSERT_TRUE(WaitUntil([&] { return !files().isEmpty() || !boxes.Boxes().empty(); }, 15000));
    ASSERT_TRUE(boxes.Boxes().empty()) << qPrintable(boxes.Texts().join(u'|'));
    ASSERT_EQ(files().size(), 1);
    const QString path = QDir(dir.path()).filePath(files().front());
    EXPECT_TRUE(WaitUntil([&] { return Live()->QuickSaveStatus().endsWith(path); }, 5000))
        << qPrintable(Live()->QuickSaveStatus());
    // The still went into the file, so no image window may have opened for it.
    EXPECT_EQ(ImageViews().size(), before);
    EXPECT_TRUE(WaitUntil([] { return !Live()->IsStillPending(); }, 5000));
    // The file is read back to see that it has the still's width and not that of the preview. The
    // image belongs to the caller and goes back through Tessaro_Free.
    PackedDib* saved = Tessaro_Open(path, nullptr);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->biWidth, LivePicture().stillWidth);
    Tessaro_Free(saved);
}

TEST_F(CaptureStillTest, TheNetworkCameraCapturesItsStillAndItArrivesMirroredWithAHorizontalFlip)
{
    ASSERT_TRUE(Open(VELCOR_KIND_NETWORK, "QNC200"));
    ASSERT_TRUE(Live()->NetworkStill());
    CScopeView* plain = CaptureStill();
    ASSERT_TRUE(plain);
    const camsdk::NetDeviceInfo& device = Live()->NetDevice();
    // A device record with a still width of zero has no still size of its own; the still then has
    // the size of the video.
    const int width = device.stillWidth ? int(device.stillWidth) : LivePicture().videoWidth;
    EXPECT_EQ(plain->Document()->Image()->biWidth, width);

    auto* camera = static_cast<QuorbelCamera*>(Live()->GetCaptureInterface());
    // The flip is set through the SDK on the running camera, so the second still shows the same
    // scene mirrored.
    ASSERT_GE(Program::App().Sdks().quorbel.put_Para(camera, camsdk::kNetHFlip, 1), 0);
    CScopeView* flipped = CaptureStill();
    ASSERT_TRUE(flipped);
    ASSERT_EQ(flipped->Document()->Image()->biWidth, plain->Document()->Image()->biWidth);
    // Comparing the second image mirrored must give less than half the difference of the plain
    // comparison. Asking for a clear ratio, and not for equality, leaves room for noise.
    EXPECT_LT(MeanDifference(plain->Document()->Image(), flipped->Document()->Image(), true),
              MeanDifference(plain->Document()->Image(), flipped->Document()->Image(), false) / 2);
    Program::App().Sdks().quorbel.put_Para(camera, camsdk::kNetHFlip, 0);
}

TEST_F(CaptureStillTest, TheFourKCamerasJpegStillIsDecodedAtItsStillSize)
{
    ASSERT_TRUE(Open(VELCOR_KIND_NETWORK, "QNC4K"));
    CScopeView* view = CaptureStill();
    ASSERT_TRUE(view);
    const PackedDib* image = view->Document()->Image();
    EXPECT_EQ(image->biWidth, 3840);
    EXPECT_EQ(std::abs(image->biHeight), 2160);
    EXPECT_EQ(image->biBitCount, 24);
    // A picture, not a blank: its rows differ.
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(image) + DibPixelOffset(image);
    const std::size_t stride = DibStride(image);
    // Row 0 is compared with row 1080, halfway down the 2160 rows. An image of one colour would
    // make them equal.
    EXPECT_NE(std::memcmp(pixels, pixels + stride * 1080, stride), 0);
}

TEST_F(CaptureStillTest, AStillOfAnotherCompressionOrCutShortIsDroppedAndTheBusyStateCleared)
{
    ASSERT_TRUE(Open(VELCOR_KIND_NETWORK, "QNC200"));
    // A first still makes the main window the receiver of stills.
    ASSERT_TRUE(CaptureStill());
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = 64;
    header.biHeight = 48;
    header.biPlanes = 1;
    header.biBitCount = 24;
    // A row of 64 pixels at 24 bits takes 192 bytes, so the whole image has 192 x 48 = 9216 bytes.
    // The row "cut short" hands over 9215, a single byte too few.
    const QByteArray pixels(int(DibStride(&header)) * 48, '\x40');
    struct Row
    {
        const char* what;
        std::uint32_t compression;
        qsizetype size;
        bool opens;
    };
    const Row rows[] = {
        {"whole", 0, pixels.size(), true},
        {"another compression", 0x34363248 /* "H264" */, pixels.size(), false},
        {"cut short", 0, pixels.size() - 1, false},
        {"no data", 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The program is put into the state of waiting for a still, with both the pending flag and
        // the busy bit 4 set. Otherwise the checks below would find them clear without anyone
        // having cleared them.
        Live()->SetStillPending(true);
        main->CameraPane()->NotifyCaptureState(1, 4);
        header.biCompression = row.compression;
        const std::size_t before = ImageViews().size();
        // The callback is called directly, as a camera would, with a header and data that need not
        // belong together.
        OnStillCaptured(pixels.constData(), unsigned(row.size), &header, nullptr);
        // The callback posts to the window that asked last; here, the main window.
        QCoreApplication::sendPostedEvents(main, MessageEvent::EventType());
        // The message was delivered just before; this handles what it set off in turn, so the
        // window count is final.
        QCoreApplication::processEvents();
        EXPECT_EQ(ImageViews().size(), before + (row.opens ? 1 : 0));
        EXPECT_FALSE(Live()->IsStillPending());
        // A dropped still has to clear the state just like one that opens; if it didn't, the
        // capture command would stay disabled.
        EXPECT_EQ(main->CameraPane()->BusyBits() & 4u, 0u);
    }
}

} // namespace

namespace {

// The FITS writers as the capture calls them.
struct FitsCall
{
    // The start values can't come from a real call: no writer has the number 0 and no exposure is
    // negative.
    int writer = 0; // 1 image, 2 one plane
    double exposure = -1;
    std::uint32_t gain = 0;
    QByteArray model;
    bool onePlaneIfGrey = false;
};
// The writers are lambdas without captures, so they leave their arguments here.
FitsCall g_fitsCall;

TEST(CaptureFitsTest, ARawFrameGoesToTheOnePlaneWriterAndAnythingElseToTheImageWriter)
{
    // Both writers only record what they were asked to do and report success with 0, so the path
    // below never becomes a file.
    FitsWriters services;
    services.image = [](const QString&, const PackedDib*, const FitsWriteOptions& options) {
        g_fitsCall = {1, options.exposure, options.gain, options.cameraModel, options.onePlaneIfGrey};
        return 0;
    };
    services.mono = [](const QString&, const PackedDib*, const FitsWriteOptions& options) {
        g_fitsCall = {2, options.exposure, options.gain, options.cameraModel, false};
        return 0;
    };
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = 4;
    header.biHeight = 4;
    header.biPlanes = 1;
    header.biBitCount = 16;
    ImageMetadata meta;
    ClearImageMetadata(meta);
    meta.gain = 7;
    std::strcpy(meta.cameraModel, "ATR3CMOS08300KPA");
    meta.monoSwitch = 1;
    struct Row
    {
        std::uint32_t compression;
        std::int32_t numerator, denominator;
        int writer;
        double exposure;
    };
    // 250000 / 1000000 gives 0.25 seconds and 1 / 8 gives 0.125. A denominator of zero or a
    // negative numerator gives 0.0, so no division by zero and no negative time reaches a file.
    const Row rows[] = {
        {0x47425247 /* a mosaic code */, 250000, 1000000, 2, 0.25},
        {0, 1, 8, 1, 0.125},
        {0, 5, 0, 1, 0.0},
        {0, -1, 1000, 1, 0.0},
    };
    for (const Row& row : rows) {
        header.biCompression = row.compression;
        meta.exposureNumerator = row.numerator;
        meta.exposureDenominator = row.denominator;
        // The record is emptied before each row, so a call that never happened can't pass with the
        // values of the one before.
        g_fitsCall = {};
        EXPECT_TRUE(WriteCaptureFits(services, &header, &meta, 0, 1, QStringLiteral("/tmp/x.fit")));
        EXPECT_EQ(g_fitsCall.writer, row.writer);
        EXPECT_DOUBLE_EQ(g_fitsCall.exposure, row.exposure);
        EXPECT_EQ(g_fitsCall.gain, 7u);
        EXPECT_EQ(g_fitsCall.model, "ATR3CMOS08300KPA");
        EXPECT_EQ(g_fitsCall.onePlaneIfGrey, row.writer == 1);
    }
    // Without writers nothing is written.
    services.image = nullptr;
    header.biCompression = 0;
    // The one-plane writer is still there, but a frame without a mosaic code must not fall back on
    // it.
    EXPECT_FALSE(WriteCaptureFits(services, &header, &meta, 0, 1, QStringLiteral("/tmp/x.fit")));
}

} // namespace

namespace {

// Changing the live source's geometry through the preview group and the setters.
class LiveGeometryChangeTest : public CaptureStillTest
{
protected:
    // The two models with stills of their own besides the usual ones.
    LiveGeometryChangeTest() { cameras.wrenloxModels = "SCM1200C,SCM3000ST,SCM1600S1"; }

    void SetUp() override
    {
        CaptureStillTest::SetUp();
        if (!Program::Started() || IsSkipped())
            return;
        // Region presets saved in the profile would change the geometry these tests measure, so
        // the section is emptied before and after each test.
        AppProfile().DeleteSection(QStringLiteral("Roi"));
        // Boxes are answered with OK and their texts kept. The handler holds a pointer to this
        // fixture, so TearDown removes it before anything else.
        SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            boxes << request.text;
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler({});
        AppProfile().DeleteSection(QStringLiteral("Roi"));
        CaptureStillTest::TearDown();
    }

    CCameraPreviewDlg* Preview() const
    {
        return static_cast<CCameraPreviewDlg*>(main->CameraPane()->Dialog(CameraDialog::Preview));
    }
    // The combos carry their control number as object name. A number without a combo gives null.
    QComboBox* Combo(int id) const { return Preview()->findChild<QComboBox*>(QString::number(id)); }
    // The user's choice in a combo of the preview group; the main window takes what
    // it posts.
    void Choose(int id, int index)
    {
        Combo(id)->setCurrentIndex(index);
        // Setting the index in code does not send the signal for a user's choice, so it is sent by
        // hand. The group then posts a message to the main window, which is delivered by the
        // processing of events that follows.
        emit Combo(id)->activated(index);
        QCoreApplication::processEvents();
    }
    camsdk::ICameraDevice* Camera() const { return static_cast<camsdk::ICameraDevice*>(Live()->GetCaptureInterface()); }
    QRect CameraRoi() const
    {
        unsigned x = 0, y = 0, w = 0, h = 0;
        // The region is read from the camera itself, which shows that a change got there and not
        // just into the program's own picture.
        Camera()->GetRoi(&x, &y, &w, &h);
        return QRect(int(x), int(y), int(w), int(h));
    }
    bool WaitForVideo(int width, int height)
    {
        return WaitUntil([=] { return LivePicture().videoWidth == width && LivePicture().videoHeight == height; },
                         10000);
    }

    QStringList boxes;
};

TEST_F(LiveGeometryChangeTest, APreviewResolutionChosenInTheGroupReachesTheLiveView)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    const QString x = parlo_string(QStringLiteral("ids_mul"));
    QStringList items;
    for (int i = 0; i < Combo(preview_ids::kPreview)->count(); ++i)
        items << Combo(preview_ids::kPreview)->itemText(i);
    EXPECT_EQ(items, (QStringList{"2048 " + x + " 1536", "1024 " + x + " 768", "680 " + x + " 510"}));

    Choose(preview_ids::kPreview, 1);
    // The choice passes through a posted message and the camera has to restart its stream, so the
    // size is waited for and not read at once.
    ASSERT_TRUE(WaitForVideo(1024, 768));
    EXPECT_EQ(LivePicture().ImageWidth(), 1024);
    EXPECT_EQ(LivePicture().ImageHeight(), 768);
    unsigned index = 0;
    Camera()->GetResolutionIndex(&index);
    EXPECT_EQ(index, 1u);
    CScopeView* view = Live()->View();
    ASSERT_TRUE(WaitUntil([&] { return velcor_can_grab(Live()->CaptureHandle(), 0) != 0; }, 5000));
    EXPECT_EQ(view->ZoomedSize(), QSize(LivePicture().ZoomedWidth(), LivePicture().ZoomedHeight()));
    const auto& thirds = view->GuideRect().Guides();
    // The guide lines follow the new size: the third value is 1024 - 341.33 = 682.67 and the
    // fourth 768 - 256 = 512.
    EXPECT_FLOAT_EQ(thirds[2], 1024.0f - 1024.0f / 3);
    EXPECT_FLOAT_EQ(thirds[3], 768.0f - 768.0f / 3);
    EXPECT_EQ(view->Live()->SensorRoiRect(), QRectF(0, 0, 1024, 768));
    // A resolution the camera does not have changes nothing.
    view->Live()->CameraRect(OverlayExposure).handle = 5;
    // The handle serves as a tell-tale: a geometry change that is carried out sets it to -1, so
    // finding the 5 again proves that nothing was done.
    SetLiveResolution(Live(), 7, false);
    EXPECT_EQ(LivePicture().videoWidth, 1024);
    EXPECT_EQ(view->Live()->CameraRect(OverlayExposure).handle, 5);

    // A default region of resolution 1: the change back to it puts it on the camera,
    // and a source start hands it to the library.
    const auto* model = static_cast<const camsdk::CameraModel*>(Live()->Model());
    // The preset is saved under the model's name followed by the resolution index, "SCM1200C1".
    // Its size is 612 - 100 = 512 by 444 - 60 = 384.
    RoiPreset preset;
    preset.left = 100;
    preset.top = 60;
    preset.right = 612;
    preset.bottom = 444;
    preset.def = 1;
    preset.name = QStringLiteral("centre");
    AppProfile().WriteBinary("Roi", "SCM1200C1", WriteRoiPresets(*model, 1, {preset}));
    // The array is indexed by resolution. Entry 1 holds the preset, while entry 0, for which none
    // was saved, stays zero.
    const VelcorRect* rois = Live()->LiveServices().defaultRois(model);
    ASSERT_TRUE(rois);
    EXPECT_EQ(rois[1].left, 100);
    EXPECT_EQ(rois[1].bottom, 444);
    EXPECT_EQ(rois[0].right, 0);

    // Resolution 1 is already in use, and a default region is put on the camera by a change of
    // resolution. The test therefore goes to 0 and comes back.
    Choose(preview_ids::kPreview, 0);
    ASSERT_TRUE(WaitForVideo(2048, 1536));
    Choose(preview_ids::kPreview, 1);
    ASSERT_TRUE(WaitForVideo(1024, 768));
    EXPECT_EQ(CameraRoi(), QRect(100, 60, 512, 384));
    EXPECT_TRUE(LivePicture().roiOn);
    EXPECT_TRUE(WaitUntil([] { return LivePicture().ImageWidth() == 512 && LivePicture().ImageHeight() == 384; }, 5000));
}

TEST_F(LiveGeometryChangeTest, BinningRotationAndTheRegionCommand)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    CScopeView* view = Live()->View();
    ASSERT_EQ(LivePicture().ImageWidth(), 2048);

    // The live picture keeps 2 as the divisor, so 2048 x 1536 becomes 1024 x 768, while the
    // camera's option holds the full value 0x12.
    SetLiveBinning(Live(), 0x12, false);
    EXPECT_EQ(LivePicture().binning, 2);
    EXPECT_EQ(LivePicture().ImageWidth(), 1024);
    EXPECT_EQ(LivePicture().ImageHeight(), 768);
    int option = 0;
    Camera()->GetOption(23, &option);
    EXPECT_EQ(option, 0x12);
    // The camera's value again does nothing (no drag is ended), unless forced.
    view->Live()->CameraRect(OverlayExposure).handle = 5;
    SetLiveBinning(Live(), 0x12, false);
    EXPECT_EQ(view->Live()->CameraRect(OverlayExposure).handle, 5);
    // Forced, the same value is carried out again, which shows in the handle being reset to -1.
    SetLiveBinning(Live(), 0x12, true);
    EXPECT_EQ(view->Live()->CameraRect(OverlayExposure).handle, -1);
    SetLiveBinning(Live(), 1, false);
    EXPECT_EQ(LivePicture().ImageWidth(), 2048);

    // A quarter turn swaps the sides: 2048 x 1536 becomes 1536 x 2048. Going back to 0 restores
    // the width for the steps below.
    SetLiveRotation(Live(), 90, false);
    EXPECT_EQ(LivePicture().ImageWidth(), 1536);
    EXPECT_EQ(LivePicture().ImageHeight(), 2048);
    SetLiveRotation(Live(), 0, false);
    EXPECT_EQ(LivePicture().ImageWidth(), 2048);

    // Apply on a drawn selection sets the camera's region.
    view->Live()->SetSensorRoiRect(QRectF(101, 100, 400, 300));
    ApplyRoiToView(Live(), true);
    // The odd left edge is made even; the width is kept.
    EXPECT_EQ(CameraRoi(), QRect(100, 100, 400, 300));
    EXPECT_EQ(LivePicture().ImageWidth(), 400);
    int x = 0, y = 0, w = 0, h = 0;
    // The selection is counted from the region's corner and not from the sensor's, so after the
    // region is applied it starts at 0, 0.
    EXPECT_TRUE(GetRoiInSensorPixels(Live(), &x, &y, &w, &h));
    EXPECT_EQ(QRect(x, y, w, h), QRect(0, 0, 400, 300)); // the selection is the whole region now
    // The same region again calls nothing: the drag state stays.
    view->Live()->SetSensorRoiRect(QRectF(0, 0, 400, 300));
    view->Live()->CameraRect(OverlayExposure).handle = 5;
    ApplyRoiToView(Live(), true);
    EXPECT_EQ(view->Live()->CameraRect(OverlayExposure).handle, 5);
    // 16 pixels high is too small: the region stays.
    view->Live()->SetSensorRoiRect(QRectF(0, 0, 100, 16));
    // The refusal must leave the old region on the camera and tell the user; the fixture's handler
    // has collected the text of the box.
    ApplyRoiToView(Live(), true);
    EXPECT_EQ(boxes, QStringList{parlo_string(QStringLiteral("ids_roitosmall"))});
    EXPECT_EQ(CameraRoi(), QRect(100, 100, 400, 300));

    ApplyRoiToView(Live(), false);
    EXPECT_FALSE(LivePicture().roiOn);
    EXPECT_EQ(LivePicture().ImageWidth(), 2048);
    // Clearing without a region does nothing.
    view->Live()->CameraRect(OverlayExposure).handle = 5;
    // With no region set there is nothing to remove, and the handle shows that the geometry was
    // not touched.
    ApplyRoiToView(Live(), false);
    EXPECT_EQ(view->Live()->CameraRect(OverlayExposure).handle, 5);
}

TEST_F(LiveGeometryChangeTest, AnotherStillResolutionIsPostedAndTheNextCaptureHasItsSize)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM3000ST"));
    ASSERT_TRUE(Combo(preview_ids::kStill)->isEnabled());
    Choose(preview_ids::kStill, 1);
    // The choice is posted and the live window carries it out later, so the new still size is
    // waited for before the capture.
    ASSERT_TRUE(WaitUntil([] { return LivePicture().stillWidth == 1536; }, 5000));
    EXPECT_EQ(LivePicture().stillHeight, 1024);
    // The repeated preview size: differing selections take the still road.
    EXPECT_TRUE(Program::CameraPane()->UsesStillCapture());
    CScopeView* still = CaptureStill();
    ASSERT_TRUE(still);
    EXPECT_EQ(still->Document()->Image()->biWidth, 1536);
    EXPECT_EQ(std::abs(still->Document()->Image()->biHeight), 1024);
}

// The mean difference of each sample of `part` from the samples of `whole` under it
// when its top left lies at `at` (both 24-bit): a few levels of sensor noise where
// both show the same part of the scene.
double MeanDifference(const PackedDib* part, const PackedDib* whole, QPoint at)
{
    // The part must lie completely inside the whole at this offset; nothing here checks that. Rows
    // are fetched one by one because the two images have different strides.
    const int width = part->biWidth, height = std::abs(part->biHeight);
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* a = DibRow(part, y);
        const std::uint8_t* b = DibRow(whole, at.y() + y) + 3 * at.x();
        for (int i = 0; i < 3 * width; ++i)
            sum += std::abs(int(a[i]) - int(b[i]));
    }
    // The sum is divided by the number of samples, three per pixel, so images of different sizes
    // can share one threshold.
    return sum / (3.0 * width * height);
}

// A still taken at another resolution than the preview's is cut to the default
// region preset of its resolution, or to the part of the selection inside it.
TEST_F(LiveGeometryChangeTest, AStillAtAnotherResolutionIsCutToItsDefaultRegion)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM3000ST"));
    // Preview resolution 0 and still resolution 1: both 1536 x 1024.
    Choose(preview_ids::kStill, 1);
    ASSERT_TRUE(WaitUntil([] { return LivePicture().stillWidth == 1536; }, 5000));
    ASSERT_TRUE(Program::CameraPane()->UsesStillCapture());
    // This still is taken before any preset is saved, so it is whole and serves as the reference
    // for every cut below.
    CScopeView* whole = CaptureStill();
    ASSERT_TRUE(whole);
    const PackedDib* wholeImage = whole->Document()->Image();
    ASSERT_EQ(QSize(wholeImage->biWidth, std::abs(wholeImage->biHeight)), QSize(1536, 1024));

    // The second preset of resolution 1 is its default.
    const auto* model = static_cast<const camsdk::CameraModel*>(Live()->Model());
    // The first preset is not marked as default, so picking it by its place in the list would give
    // a corner of 64 x 64 and fail.
    RoiPreset other, region;
    other.right = other.bottom = 64;
    other.name = QStringLiteral("corner");
    region.left = 200;
    region.top = 100;
    region.right = 600;
    region.bottom = 400;
    region.def = 1;
    region.name = QStringLiteral("centre");
    AppProfile().WriteBinary("Roi", "SCM3000ST1", WriteRoiPresets(*model, 1, {other, region}));

    const struct
    {
        const char* what;
        QRectF selection; // in live pixels, here the still's too
        QRect expected;   // in the still
    } rows[] = {
        {"no selection: the region", QRectF(), QRect(200, 100, 400, 300)},
        {"the part of the selection in the region", QRectF(400, 300, 400, 300), QRect(400, 300, 200, 100)},
        {"a selection missing the region: the region", QRectF(900, 600, 100, 100), QRect(200, 100, 400, 300)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Live()->View()->Selection().Set(row.selection);
        CScopeView* still = CaptureStill();
        ASSERT_TRUE(still);
        const PackedDib* image = still->Document()->Image();
        ASSERT_EQ(QSize(image->biWidth, std::abs(image->biHeight)), row.expected.size());
        // The scene stands still: the cut shows what the whole still showed there,
        // and not what lies beside it.
        EXPECT_LT(MeanDifference(image, wholeImage, row.expected.topLeft()), 4.0);
        // Moved by 37 and 23 pixels the same comparison must fail clearly. Without this, a scene
        // with little detail would pass the first check wherever the cut was made.
        EXPECT_GT(MeanDifference(image, wholeImage, row.expected.topLeft() + QPoint(37, 23)), 8.0);
    }

    // At the preview's own resolution the camera applies the region itself: the
    // still is whole.
    Live()->View()->Selection().Set(QRectF());
    // Still resolution 0 is the preview's own, so its preset must not be cut out again: the still
    // keeps the full width of 3072.
    Choose(preview_ids::kStill, 0);
    ASSERT_TRUE(WaitUntil([] { return LivePicture().stillWidth == 3072; }, 5000));
    AppProfile().WriteBinary("Roi", "SCM3000ST0", WriteRoiPresets(*model, 0, {region}));
    ASSERT_TRUE(Program::CameraPane()->UsesStillCapture());
    CScopeView* still = CaptureStill();
    ASSERT_TRUE(still);
    EXPECT_EQ(still->Document()->Image()->biWidth, 3072);
}

TEST_F(LiveGeometryChangeTest, ANetworkCameraWithAFixedCaptureSize)
{
    const QString x = parlo_string(QStringLiteral("ids_mul"));
    auto items = [&](int id) {
        QStringList list;
        for (int i = 0; i < Combo(id)->count(); ++i)
            list << Combo(id)->itemText(i);
        return list;
    };
    // A fixed capture size is the one still choice; choosing it posts nothing.
    ASSERT_TRUE(Open(VELCOR_KIND_NETWORK, "QNC4K"));
    EXPECT_EQ(items(1147), QStringList{"3840 " + x + " 2160"});
    EXPECT_TRUE(Combo(preview_ids::kStill)->isEnabled());
    EXPECT_EQ(Preview()->StillFlags(), CCameraPreviewDlg::StillFixed);
    // The width is noted before the only entry is chosen. Choose delivers posted messages, so a
    // change would already have shown up when it is compared.
    const int stillWidth = LivePicture().stillWidth;
    Choose(preview_ids::kStill, 0);
    EXPECT_EQ(LivePicture().stillWidth, stillWidth);
    // Another preview size is posted and the live video takes it.
    ASSERT_GT(Combo(preview_ids::kPreview)->count(), 1);
    // Takes an entry that differs from the current one, whatever the camera started with. Its text
    // has the form width, sign, height, so the first and last words are the size to wait for.
    const int other = Combo(preview_ids::kPreview)->currentIndex() == 0 ? 1 : 0;
    const QStringList size = Combo(preview_ids::kPreview)->itemText(other).split(u' ');
    Choose(preview_ids::kPreview, other);
    EXPECT_TRUE(WaitForVideo(size.first().toInt(), size.last().toInt()));
    // Another codec: the stream goes on.
    SetLiveCodec(Live(), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(WaitUntil([] { return velcor_can_grab(Live()->CaptureHandle(), 0) != 0; }, 5000));
    EXPECT_TRUE(Live()->GetCaptureInterface());
    // The preview group and the live window must still share the same camera after the change of
    // codec, or settings would go to one that is no longer shown.
    EXPECT_EQ(main->CameraPane()->Camera(), Live()->GetCaptureInterface());
}

TEST_F(LiveGeometryChangeTest, AVideoClassCameraPostsPackedSizes)
{
    const QString x = parlo_string(QStringLiteral("ids_mul"));
    auto items = [&](int id) {
        QStringList list;
        for (int i = 0; i < Combo(id)->count(); ++i)
            list << Combo(id)->itemText(i);
        return list;
    };
    // Each size once, whatever FourCCs offer it; a choice is posted as a packed size.
    ASSERT_TRUE(Open(VELCOR_KIND_VIDEO_CLASS, "uvc"));
    EXPECT_EQ(items(1143), (QStringList{"640 " + x + " 480", "1280 " + x + " 720", "1920 " + x + " 1080"}));
    EXPECT_EQ(items(1147), (QStringList{"1920 " + x + " 1080", "2592 " + x + " 1944"}));
    // The width sits in the low 16 bits and the height above them: 1280 + 720 x 65536 = 47187200.
    EXPECT_EQ(Combo(preview_ids::kPreview)->itemData(1).toInt(), 1280 | (720 << 16));
    Choose(preview_ids::kPreview, 1);
    ASSERT_TRUE(WaitForVideo(1280, 720));
    Choose(preview_ids::kStill, 1);
    EXPECT_TRUE(WaitUntil([] { return LivePicture().stillWidth == 2592; }, 5000));
    // Changing the FourCC must leave the chosen size alone and frames have to keep coming. Setting
    // 0 afterwards takes the choice back.
    SetLiveCodec(Live(), int(camsdk::MakeFourCc('Y', 'U', 'Y', 'V')));
    EXPECT_EQ(velcor_get_fourcc(Live()->CaptureHandle()), camsdk::MakeFourCc('Y', 'U', 'Y', 'V'));
    EXPECT_EQ(LivePicture().videoWidth, 1280);
    EXPECT_TRUE(WaitUntil([] { return velcor_can_grab(Live()->CaptureHandle(), 0) != 0; }, 5000));
    SetLiveCodec(Live(), 0);
    EXPECT_EQ(velcor_get_fourcc(Live()->CaptureHandle()), 0u);
}

} // namespace

namespace {

// Tessaro's saved file read back: whether the column and the row hold only `color`.
bool LineOfColour(const QImage& image, int position, bool vertical, QRgb color)
{
    const int n = vertical ? image.height() : image.width();
    for (int i = 0; i < n; ++i)
        if ((vertical ? image.pixel(position, i) : image.pixel(i, position)) != color)
            return false;
    // An image without any pixels in that direction has no line, so it counts as a failure and not
    // as a match.
    return n > 0;
}

} // namespace

TEST_F(CaptureFrameTest, ACaptureWithTheGridSettingHoldsTheUserLinesInTheSavedFile)
{
    // The setting is stored in the profile, so the guard turns it off even if an assertion ends
    // the test early.
    const auto restore = qScopeGuard([] { AppProfile().WriteInt("Settings", "CaptureWithGrid", 0); });
    ASSERT_TRUE(Open(VELCOR_KIND_VIDEO_CLASS, "uvc"));
    ASSERT_TRUE(WaitUntil([&] { return CaptureEnabled(); }, 15000));
    AppProfile().WriteInt("Settings", "CaptureWithGrid", 1);
    CScopeView* live = Live()->View();
    // One vertical line at column 50 and one horizontal line at row 30, the two positions looked
    // up in the saved file.
    live->Grid().SetGridLines({GridLine{GridLine::Vertical, 50, 0.0}, GridLine{0, 30, 0.0}});
    live->Grid().SetGridStyle(2);
    const auto style = qScopeGuard([live] { live->Grid().SetGridStyle(0); });

    CScopeView* view = Capture();
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->Document()->Image());
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.png");
    ImageFileInfo info;
    ClearImageFileInfo(info);
    // PNG stores the pixels without loss, so the lines can be compared with their exact colour.
    ASSERT_TRUE(Tessaro_Save(path, view->Document()->Image(), &info));
    const QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    const std::uint32_t c = Program::MainFrame().Settings().view.gridColor;
    // The setting keeps red in the lowest byte and blue in the third, while qRgb takes them as
    // separate values, so they are taken apart first.
    const QRgb grid = qRgb(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
    EXPECT_TRUE(LineOfColour(saved, 50, true, grid));
    EXPECT_TRUE(LineOfColour(saved, 30, false, grid));
    // The column beside the line must differ somewhere; this rules out an image that is filled
    // with the grid colour throughout.
    EXPECT_FALSE(LineOfColour(saved, 51, true, grid));
}
