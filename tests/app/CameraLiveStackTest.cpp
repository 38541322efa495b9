// The live-stacking group of the astronomy edition on the simulated cameras, opened
// in the live window as a user opens them.

#include "app/ScopeApp.h"
#include "app/CaptureDevices.h"
#include "camera/CameraGroups.h"
#include "camera/CameraLiveStackDlg.h"
#include "camera/CameraPane.h"
#include "imaging/PackedDib.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <vector>

namespace {

// Counts the status messages the group receives.
class StatusCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == MessageEvent::EventType()
            && static_cast<MessageEvent*>(event)->message().id == wm::LiveStackStatus)
            ++count;
        return false;
    }
};

// The live-stacking group of the astronomy edition's camera pane.
template <class Base>
class LiveStackGroup : public ProgramTestOf<Edition::Astronomy, Base>
{
protected:
    // The cameras' own scenes, which move as a sky does.
    LiveStackGroup()
    {
        this->cameras.wrenloxModels = "ATR3CMOS08300KPA,SCM1200C";
        this->cameras.wrenloxScene = "";
    }

    static CCameraPane& Pane() { return *Program::CameraPane(); }
    static CVideoFrame* Live() { return Program::LiveWindow(); }

    // Opens the camera of the camera SDK whose name holds the model, from its
    // device command.
    static bool Open(const char* model)
    {
        const std::vector<CaptureDevice>& devices = *theApp.Devices().List();
        for (std::size_t i = 0; i < devices.size(); ++i)
            if (devices[i].kind == VELCOR_KIND_CAMERA_SDK && devices[i].name.contains(QString::fromLatin1(model))) {
                Program::RunCommand(ID_DEVICE_FIRST + UINT(i));
                return Program::WaitForLiveVideo() && Pane().CaptureHandle() != nullptr;
            }
        ADD_FAILURE() << "no device " << model;
        return false;
    }

    static CCameraLiveStackDlg* Group()
    {
        return dynamic_cast<CCameraLiveStackDlg*>(Pane().Dialog(CameraDialog::LiveStack));
    }
    template <class T>
    static T* Control(int id)
    {
        return Group()->template findChild<T*>(QString::number(id));
    }

    MessageBoxRecorder boxes;
};

using CameraLiveStackTest = LiveStackGroup<testing::Test>;

// A number kept in the profile, and the number and mode the group shows for it at
// start-up.
struct KeptNumber
{
    int kept;
    int shown;
};

class LiveStackNumberTest : public LiveStackGroup<testing::TestWithParam<KeptNumber>>
{
protected:
    LiveStackNumberTest()
    {
        const int kept = GetParam().kept;
        profileBeforeStart = [kept](ProfileStore& profile) {
            profile.WriteInt(QStringLiteral("LiveStack"), QStringLiteral("Number"), kept);
            profile.WriteInt(QStringLiteral("LiveStack"), QStringLiteral("Mode"), kept == 16 ? 1 : 0);
        };
    }
};

TEST_P(LiveStackNumberTest, TheNumberShownIsKeptInRange)
{
    const KeptNumber r = GetParam();
    ASSERT_TRUE(Group());
    EXPECT_EQ(Control<QLineEdit>(CCameraLiveStackDlg::kNumber)->text(), QString::number(r.shown)) << r.kept;
    EXPECT_EQ(Control<QRadioButton>(CCameraLiveStackDlg::kAverage)->isChecked(), r.kept == 16);
    EXPECT_FALSE(Control<QCheckBox>(CCameraLiveStackDlg::kEnable)->isEnabled()) << "no camera";
}

INSTANTIATE_TEST_SUITE_P(Numbers, LiveStackNumberTest,
                         testing::Values(KeptNumber{250, 99}, KeptNumber{0, 1}, KeptNumber{-4, 1},
                                         KeptNumber{16, 16}));

TEST_F(CameraLiveStackTest, StackingRunsOnTheStarCameraUntilItsWindowCloses)
{
    ASSERT_TRUE(Open("ATR3CMOS08300KPA"));
    // The camera's smaller size keeps deep-sky stacking brisk.
    velcor_put_esize(static_cast<HVELCOR>(Pane().CaptureHandle()), 1, 0, nullptr);
    CCameraLiveStackDlg* group = Group();
    ASSERT_TRUE(group);
    auto* enable = Control<QCheckBox>(CCameraLiveStackDlg::kEnable);
    ASSERT_TRUE(enable->isEnabled());
    Control<QRadioButton>(CCameraLiveStackDlg::kAverage)->click();
    Control<QRadioButton>(CCameraLiveStackDlg::kDeepSky)->click();
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("LiveStack"), QStringLiteral("Mode"), 0), 1);
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("LiveStack"), QStringLiteral("Type"), 0), 1);

    // An invalid number is named with its range and leaves the stack its own.
    Control<QLineEdit>(CCameraLiveStackDlg::kNumber)->setText(QStringLiteral("0"));
    enable->click();
    ASSERT_TRUE(group->IsStacking());
    const QString refusal = QString::asprintf(parlo_string("ids_intminmax").toUtf8().constData(), 1LL, 99LL);
    EXPECT_EQ(boxes.Texts(), QStringList{refusal});
    EXPECT_TRUE(enable->isChecked());
    EXPECT_TRUE(Pane().BusyBits() & CCameraLiveStackDlg::kBusyBit);
    EXPECT_FALSE(Control<QRadioButton>(CCameraLiveStackDlg::kAdditive)->isEnabled()) << "while stacking";
    EXPECT_TRUE(Control<QCheckBox>(CCameraLiveStackDlg::kAlign)->isEnabled());

    // Frames go in and stacked images come out; the counts show each second. A
    // quiet machine makes three in about ten seconds; a loaded one, running the
    // whole suite beside a build, took over a minute.
    ASSERT_TRUE(WaitUntil([group] { return group->OutputCount() >= 3; }, 150000))
        << group->InputCount() << " in, " << group->OutputCount() << " out";
    EXPECT_GE(group->InputCount(), group->OutputCount());
    group->OnTimer1();
    EXPECT_GE(Control<QLabel>(CCameraLiveStackDlg::kInput)->text().toInt(), 3);
    EXPECT_GE(Control<QLabel>(CCameraLiveStackDlg::kOutput)->text().toInt(), 3);
    ASSERT_TRUE(WaitUntil([] {
        return Control<QLabel>(CCameraLiveStackDlg::kStatus)->text() == parlo_string("ids_livestacknormal");
    }, 10000));

    // Closing the live window stops the stack.
    Live()->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(WaitUntil([] { return !Live(); }, 15000));
    EXPECT_FALSE(group->IsStacking());
    EXPECT_FALSE(enable->isChecked());
    EXPECT_FALSE(Pane().BusyBits() & CCameraLiveStackDlg::kBusyBit);
}

// The live video as shown (the stacked image while stacking), as a 24-bit image.
DibHandle ShownFrame(HVELCOR handle)
{
    int width = 0, height = 0;
    if (!velcor_video_size(handle, &width, &height) || width <= 0 || height <= 0)
        return nullptr;
    const std::size_t bytes = DibStride(width, 24) * std::size_t(height);
    DibHandle dib(DibAllocate(sizeof(BITMAPINFOHEADER) + bytes));
    if (!dib || velcor_grab(handle, dib.get(), nullptr, std::uint32_t(bytes), VELCOR_FORMAT_RGB24, 0, 0, 0, 0, 0) < 0)
        return nullptr;
    return dib;
}

// The background noise of the green channel: the mean absolute difference of
// horizontal neighbours where both lie near the background level (no star).
double Noise(const PackedDib* image)
{
    const int width = image->biWidth, height = std::abs(image->biHeight);
    std::vector<int> levels;
    for (int y = 0; y < height; y += 4)
        for (int x = 0; x < width; x += 4)
            levels.push_back(DibRow(image, y)[3 * x + 1]);
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    const int background = levels[levels.size() / 2];
    double sum = 0;
    int n = 0;
    for (int y = 8; y < height - 8; ++y) {
        const std::uint8_t* row = DibRow(image, y);
        for (int x = 8; x + 9 < width; x += 2) {
            const int a = row[3 * x + 1], b = row[3 * x + 4];
            if (std::abs(a - background) > 24 || std::abs(b - background) > 24)
                continue;
            sum += std::abs(a - b);
            ++n;
        }
    }
    return n ? sum / n : 0.0;
}

TEST_F(CameraLiveStackTest, AveragingSixteenAlignedFramesQuietsTheShownVideo)
{
    ASSERT_TRUE(Open("ATR3CMOS08300KPA"));
    auto* handle = static_cast<HVELCOR>(Pane().CaptureHandle());
    velcor_put_esize(handle, 1, 0, nullptr);
    // A high gain makes the sensor's noise plain in 8-bit frames.
    auto* camera = static_cast<camsdk::ICameraDevice*>(Pane().Camera());
    ASSERT_TRUE(camera);
    // A fixed exposure: wherever automatic exposure had got to, a long time would
    // saturate the sky (no noise to see) and a short one would hide it.
    camera->SetAutoExposure(0);
    ASSERT_GE(camera->SetExposureTime(100000), 0);
    ASSERT_GE(camera->SetGain(1500), 0);
    // The first frames at the new gain.
    DibHandle single;
    ASSERT_TRUE(WaitUntil([&] {
        single = ShownFrame(handle);
        return single && Noise(single.get()) > 2.0;
    }, 60000)) << "the camera's frames have noise";
    const double before = Noise(single.get());

    CCameraLiveStackDlg* group = Group();
    Control<QRadioButton>(CCameraLiveStackDlg::kAverage)->click();
    Control<QRadioButton>(CCameraLiveStackDlg::kDeepSky)->click();
    ASSERT_TRUE(Control<QCheckBox>(CCameraLiveStackDlg::kAlign)->isChecked());
    Control<QLineEdit>(CCameraLiveStackDlg::kNumber)->setText(QStringLiteral("16"));
    Control<QCheckBox>(CCameraLiveStackDlg::kEnable)->click();
    ASSERT_TRUE(group->IsStacking());
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("LiveStack"), QStringLiteral("Number"), 0), 16);
    ASSERT_TRUE(WaitUntil([group] { return group->OutputCount() >= 24; }, 90000)) << group->OutputCount();
    const DibHandle stacked = ShownFrame(handle);
    ASSERT_TRUE(stacked);
    EXPECT_LE(3 * Noise(stacked.get()), before) << "one frame " << before << ", stacked " << Noise(stacked.get());
    Control<QCheckBox>(CCameraLiveStackDlg::kEnable)->click();
    EXPECT_FALSE(group->IsStacking());
}

// The cell scene has no stars: deep-sky stacking says so once, however often.
TEST_F(CameraLiveStackTest, AStatusThatRepeatsIsPostedOnce)
{
    ASSERT_TRUE(Open("SCM1200C"));
    CCameraLiveStackDlg* group = Group();
    ASSERT_TRUE(group);
    StatusCounter counter;
    group->installEventFilter(&counter);
    Control<QRadioButton>(CCameraLiveStackDlg::kDeepSky)->click();
    Control<QCheckBox>(CCameraLiveStackDlg::kEnable)->click();
    ASSERT_TRUE(group->IsStacking());
    ASSERT_TRUE(WaitUntil([group] { return group->InputCount() >= 6; }, 30000));
    ASSERT_TRUE(WaitUntil([] {
        return Control<QLabel>(CCameraLiveStackDlg::kStatus)->text() == parlo_string("ids_livestacknostars");
    }, 10000));
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(group->OutputCount(), 0);

    Control<QCheckBox>(CCameraLiveStackDlg::kEnable)->click();
    EXPECT_FALSE(group->IsStacking());
    EXPECT_TRUE(Control<QLabel>(CCameraLiveStackDlg::kStatus)->text().isEmpty());
    group->removeEventFilter(&counter);
}

} // namespace
