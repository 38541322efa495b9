// What the live window asks of the user and of the camera, with the simulated
// cameras in the program as its start-up assembles it: the calibrate command's
// checks of the live picture, renaming a camera from its diagnosis, the capture
// library's dark-field progress in the camera pane, and the exposure the colour
// composite records of each kind of camera.

#include "app/CameraSdks.h"
#include "compose/composite/ColorCompositeIds.h"
#include "app/CaptureDevices.h"
#include "core/Magnifications.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "core/TextFormat.h"
#include "camera/CameraGroups.h"
#include "camera/CameraBaseDlg.h"
#include "camera/CameraPane.h"
#include "camera/CorrectionIds.h"
#include "capture/LiveSetters.h"
#include "compose/composite/ColorCompositeDlg.h"
#include "compose/composite/DyePicker.h"
#include "compose/composite/DyePickerIds.h"
#include "libs/camsdk/QuorbelExports.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/VideoClassInterfaces.h"
#include "libs/velcor/velcor.h"
#include "platform/CommandRouter.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "res/CommandIds.h"
#include "res/OtherCommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"
#include "view/LiveViewPart.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "view/ViewCalibrationLine.h"
#include "view/ViewGuideRect.h"
#include "view/WrenloxNameDlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// Answers the next modal dialog of type T (polled, as a user would find it).
template <class T>
void AnswerDialog(std::function<void(T&)> act)
{
    // The try lives on the heap because this function returns before the dialog is there; the
    // timers then run from whichever event loop is active, the modal dialog's own included.
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [act, attempt] {
        // No dialog, or one of another type, means another try in 10 ms, with no limit on their
        // number. Arm this only for a dialog that will come, and before waiting for what the
        // dialog brings about.
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // The tries hold themselves through `attempt`; the one that finds the
            // dialog (a copy the timer owns) ends that hold.
            *attempt = nullptr;
            act(*dialog);
            return;
        }
        QTimer::singleShot(10, *attempt);
    };
    QTimer::singleShot(0, *attempt);
}

// The message a check expects, filled from the program's own text table, so the tests name a key
// and its values and do not depend on the wording.
QString Filled(const char16_t* key, const QStringList& values)
{
    return FillTextFields(Text(key), values);
}

// The program with a camera of each kind: the camera SDK's, a network camera, a
// plain video-class camera and one behind the his bridge chip.
class LiveRequestsTest : public OrdinaryProgramTest
{
protected:
    // The cameras are chosen in the constructor because it runs before SetUp, where the base
    // fixture takes over.
    LiveRequestsTest()
    {
        cameras.networkModels = "QNC4K";
        cameras.videoClassModels = "uvc,his10";
    }

    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        // A skip raised in the base's SetUp only returns from that function, so it has to be asked
        // for here before the main window is used.
        if (IsSkipped())
            return;
        Program::MainWindow()->resize(1600, 1200);
    }

    void TearDown() override
    {
        // The composite tests leave their window open; it is closed before the base fixture's
        // teardown runs.
        if (QWidget* window = Program::App().Composites().Live().Window())
            window->close();
        OrdinaryProgramTest::TearDown();
        // The environment belongs to the whole process, and the unplugging test changes this
        // variable, so the usual camera is put back for the tests that follow.
        qputenv("WRENLOX_MODELS", "SCM1200C");
    }

    static CMainFrame& Main() { return Program::MainFrame(); }
    static CVideoFrame* Live() { return Program::LiveWindow(); }
    // Live() is looked up anew at each call and can be null; View() goes through it unchecked, so
    // call View() only once Open has succeeded.
    static CScopeView* View() { return Live()->View(); }

    // Opens a device from the Capture menu by kind and name (the model of a
    // video-class camera) and waits for its first frames.
    bool Open(int kind, const char* key)
    {
        // A video-class key such as "uvc" is matched against the end of the path, "#uvc". For the
        // other kinds the key may be the device's name or the path's end after a colon.
        const std::vector<CaptureDevice>& devices = *theApp.Devices().List();
        const QString k = QString::fromLatin1(key);
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const CaptureDevice& d = devices[i];
            // By the device path: a renamed camera keeps it.
            const bool match = kind == VELCOR_KIND_VIDEO_CLASS ? d.path.endsWith(u'#' + k)
                                                               : d.name == k || d.path.endsWith(u':' + k);
            if (d.kind == kind && match) {
                // The command's number is the device's place in the list, so the index must be
                // counted over all devices and not only over those of the wanted kind.
                Program::RunCommand(ID_DEVICE_FIRST + UINT(i));
                return WaitUntil(
                    [] {
                        // Every condition has to hold at once: the window and its source exist,
                        // the picture has a size, the source is running and the guide rectangle is
                        // laid out. The tests change zoom and binning right after Open and depend
                        // on this. A wait that runs out returns false.
                        return Live() && Live()->CaptureHandle() && LivePicture().ImageWidth() > 0 &&
                               velcor_get_state(Live()->CaptureHandle()) == 1 &&
                               velcor_fsource(Live()->CaptureHandle()) && View()->GuideRect().Guides()[2] > 0;
                    },
                    15000);
            }
        }
        // Reached only when no listed device matches. The failure is not fatal by itself; the
        // callers' ASSERT_TRUE on the result ends the test.
        ADD_FAILURE() << "no device " << key;
        return false;
    }
    // The condition never holds, so the wait lasts its full 200 ms. It gives late effects the time
    // to show, above all where a test claims that nothing more happens.
    static void Settle() { WaitUntil([] { return false; }, 200); }

    // The names of the camera pane's camera list.
    QStringList CameraList() const
    {
        QStringList names;
        // Without a pane the list is empty, so a caller that polls it simply tries again.
        CCameraPane* pane = Program::CameraPane();
        for (int task = 0; pane && task < pane->GetTaskCount(0); ++task)
            if (!pane->IsSeparator(0, task))
                names << pane->GetTaskText(0, task);
        return names;
    }
};

// --- Calibrating the live picture -----------------------------------------------

TEST_F(LiveRequestsTest, CalibrationOfTheLivePictureNeedsTheFullUnbinnedSensor)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    ASSERT_EQ(LivePicture().videoWidth, 2048);
    // At 100 % the question about the zoom cannot mix with the refusal for binning.
    View()->Live()->SetZoom(1, 1, true);
    // A copy of the whole table, compared byte by byte after the refused command.
    const MagnificationTable before = Magnifications();
    const int beforeIndex = CurrentMagIndex;
    MessageBoxRecorder boxes{IDNO};
    // Runs the command and tells whether the calibration dialog is open afterwards. The recorder
    // is cleared first, so each check sees only the messages of its own run.
    const auto calibrate = [&] {
        boxes.Clear();
        AppCommands().Execute(ID_OPTIONS_CALIBRATE);
        QCoreApplication::processEvents();
        return View()->Dialogs().calibration != nullptr;
    };

    // Binning 2 (the binning group's setter): a pixel size off by two is refused.
    SetLiveBinning(Live(), 0x2, false);
    // The setter's effect is awaited in the live picture, since the command judges by what the
    // picture says.
    ASSERT_TRUE(WaitUntil([] { return LivePicture().binning == 2; }, 5000));
    EXPECT_FALSE(calibrate());
    EXPECT_EQ(boxes.Texts(), QStringList{Filled(u"ids_calibratebin", {"2"})});
    EXPECT_EQ(std::memcmp(&before, &Magnifications(), sizeof before), 0) << "the magnifications stay";
    EXPECT_EQ(CurrentMagIndex, beforeIndex);
    // Binning goes back to 1 so that the next refusal can only come from the zoom.
    SetLiveBinning(Live(), 0x1, false);
    ASSERT_TRUE(WaitUntil([] { return LivePicture().binning == 1; }, 5000));

    // Below 100 % the user is asked; No ends the command, Yes opens the dialog.
    View()->Live()->SetZoom(2, 1, true);
    // SetZoom takes the divisor first: 2, 1 shows the picture at half its size, 50 %.
    ASSERT_EQ(LivePicture().ZoomPercent(), 50);
    EXPECT_FALSE(calibrate());
    EXPECT_EQ(boxes.Texts(), QStringList{Filled(u"ids_videozoomint", {"50"})});
    boxes.SetAnswer(IDYES);
    EXPECT_TRUE(calibrate());
    // The dialog must be gone before the next check, because calibrate() reads an open dialog as
    // success.
    View()->Calibration().CloseDialog();
    QCoreApplication::processEvents();
    ASSERT_EQ(View()->Dialogs().calibration, nullptr);

    // A smaller preview resolution (2048 over 1024 of the sensor): refused.
    PostMessage(&Main(), wm::LiveResolution, 1, 0);
    ASSERT_TRUE(WaitUntil([] { return LivePicture().videoWidth == 1024 && LivePicture().ImageWidth() == 1024; }, 10000));
    Settle();
    // The recorder still answers Yes from the step before, and still no dialog opens: the smaller
    // resolution is a refusal, not a question. The message names the present size, 1024 x 768, and
    // then the full one, 2048 x 1536.
    EXPECT_FALSE(calibrate());
    EXPECT_EQ(boxes.Texts(), QStringList{Filled(u"ids_videocalibratemax1", {"1024", "768", "2048", "1536"})});
}

TEST_F(LiveRequestsTest, AVideoClassCameraIsCalibratedOnlyAtItsLargestSize)
{
    ASSERT_TRUE(Open(VELCOR_KIND_VIDEO_CLASS, "uvc"));
    View()->Live()->SetZoom(1, 1, true);
    MessageBoxRecorder boxes{IDYES};
    // The fields are read through g again at the end, after sensorWidth has been changed, so the
    // expected message carries the doubled width.
    const LiveGeometry& g = LivePicture();
    ASSERT_GT(g.sensorWidth, 0);
    // Opening at the largest size is not taken for granted. If the camera does so, the command
    // must open the dialog without any message; otherwise only the refusal below is checked.
    if (g.videoWidth == g.sensorWidth && g.videoHeight == g.sensorHeight) {
        AppCommands().Execute(ID_OPTIONS_CALIBRATE);
        EXPECT_TRUE(boxes.Texts().isEmpty());
        EXPECT_NE(View()->Dialogs().calibration, nullptr);
        View()->Calibration().CloseDialog();
        QCoreApplication::processEvents();
    }
    // The library delivers a smaller frame than the device's largest.
    View()->Live()->Geometry().sensorWidth = g.videoWidth * 2;
    // The recorder would answer Yes to a question, so a dialog that stays closed shows a refusal
    // here too.
    boxes.Clear();
    AppCommands().Execute(ID_OPTIONS_CALIBRATE);
    EXPECT_EQ(View()->Dialogs().calibration, nullptr);
    EXPECT_EQ(boxes.Texts(), QStringList{Filled(u"ids_videocalibratemax1",
                                                {QString::number(g.videoWidth), QString::number(g.videoHeight),
                                                 QString::number(g.sensorWidth), QString::number(g.sensorHeight)})});
}

// --- Renaming a camera ---------------------------------------------------------

TEST_F(LiveRequestsTest, HelpDiagnoseRenamesTheCameraAndTheCameraListShowsIt)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    MessageBoxRecorder boxes;
    // One character over the limit, the shortest name that must be refused.
    const QString tooLong(CWrenloxNameDlg::kMaxNameLength + 1, u'x');
    const QString name = QStringLiteral("Bench scope left");
    bool refusedStayedOpen = false;
    // Diagnose... > Rename Camera...; the name dialog refuses 65 characters and
    // stays open; the shorter name goes to the camera.
    AnswerDialog<QDialog>([](QDialog& diagnose) {
        // QDialog matches any modal dialog, so the button is looked for by its text.
        for (QPushButton* button : diagnose.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Rename Camera..."))
                button->click();
    });
    Program::RunCommand(ID_HELP_DIAGNOSE);
    AnswerDialog<CWrenloxNameDlg>([&](CWrenloxNameDlg& dialog) {
        dialog.NameEdit()->setText(tooLong);
        dialog.OkButton()->click();
        // Read between the two clicks: after the second one the dialog is closed in either case.
        refusedStayedOpen = dialog.isVisible();
        // The blanks around the name must not reach the camera; the camera list is searched for
        // the name without them.
        dialog.NameEdit()->setText(QStringLiteral("  ") + name + QStringLiteral(" "));
        dialog.OkButton()->click();
    });
    ASSERT_TRUE(WaitUntil([&] { return CameraList().contains(name); }, 10000)) << qPrintable(CameraList().join('|'));
    EXPECT_TRUE(refusedStayedOpen);
    // Exactly one message: the long name was refused once and the second name passed without a
    // complaint.
    EXPECT_EQ(boxes.Texts(), QStringList{Text(u"ids_cameranametoolong")});
    // The device list is fetched only now, after the rename, so that it holds the new name.
    const std::vector<CaptureDevice>& devices = *theApp.Devices().List();
    EXPECT_TRUE(std::any_of(devices.begin(), devices.end(), [&](const CaptureDevice& d) { return d.name == name; }));
}

TEST_F(LiveRequestsTest, RenamingACameraUnpluggedMeanwhileShowsTheCamerasError)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    // Kept from before the attempt, to show afterwards that the failed rename left the list alone.
    const QStringList listed = CameraList();
    MessageBoxRecorder boxes;
    qputenv("WRENLOX_MODELS", "SCM1200M"); // the open camera is gone from the bus
    AnswerDialog<CWrenloxNameDlg>([](CWrenloxNameDlg& dialog) {
        dialog.NameEdit()->setText(QStringLiteral("Gone"));
        dialog.OkButton()->click();
    });
    // The rename request goes straight to the live window, without the diagnosis dialog. It is
    // posted, so the answer armed above is in place before the name dialog opens.
    PostMessage(Live(), wm::CaptureCameraRename);
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Texts().isEmpty(); }, 10000));
    // Gives an enumeration started by mistake the time to change the camera list before it is
    // compared.
    Settle();
    EXPECT_EQ(boxes.Texts(), QStringList{Text(u"ids_errgeneric") + QStringLiteral(". 0x8007048f")});
    EXPECT_EQ(CameraList(), listed) << "no new enumeration";
    EXPECT_TRUE(Live() && Live()->CaptureHandle()) << "the live window goes on";
}

// --- Dark-field capture by the capture library ----------------------------------

TEST_F(LiveRequestsTest, TheLibrarysDarkFieldCaptureShowsItsProgressAndEnablesTheGroupAtTheEnd)
{
    ASSERT_TRUE(Open(VELCOR_KIND_VIDEO_CLASS, "uvc"));
    CCameraPane* pane = Program::CameraPane();
    ASSERT_TRUE(pane);
    CCameraBaseDlg* dark = pane->Dialog(CameraDialog::Dfc);
    ASSERT_TRUE(dark);
    // The pane's controls carry their numeric id as object name. One that is missing comes back as
    // null, which is why all of them are asserted before use.
    const auto control = [dark](int id) { return dark->findChild<QWidget*>(QString::number(id)); };
    ASSERT_TRUE(control(correction_ids::kDarkCapture) && control(correction_ids::kProgress)
                && control(correction_ids::kDarkEnable) && control(correction_ids::kExport));
    // With no dark field captured yet there is nothing to enable or export; both controls must
    // come alive only at the end.
    EXPECT_FALSE(control(correction_ids::kDarkEnable)->isEnabled());
    EXPECT_FALSE(control(correction_ids::kExport)->isEnabled());
    // Three frames are asked for, which gives the "/ 3" in the progress texts below.
    qobject_cast<QLineEdit*>(control(correction_ids::kCount))->setText(QStringLiteral("3"));
    QStringList shown;
    QWidget* const progress = control(correction_ids::kProgress);
    // Keeps a text only when it differs from the last one kept, so frequent sampling does not fill
    // the list with repeats. Empty texts, as before and after the capture, are left out.
    const auto sample = [&] {
        const QString text = progress->property("text").toString();
        if (!text.isEmpty() && (shown.isEmpty() || shown.last() != text))
            shown << text;
    };
    // The text is also sampled as each event arrives: under load the frames'
    // messages can all be handled between two of the wait's polls.
    struct Sampler : QObject
    {
        // A local class cannot use the enclosing function's variables, so the lambda is handed
        // over through this member.
        std::function<void()> sample;
        bool eventFilter(QObject*, QEvent*) override
        {
            sample();
            // False lets the event go on to its receiver; true would swallow it and stall the
            // program.
            return false;
        }
    } sampler;
    sampler.sample = sample;
    // A filter on the application object sees the events of all objects in its thread, so it also
    // catches those handled inside a single poll of the wait. It goes in before the click so that
    // the first frame's text is not lost.
    qApp->installEventFilter(&sampler);
    qobject_cast<QAbstractButton*>(control(correction_ids::kDarkCapture))->click();
    const bool ended = WaitUntil(
        [&] {
            sample();
            // The enable box coming alive is the sign that the capture has ended.
            return control(correction_ids::kDarkEnable)->isEnabled();
        },
        15000);
    // Taken off before the assertion, which may leave the test early while the sampler is a local
    // object.
    qApp->removeEventFilter(&sampler);
    ASSERT_TRUE(ended);
    // One text is enough: sampling may miss some of the three, so the test does not ask for the
    // full sequence.
    EXPECT_FALSE(shown.isEmpty());
    // "1 / 3" up to "3 / 3" pass; a count from zero or one beyond the total, such as "4 / 3",
    // fails.
    for (const QString& text : shown)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[1-3] / 3$")).match(text).hasMatch()) << qPrintable(text);
    EXPECT_TRUE(control(correction_ids::kExport)->isEnabled());
    EXPECT_TRUE(control(correction_ids::kProgress)->property("text").toString().isEmpty());
}

// --- The colour composite's exposure records --------------------------------------

struct ExposureCase
{
    // Becomes the last part of the test's name, so it may hold only characters that GoogleTest
    // accepts there.
    const char* name;
    int kind;
    const char* key;
    // Puts the camera in manual exposure with a known time and gain; returns the
    // time (us) and gain the composite must record.
    std::function<std::pair<std::uint32_t, std::uint32_t>(CVideoFrame*)> setManual;
};

// Adds the camera case to the fixture, so the same test body runs for each kind of camera listed
// at the end.
class LiveCompositeExposureTest : public LiveRequestsTest, public testing::WithParamInterface<ExposureCase>
{
};

TEST_P(LiveCompositeExposureTest, AddedChannelKeepsTheCamerasExposureAndGain)
{
    const ExposureCase& c = GetParam();
    ASSERT_TRUE(Open(c.kind, c.key));
    const auto [time, gain] = c.setManual(Live());
    // Lets the new exposure and gain take hold before the composite records them.
    Settle();

    AppCommands().Execute(ID_PROCESS_COLOR_COMPOSITE);
    CDialogColorComposite& dialog = Program::App().Composites().Live();
    ASSERT_TRUE(dialog.Window());
    // Armed before OnDye, which asks for the channel's dye in a modal dialog; the check after it
    // relies on the picker having been answered by then.
    AnswerDialog<CDialogAddImage>([](CDialogAddImage& picker) {
        qobject_cast<QAbstractButton*>(picker.GetDlgItem(dye_picker_ids::kGreen))->click();
        picker.accept();
    });
    dialog.OnDye();
    ASSERT_EQ(dialog.Channels().size(), 1u);
    auto* add = dialog.Window()->findChild<QAbstractButton*>(QString::number(color_composite_ids::kAdd));
    ASSERT_TRUE(add && add->isEnabled());
    add->click();
    // Adding the picture fills the channel that the dye created, so the record is looked at only
    // after the click.
    const CompositeChannel& channel = dialog.Channels()[0];
    EXPECT_EQ(channel.autoExposure, 0);
    // Time in microseconds and gain are compared with what the camera itself reported, not with
    // the values asked for.
    EXPECT_EQ(channel.exposureTime, time);
    EXPECT_EQ(channel.gain, gain);
    EXPECT_TRUE(channel.HasExposureRecord());
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, LiveCompositeExposureTest,
    testing::Values(
        ExposureCase{"Network", VELCOR_KIND_NETWORK, "QNC4K",
                     [](CVideoFrame* live) {
                         // The cast fits only this case: the interface behind the window is a
                         // QuorbelCamera for the network camera opened with this key.
                         auto* camera = static_cast<QuorbelCamera*>(live->GetCaptureInterface());
                         Program::App().Sdks().quorbel.put_Para(camera, camsdk::kNetAutoExposure, 0);
                         Program::App().Sdks().quorbel.put_Para(camera, camsdk::kNetExposureTime, 12000);
                         Program::App().Sdks().quorbel.put_Para(camera, camsdk::kNetGain, 250);
                         // Read back after setting, so the expectation also holds if the camera
                         // settles on a neighbouring value.
                         int t = 0, g = 0;
                         Program::App().Sdks().quorbel.get_Para(camera, camsdk::kNetExposureTime, &t);
                         Program::App().Sdks().quorbel.get_Para(camera, camsdk::kNetGain, &g);
                         return std::make_pair(std::uint32_t(t), std::uint32_t(g));
                     }},
        ExposureCase{"HisBridge", VELCOR_KIND_VIDEO_CLASS, "his10",
                     [](CVideoFrame* live) {
                         HVELCOR h = live->CaptureHandle();
                         velcor_put_his(h, 19, 0);
                         velcor_put_his(h, 17, 40);
                         std::int32_t gain = 0, flags = 0;
                         // Without this interface the gain stays 0 and the rest is skipped. The
                         // interface found is released once the gain has been read.
                         if (void* found = velcor_get_interface(h, &velcor_iid::kProcAmpControl)) {
                             auto* procAmp = static_cast<IProcAmpControl*>(found);
                             std::int32_t lo = 0, hi = 0, step = 0, def = 0, caps = 0;
                             procAmp->GetGainRange(&lo, &hi, &step, &def, &caps);
                             // A third of the way up the reported range is valid whatever the
                             // range is: from 0 to 90 it would be 30.
                             procAmp->SetGain(lo + (hi - lo) / 3, VelcorFlagsManual);
                             procAmp->GetGain(&gain, &flags);
                             procAmp->Release();
                         }
                         // This value is in milliseconds while the composite records microseconds:
                         // 40 becomes 40000.
                         std::int32_t ms = 0;
                         velcor_get_his(h, 17, &ms);
                         return std::make_pair(std::uint32_t(ms) * 1000u, std::uint32_t(gain));
                     }}),
    [](const testing::TestParamInfo<ExposureCase>& info) { return std::string(info.param.name); });

} // namespace
