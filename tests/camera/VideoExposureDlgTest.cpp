// The exposure and anti-flicker groups of video-class and network cameras on the
// simulated cameras, and the texts these groups show.

#include "tests/support/EventLoop.h"
#include "camera/AntiFlickerDlgs.h"
#include "camera/BridgeExposureText.h"
#include "camera/ExposureEntryDlgs.h"
#include "camera/ExposureIds.h"
#include "camera/VideoExposureDlgs.h"
#include "imaging/PackedDib.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/VideoClassInterfaces.h"
#include "libs/velcor/velcor.h"
#include "tests/libs/wrenlox/CameraHarness.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"
#include "tests/camera/CameraGroupFixture.h"

#include <gtest/gtest.h>
#include <chrono>

#include <QAbstractButton>
#include <QApplication>
#include <QSlider>
#include <QTest>

#include <cstring>
#include <map>
#include <memory>
#include <typeinfo>

// ---------------------------------------------------------------------------
// Texts

TEST(BridgeExposureText, SamTimesAndVideoClassTimes)
{
    // Times are cut after the first significant part, not rounded: 2550 gives 2.5 and 999 gives
    // 0.9. A zero tenth is dropped, so 2050 gives 2ms. Below 100 microseconds the text keeps
    // further places, as 50 gives 0.05 and 5 gives 0.005, so that a short time does not read as
    // zero.
    const struct
    {
        std::uint32_t microseconds;
        QChar separator;
        const char* text;
    } sam[] = {
        {2550, QLatin1Char('.'), "2.5ms"}, {2550, QLatin1Char(','), "2,5ms"}, {50, QLatin1Char('.'), "0.05ms"},
        {5, QLatin1Char('.'), "0.005ms"},  {0, QLatin1Char('.'), "0ms"},     {2050, QLatin1Char('.'), "2ms"},
        {999, QLatin1Char('.'), "0.9ms"}, {1000000, QLatin1Char('.'), "1000ms"},
    };
    for (const auto& row : sam)
        EXPECT_EQ(SamTimeText(row.microseconds, row.separator), QLatin1String(row.text)) << row.microseconds;
    // Video-class times are powers of two of a second: -6 is 1/64 s, which is 15.625 ms, and 0 is
    // a whole second.
    EXPECT_EQ(VideoClassTimeText(-6), "15.625ms");
    EXPECT_EQ(VideoClassTimeText(-3), "125.000ms");
    EXPECT_EQ(VideoClassTimeText(0), "1000.000ms");
}

TEST(BridgeExposureText, FlickerCodesOfEveryPath)
{
    using C = FlickerChoice;
    using P = FlickerPath;
    // The same number means different things on different paths: 0 is 60 Hz for the camera SDK, 50
    // Hz for Fbs and DC for a video-class camera. A code must therefore be used with the path it
    // came from.
    const struct
    {
        P path;
        int ac50, ac60, dc;
    } table[] = {{P::CameraSdk, 1, 0, 2}, {P::Network, 1, 0, 2}, {P::Fbs, 0, 1, 2}, {P::His, 1, 0, 2},
                 {P::VideoClass, 1, 2, 0}};
    for (const auto& row : table) {
        EXPECT_EQ(FlickerValue(row.path, C::Ac50), row.ac50);
        EXPECT_EQ(FlickerValue(row.path, C::Ac60), row.ac60);
        EXPECT_EQ(FlickerValue(row.path, C::Dc), row.dc);
        // Translating to a code and back must return the same choice on that path, so no two
        // choices may share a code.
        for (C c : {C::Ac50, C::Ac60, C::Dc})
            EXPECT_EQ(FlickerChoiceOf(row.path, FlickerValue(row.path, c)), c);
        // The codes run from 0 to 2. A value outside them yields no choice at all instead of
        // falling back to one of the radios.
        EXPECT_FALSE(FlickerChoiceOf(row.path, 3).has_value());
        EXPECT_FALSE(FlickerChoiceOf(row.path, -1).has_value());
    }
    for (C c : {C::Ac50, C::Ac60, C::Dc})
        EXPECT_EQ(FlickerChoiceOfRadio(FlickerRadio(c)), c);
    EXPECT_FALSE(FlickerChoiceOfRadio(1000).has_value());
}

namespace {

// Builds a group the way the tests need it. The timer host goes in first, because timer 1 is
// already running when this returns. No camera values are loaded here; that waits for
// SetupFromCamera(). The group goes on looking at the pane's state, as the camera-SDK test relies
// on when it clears the camera later, so the pane must outlive the group.
template <class T>
std::unique_ptr<T> VideoExposureDlgMakeGroup(PaneState& pane, TimerHost* timers)
{
    auto group = std::make_unique<T>(pane.State());
    group->SetTimerHost(timers);
    group->CreateControls();
    group->show();
    group->InitCameraDialog(group->TemplateName());
    return group;
}

// Controls are found by object name, which is the decimal text of their id. The other helpers
// dereference the result directly, so the id must belong to the group that is passed in.
QWidget* VideoExposureDlgItem(QWidget* group, int id)
{
    return group->findChild<QWidget*>(QString::number(id));
}
QSlider* VideoExposureDlgSlider(QWidget* group, int id)
{
    return qobject_cast<QSlider*>(VideoExposureDlgItem(group, id));
}
// Reading the text as a Qt property lets one helper serve labels, buttons and radios alike. A
// widget without such a property gives an empty string.
QString VideoExposureDlgTextOf(QWidget* group, int id)
{
    return VideoExposureDlgItem(group, id)->property("text").toString();
}
// Imitates a user's move. Qt returns early from setSliderPosition() when the position is
// unchanged, so the explicit SliderMove makes sure that actionTriggered is emitted even then. The
// position is clamped to the slider's range, and a disabled slider can be moved this way too.
void VideoExposureDlgDrag(QWidget* group, int id, int position)
{
    VideoExposureDlgSlider(group, id)->setSliderPosition(position);
    VideoExposureDlgSlider(group, id)->triggerAction(QAbstractSlider::SliderMove);
}
// Qt ignores click() on a disabled button, so a click that has to take effect also relies on the
// control being enabled.
void VideoExposureDlgClick(QWidget* group, int id)
{
    qobject_cast<QAbstractButton*>(VideoExposureDlgItem(group, id))->click();
}
bool Checked(QWidget* group, int id)
{
    return qobject_cast<QAbstractButton*>(VideoExposureDlgItem(group, id))->isChecked();
}
bool VideoExposureDlgEnabled(QWidget* group, int id)
{
    return VideoExposureDlgItem(group, id)->isEnabled();
}

// An interface of the capture library, released at the end of the scope.
template <class T>
struct Interface
{
    // Owns one reference, so an object is used in place and not copied: a copy would release the
    // same pointer a second time. The pointer is null if the camera does not offer the interface,
    // and operator-> does not check for that.
    T* p;
    Interface(HVELCOR h, const camsdk::CameraIid& iid) : p(static_cast<T*>(velcor_get_interface(h, &iid))) {}
    ~Interface()
    {
        if (p)
            p->Release();
    }
    T* operator->() const { return p; }
};

// Holds one simulated camera and the pane that points at it. The readers below ask the device
// directly and not the group, so a test can tell what was really written from what the controls
// merely show.
class VideoExposureTest : public testing::Test
{
protected:
    VideoExposureTest()
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // Names the simulated models that Attach() can open by key, so it has to be set before the
        // first velcor_device() call of a test.
        qputenv("VELCOR_UVC_MODELS", "uvc,fbs,his1,his10,his20,sam,noae");
    }
    ~VideoExposureTest() override
    {
        // The handle is null in tests that attach no camera. The two window objects given to the
        // camera are members, so they are still alive while it is stopped and freed here.
        if (handle) {
            velcor_stop(handle, 0);
            velcor_free(handle);
        }
    }
    // A failed ASSERT leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. The pane is filled in last, once a frame
    // can be grabbed, so a group made afterwards finds a camera that is already streaming.
    void Attach(const char* key, int subKind, std::uint32_t bridge)
    {
        const QString path = QStringLiteral("sim:vid_5a50&pid_0000#") + QLatin1String(key);
        // The descriptor holds bare pointers into these two strings, so they must stay alive until
        // velcor_device() has returned.
        std::u16string p = path.toStdU16String(), name = u"test";
        VelcorSourceDesc desc{p.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, subKind, nullptr};
        handle = velcor_device(&frameWindow, &viewWindow, &desc);
        ASSERT_TRUE(handle);
        ASSERT_EQ(velcor_start(handle, nullptr), 0);
        QTRY_VERIFY_WITH_TIMEOUT(velcor_can_grab(handle, VELCOR_FORMAT_RGB24) != 0, 15000);
        pane.kind = CameraKindVideoClass;
        pane.capture = handle;
        pane.bridge = bridge;
    }
    // Returns the exposure as a power of two of a second, together with the flag that tells
    // automatic from manual.
    std::pair<int, int> Exposure()
    {
        Interface<IExposureControl> exposure(handle, velcor_iid::kExposureControl);
        int value = 0, flags = 0;
        exposure->Get(&value, &flags);
        return {value, flags};
    }
    int Gain()
    {
        Interface<IProcAmpControl> procAmp(handle, velcor_iid::kProcAmpControl);
        int value = 0, flags = 0;
        procAmp->GetGain(&value, &flags);
        return value;
    }
    // The mean of the grey channels over an area of a frame made after every change so far.
    double FreshMean(const QRect& area, int waitMs = 200)
    {
        // Frames exposed under the old settings may still be on their way, so the wait lets them
        // pass before one is grabbed.
        QTest::qWait(waitMs);
        int w = 0, h = 0;
        velcor_video_size(handle, &w, &h);
        // Rows of a 24-bit DIB are padded to a multiple of four bytes: 641 pixels would take 1924
        // bytes, not 1923. The extra 40 bytes in the allocation hold the bitmap header in front of
        // the pixels.
        const std::size_t stride = DibStride(w, 24);
        DibHandle dib(DibAllocate(40 + stride * std::size_t(h)));
        EXPECT_EQ(velcor_grab(handle, dib.get(), nullptr, std::uint32_t(stride * h), VELCOR_FORMAT_RGB24, 0, 0, 0, 0,
                              0),
                  0);
        double sum = 0;
        const std::uint8_t* bits = DibBits(dib.get());
        // The rows are stored bottom-up, hence h - 1 - y: in a frame 480 rows high, row 400 from
        // the top is stored row 79. The + 1 picks green from the blue, green, red triple. QRect's
        // bottom() and right() lie inside the rectangle, so both loops include them.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                sum += bits[std::size_t(h - 1 - y) * stride + std::size_t(x) * 3 + 1];
        return sum / (double(area.width()) * area.height());
    }
    // The value starts at -1, which no test expects, so a read that stores nothing shows up as a
    // mismatch. His() and Sam() work the same way.
    int Fbs(int id)
    {
        int v = -1;
        velcor_get_fbs(handle, id, &v);
        return v;
    }
    int His(int id)
    {
        int v = -1;
        velcor_get_his(handle, id, &v);
        return v;
    }
    int Sam(int id)
    {
        int v = -1;
        velcor_get_sam(handle, id, &v);
        return v;
    }

    QObject frameWindow, viewWindow;
    HVELCOR handle = nullptr;
    PaneState pane;
    ManualTimers timers;
    // Brightness ratios hold only while pixels stay below full scale. A dark area leaves room for
    // a doubled time with gain on top of it. The frame must be at least 108 pixels wide and 460
    // high to contain the area.
    const QRect darkRamp{8, 400, 100, 60}; // the dark end of the grey ramp under the bars
};

// What the bridge group's entry dialogs were opened with.
struct EntryCall
{
    QString dialog;
    std::uint32_t min = 0, max = 0, current = 0;
};

// Stands in for showing the dialog: it notes the dialog's class and limits, hands back the
// prepared answer and returns true, as if the user had accepted it. The call record is captured by
// reference, so it has to live for as long as a click may run this.
CCameraExposureFbsHisSamDlg::EntryRunner Answer(EntryCall& call, std::uint32_t answer)
{
    return [&call, answer](CEntryDlgBase& dialog, std::uint32_t min, std::uint32_t max, std::uint32_t current,
                           std::uint32_t& result) {
        call.dialog = QString::fromLatin1(dialog.metaObject()->className());
        call.min = min;
        call.max = max;
        call.current = current;
        result = answer;
        return true;
    };
}

} // namespace

// ---------------------------------------------------------------------------
// Video-class cameras without a bridge

TEST_F(VideoExposureTest, WithoutACameraEveryControlIsDisabled)
{
    auto uvc = VideoExposureDlgMakeGroup<CCameraExposureUvcDlg>(pane, &timers);
    auto bridge = VideoExposureDlgMakeGroup<CCameraExposureFbsHisSamDlg>(pane, &timers);
    auto ls = VideoExposureDlgMakeGroup<CCameraLsUvcDlg>(pane, &timers);
    // Timer 1 is set to one second before any camera is read. The tests call OnTimer(1)
    // themselves, which puts each poll at a known point.
    EXPECT_EQ(timers.running.at(1), 1000);
    for (CCameraBaseDlg* group : std::initializer_list<CCameraBaseDlg*>{uvc.get(), bridge.get(), ls.get()})
        group->SetupFromCamera();
    for (int id : {exposure_ids::kAutoBox, exposure_ids::kDefaults, exposure_ids::kTimeSlider,
                   exposure_ids::kGainSlider, exposure_ids::kCompensationBox})
        EXPECT_FALSE(VideoExposureDlgEnabled(uvc.get(), id)) << id;
    for (int id :
         {exposure_ids::kAutoBox, exposure_ids::kDefaults, exposure_ids::kTimeSlider, exposure_ids::kGainSlider,
          exposure_ids::kTargetSlider, exposure_ids::kTimeValue, exposure_ids::kGainValue})
        EXPECT_FALSE(VideoExposureDlgEnabled(bridge.get(), id)) << id;
    for (int id : {kFlickerRadio50, kFlickerRadio60, kFlickerRadioDc})
        EXPECT_FALSE(VideoExposureDlgEnabled(ls.get(), id)) << id;
    EXPECT_EQ(VideoExposureDlgTextOf(ls.get(), kFlickerRadio50), "AC (50 Hz)");
}

TEST_F(VideoExposureTest, TheVideoClassGroupDrivesExposureGainAndCompensation)
{
    if (kSlowBuildFactor > 1)
        GTEST_SKIP() << "the camera's automatic exposure moves on before a sanitizer build reads its start";
    ASSERT_NO_FATAL_FAILURE(Attach("uvc", VELCOR_BRIDGE_NONE, 0));
    auto group = VideoExposureDlgMakeGroup<CCameraExposureUvcDlg>(pane, &timers);
    group->SetupFromCamera();
    EXPECT_TRUE(Checked(group.get(), exposure_ids::kAutoBox)) << "the camera starts in automatic";
    EXPECT_FALSE(VideoExposureDlgEnabled(group.get(), exposure_ids::kTimeSlider));
    EXPECT_TRUE(VideoExposureDlgEnabled(group.get(), exposure_ids::kCompensationBox));
    // The range in powers of two runs from 2^-13 s, about 0.12 ms, to 2^-1 s, which is 500 ms.
    EXPECT_EQ(VideoExposureDlgSlider(group.get(), exposure_ids::kTimeSlider)->minimum(), -13);
    EXPECT_EQ(VideoExposureDlgSlider(group.get(), exposure_ids::kTimeSlider)->maximum(), -1);
    EXPECT_EQ(VideoExposureDlgTextOf(group.get(), exposure_ids::kTimeValue), "15.625ms");

    // Off: the default with the manual flag, whatever the camera had chosen.
    Interface<IExposureControl>(handle, velcor_iid::kExposureControl)->Set(-4, VelcorFlagsAuto);
    // The -4 written above differs from the default of -6, so reading -6 afterwards proves that
    // the click wrote the default and did not keep the camera's own value.
    VideoExposureDlgClick(group.get(), exposure_ids::kAutoBox);
    EXPECT_EQ(Exposure(), std::make_pair(-6, int(VelcorFlagsManual)));
    EXPECT_TRUE(VideoExposureDlgEnabled(group.get(), exposure_ids::kTimeSlider));
    EXPECT_FALSE(VideoExposureDlgEnabled(group.get(), exposure_ids::kCompensationBox));
    const double before = FreshMean(darkRamp);
    // One step on this scale doubles the time, from 15.625 to 31.250 ms, and the picture must
    // become twice as bright with it.
    VideoExposureDlgDrag(group.get(), exposure_ids::kTimeSlider, -5);
    EXPECT_EQ(Exposure(), std::make_pair(-5, int(VelcorFlagsManual)));
    const double doubled = FreshMean(darkRamp);
    EXPECT_NEAR(doubled / before, 2.0, 0.2);
    EXPECT_EQ(VideoExposureDlgTextOf(group.get(), exposure_ids::kTimeValue), "31.250ms");
    VideoExposureDlgDrag(group.get(), exposure_ids::kGainSlider, 40);
    EXPECT_EQ(Gain(), 40);
    // Gain 100 counts as twice the light further down. On a linear scale 40 would be a factor of
    // about 1.4, so the limit of 1.3 leaves some room.
    EXPECT_GT(FreshMean(darkRamp), doubled * 1.3);
    EXPECT_EQ(VideoExposureDlgTextOf(group.get(), exposure_ids::kGainValue), "40");

    // On again: the default with the automatic flag; the poll follows the camera.
    VideoExposureDlgClick(group.get(), exposure_ids::kAutoBox);
    // Only the flag is compared, because automatic exposure may move the value as soon as it is
    // switched on.
    EXPECT_EQ(Exposure().second, int(VelcorFlagsAuto));
    ASSERT_TRUE(VideoExposureDlgEnabled(group.get(), exposure_ids::kCompensationBox));
    VideoExposureDlgClick(group.get(), exposure_ids::kCompensationBox);
    {
        Interface<IAMCameraControl> control(handle, velcor_iid::kAMCameraControl);
        int value = 0, flags = 0;
        control->Get(CameraControl_LowLightCompensation, &value, &flags);
        EXPECT_EQ(value, 1);
    }
    // At twice the gain the camera's automatic exposure halves its time; the
    // poll follows it.
    Interface<IProcAmpControl>(handle, velcor_iid::kProcAmpControl)->SetGain(100, VelcorFlagsManual);
    // The time is expected to go from 2^-6 to 2^-7 s, that is 7.8125 ms, which this text rounds to
    // 7.813 where the Sam text would cut it.
    bool followed = false;
    // Allows the camera up to three seconds and stops at the first poll where slider and text both
    // show the new time.
    for (int tick = 0; tick < 3 && !followed; ++tick) {
        QTest::qWait(1000);
        group->OnTimer(1);
        followed = VideoExposureDlgSlider(group.get(), exposure_ids::kTimeSlider)->value() == -7 &&
                   VideoExposureDlgTextOf(group.get(), exposure_ids::kTimeValue) == "7.813ms";
    }
    EXPECT_TRUE(followed) << VideoExposureDlgSlider(group.get(), exposure_ids::kTimeSlider)->value() << " "
                          << qPrintable(VideoExposureDlgTextOf(group.get(), exposure_ids::kTimeValue));
    EXPECT_TRUE(Checked(group.get(), exposure_ids::kAutoBox));
    // The camera switched itself to manual.
    Interface<IExposureControl>(handle, velcor_iid::kExposureControl)->Set(-7, VelcorFlagsManual);
    // The poll reads the flag as well as the value, so the check box and the enabled controls
    // follow a change that was made outside the group.
    group->OnTimer(1);
    EXPECT_FALSE(Checked(group.get(), exposure_ids::kAutoBox));
    EXPECT_TRUE(VideoExposureDlgEnabled(group.get(), exposure_ids::kTimeSlider));

    VideoExposureDlgClick(group.get(), exposure_ids::kDefaults);
    EXPECT_EQ(Exposure(), std::make_pair(-6, int(VelcorFlagsManual)));
    EXPECT_EQ(Gain(), 0);
    EXPECT_EQ(VideoExposureDlgSlider(group.get(), exposure_ids::kGainSlider)->value(), 0);

    // A restarted stream reads everything again.
    Interface<IExposureControl>(handle, velcor_iid::kExposureControl)->Set(-9, VelcorFlagsManual);
    // The slider has to move to -9 through this notification alone, with no timer tick in between.
    group->OnCaptureStateChanged(0, 0x2);
    EXPECT_EQ(VideoExposureDlgSlider(group.get(), exposure_ids::kTimeSlider)->value(), -9);
}

TEST_F(VideoExposureTest, ACameraWithoutAutomaticExposureStillShowsItsTime)
{
    ASSERT_NO_FATAL_FAILURE(Attach("noae", VELCOR_BRIDGE_NONE, 0));
    auto group = VideoExposureDlgMakeGroup<CCameraExposureUvcDlg>(pane, &timers);
    group->SetupFromCamera();
    // Unsupported means here that the exposure cannot be controlled. The time is still read and
    // shown, and the gain stays usable, so neither may be tied to this answer.
    EXPECT_FALSE(group->ExposureSupported());
    EXPECT_FALSE(VideoExposureDlgEnabled(group.get(), exposure_ids::kAutoBox));
    EXPECT_FALSE(VideoExposureDlgEnabled(group.get(), exposure_ids::kTimeSlider));
    EXPECT_EQ(VideoExposureDlgTextOf(group.get(), exposure_ids::kTimeValue), "15.625ms");
    EXPECT_TRUE(VideoExposureDlgEnabled(group.get(), exposure_ids::kGainSlider)) << "the gain is still the user's";
    auto flicker = VideoExposureDlgMakeGroup<CCameraLsUvcDlg>(pane, &timers);
    flicker->SetupFromCamera();
    for (int id : {kFlickerRadio50, kFlickerRadio60, kFlickerRadioDc})
        EXPECT_FALSE(VideoExposureDlgEnabled(flicker.get(), id)) << id;
}

TEST_F(VideoExposureTest, UnderMainsLightTheChosenFrequencySteadiesThePicture)
{
    if (kSlowBuildFactor > 1)
        GTEST_SKIP() << "the picture's steadiness needs frames at the camera's own pace, which a sanitizer build is too slow for";
    // Set before the camera is opened and cleared at the end, because the environment is shared
    // with the other tests of the process.
    qputenv("SIMULATED_MAINS_HZ", "50");
    ASSERT_NO_FATAL_FAILURE(Attach("uvc", VELCOR_BRIDGE_NONE, 0));
    // Measures flicker as the range of 20 means relative to the lowest: means between 50 and 52
    // give 0.04. The extreme start values make the first frame set both limits.
    auto spread = [this] {
        QTest::qWait(600); // automatic exposure settles
        double lo = 1e9, hi = 0;
        for (int i = 0; i < 20; ++i) {
            const double mean = FreshMean(darkRamp, 40);
            lo = std::min(lo, mean);
            hi = std::max(hi, mean);
        }
        return (hi - lo) / lo;
    };
    auto group = VideoExposureDlgMakeGroup<CCameraLsUvcDlg>(pane, &timers);
    group->SetupFromCamera();
    VideoExposureDlgClick(group.get(), kFlickerRadio60);
    // Lamps on 50 Hz mains pulse 100 times a second. Times suited to 60 Hz do not cover whole
    // pulses, so the brightness varies from frame to frame.
    EXPECT_GT(spread(), 0.03);
    VideoExposureDlgClick(group.get(), kFlickerRadio50);
    // Measured before the exposure is read, because the wait inside spread() also gives automatic
    // exposure the time to reach its new value.
    const double steady = spread();
    // The power-of-two scale has no step at exactly 10 ms: -7 is about 7.8 ms and -6 about 15.6
    // ms, so -7 is the nearer one.
    EXPECT_EQ(Exposure().first, -7) << "held at one half period (10 ms)";
    EXPECT_LT(steady, 0.01);
    qunsetenv("SIMULATED_MAINS_HZ");
}

// ---------------------------------------------------------------------------
// Bridge chips

TEST_F(VideoExposureTest, FbsRangesDefaultsButtonsAndTheAutomaticPoll)
{
    ASSERT_NO_FATAL_FAILURE(Attach("fbs", VELCOR_BRIDGE_FBS, 0x1));
    auto group = VideoExposureDlgMakeGroup<CCameraExposureFbsHisSamDlg>(pane, &timers);
    group->SetupFromCamera();
    const struct
    {
        int id, min, max;
    } ranges[] = {
        {exposure_ids::kTargetSlider, 0, 19}, {exposure_ids::kTimeSlider, 1, 999}, {exposure_ids::kGainSlider, 0, 63}};
    for (const auto& r : ranges) {
        EXPECT_EQ(VideoExposureDlgSlider(group.get(), r.id)->minimum(), r.min) << r.id;
        EXPECT_EQ(VideoExposureDlgSlider(group.get(), r.id)->maximum(), r.max) << r.id;
    }
    // The chip may start in either mode, so the click happens only when it is needed and the rest
    // starts from manual.
    if (Checked(group.get(), exposure_ids::kAutoBox))
        VideoExposureDlgClick(group.get(), exposure_ids::kAutoBox);
    // As the steps below show, number 7 is the automatic switch, 12 the time in milliseconds, 14
    // the gain and 68 the target.
    EXPECT_EQ(Fbs(7), 0);
    EXPECT_FALSE(VideoExposureDlgEnabled(group.get(), exposure_ids::kTargetSlider));
    EXPECT_TRUE(VideoExposureDlgEnabled(group.get(), exposure_ids::kTimeSlider));
    VideoExposureDlgDrag(group.get(), exposure_ids::kTimeSlider, 40);
    VideoExposureDlgDrag(group.get(), exposure_ids::kGainSlider, 20);
    // The target slider is disabled in manual mode, but a move made by the program still arrives
    // and is written to the chip.
    VideoExposureDlgDrag(group.get(), exposure_ids::kTargetSlider, 3);
    EXPECT_EQ(Fbs(12), 40);
    EXPECT_EQ(Fbs(14), 20);
    EXPECT_EQ(Fbs(68), 3);
    VideoExposureDlgClick(group.get(), exposure_ids::kDefaults);
    EXPECT_EQ(Fbs(68), 9);
    EXPECT_EQ(Fbs(12), 16);
    EXPECT_EQ(Fbs(14), 0);
    EXPECT_EQ(VideoExposureDlgTextOf(group.get(), exposure_ids::kTimeValue), "16ms");
    EXPECT_EQ(VideoExposureDlgTextOf(group.get(), exposure_ids::kTargetText), "9");

    // ApplyExposure() takes microseconds and a gain, while this chip counts milliseconds: 50000
    // becomes 50.
    group->ApplyExposure(50000, 0);
    EXPECT_EQ(Fbs(12), 50);
    EXPECT_EQ(VideoExposureDlgSlider(group.get(), exposure_ids::kTimeSlider)->value(), 50);
    // 5000000 microseconds are 5000 ms, above the limit of 999, and gain 100 is above 63. Such
    // values are dropped and not clamped, so the chip keeps 50 and 0.
    group->ApplyExposure(5000000, 100); // both out of range: nothing
    EXPECT_EQ(Fbs(12), 50);
    EXPECT_EQ(Fbs(14), 0);

    EntryCall call;
    group->SetEntryRunner(Answer(call, 120));
    VideoExposureDlgClick(group.get(), exposure_ids::kTimeValue);
    EXPECT_EQ(call.dialog, "CExposureTimeFbsHisDlg");
    // The entry dialog works in the chip's own unit, so limits and current value are the slider's
    // milliseconds and the answer of 120 is written as it is.
    EXPECT_EQ(call.min, 1u);
    EXPECT_EQ(call.max, 999u);
    EXPECT_EQ(call.current, 50u);
    EXPECT_EQ(Fbs(12), 120);
    group->SetEntryRunner(Answer(call, 33));
    VideoExposureDlgClick(group.get(), exposure_ids::kGainValue);
    EXPECT_EQ(call.dialog, "CGainDlg");
    EXPECT_EQ(call.max, 63u);
    EXPECT_EQ(Fbs(14), 33);
    EXPECT_EQ(VideoExposureDlgTextOf(group.get(), exposure_ids::kGainValue), "33");

    // The poll reads only while automatic exposure is on.
    velcor_put_fbs(handle, 12, 77);
    // In manual mode the slider stays at the 120 typed in before, although the chip now holds 77.
    group->OnTimer(1);
    EXPECT_EQ(VideoExposureDlgSlider(group.get(), exposure_ids::kTimeSlider)->value(), 120);
    VideoExposureDlgClick(group.get(), exposure_ids::kAutoBox);
    EXPECT_EQ(Fbs(7), 1);
    EXPECT_TRUE(VideoExposureDlgEnabled(group.get(), exposure_ids::kTargetSlider));
    for (int id :
         {exposure_ids::kTimeSlider, exposure_ids::kGainSlider, exposure_ids::kTimeValue, exposure_ids::kGainValue})
        EXPECT_FALSE(VideoExposureDlgEnabled(group.get(), id)) << id;
    // Both values are written afresh once automatic exposure is on and are polled at once, which
    // leaves the chip little time to move them itself.
    velcor_put_fbs(handle, 12, 77);
    velcor_put_fbs(handle, 14, 5);
    group->OnTimer(1);
    EXPECT_EQ(VideoExposureDlgSlider(group.get(), exposure_ids::kTimeSlider)->value(), 77);
    EXPECT_EQ(VideoExposureDlgTextOf(group.get(), exposure_ids::kTimeValue), "77ms");
    EXPECT_EQ(VideoExposureDlgTextOf(group.get(), exposure_ids::kGainValue), "5");
}

TEST_F(VideoExposureTest, TheChipsOwnExposureReachesTheTrackbarsWithinTwoTicks)
{
    ASSERT_NO_FATAL_FAILURE(Attach("fbs", VELCOR_BRIDGE_FBS, 0x1));
    velcor_put_fbs(handle, 6, 2); // DC: the times are free
    auto group = VideoExposureDlgMakeGroup<CCameraExposureFbsHisSamDlg>(pane, &timers);
    group->SetupFromCamera();
    // Here the chip has to regulate by itself, so automatic exposure is switched on if it was off.
    if (!Checked(group.get(), exposure_ids::kAutoBox))
        VideoExposureDlgClick(group.get(), exposure_ids::kAutoBox);
    // A brighter target: the chip lengthens its time toward twice the default.
    VideoExposureDlgDrag(group.get(), exposure_ids::kTargetSlider, 19);
    EXPECT_EQ(Fbs(68), 19);
    // The waits match the one-second poll interval. The first tick may catch the chip partway to
    // its new time; the second must show the final one.
    QTest::qWait(1000);
    group->OnTimer(1);
    QTest::qWait(1000);
    group->OnTimer(1);
    // The default time is 16 ms, so twice the light gives 32. Under a 50 Hz setting times are held
    // to multiples of 10 ms, and 32 would not be among them.
    EXPECT_EQ(Fbs(12), 32) << "twice the light, all from the time";
    EXPECT_EQ(VideoExposureDlgSlider(group.get(), exposure_ids::kTimeSlider)->value(), 32);
    EXPECT_EQ(VideoExposureDlgTextOf(group.get(), exposure_ids::kTimeValue), "32ms");
}

TEST_F(VideoExposureTest, SamTimesInMicrosecondsAndItsAutomaticValue)
{
    ASSERT_NO_FATAL_FAILURE(Attach("sam", VELCOR_BRIDGE_SAM, 0x8));
    // A pane made for a decimal-comma user writes the time with a comma.
    pane.decimalSeparator = u',';
    auto group = VideoExposureDlgMakeGroup<CCameraExposureFbsHisSamDlg>(pane, &timers);
    group->SetupFromCamera();
    // The same label is worded differently for each chip: ids_expta here and ids_ec for His.
    EXPECT_EQ(VideoExposureDlgTextOf(group.get(), exposure_ids::kTargetLabel), Text(u"ids_expta") + ":");
    if (Checked(group.get(), exposure_ids::kAutoBox))
        VideoExposureDlgClick(group.get(), exposure_ids::kAutoBox);
    EXPECT_EQ(Sam(7), 0);
    EntryCall call;
    group->SetEntryRunner(Answer(call, 2550));
    VideoExposureDlgClick(group.get(), exposure_ids::kTimeValue);
    EXPECT_EQ(call.dialog, "CExposureTimeSamDlg");
    int min = 0, max = 0, def = 0;
    velcor_range_sam(handle, 6, &min, &max, &def);
    // The limits reach the dialog unscaled, because this chip itself counts in microseconds.
    EXPECT_EQ(call.min, std::uint32_t(min));
    EXPECT_EQ(call.max, std::uint32_t(max));
    EXPECT_EQ(Sam(6), 2550);
    EXPECT_EQ(VideoExposureDlgTextOf(group.get(), exposure_ids::kTimeValue),
              QStringLiteral("2,5ms"));
    // Nothing is divided here: 40000 microseconds are stored as 40000, where the Fbs chip would
    // receive 40.
    group->ApplyExposure(40000, 200);
    EXPECT_EQ(Sam(6), 40000);
    EXPECT_EQ(Sam(5), 200);
    VideoExposureDlgClick(group.get(), exposure_ids::kDefaults);
    EXPECT_EQ(Sam(6), def);
    VideoExposureDlgClick(group.get(), exposure_ids::kAutoBox);
    EXPECT_EQ(Sam(7), 1);
}

TEST_F(VideoExposureTest, HisTimesInMillisecondsAndTheVideoClassGain)
{
    ASSERT_NO_FATAL_FAILURE(Attach("his10", VELCOR_BRIDGE_HIS, 0x12));
    auto group = VideoExposureDlgMakeGroup<CCameraExposureFbsHisSamDlg>(pane, &timers);
    group->SetupFromCamera();
    EXPECT_EQ(VideoExposureDlgTextOf(group.get(), exposure_ids::kTargetLabel), Text(u"ids_ec") + ":");
    if (Checked(group.get(), exposure_ids::kAutoBox))
        VideoExposureDlgClick(group.get(), exposure_ids::kAutoBox);
    EXPECT_EQ(His(19), 0);
    int min = 0, max = 0, def = 0;
    // The chip gives its range in milliseconds but the slider helpers work in microseconds, hence
    // the factor of 1000 in the calls below.
    velcor_range_his(handle, 17, &min, &max, &def);
    EXPECT_EQ(VideoExposureDlgSlider(group.get(), exposure_ids::kTimeSlider)->minimum(),
              int(ExposureSliderMin(unsigned(min) * 1000, unsigned(max) * 1000)));
    EXPECT_EQ(VideoExposureDlgSlider(group.get(), exposure_ids::kTimeSlider)->maximum(), max);
    const int position = int(ExposureToSlider(200000, unsigned(min) * 1000, unsigned(max) * 1000));
    VideoExposureDlgDrag(group.get(), exposure_ids::kTimeSlider, position);
    // The expected time goes back through the slider position, because a position need not
    // correspond to exactly 200 ms, and the final division drops any fraction of a millisecond.
    EXPECT_EQ(His(17), int(SliderToExposure(unsigned(position), unsigned(min) * 1000, unsigned(max) * 1000) / 1000));
    VideoExposureDlgDrag(group.get(), exposure_ids::kGainSlider, 30);
    // The gain of this chip is read back through the video-class interface and not through a
    // number of its own.
    EXPECT_EQ(Gain(), 30);
    VideoExposureDlgClick(group.get(), exposure_ids::kAutoBox);
    EXPECT_EQ(His(19), 1);
}

TEST_F(VideoExposureTest, AnOldHisChipSwitchesAutomaticExposureThroughTheVideoClassFlags)
{
    ASSERT_NO_FATAL_FAILURE(Attach("his1", VELCOR_BRIDGE_HIS, 0x2));
    auto group = VideoExposureDlgMakeGroup<CCameraExposureFbsHisSamDlg>(pane, &timers);
    group->SetupFromCamera();
    // The starting mode is taken as found. The test therefore checks that the box agrees with the
    // flag and that one click switches to the opposite mode, whichever that is.
    const bool automatic = Checked(group.get(), exposure_ids::kAutoBox);
    EXPECT_EQ(automatic, (Exposure().second & VelcorFlagsAuto) != 0);
    VideoExposureDlgClick(group.get(), exposure_ids::kAutoBox);
    EXPECT_EQ(Exposure().second, automatic ? int(VelcorFlagsManual) : int(VelcorFlagsAuto));
}

// ---------------------------------------------------------------------------
// Anti-flicker of video-class cameras

TEST_F(VideoExposureTest, AntiFlickerWritesEachChipsCode)
{
    {
        ASSERT_NO_FATAL_FAILURE(Attach("fbs", VELCOR_BRIDGE_FBS, 0x1));
        auto group = VideoExposureDlgMakeGroup<CCameraLsUvcDlg>(pane, &timers);
        group->SetupFromCamera();
        EXPECT_TRUE(VideoExposureDlgEnabled(group.get(), kFlickerRadioDc));
        VideoExposureDlgClick(group.get(), kFlickerRadioDc);
        // The same radio gives different codes: 50 Hz is 0 on this chip and 1 on the His chip
        // below.
        EXPECT_EQ(Fbs(6), 2);
        VideoExposureDlgClick(group.get(), kFlickerRadio50);
        EXPECT_EQ(Fbs(6), 0);
        // Attach() overwrites the handle, so the first camera has to be stopped and freed before
        // the second is opened.
        velcor_stop(handle, 0);
        velcor_free(handle);
        handle = nullptr;
    }
    ASSERT_NO_FATAL_FAILURE(Attach("his10", VELCOR_BRIDGE_HIS, 0x12));
    auto group = VideoExposureDlgMakeGroup<CCameraLsUvcDlg>(pane, &timers);
    group->SetupFromCamera();
    VideoExposureDlgClick(group.get(), kFlickerRadio60);
    EXPECT_EQ(His(27), 0);
    VideoExposureDlgClick(group.get(), kFlickerRadio50);
    EXPECT_EQ(His(27), 1);
    // A reload after a stream restart shows what the chip holds; the enables stay.
    velcor_put_his(handle, 27, 2);
    group->OnCaptureStateChanged(0, 0x2);
    EXPECT_TRUE(Checked(group.get(), kFlickerRadioDc));
    // A group made later must take its choice from the chip: 1 is written behind its back, while
    // the first group still shows DC.
    auto again = VideoExposureDlgMakeGroup<CCameraLsUvcDlg>(pane, &timers);
    velcor_put_his(handle, 27, 1);
    again->SetupFromCamera();
    EXPECT_TRUE(Checked(again.get(), kFlickerRadio50));
}

TEST_F(VideoExposureTest, AntiFlickerOfAPlainVideoClassCamera)
{
    ASSERT_NO_FATAL_FAILURE(Attach("uvc", VELCOR_BRIDGE_NONE, 0));
    auto group = VideoExposureDlgMakeGroup<CCameraLsUvcDlg>(pane, &timers);
    group->SetupFromCamera();
    ASSERT_TRUE(VideoExposureDlgEnabled(group.get(), kFlickerRadio50));
    VideoExposureDlgClick(group.get(), kFlickerRadio60);
    // Held through the rest of the test and released at its end, before the fixture frees the
    // camera.
    Interface<IProcAmpControl> procAmp(handle, velcor_iid::kProcAmpControl);
    int value = 0, flags = 0;
    procAmp->GetPowerLineFrequency(&value, &flags);
    // The video-class codes are 2 for 60 Hz, 1 for 50 Hz and 0 for DC, unlike those of either
    // chip.
    EXPECT_EQ(value, 2);
    VideoExposureDlgClick(group.get(), kFlickerRadio50);
    procAmp->GetPowerLineFrequency(&value, &flags);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(flags, VelcorFlagsManual);
    procAmp->SetPowerLineFrequency(0, VelcorFlagsManual);
    // This notification value differs from the one used after a stream restart, but it has to make
    // the group read the frequency again as well.
    group->OnCaptureStateChanged(0, 0x20);
    EXPECT_TRUE(Checked(group.get(), kFlickerRadioDc));
}

TEST_F(VideoExposureTest, His20ShowsItsTimeAgainAfterAFrequencyChange)
{
    ASSERT_NO_FATAL_FAILURE(Attach("his20", VELCOR_BRIDGE_HIS, 0x32));
    auto group = VideoExposureDlgMakeGroup<CCameraExposureFbsHisSamDlg>(pane, &timers);
    group->SetupFromCamera();
    velcor_put_his(handle, 17, 40);
    // The message is queued and not handled on the spot, so the text can change only once
    // processEvents() has delivered it.
    PostMessage(group.get(), wm::CameraGroupReread, 0, 1);
    QApplication::processEvents();
    EXPECT_EQ(VideoExposureDlgTextOf(group.get(), exposure_ids::kTimeValue), "40ms");
}

// The network cameras' groups are tried in the program (NetVideoExposureTest.cpp).

// ---------------------------------------------------------------------------
// Camera-SDK cameras

TEST(CameraLsTest, UnderMainsLightTheCamerasTimesHoldWholeHalfPeriods)
{
    qputenv("SIMULATED_MAINS_HZ", "50");
    CameraHarness camera("SCM1200C");
    ASSERT_TRUE(camera.get()) << Wrenlox().error();
    ASSERT_TRUE(camera.start());
    PaneState pane;
    ManualTimers timers;
    pane.kind = CameraKindSdk;
    pane.camera = camera.get();
    auto group = VideoExposureDlgMakeGroup<CCameraLsDlg>(pane, &timers);
    group->SetupFromCamera();
    EXPECT_EQ(VideoExposureDlgTextOf(group.get(), anti_flicker_ids::kNote), CCameraLsDlg::NoteText());
    ASSERT_TRUE(VideoExposureDlgEnabled(group.get(), kFlickerRadio50));
    // The anti-flicker setting shows in the picture through the times the camera picks itself, so
    // automatic exposure must be on before anything is measured.
    camera.get()->SetAutoExposure(1);
    // The spread of the green means of 20 consecutive frames, once automatic
    // exposure has settled.
    auto spread = [&] {
        // The first 30 frames are thrown away while the exposure settles; the 20 after them are
        // measured.
        PulledFrame f;
        for (int i = 0; i < 30; ++i)
            camera.freshFrame(f, 24);
        double lo = 1e9, hi = 0;
        for (int i = 0; i < 20; ++i) {
            EXPECT_TRUE(camera.freshFrame(f, 24));
            const double mean = MeanChannel8(f, 1, 3);
            lo = std::min(lo, mean);
            hi = std::max(hi, mean);
        }
        // The divisor is at least 1, so a black frame cannot cause a division by zero or blow up
        // the result.
        return (hi - lo) / std::max(1.0, lo);
    };
    VideoExposureDlgClick(group.get(), kFlickerRadio60);
    int mode = -1;
    camera.get()->GetAntiFlicker(&mode);
    // On the camera SDK path 60 Hz is code 0 and 50 Hz is code 1.
    EXPECT_EQ(mode, 0);
    EXPECT_GT(spread(), 0.03);
    VideoExposureDlgClick(group.get(), kFlickerRadio50);
    camera.get()->GetAntiFlicker(&mode);
    EXPECT_EQ(mode, 1);
    // Automatic exposure walks to a whole half period of the mains at its own pace:
    // wait for it before measuring.
    unsigned time = 0;
    // Times are in microseconds here and a half period of 50 Hz is 10000. A time of 20000 ends the
    // wait, while 16667 leaves a remainder and goes on. Running into the deadline does not fail by
    // itself; the remainder check after the measurement does.
    const auto settleUntil = DeadlineIn(std::chrono::seconds(60));
    PulledFrame settling;
    do {
        camera.freshFrame(settling, 24);
        camera.get()->GetExposureTime(&time);
    } while (time % 10000 != 0 && std::chrono::steady_clock::now() < settleUntil);
    const double steady = spread();
    camera.get()->GetExposureTime(&time);
    // Read again after the measurement, so the check covers the time in force at the end of the
    // measured frames and not just the one that ended the wait.
    EXPECT_EQ(time % 10000, 0u) << time;
    EXPECT_LT(steady, 0.01);
    qunsetenv("SIMULATED_MAINS_HZ");

    // Without a camera the radios are disabled.
    pane.camera = nullptr;
    // The group picks up the change in the pane when it is set up again; it does not have to be
    // rebuilt.
    group->SetupFromCamera();
    EXPECT_FALSE(VideoExposureDlgEnabled(group.get(), kFlickerRadio50));
}
