// The exposure and gain group on a simulated camera of the camera SDK.

#include "core/BrandInfo.h"
#include "core/Edition.h"
#include "camera/CameraExposureDlg.h"
#include "camera/ExposureButton.h"
#include "camera/ExposureEntryDlgs.h"
#include "camera/ExposureIds.h"
#include "camera/ExposureScale.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/WrenloxExports.h"
#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"
#include "tests/libs/SdkLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// The static is constructed on the first call and then shared by every test in the process. Open
// takes the library's entry point from it, and its error text when the lookup fails.
SdkLibrary& CameraExposureDlgWrenlox()
{
    static SdkLibrary library("libwrenlox.so");
    return library;
}

// Fixture that owns one camera and one group. The group gets the addresses of handle, kind, busy
// and record rather than their values, so a test can change kind or busy afterwards and the group
// works with the new value at its next call.
class ExposureGroupTest : public testing::Test
{
protected:
    ExposureGroupTest()
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // Settings outlive a test, so both sections are emptied first. A DisableAutoExpo left over
        // from the stitching test would otherwise change how the next group behaves.
        AppProfile().DeleteSection("Stitch");
        AppProfile().DeleteSection("Settings");
    }
    ~ExposureGroupTest() override
    {
        // The group goes first because its state leads to the camera, which must still exist while
        // the group is torn down. The camera is null when Open failed early or the test has
        // already released it.
        group.reset();
        if (camera)
            camera->Release();
    }

    // Opens the model and makes the group for it, as the pane of `edition` does.
    void Open(const char* model, Edition edition = Edition::Ordinary)
    {
        // A failed ASSERT here only leaves Open, not the test, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        auto open = CameraExposureDlgWrenlox().entry<WrenloxOpenFn>("Wrenlox_Open");
        ASSERT_TRUE(open) << CameraExposureDlgWrenlox().error();
        // The variable has to be set before open(nullptr), which names no camera. The last
        // argument makes setenv replace the model an earlier Open left there.
        setenv("WRENLOX_MODELS", model, 1); // the first camera found
        camera = open(nullptr);
        ASSERT_TRUE(camera);
        handle = camera;
        kind = CameraKindSdk;
        CameraState state;
        state.kind = &kind;
        state.camera = &handle;
        state.busyBits = &busy;
        state.netDevice = &record;
        // The edition reaches the group only through these offers. With Astronomy the gain is
        // shown as a factor instead of a percentage.
        state.offers = CaptureOffersOf(edition);
        group = std::make_unique<CCameraExposureDlg>(state);
        group->AddLayoutItems({{exposure_ids::kAutoBox, 0}, {exposure_ids::kTargetLabel, 0},
                               {exposure_ids::kTargetSlider, 1}, {exposure_ids::kTargetText, 2},
                               {exposure_ids::kTimeSlider, 1}, {exposure_ids::kTimeValue, 256},
                               {exposure_ids::kGainSlider, 1}, {exposure_ids::kGainValue, 256},
                               {exposure_ids::kDefaults, 4}});
        group->CreateControls();
        group->show(); // inside the shown pane
        // This comes last because it fills the controls from the camera, and they exist only after
        // CreateControls. Tests read ranges and texts directly after Open.
        group->InitCameraDialog(group->TemplateName());
    }

    // Controls carry their decimal id as object name. The result is null when no child has both
    // that name and the type T, so T must be a class the control really has.
    template <class T = QWidget>
    T* Item(int id) const
    {
        return group->findChild<T*>(QString::number(id));
    }
    QSlider* Slider(int id) const { return Item<QSlider>(id); }
    // Imitates a user's drag. The explicit SliderMove sends actionTriggered even if the slider
    // already stood at the position, which setSliderPosition alone would not do.
    void Drag(int id, int position)
    {
        Slider(id)->setSliderPosition(position);
        Slider(id)->triggerAction(QAbstractSlider::SliderMove);
    }
    // Asks the camera itself, so expectations do not depend on the time the group remembers.
    unsigned CameraTime() const
    {
        unsigned t = 0;
        camera->GetExposureTime(&t);
        return t;
    }

    // One reference is held from Open on and given back with Release, by the destructor or by a
    // test that then sets the pointer to null.
    camsdk::ICameraDevice* camera = nullptr;
    void* handle = nullptr;
    std::int32_t kind = CameraKindNone;
    std::uint32_t busy = 0;
    NetDeviceRecord record{};
    // Declared after the fields its state points into, so the implicit destruction order would
    // also remove the group before them.
    std::unique_ptr<CCameraExposureDlg> group;
};

TEST(ExposureButton, IsAButtonOnlyUnderTheMouse)
{
    QWidget parent;
    auto* button = new CExposureButton(&parent);
    button->setGeometry(0, 0, 120, 24);
    button->setText("12s345.678ms");
    parent.show();
    // The picture at rest serves as reference: it must differ while the button is hovered and
    // match again exactly after the mouse leaves.
    const QImage plain = button->grab().toImage();
    EXPECT_FALSE(button->IsHovered());
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 12), button->mapToGlobal(QPointF(60, 12)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once and needs no real cursor, so the hover state can be checked on
    // the next line.
    QApplication::sendEvent(button, &move);
    EXPECT_TRUE(button->IsHovered());
    EXPECT_NE(button->grab().toImage(), plain); // painted as a push button now
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->IsHovered());
    EXPECT_EQ(button->grab().toImage(), plain);
    // The label form: the text at the right edge, nothing at the left.
    const QColor background = CCameraBaseDlg::BackgroundColor();
    EXPECT_EQ(plain.pixelColor(2, 12), background);
    bool inkOnTheRight = false;
    // Scans the columns 100 to 117 of the 120 pixel wide button and stops after the first one that
    // contains a pixel unlike the background.
    for (int x = 100; x < 118 && !inkOnTheRight; ++x)
        for (int y = 0; y < 24; ++y)
            inkOnTheRight = inkOnTheRight || plain.pixelColor(x, y) != background;
    EXPECT_TRUE(inkOnTheRight);
}

TEST_F(ExposureGroupTest, TheTimeTrackbarSetsTheCameraAndTheButtonShowsIt)
{
    ASSERT_NO_FATAL_FAILURE(Open("SCM1200C"));
    EXPECT_EQ(group->ExposureMin(), 100u);
    EXPECT_EQ(group->ExposureMax(), 15000000u);
    EXPECT_EQ(Slider(exposure_ids::kTimeSlider)->minimum(), int(ExposureSliderMin(100, 15000000)));
    // Times are in microseconds, as 40000 reads "40ms" in a later test. The top position is
    // therefore the maximum in milliseconds: 15000000 / 1000 = 15000.
    EXPECT_EQ(Slider(exposure_ids::kTimeSlider)->maximum(), 15000);
    EXPECT_EQ(Item<QPushButton>(exposure_ids::kTimeValue)->text(), FormatExposureTime(CameraTime(), u'.'));
    // With automatic exposure on, the camera could change the time itself. ReloadValues then lets
    // the group take over the new state before the drag.
    camera->SetAutoExposure(0);
    group->ReloadValues(0);
    Drag(exposure_ids::kTimeSlider, 3000);
    // The expected time comes from the shared scale function, so this checks the path from slider
    // to camera, not the scale's own numbers.
    EXPECT_EQ(CameraTime(), SliderToExposure(3000, 100, 15000000));
    EXPECT_EQ(Item<QPushButton>(exposure_ids::kTimeValue)->text(), FormatExposureTime(CameraTime(), u'.'));
    EXPECT_TRUE(qobject_cast<CExposureButton*>(Item(exposure_ids::kTimeValue)));

    // Gain: one position per unit, shown in percent of the minimum.
    Drag(exposure_ids::kGainSlider, 250);
    unsigned short gain = 0;
    camera->GetGain(&gain);
    EXPECT_EQ(gain, 250);
    EXPECT_EQ(Item<QPushButton>(exposure_ids::kGainValue)->text(), "250%");
}

TEST_F(ExposureGroupTest, TheTelescopeProgramShowsTheGainAsAFactorOfTheMinimum)
{
    ASSERT_NO_FATAL_FAILURE(Open("SCM1200C", Edition::Astronomy));
    // Only the text matters here: 250 against a minimum of 100 reads "2.50", where the ordinary
    // edition shows "250%".
    group->ShowGain(250);
    EXPECT_EQ(Item<QPushButton>(exposure_ids::kGainValue)->text(), "2.50");
}

TEST_F(ExposureGroupTest, AutomaticExposurePolicyDecidesWhatStaysManual)
{
    ASSERT_NO_FATAL_FAILURE(Open("SCM1200C"));
    // The flags say whether time and gain stay enabled while automatic exposure is on. Policy 0
    // leaves the gain manual, 2 leaves the time manual, 1 and 3 leave neither.
    struct { int policy; bool time, gain; } const cases[] = {
        {0, false, true}, {1, false, false}, {2, true, false}, {3, false, false},
    };
    auto* box = Item<QCheckBox>(exposure_ids::kAutoBox);
    for (const auto& c : cases) {
        camera->SetOption(camsdk::kOptionAutoExposurePolicy, c.policy);
        box->setChecked(true);
        // setChecked emits no clicked signal, so the handler is called by hand. The policy must be
        // set before it, because the controls are compared with that policy right afterwards.
        group->OnAutoExposure();
        int on = 0;
        camera->GetAutoExposure(&on);
        EXPECT_EQ(on, 1);
        EXPECT_EQ(Item(exposure_ids::kTimeSlider)->isEnabled(), c.time) << c.policy;
        EXPECT_EQ(Item(exposure_ids::kTimeValue)->isEnabled(), c.time) << c.policy;
        EXPECT_EQ(Item(exposure_ids::kGainSlider)->isEnabled(), c.gain) << c.policy;
        EXPECT_EQ(Item(exposure_ids::kGainValue)->isEnabled(), c.gain) << c.policy;
        EXPECT_TRUE(Item(exposure_ids::kTargetSlider)->isEnabled());
        box->setChecked(false);
        group->OnAutoExposure();
        for (int id :
             {exposure_ids::kTimeSlider, exposure_ids::kTimeValue, exposure_ids::kGainSlider, exposure_ids::kGainValue})
            EXPECT_TRUE(Item(id)->isEnabled()) << id;
        // The target slider works the opposite way to the manual controls: it is enabled only
        // while automatic exposure is on.
        EXPECT_FALSE(Item(exposure_ids::kTargetSlider)->isEnabled());
    }
}

TEST_F(ExposureGroupTest, TheCameraThreadsCallbackBringsTheNewTime)
{
    ASSERT_NO_FATAL_FAILURE(Open("SCM1200C"));
    camera->SetAutoExposure(0);
    camera->SetExposureTime(40000);
    // The callback runs on a foreign thread, where widgets must not be touched, so the new time
    // arrives as a posted event. After the join, processEvents delivers it on this thread.
    std::thread sdkThread(&CCameraExposureDlg::ExposureRefreshCallback, group->CallbackContext());
    sdkThread.join();
    QApplication::processEvents();
    EXPECT_EQ(group->CurrentTime(), 40000u);
    EXPECT_EQ(Slider(exposure_ids::kTimeSlider)->value(), int(ExposureToSlider(40000, 100, 15000000)));
    EXPECT_EQ(Item<QPushButton>(exposure_ids::kTimeValue)->text(), "40ms");

    // Once the window is gone, a late call posts nothing.
    void* gone = group->CallbackContext();
    group.reset();
    CCameraExposureDlg::ExposureRefreshCallback(gone);
    QApplication::processEvents();
}

TEST_F(ExposureGroupTest, DefaultsAndApplyExposure)
{
    ASSERT_NO_FATAL_FAILURE(Open("SCM1200C"));
    unsigned minimum = 0, maximum = 0, defaultTime = 0;
    camera->GetExposureTimeRange(&minimum, &maximum, &defaultTime);
    unsigned short gmin = 0, gmax = 0, gdef = 0;
    camera->GetGainRange(&gmin, &gmax, &gdef);
    // All three values are moved away from their defaults first, otherwise the click could do
    // nothing and still pass.
    camera->SetAutoExposureTarget(60);
    camera->SetExposureTime(5000);
    camera->SetGain(300);
    Item<QPushButton>(exposure_ids::kDefaults)->click();
    unsigned short target = 0, gain = 0;
    camera->GetAutoExposureTarget(&target);
    camera->GetGain(&gain);
    EXPECT_EQ(target, 120);
    EXPECT_EQ(CameraTime(), defaultTime);
    EXPECT_EQ(gain, gdef);
    EXPECT_EQ(Slider(exposure_ids::kTargetSlider)->value(), 120);
    EXPECT_EQ(Item(exposure_ids::kTargetText)->property("text").toString(), "120");

    group->ApplyExposure(20000, 200);
    camera->GetGain(&gain);
    EXPECT_EQ(CameraTime(), 20000u);
    EXPECT_EQ(gain, 200);
    group->ApplyExposure(maximum + 1, gmax + 1); // outside both ranges: nothing
    camera->GetGain(&gain);
    EXPECT_EQ(CameraTime(), 20000u);
    EXPECT_EQ(gain, 200);
}

TEST_F(ExposureGroupTest, ButtonsWidenForTheLongestTimeAndNarrowAgainForANetworkCamera)
{
    ASSERT_NO_FATAL_FAILURE(Open("SCM1200C"));
    // Room for the longest text of a 15 second range plus a margin of 16 pixels at 96 dpi, which
    // becomes 24 at 144 dpi.
    const int needed = QFontMetrics(group->font()).horizontalAdvance("15s999.999ms") +
                       qRound(16 * group->logicalDpiX() / 96.0);
    for (int id : {exposure_ids::kTimeValue, exposure_ids::kGainValue})
        EXPECT_GE(Item(id)->width(), needed) << id;
    // A network camera without its SDK: the set-up reads nothing but restores the width.
    kind = CameraKindNetwork;
    // The group sees the changed kind through its pointer, so the same window is set up again and
    // its buttons must shrink.
    group->SetupFromCamera();
    for (int id : {exposure_ids::kTimeValue, exposure_ids::kGainValue})
        EXPECT_LT(Item(id)->width(), needed) << id;
    kind = CameraKindSdk;
}

TEST_F(ExposureGroupTest, TheTimeButtonOpensTheDialogOfTheRange)
{
    for (const auto& [model, secondsDialog] : {std::pair{"SCM1200C", true}, std::pair{"MCAF4K", false}}) {
        ASSERT_NO_FATAL_FAILURE(Open(model));
        bool sawSeconds = false, sawMilliseconds = false;
        // OnTimeButton blocks in a modal dialog. The timer is queued beforehand and fires inside
        // the dialog's event loop, where it notes the dialog's class and rejects it; without the
        // reject the call would not return.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            sawSeconds = qobject_cast<CExposureTimeSecDlg*>(modal) != nullptr;
            sawMilliseconds = qobject_cast<CExposureTimeDlg*>(modal) != nullptr;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
        group->OnTimeButton();
        EXPECT_EQ(sawSeconds, secondsDialog) << model;
        EXPECT_EQ(sawMilliseconds, !secondsDialog) << model;
        // Same order as in the destructor. The null pointer keeps the destructor from releasing
        // the camera a second time.
        group.reset();
        camera->Release();
        camera = nullptr;
    }
}

TEST_F(ExposureGroupTest, StitchingSuspendsAutomaticExposureUntilItEnds)
{
    ASSERT_NO_FATAL_FAILURE(Open("SCM1200C"));
    AppProfile().WriteInt("Stitch", "DisableAutoExpo", 1);
    auto* box = Item<QCheckBox>(exposure_ids::kAutoBox);
    int on = 0;
    for (bool userClicks : {false, true}) {
        box->setChecked(true);
        group->OnAutoExposure();
        // The busy bit is set before the notice, so that the shared state and the arguments agree
        // when the group handles it.
        busy = 0x400;
        group->OnCaptureStateChanged(1, 0x400);
        EXPECT_FALSE(box->isChecked());
        camera->GetAutoExposure(&on);
        EXPECT_EQ(on, 0);
        if (userClicks) {
            // Two clicks leave the box unchecked as before, but they count as the user's own
            // choice, so the end of stitching must not switch automatic exposure back on.
            box->click(); // on, then off again by hand
            box->click();
        }
        busy = 0;
        group->OnCaptureStateChanged(0, 0x400);
        EXPECT_EQ(box->isChecked(), !userClicks);
        camera->GetAutoExposure(&on);
        EXPECT_EQ(on, userClicks ? 0 : 1);
    }
}

} // namespace
