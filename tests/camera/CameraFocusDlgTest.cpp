// The lens groups on simulated focus-motor cameras, and the repeat button.

#include "tests/support/EventLoop.h"
#include "camera/AfButton.h"
#include "camera/CameraFocusDlgs.h"
#include "camera/FocusEntryDlgs.h"
#include "camera/CameraFocusIds.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/MessageBox.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "tests/libs/wrenlox/CameraHarness.h"
#include "tests/support/TestEnvironment.h"
#include "ui/RepeatButton.h"
#include "tests/camera/CameraGroupFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QTemporaryDir>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <map>
#include <memory>

namespace {

// Finds a control by its decimal id, which is its object name. The result is null for an id the
// group lacks, and the helpers below use it unchecked.
QWidget* CameraFocusDlgItem(QWidget* group, int id)
{
    return group->findChild<QWidget*>(QString::number(id));
}
QString CameraFocusDlgTextOf(QWidget* group, int id)
{
    // Reading the Qt property works for labels and buttons alike, so the caller need not know the
    // control's class.
    return CameraFocusDlgItem(group, id)->property("text").toString();
}
bool CameraFocusDlgEnabled(QWidget* group, int id)
{
    return CameraFocusDlgItem(group, id)->isEnabled();
}
bool CameraFocusDlgChecked(QWidget* group, int id)
{
    return qobject_cast<QAbstractButton*>(CameraFocusDlgItem(group, id))->isChecked();
}
// QAbstractButton::click does nothing on a disabled button, so tests confirm a click by its effect
// on the lens or the controls.
void CameraFocusDlgClick(QWidget* group, int id)
{
    qobject_cast<QAbstractButton*>(CameraFocusDlgItem(group, id))->click();
}
QSlider* SliderOf(QWidget* group)
{
    return qobject_cast<QSlider*>(CameraFocusDlgItem(group, focus_ids::kSlider));
}
// Imitates letting go of the slider: setValue alone emits no sliderReleased, the signal after
// which the group sends the position. The argument is a slider position, which in the autofocus
// group runs opposite to the lens.
void Release(QWidget* group, int position)
{
    QSlider* slider = SliderOf(group);
    slider->setValue(position);
    emit slider->sliderReleased();
}

// Fixture for cameras opened through the SDK. Attach starts a camera and fills the pane, Make
// builds a group from that pane, and the tests then compare the controls with the options read
// back from the camera. Groups are locals of the test, so they are gone before the camera stops.
class FocusGroupTest : public testing::Test
{
protected:
    FocusGroupTest()
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // Answers every message box with OK and keeps its text, so a refused entry cannot block
        // the test and can be checked afterwards.
        SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes << r.text;
            return IDOK;
        });
    }
    ~FocusGroupTest() override
    {
        // The handler captures this fixture and must not outlive it.
        SetMessageBoxHandler({});
        if (camera)
            camera->stop();
        // Later tests must find the usual models again, not a catalogue in a directory that is
        // deleted with this fixture.
        qunsetenv("WRENLOX_CATALOGUE");
    }
    // A focus motor whose mode option fails with E_FAIL rather than E_NOTIMPL.
    void UseTestModels()
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("catalogue.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The focus entry begins with the range 0 to 400, on which the test's slider arithmetic
        // rests. The catalogue has to be in place before Attach opens the camera by name.
        file.write(R"({"models": [
  {"name": "AFBROKEN", "default": true, "scene": "cells",
   "flags": ["Cmos", "Raw8", "FocusMotor"],
   "resolutions": [[640, 480]], "pixelSize": [3.75, 3.75], "bitDepth": 8, "pattern": "RGGB",
   "gain": [100, 800, 100], "exposure": [100, 1000000, 10000], "maxFps": 30,
   "focus": [0, 400, 200, 30000, 90000], "focusModeFails": true}]})");
        // Closing writes out buffered data before the path is published and the library can read
        // the file.
        file.close();
        qputenv("WRENLOX_CATALOGUE", QFile::encodeName(path));
    }
    // Must precede Make, since a group takes its camera from the pane. Without Attach the pane
    // describes no camera, which one test uses on purpose.
    void Attach(const char* model)
    {
        camera = std::make_unique<CameraHarness>(model);
        ASSERT_TRUE(camera->get()) << Wrenlox().error();
        ASSERT_TRUE(camera->start());
        pane.kind = CameraKindSdk;
        pane.camera = camera->get();
        std::memcpy(pane.model.data(), camera->get()->GetModel(), pane.model.size());
    }
    template <class T>
    std::unique_ptr<T> Make()
    {
        auto group = std::make_unique<T>(pane.State());
        // The timer host has to be set before InitCameraDialog, because the autofocus group's
        // start timer is already running when Make returns.
        group->SetTimerHost(&timers);
        group->CreateControls();
        group->show();
        group->InitCameraDialog(group->TemplateName());
        return group;
    }
    int Option(unsigned option)
    {
        // The -1 stays if the camera writes nothing, so a failed read does not pass for a valid
        // mode or position.
        int value = -1;
        camera->get()->GetOption(option, &value);
        return value;
    }

    QTemporaryDir dir;
    PaneState pane;
    // These timers only record what was started and at which interval. Nothing fires by itself;
    // tests call OnTimer where a tick is wanted.
    ManualTimers timers;
    QStringList boxes;
    std::unique_ptr<CameraHarness> camera;
};

// The controls that are usable only while the lens is focused by hand: enabled in manual mode,
// disabled in automatic.
constexpr int kManualControls[] = {focus_ids::kSlider,   focus_ids::kPlus,     focus_ids::kMinus,
                                   focus_ids::kDistance, focus_ids::kPosition, focus_ids::kOnce};

// A video-class camera behind a his bridge chip with a lens (chip version 45:
// autofocus, 60: autofocus and zoom).
class BridgeFocusGroupTest : public testing::Test
{
protected:
    BridgeFocusGroupTest() { parlo_init(SourceDir() + "/res/parlo", "en"); }
    ~BridgeFocusGroupTest() override
    {
        // The group works on the capture handle, so it is destroyed before the handle is freed.
        group.reset();
        if (capture)
            velcor_free(capture);
    }
    // Opens a simulated device whose path ends in key, starts it and builds the group on it.
    // Returns null if either step fails; a handle already opened stays in capture for the
    // destructor to free. The fixture keeps the group, and the returned pointer only gives access
    // to its real type.
    template <class T>
    T* Open(const char16_t* key, std::uint32_t bridge)
    {
        // Both strings are local and writable because the descriptor takes pointers to their
        // characters; they must live until velcor_device returns.
        std::u16string path = std::u16string(u"sim:vid_5a50&pid_0100#") + key, name = u"sim";
        VelcorSourceDesc desc{path.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, 2, nullptr};
        capture = velcor_device(&sink, &sink, &desc);
        if (!capture || velcor_start(capture, nullptr) != 0)
            return nullptr;
        pane.kind = CameraKindVideoClass;
        pane.capture = capture;
        pane.bridge = bridge;
        auto made = std::make_unique<T>(pane.State());
        made->SetTimerHost(&timers);
        made->CreateControls();
        made->show();
        made->InitCameraDialog(made->TemplateName());
        T* raw = made.get();
        group = std::move(made);
        return raw;
    }
    int His(int id) const
    {
        // Stays -1 if the value cannot be read, which matches none of the expected values.
        std::int32_t value = -1;
        velcor_get_his(capture, id, &value);
        return value;
    }
    // Runs the group's one-second poll until `done` holds (the chip moves a step a frame).
    template <class T, class Done>
    bool PollUntil(T* dialog, Done done)
    {
        // The limit is ten seconds, stretched on slow builds. The condition is tested before the
        // deadline, so a condition that already holds succeeds without waiting.
        QDeadlineTimer deadline(10000 * kSlowBuildFactor);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            // qWait keeps the event loop running so the simulated chip can advance. The poll is
            // then called by hand every 20 ms instead of once a second.
            QTest::qWait(20);
            dialog->OnTimer(T::kPollTimer);
        }
        return true;
    }

    QObject sink; // the library's notices go nowhere
    HVELCOR capture = nullptr;
    PaneState pane;
    ManualTimers timers;
    std::unique_ptr<CBalanceGroupDlg> group;
};

} // namespace

TEST_F(FocusGroupTest, AutofocusGroupShowsTheLensRangeAndSendsTheSlider)
{
    ASSERT_NO_FATAL_FAILURE(Attach("MCAF4K"));
    // Mode 0 is manual focus, in which the slider and the step buttons are enabled.
    camera->get()->SetOption(camsdk::kOptionFocusMode, 0);
    auto group = Make<CCameraAfDlg>();
    EXPECT_EQ(CameraFocusDlgTextOf(group.get(), focus_ids::kDistanceBottom), "20.00mm");
    EXPECT_EQ(CameraFocusDlgTextOf(group.get(), focus_ids::kDistanceTop), "150.00mm");
    EXPECT_EQ(CameraFocusDlgTextOf(group.get(), focus_ids::kPositionBottom), "0");
    EXPECT_EQ(CameraFocusDlgTextOf(group.get(), focus_ids::kPositionTop), "1000");
    EXPECT_EQ(CameraFocusDlgTextOf(group.get(), focus_ids::kOnce), "Once");
    EXPECT_EQ(timers.running.at(CCameraAfDlg::kStartTimer), 500);
    // The start timer runs once: its tick stops it and starts the one-second poll in its place.
    group->OnTimer(CCameraAfDlg::kStartTimer);
    EXPECT_EQ(timers.running.at(CCameraAfDlg::kPollTimer), 1000);
    EXPECT_EQ(timers.running.count(CCameraAfDlg::kStartTimer), 0u);

    Release(group.get(), 300);
    // The slider is mirrored: position 300 on a range of 0 to 1000 puts the lens at 1000 - 300 =
    // 700. The distance is linear between the ends: 20 + 0.7 * 130 = 111 mm.
    EXPECT_EQ(Option(camsdk::kOptionFocusPosition), 700);
    EXPECT_EQ(CameraFocusDlgTextOf(group.get(), focus_ids::kPosition), "700");
    EXPECT_EQ(CameraFocusDlgTextOf(group.get(), focus_ids::kDistance), "111.00mm");

    // "+" raises the value by one; at the slider's smallest end it does nothing.
    CameraFocusDlgClick(group.get(), focus_ids::kPlus);
    EXPECT_EQ(Option(camsdk::kOptionFocusPosition), 701);
    Release(group.get(), 0);
    ASSERT_EQ(Option(camsdk::kOptionFocusPosition), 1000);
    // Moves the lens behind the group's back. The slider still stands at 0, its end for "+", so
    // the click sends nothing and 999 remains.
    camera->get()->SetOption(camsdk::kOptionFocusPosition, 999);
    CameraFocusDlgClick(group.get(), focus_ids::kPlus);
    EXPECT_EQ(Option(camsdk::kOptionFocusPosition), 999);
    EXPECT_EQ(SliderOf(group.get())->value(), 0);

    // The camera's focus event moves the slider to the lens.
    group->OnFocusChanged(camsdk::kCameraEventFocusPosition, 0);
    // Only now does the slider follow the lens: 1000 - 999 = 1.
    EXPECT_EQ(SliderOf(group.get())->value(), 1);
    EXPECT_EQ(CameraFocusDlgTextOf(group.get(), focus_ids::kPosition), "999");
}

TEST_F(FocusGroupTest, AutoManualAndCalibrationSetTheModeAndTheControls)
{
    ASSERT_NO_FATAL_FAILURE(Attach("MCAF4K"));
    camera->get()->SetOption(camsdk::kOptionFocusMode, 0);
    auto group = Make<CCameraAfDlg>();
    EXPECT_TRUE(CameraFocusDlgChecked(group.get(), focus_ids::kManual));
    for (int id : kManualControls)
        EXPECT_TRUE(CameraFocusDlgEnabled(group.get(), id)) << id;

    CameraFocusDlgClick(group.get(), focus_ids::kAuto);
    EXPECT_EQ(Option(camsdk::kOptionFocusMode), 1);
    EXPECT_TRUE(group->IsBusy());
    for (int id : kManualControls)
        EXPECT_FALSE(CameraFocusDlgEnabled(group.get(), id)) << id;

    CameraFocusDlgClick(group.get(), focus_ids::kManual);
    EXPECT_EQ(Option(camsdk::kOptionFocusMode), 0);
    EXPECT_FALSE(group->IsBusy());
    for (int id : kManualControls)
        EXPECT_TRUE(CameraFocusDlgEnabled(group.get(), id)) << id;

    CameraFocusDlgClick(group.get(), focus_ids::kCalibrate);
    // Calibration is a mode of its own for the camera, yet the group shows it as manual and leaves
    // the manual controls enabled.
    EXPECT_EQ(Option(camsdk::kOptionFocusMode), 3);
    EXPECT_TRUE(CameraFocusDlgChecked(group.get(), focus_ids::kManual));
    for (int id : kManualControls)
        EXPECT_TRUE(CameraFocusDlgEnabled(group.get(), id)) << id;

    // A group made while the lens focuses by itself starts in "Auto".
    camera->get()->SetOption(camsdk::kOptionFocusMode, 1);
    group->SetupFromCamera();
    EXPECT_TRUE(CameraFocusDlgChecked(group.get(), focus_ids::kAuto));
    EXPECT_FALSE(CameraFocusDlgEnabled(group.get(), focus_ids::kSlider));
}

TEST_F(FocusGroupTest, TheEntryDialogsMoveTheLensOrSayWhyNot)
{
    ASSERT_NO_FATAL_FAILURE(Attach("MCAF4K"));
    auto group = Make<CCameraAfDlg>();
    Release(group.get(), 500);
    // The distance: first a refused entry (the dialog stays), then 111 mm.
    QTimer::singleShot(0, [&] {
        auto* modal = QApplication::activeModalWidget();
        ASSERT_TRUE(modal);
        auto* edit = modal->findChild<QLineEdit*>(QString::number(CFocusEntryDlgBase::kEditId));
        // Slider 500 means lens 500, half way between 20 and 150 mm, hence 85.
        EXPECT_EQ(edit->text(), "85.00");
        edit->setText("200");
        // The pointer is a plain QWidget, so the slot is called by name. 200 lies above the 150 mm
        // limit: a message appears and the dialog stays open.
        QMetaObject::invokeMethod(modal, "accept");
        EXPECT_TRUE(modal->isVisible());
        edit->setText("111");
        QMetaObject::invokeMethod(modal, "accept");
    });
    CameraFocusDlgClick(group.get(), focus_ids::kDistance);
    EXPECT_EQ(boxes, QStringList{parlo_string(QStringLiteral("ids_outofrange"))});
    // 111 mm is converted back: (111 - 20) / 130 * 1000 = 700, which the mirrored slider shows as
    // 300.
    EXPECT_EQ(Option(camsdk::kOptionFocusPosition), 700);
    EXPECT_EQ(SliderOf(group.get())->value(), 300);
    EXPECT_EQ(CameraFocusDlgTextOf(group.get(), focus_ids::kDistance), "111.00mm");
    EXPECT_EQ(CameraFocusDlgTextOf(group.get(), focus_ids::kPosition), "700");

    // Emptied so that the next comparison sees only the message of the second dialog.
    boxes.clear();
    QTimer::singleShot(0, [&] {
        auto* modal = QApplication::activeModalWidget();
        ASSERT_TRUE(modal);
        auto* edit = modal->findChild<QLineEdit*>(QString::number(CFocusEntryDlgBase::kEditId));
        EXPECT_EQ(edit->text(), "700");
        edit->setText("abc");
        QMetaObject::invokeMethod(modal, "accept");
        edit->setText("250");
        QMetaObject::invokeMethod(modal, "accept");
    });
    CameraFocusDlgClick(group.get(), focus_ids::kPosition);
    EXPECT_EQ(boxes, QStringList{parlo_string(QStringLiteral("ids_integerinvalid"))});
    EXPECT_EQ(Option(camsdk::kOptionFocusPosition), 250);
    // Lens position 250 is a quarter of the range: 20 + 0.25 * 130 = 52.5 mm.
    EXPECT_EQ(CameraFocusDlgTextOf(group.get(), focus_ids::kDistance), "52.50mm");
}

TEST_F(FocusGroupTest, AMotorWithoutFocusModesIsManualOnly)
{
    ASSERT_NO_FATAL_FAILURE(Attach("MCMOTOR"));
    auto group = Make<CCameraAfDlg>();
    // Without focus modes there is nothing to switch to, so "Once" and "Auto" are disabled while
    // calibration and the slider stay available.
    EXPECT_FALSE(CameraFocusDlgEnabled(group.get(), focus_ids::kOnce));
    EXPECT_FALSE(CameraFocusDlgEnabled(group.get(), focus_ids::kAuto));
    EXPECT_FALSE(CameraFocusDlgChecked(group.get(), focus_ids::kAuto));
    EXPECT_TRUE(CameraFocusDlgChecked(group.get(), focus_ids::kManual));
    EXPECT_TRUE(CameraFocusDlgEnabled(group.get(), focus_ids::kManual));
    EXPECT_TRUE(CameraFocusDlgEnabled(group.get(), focus_ids::kCalibrate));
    EXPECT_TRUE(CameraFocusDlgEnabled(group.get(), focus_ids::kSlider));
}

TEST_F(FocusGroupTest, AFailingFocusModeLeavesManualFocusOnly)
{
    ASSERT_NO_FATAL_FAILURE(UseTestModels());
    ASSERT_NO_FATAL_FAILURE(Attach("AFBROKEN"));
    int mode = 0;
    // Makes sure the simulated camera really fails in the intended way before the group's reaction
    // is judged.
    ASSERT_EQ(camera->get()->GetOption(camsdk::kOptionFocusMode, &mode), E_FAIL);
    auto group = Make<CCameraAfDlg>();
    EXPECT_FALSE(CameraFocusDlgEnabled(group.get(), focus_ids::kOnce));
    EXPECT_FALSE(CameraFocusDlgEnabled(group.get(), focus_ids::kAuto));
    EXPECT_TRUE(CameraFocusDlgChecked(group.get(), focus_ids::kManual));
    EXPECT_TRUE(CameraFocusDlgEnabled(group.get(), focus_ids::kManual));
    EXPECT_TRUE(CameraFocusDlgEnabled(group.get(), focus_ids::kCalibrate));
    Release(group.get(), 100);
    // The slider must still drive the lens although the mode cannot be read: 400 - 100 = 300 on
    // this model's range.
    EXPECT_EQ(Option(camsdk::kOptionFocusPosition), 300);
}

TEST_F(FocusGroupTest, WithoutALensEverythingIsDisabled)
{
    // No Attach came before, so the group has to cope with a pane that has no camera.
    auto group = Make<CCameraAfDlg>();
    for (int id : {focus_ids::kSlider, focus_ids::kPlus, focus_ids::kMinus, focus_ids::kDistance, focus_ids::kPosition,
                   focus_ids::kOnce, focus_ids::kCalibrate, focus_ids::kAuto, focus_ids::kManual})
        EXPECT_FALSE(CameraFocusDlgEnabled(group.get(), id)) << id;
    // With no lens to ask, both ends of the distance range read a bare "0" without a unit.
    EXPECT_EQ(CameraFocusDlgTextOf(group.get(), focus_ids::kDistanceTop), "0");
    EXPECT_EQ(CameraFocusDlgTextOf(group.get(), focus_ids::kDistanceBottom), "0");
    auto motor = Make<CCameraMotorDlg>();
    EXPECT_FALSE(CameraFocusDlgEnabled(motor.get(), focus_ids::kSlider));
    EXPECT_FALSE(CameraFocusDlgEnabled(motor.get(), focus_motor_ids::kCoarsePlus));
}

TEST_F(FocusGroupTest, MotorStepsStayWithinTheRange)
{
    ASSERT_NO_FATAL_FAILURE(Attach("MCMOTOR"));
    camera->get()->SetOption(camsdk::kOptionFocusPosition, 200);
    auto motor = Make<CCameraMotorDlg>();
    EXPECT_EQ(CameraFocusDlgTextOf(motor.get(), focus_motor_ids::kCoarsePlus), "+");
    EXPECT_EQ(SliderOf(motor.get())->minimum(), 0);
    EXPECT_EQ(SliderOf(motor.get())->maximum(), 400);
    EXPECT_EQ(SliderOf(motor.get())->value(), 200);

    // "+" lowers the position and "-" raises it, by 10, 3 and 1. Each pair returns to 200, so
    // every row starts from the same place and the order of the rows matters.
    struct { int button, position; } const steps[] = {
        {focus_motor_ids::kCoarsePlus, 190}, {focus_motor_ids::kCoarseMinus, 200},
        {focus_motor_ids::kMediumPlus, 197}, {focus_motor_ids::kMediumMinus, 200},
        {focus_motor_ids::kFinePlus, 199}, {focus_motor_ids::kFineMinus, 200},
    };
    for (const auto& s : steps) {
        CameraFocusDlgClick(motor.get(), s.button);
        EXPECT_EQ(Option(camsdk::kOptionFocusPosition), s.position) << s.button;
    }
    // Unlike the autofocus group, this slider is not mirrored: 4 on the slider is 4 on the lens.
    Release(motor.get(), 4);
    EXPECT_EQ(Option(camsdk::kOptionFocusPosition), 4);
    CameraFocusDlgClick(motor.get(), focus_motor_ids::kCoarsePlus);
    // From 4 a step of 10 would reach -6, so it is cut off at 0.
    EXPECT_EQ(Option(camsdk::kOptionFocusPosition), 0) << "a coarse step stops at the end";
    // The lens is moved without the group knowing, so its slider still stands at 0. A position
    // sent anyway would overwrite the 7 and show up here.
    camera->get()->SetOption(camsdk::kOptionFocusPosition, 7);
    CameraFocusDlgClick(motor.get(), focus_motor_ids::kCoarsePlus);
    EXPECT_EQ(Option(camsdk::kOptionFocusPosition), 7) << "nothing sent at the end";
}

TEST_F(BridgeFocusGroupTest, HisAutofocusIsFollowedByThePoll)
{
    auto* af = Open<CCameraAfDlg>(u"his45", 0x2 | 0x40);
    ASSERT_TRUE(af);
    EXPECT_EQ(CameraFocusDlgTextOf(af, focus_ids::kPositionBottom), "0");
    EXPECT_EQ(CameraFocusDlgTextOf(af, focus_ids::kPositionTop), "1000");
    Release(af, 1000 - 150); // the lens away from its sharpest position first
    // Value 33 holds the lens position and 34 the focus mode. The slider is mirrored here too, so
    // 850 puts the lens at 150.
    EXPECT_EQ(His(33), 150);
    EXPECT_FALSE(af->IsBusy());
    CameraFocusDlgClick(af, focus_ids::kAuto);
    EXPECT_EQ(His(34), 1);
    EXPECT_TRUE(af->IsBusy());
    // The chip moves the lens on its own, so the slider can reach 500 only through the poll.
    ASSERT_TRUE(PollUntil(af, [&] { return SliderOf(af)->value() == 1000 - 500; }))
        << "the poll follows the chip's walk to its sharpest position";
    EXPECT_EQ(CameraFocusDlgTextOf(af, focus_ids::kPosition), "500");
}

TEST_F(BridgeFocusGroupTest, HisZoomLensResetEndsWhenThePollFindsTheFocusDefault)
{
    auto* afdm = Open<CCameraAfdmDlg>(u"his60", 0x2 | 0x80);
    ASSERT_TRUE(afdm);
    // Takes the focus away from its default of 500, so the end of the reset can be told from the
    // state before it.
    velcor_put_his(capture, 33, 800);
    CameraFocusDlgClick(afdm, focus_zoom_ids::kZoomPlus);
    CameraFocusDlgClick(afdm, focus_zoom_ids::kZoomPlus);
    EXPECT_EQ(His(52), 12);
    CameraFocusDlgClick(afdm, focus_zoom_ids::kReset);
    EXPECT_EQ(His(34), 3);
    // The reset takes time on the chip. Until the poll finds the lens back at its default, the
    // group counts as waiting and keeps the zoom slider disabled.
    EXPECT_TRUE(afdm->IsWaitingForReset());
    EXPECT_FALSE(CameraFocusDlgEnabled(afdm, focus_zoom_ids::kZoomSlider));
    ASSERT_TRUE(PollUntil(afdm, [&] { return !afdm->IsWaitingForReset(); }));
    EXPECT_EQ(His(33), 500);
    // When the wait ends, the group returns to manual focus and the zoom can be used again.
    EXPECT_TRUE(CameraFocusDlgChecked(afdm, focus_ids::kManual));
    EXPECT_TRUE(CameraFocusDlgEnabled(afdm, focus_zoom_ids::kZoomSlider));
}

TEST(RepeatButton, RepeatsWhileHeldFirstAfterASecondThenAtTheKeyboardRate)
{
    CRepeatButton button(QStringLiteral("+"));
    int rate = 3;
    // The rate comes through a function, so a change to the local variable takes effect at the
    // next Repeat.
    button.SetRateSource([&] { return rate; });
    button.show();
    QSignalSpy clicks(&button, &QAbstractButton::clicked);

    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_FALSE(button.IsReleased());
    EXPECT_TRUE(button.RepeatTimer().isActive());
    EXPECT_EQ(button.RepeatTimer().interval(), 1000);
    // The timer's step is called directly, which spares the test the real wait. The press alone
    // has emitted no click; the first comes from this call.
    button.Repeat();
    EXPECT_EQ(clicks.count(), 1);
    // After the first repeat the interval follows the rate: 1000 / 3 gives 333 ms. Rate 0, which
    // cannot be divided by, gives 250 ms.
    EXPECT_EQ(button.RepeatTimer().interval(), 333);
    rate = 0;
    button.Repeat();
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(button.RepeatTimer().interval(), 250);

    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_TRUE(button.IsReleased());
    EXPECT_FALSE(button.RepeatTimer().isActive());
    // Counted after the release, so the check holds whether or not the release itself emits a
    // click.
    const int afterRelease = clicks.count();
    button.Repeat();
    EXPECT_EQ(clicks.count(), afterRelease) << "no repeat once released";
}

TEST(AfButton, PlainTextAtRestAButtonUnderTheMouse)
{
    QWidget parent;
    // Declared after its parent on the stack, so the button is destroyed first and removes itself
    // from the parent, which then does not delete it.
    CAfButton button(Qt::AlignRight, &parent);
    button.setText(QStringLiteral("111.00mm"));
    parent.show();
    EXPECT_FALSE(button.IsHovered());
    EXPECT_EQ(button.TextAlignment(), Qt::AlignRight);
    // This button turns hovered on the enter event, while the exposure button's test uses a mouse
    // move.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.IsHovered());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.IsHovered());
}
