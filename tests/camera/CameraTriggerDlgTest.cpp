// The trigger group on simulated cameras of the camera SDK: video and trigger
// mode, the software runs on a streaming camera (single, loop, burst with a
// software sequence), lost triggers and the watchdog on an injected clock, the
// typed inputs, the enabling rules and the capture formats.

#include "core/ProgramSettings.h"
#include "core/BrandInfo.h"
#include "core/Edition.h"
#include "core/LiveFrameSlot.h"
#include "core/LiveGeometry.h"
#include "core/StartupValues.h"
#include "camera/CameraTriggerDlg.h"
#include "camera/CameraTriggerIds.h"
#include "camera/IoAdvancedPage.h"
#include "camera/IoPageIds.h"
#include "camera/SequencePage.h"
#include "camera/TriggerSheet.h"
#include "capture/SequenceRules.h"
#include "capture/LiveStatusPanes.h"
#include "capture/TriggerState.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/camsdk/WrenloxExports.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PostedCall.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/libs/SdkLibrary.h"
#include "tests/support/EventLoop.h"
#include "tests/support/HiddenSwitch.h"
#include "tests/support/TestEnvironment.h"
#include "view/LiveViewPart.h"
#include "view/LiveWindowServices.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The library is loaded on the first call and kept in a function-local static, so the camera
// opened by a test and the call counter read later come from the same loaded library.
SdkLibrary& CameraTriggerDlgWrenlox()
{
    static SdkLibrary library("libwrenlox.so");
    return library;
}

using TriggerCallsFn = unsigned (*)(camsdk::ICameraDevice*, unsigned short);

// The main window: records what it is posted and sent.
class MainWindow : public MessageReceiver<QWidget>
{
public:
    // A plain copy of a message's three fields, so that it can be checked after the message itself
    // is gone.
    struct Record
    {
        UINT id;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Record> messages;
    // Logs the message and answers 0. Posted messages land here only once the event loop or Take
    // delivers them.
    LRESULT OnMessage(Message& m) override
    {
        messages.push_back({m.id, m.wParam, m.lParam});
        return 0;
    }
    // Delivers what is still queued for this window first, so a message posted a moment ago is
    // counted. The whole log is then emptied, not just the messages with this id: a test that
    // needs two ids from the same step can't call Take twice. Tests also call it without using the
    // result, to drop what earlier steps left behind.
    std::vector<Record> Take(UINT id)
    {
        QCoreApplication::sendPostedEvents(this, MessageEvent::EventType());
        std::vector<Record> taken;
        for (const Record& r : messages)
            if (r.id == id)
                taken.push_back(r);
        messages.clear();
        return taken;
    }
};

// A handle the capture library does not know: its calls fail without harm, and a
// recording never starts on it.
void* const kCameraTriggerDlgHandle = reinterpret_cast<void*>(0x2000);

// The tick count handed to the run controller as its clock. It moves only when a test changes it.
// The streaming tests leave it alone, so no time passes for the watchdog there, and their exact
// trigger counts don't depend on how slow the machine is.
std::uint64_t g_now = 0;

// Owns a simulated camera, the trigger group on it and, where a test needs one, a live window. The
// group is given the addresses of the fixture's fields, so a test changes the camera, the kind or
// the busy bits simply by assigning to them and then calling the group's handler. Open has to come
// before anything that touches the group or the camera.
class TriggerGroupTest : public testing::Test
{
protected:
    // Stored settings and the global source and status values outlive a single test, so they are
    // put back to a known start here. A test that wants a stored setting writes it after this, and
    // before Open if the group reads it while being made.
    TriggerGroupTest()
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        for (const char* section : {"CameraTrigger", "Settings", "Record", "Stitch"})
            AppProfile().DeleteSection(section);
        g_liveSourceValues = LiveSourceValues();
        g_now = 1000000;
        // Message boxes are recorded and answered at once with boxAnswer, so no test blocks on one
        // and its text and icon can be checked. The former handler is kept for the destructor,
        // because this one refers to the fixture.
        oldBoxes = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return boxAnswer;
        });
        LiveStatus() = LiveStatusState();
    }
    // Takes things down against the direction of their use: first the stream that calls into the
    // fixture, then the queued calls, then the group, then the window and the camera the group
    // reads. Each step copes with tests that never opened a camera, never streamed or have already
    // released theirs.
    ~TriggerGroupTest() override
    {
        if (camera)
            camera->Stop();
        receiver.reset(); // calls still queued from the camera's thread go with it
        group.reset();
        // The window is a raw pointer owned by the fixture; it is null, and the delete does
        // nothing, in tests that made none.
        delete live;
        if (camera)
            camera->Release();
        SetMessageBoxHandler(oldBoxes);
        // The variable belongs to the process, so without this the cameras of later tests would
        // lose triggers too.
        unsetenv("WRENLOX_LOSE_TRIGGER");
        g_liveSourceValues = LiveSourceValues();
    }

    // `type8`: the group of device type 8, else the type-13 one with still combo.
    void Open(const char* name, bool type8 = true, void* capture = kCameraTriggerDlgHandle)
    {
        auto open = CameraTriggerDlgWrenlox().entry<WrenloxOpenFn>("Wrenlox_Open");
        ASSERT_TRUE(open) << CameraTriggerDlgWrenlox().error();
        // The model is chosen through the environment, since the open call gets a null argument.
        // The variable must therefore be set first; opening again with another name replaces it.
        setenv("WRENLOX_MODELS", name, 1);
        camera = open(nullptr);
        ASSERT_TRUE(camera);
        // These fields are what the group reads through its pointers, so they are filled before
        // the group is made.
        object = camera;
        handle = capture;
        kind = CameraKindSdk;
        std::memcpy(model.data(), camera->GetModel(), model.size());
        MakeGroup(type8);
    }
    // Makes the group on the camera that is already open. A test can reset the group and call this
    // again to get the other dialog type on the same camera.
    void MakeGroup(bool type8)
    {
        // Mostly addresses of fixture members rather than values: after a test sets object to null
        // or changes busy, the existing group sees it without being rebuilt. The offers are the
        // exception; they are worked out here from edition, which must be set before.
        CameraState state;
        state.kind = &kind;
        state.camera = &object;
        state.captureHandle = &handle;
        state.busyBits = &busy;
        state.model = &model;
        state.offers = CaptureOffersOf(edition);
        state.liveFrame = liveFrame;
        group = std::make_unique<CCameraTriggerDlg>(state, type8 ? 1 : 0);
        // The clock is replaced before the group is initialised, so no run is ever timed with real
        // time.
        group->RunController().SetClock([] { return g_now; });
        // As a child of the recording main window the group has a parent to send its messages to.
        // The unique_ptr still deletes it first, and a Qt child then takes itself off its parent's
        // list, so it isn't deleted twice.
        group->setParent(&main, Qt::Dialog);
        group->CreateControls();
        group->InitCameraDialog(group->TemplateName());
    }

    // Starts the stream; frames and lost-trigger events reach the group as the
    // live view hands them on, on the UI thread.
    void Stream()
    {
        // The receiver must exist before the stream starts, because the camera's callback posts to
        // it from then on.
        receiver = std::make_unique<QObject>();
        ASSERT_EQ(camera->StartPullMode(&TriggerGroupTest::OnCameraEvent, this), S_OK);
    }
    // Static because the SDK takes a plain function and a context pointer; the context is the
    // fixture. It is called on the camera's thread, so it does no more than filter the event and
    // post the rest of the work.
    static void OnCameraEvent(int event, int, void* context)
    {
        auto* self = static_cast<TriggerGroupTest*>(context);
        if (event != camsdk::kCameraEventImage && event != camsdk::kCameraEventTriggerNoFrame)
            return;
        // The group and frameExposures are touched only inside the posted call, on the UI thread,
        // so neither needs a lock.
        PostCall(self->receiver.get(), [self, event] {
            if (event == camsdk::kCameraEventImage) {
                camsdk::FrameInfo info{};
                // No pixel buffer is passed, as the tests need just the frame's data. If the pull
                // fails, the frame is neither counted nor reported to the group.
                if (self->camera->PullImage(nullptr, camsdk::kPullRgb24, 0, &info) != S_OK)
                    return;
                // Recorded before the group hears of the frame. The group may end the run in that
                // call, so a test that waits for run state 0 finds the last frame already in the
                // list.
                self->frameExposures.push_back(info.exposureUs);
            }
            // True means a frame came, false that the camera reported a trigger without one.
            self->group->OnTriggerEvent(event == camsdk::kCameraEventImage);
        });
    }

    // The picture of the live window the group reads; the window is made on first
    // use.
    LiveGeometry& Picture()
    {
        if (!live)
            live = new CVideoFrame(liveSettings, LiveOffers());
        return live->View()->Live()->Geometry();
    }

    // A live frame whose sequence steps the group runs.
    void Live(std::uint8_t sequenceMode, std::vector<SequenceStep> steps)
    {
        // Assigns the pointer without deleting an earlier window, so call it at most once in a
        // test and before Picture. A step holds an exposure time in microseconds first and a gain
        // in percent second; 0 there means that the step sets no value of its own.
        live = new CVideoFrame(liveSettings, LiveOffers());
        live->SetSourceNames("sim:camera", "Simulated Camera");
        live->SetSequenceMode(sequenceMode);
        live->SetTriggerSequence(SequenceItem{QStringLiteral("three"), std::move(steps)});
    }
    // Windows made with these are the group's live frame.
    WindowOffers LiveOffers() const
    {
        // The slot is the link between window and group: the same shared object goes into the
        // group's state in MakeGroup, so the group finds a window whether it was made before or
        // after.
        WindowOffers offers;
        offers.liveFrame = liveFrame;
        return offers;
    }

    // How many trigger calls the camera has got since it was opened with exactly this count as
    // argument. The tests meet three: 1 asks for one frame, 0xFFFF starts a free-running loop and
    // 0 stops. The result is also 0 if the library lacks the entry.
    unsigned Calls(unsigned short count)
    {
        auto calls = CameraTriggerDlgWrenlox().entry<TriggerCallsFn>("WrenloxSim_TriggerCalls");
        return calls ? calls(camera, count) : 0;
    }
    // Starts from -1, which is none of the expected values, so a read that leaves the variable
    // alone can't pass for option value 0.
    int Option(unsigned option)
    {
        int value = -1;
        camera->GetOption(option, &value);
        return value;
    }
    // Controls carry their numeric id as object name. The result is null if the group has no such
    // control, which is how the still combo's absence is tested.
    template <class T>
    T* C(int id) const { return group->findChild<T*>(QString::number(id)); }
    QWidget* W(int id) const { return C<QWidget>(id); }
    // Asks whether the control would be visible if the group were. The group itself is not shown
    // in these tests, so isVisible would be false for all its controls.
    bool Shown(int id) const { return W(id)->isVisibleTo(group.get()); }
    // setCurrentIndex alone doesn't emit activated, which Qt keeps for choices made by the user,
    // so the signal is sent by hand.
    void Choose(int id, int index)
    {
        C<QComboBox>(id)->setCurrentIndex(index);
        emit C<QComboBox>(id)->activated(index);
    }
    // Fills the three edits without the textEdited signal, so nothing acts on the values yet. They
    // count when a run starts, or when a test emits textEdited itself.
    void SetTime(const char* s, const char* ms, const char* us)
    {
        C<QLineEdit>(trigger_ids::kSeconds)->setText(s);
        C<QLineEdit>(trigger_ids::kMillis)->setText(ms);
        C<QLineEdit>(trigger_ids::kMicros)->setText(us);
    }
    // The source is set silently before the radio button is clicked, so the switch to trigger mode
    // already finds it. With -1 the current item stays, which suits models that offer no choice.
    void ToTrigger(int sourceIndex = -1)
    {
        if (sourceIndex >= 0)
            C<QComboBox>(trigger_ids::kSource)->setCurrentIndex(sourceIndex);
        C<QRadioButton>(trigger_ids::kTriggerRadio)->click();
    }

    // Declared before the group, so it is destroyed after it, as a parent must be.
    MainWindow main;
    // The fixture's own reference. A test that releases it early either sets it to null or opens
    // another camera at once, so that the destructor doesn't release it twice.
    camsdk::ICameraDevice* camera = nullptr;
    // The pointer the group sees. It is separate from camera, so a test can take the camera away
    // from the group and still ask the camera for its call counts.
    void* object = nullptr;
    void* handle = nullptr;
    std::int32_t kind = CameraKindNone;
    Edition edition = Edition::Ordinary; // of the pane the group is in
    // The capture states in progress, one bit each. Tests change the bit first and then call
    // OnCaptureStateChanged with the same bit.
    std::uint32_t busy = 0;
    CameraModelRecord model{};
    std::unique_ptr<CCameraTriggerDlg> group;
    std::unique_ptr<QObject> receiver;
    // The live frame the group reads, as the main window would hand it.
    const std::shared_ptr<LiveFrameSlot> liveFrame = std::make_shared<LiveFrameSlot>();
    // The settings the live window is made with.
    ProgramSettings liveSettings;
    CVideoFrame* live = nullptr;
    // One entry in microseconds per frame pulled, in order of arrival, so it serves both as frame
    // count and as proof of which exposure each frame had.
    std::vector<std::uint32_t> frameExposures;
    std::vector<MessageBoxRequest> boxes;
    // Cancel by default, so a range message leaves the edits as they were unless a test sets IDOK.
    int boxAnswer = IDCANCEL;
    MessageBoxHandler oldBoxes;
};

// ---------------------------------------------------------------------------
// Modes

TEST_F(TriggerGroupTest, TriggerModeSetsTheCameraOptionBySourceAndMixFlag)
{
    // option is what the camera must be set to, mode what the group must report. They differ in
    // the last row: with the mix setting an input gives option 3, yet the mode stays 2, as for any
    // other input.
    struct Row
    {
        int source;
        int mixSetting;
        int option;
        int mode;
    };
    // Source item 5 is the software trigger; the others are inputs of the camera.
    const Row rows[] = {{5, 0, 1, 1}, {0, 0, 2, 2}, {2, 0, 2, 2}, {0, 1, 3, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source * 10 + row.mixSetting);
        Open("SCM2000T");
        g_liveSourceValues.uartSupported = true; // the camera has a sequencer
        // Written after the group was made but before it enters trigger mode; that switch is where
        // the setting takes effect.
        AppProfile().WriteInt("Settings", "TriggerMix", row.mixSetting);
        ToTrigger(row.source);
        EXPECT_EQ(TriggerMode(), row.mode);
        EXPECT_EQ(Option(camsdk::kOptionTrigger), row.option);
        EXPECT_TRUE(Shown(trigger_ids::kSource));
        EXPECT_FALSE(Shown(trigger_ids::kAutoBox));
        C<QRadioButton>(trigger_ids::kVideoRadio)->click();
        EXPECT_EQ(TriggerMode(), 0);
        EXPECT_EQ(Option(camsdk::kOptionTrigger), 0);
        for (int id :
             {trigger_ids::kAutoBox, trigger_ids::kTargetLabel, trigger_ids::kTargetText, trigger_ids::kTargetSlider,
              trigger_ids::kExposureLabel, trigger_ids::kExposureButton, trigger_ids::kExposureSlider,
              trigger_ids::kGainLabel, trigger_ids::kGainButton, trigger_ids::kGainSlider})
            EXPECT_TRUE(Shown(id)) << id;
        for (int id : {trigger_ids::kSourceLabel, trigger_ids::kSource, trigger_ids::kSeconds, trigger_ids::kSingle,
                       trigger_ids::kLoop, trigger_ids::kMultiple, trigger_ids::kBurst, trigger_ids::kOptions})
            EXPECT_FALSE(Shown(id)) << id;
        // The group goes before the camera it uses. The pointer is cleared because the next row
        // opens a new camera and the destructor would otherwise release this one again.
        group.reset();
        camera->Release();
        camera = nullptr;
    }
}

TEST_F(TriggerGroupTest, TheCamerasSequencerGetsTheStepsWithTheirEffectiveValues)
{
    // Step 1 keeps the time of step 0 and sets a gain; step 2 sets a time only.
    Live(2, {{15000, 200, 0}, {0, 300, 0}, {25000, 0, 0}});
    Open("SCM2000T");
    g_liveSourceValues.uartSupported = true;
    ToTrigger(5);
    EXPECT_EQ(Option(camsdk::kOptionSequencer), 1);
    EXPECT_EQ(Option(camsdk::kOptionSequencerSteps), 3);
    // The step's index is OR-ed into the option number. Step 1 has time 0 and so takes 15000 from
    // step 0, with its own gain of 300; step 2 has gain 0 and takes that 300 on, with its own time
    // of 25000.
    EXPECT_EQ(Option(1 | camsdk::kOptionSequenceExposure), 15000);
    EXPECT_EQ(Option(1 | camsdk::kOptionSequenceGain), 300);
    EXPECT_EQ(Option(2 | camsdk::kOptionSequenceExposure), 25000);
    EXPECT_EQ(Option(2 | camsdk::kOptionSequenceGain), 300);
}

TEST_F(TriggerGroupTest, InExternalModeTheEditsActWhileTyping)
{
    Open("SCM1300TE");
    ToTrigger(1);
    ASSERT_EQ(TriggerMode(), 2);
    SetTime("0", "42", "0");
    // SetTime gives no signal, so typing is imitated by emitting textEdited. The camera must have
    // the new time right after it, with no button pressed.
    emit C<QLineEdit>(trigger_ids::kMillis)->textEdited("42");
    void* ex = nullptr;
    ASSERT_EQ(camera->QueryInterface(camsdk::kIidCameraDeviceEx, &ex), S_OK);
    unsigned time = 0;
    static_cast<camsdk::ICameraDeviceEx*>(ex)->GetModeExposureTime(1, &time);
    // QueryInterface hands out a counted reference, which has to be given back.
    static_cast<camsdk::ICameraDeviceEx*>(ex)->Release();
    // 42 ms are 42000 us.
    EXPECT_EQ(time, 42000u);
    C<QLineEdit>(trigger_ids::kTrigGain)->setText("700");
    emit C<QLineEdit>(trigger_ids::kTrigGain)->textEdited("700");
    unsigned short gain = 0;
    camera->GetGain(&gain);
    EXPECT_EQ(gain, 700);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TriggerGroupTest, OnlyTheTypeThirteenGroupHasTheStillCombo)
{
    Open("SCM5000S", false);
    ASSERT_NE(C<QComboBox>(trigger_ids::kStill), nullptr);
    EXPECT_EQ(group->findChild<QLabel*>("snapLabel")->text(), "Snap:");
    EXPECT_EQ(C<QComboBox>(trigger_ids::kStill)->count(), 3);
    EXPECT_EQ(group->TemplateId(), 1689);
    // Only the group is replaced; the same camera shows that the combo depends on the dialog type
    // and not on the model.
    group.reset();
    MakeGroup(true);
    EXPECT_EQ(C<QComboBox>(trigger_ids::kStill), nullptr);
    EXPECT_EQ(group->TemplateId(), 1381);
}

TEST_F(TriggerGroupTest, BothBlocksShareOnePlaceAndTheBottomRowHasThreeEqualColumns)
{
    Open("SCM2000T");
    EXPECT_EQ(W(trigger_ids::kSourceLabel)->y(), W(trigger_ids::kAutoBox)->y());
    // 220 is the width the layout is designed for, 360 a wider pane. The layout is called by hand
    // because a widget that isn't shown gets no resize event at once.
    for (int width : {220, 360}) {
        group->resize(width, group->height());
        group->RelayoutControls();
        // The burst edit and its up-down arrows together make up the middle column, so their
        // widths are added before comparing.
        const int a = W(trigger_ids::kMultiple)->width(),
                  b = W(trigger_ids::kBurst)->width() + W(trigger_ids::kBurstUpDown)->width(),
                  c = W(trigger_ids::kOptions)->width();
        EXPECT_EQ(a, b) << width;
        EXPECT_EQ(b, c) << width;
        EXPECT_LE(W(trigger_ids::kOptions)->geometry().right(), width);
        // The gain row keeps its distance from the right edge.
        EXPECT_EQ(width - W(trigger_ids::kTrigGainUpDown)->geometry().right(),
                  220 - group->FindLayoutItem(trigger_ids::kTrigGainUpDown).rect.right())
            << width;
    }
}

// ---------------------------------------------------------------------------
// Software runs on a streaming camera

TEST_F(TriggerGroupTest, SingleWaitsForItsFrameAndASecondClickCancels)
{
    Open("SCM0800TS");
    ToTrigger();
    ASSERT_EQ(TriggerMode(), 1);
    const QString caption = C<QPushButton>(trigger_ids::kSingle)->text();
    // Not streaming: the frame does not come, so a second click cancels.
    C<QPushButton>(trigger_ids::kSingle)->click();
    // Run state 1 is a single, 2 a loop and 4 a burst; 0 is idle. The button that started the run
    // turns into its Stop button.
    EXPECT_EQ(TriggerRunState(), 1);
    EXPECT_EQ(C<QPushButton>(trigger_ids::kSingle)->text(), "Stop");
    C<QPushButton>(trigger_ids::kSingle)->click();
    EXPECT_EQ(TriggerRunState(), 0);
    // Cancelling tells the camera as well, with a trigger call of count 0.
    EXPECT_EQ(Calls(0), 1u);
    EXPECT_EQ(C<QPushButton>(trigger_ids::kSingle)->text(), caption);

    Stream();
    C<QPushButton>(trigger_ids::kSingle)->click();
    EXPECT_EQ(C<QPushButton>(trigger_ids::kSingle)->text(), "Stop");
    // Frames reach the group as posted calls, so the test has to let events run while it waits.
    ASSERT_TRUE(WaitUntil([&] { return TriggerRunState() == 0; }, 20000));
    EXPECT_EQ(C<QPushButton>(trigger_ids::kSingle)->text(), caption);
    EXPECT_EQ(frameExposures.size(), 1u);
    // The cancelled click's trigger and this one. The cancelled trigger brings no frame later, so
    // there is still just one exposure in the list.
    EXPECT_EQ(Calls(1), 2u);
}

TEST_F(TriggerGroupTest, LoopTriggersPerFrameOnlyOnCamerasThatNeedSingleTriggers)
{
    for (const char* name : {"SCM5000S", "SCM0800TS"}) {
        SCOPED_TRACE(name);
        const bool single = std::strcmp(name, "SCM5000S") == 0;
        Open(name);
        // Item 5 is the software trigger on SCM5000S. SCM0800TS has software triggering only, so
        // its source is left as it is.
        ToTrigger(single ? 5 : -1);
        ASSERT_EQ(TriggerMode(), 1);
        Stream();
        C<QPushButton>(trigger_ids::kLoop)->click();
        ASSERT_EQ(TriggerRunState(), 2);
        ASSERT_TRUE(WaitUntil([&] { return frameExposures.size() >= 4; }, 20000));
        C<QPushButton>(trigger_ids::kLoop)->click();
        EXPECT_EQ(TriggerRunState(), 0);
        EXPECT_EQ(Calls(0), 1u);
        if (single) {
            EXPECT_EQ(Calls(0xFFFF), 0u);
            // One trigger to start and one per frame that arrived while looping.
            EXPECT_GE(Calls(1), 4u);
            // The fourth frame needs a fourth trigger, hence the lower bound. Above that, the
            // trigger sent after the last frame may still be waiting for its own, which allows one
            // more than the frames received.
            EXPECT_LE(Calls(1), frameExposures.size() + 1);
        } else {
            EXPECT_EQ(Calls(0xFFFF), 1u);
            EXPECT_EQ(Calls(1), 0u);
        }
        // The same order as in the destructor: queued calls use the group, so the stream is
        // stopped and the receiver dropped before the group goes.
        camera->Stop();
        receiver.reset();
        group.reset();
        camera->Release();
        camera = nullptr;
        frameExposures.clear();
    }
}

TEST_F(TriggerGroupTest, BurstRunsTheSoftwareSequenceStepByStep)
{
    // Step 0 has no time of its own and uses the 10 ms from the edits; the others bring 20 and 30
    // ms.
    Live(1, {{0, 0, 0}, {20000, 0, 50}, {30000, 0, 100}});
    Open("SCM0800TS");
    ToTrigger();
    SetTime("0", "10", "0");
    C<QLineEdit>(trigger_ids::kBurst)->setText("7");
    EXPECT_EQ(C<QPushButton>(trigger_ids::kMultiple)->text(), "Sequence");
    Stream();
    C<QPushButton>(trigger_ids::kMultiple)->click();
    ASSERT_EQ(TriggerRunState(), 4);
    EXPECT_EQ(C<QPushButton>(trigger_ids::kMultiple)->text(), "Stop");
    ASSERT_TRUE(WaitUntil([&] { return frameExposures.size() >= 3; }, 20000));
    // The frame-rate pane's count of the burst: TriggerBurstProgramTest, in the program.
    ASSERT_TRUE(WaitUntil([&] { return TriggerRunState() == 0; }, 20000));
    // Seven frames over three steps: the sequence starts over after frames 3 and 6, so the seventh
    // frame has step 0's 10000 us again.
    EXPECT_EQ(frameExposures, (std::vector<std::uint32_t>{10000, 20000, 30000, 10000, 20000, 30000, 10000}));
    EXPECT_EQ(C<QPushButton>(trigger_ids::kMultiple)->text(), "Sequence");
    EXPECT_EQ(group->BurstFramesDone(), 7);
    // Each frame of the burst has its own trigger, because the exposure changes between frames.
    EXPECT_EQ(Calls(1), 7u);
}

TEST_F(TriggerGroupTest, LostTriggersAreTriggeredAgainUntilEveryFrameCame)
{
    // Makes the simulated camera lose its third, sixth and ninth trigger, counted over the whole
    // test and not per run. It is set before the camera is opened, so the count starts with the
    // first trigger.
    setenv("WRENLOX_LOSE_TRIGGER", "3", 1);
    Open("SCM5000S");
    ToTrigger(5);
    Stream();
    for (int i = 0; i < 3; ++i) {
        C<QPushButton>(trigger_ids::kSingle)->click();
        ASSERT_TRUE(WaitUntil([&] { return TriggerRunState() == 0; }, 20000)) << i;
    }
    EXPECT_EQ(frameExposures.size(), 3u);
    EXPECT_EQ(Calls(1), 4u); // the third was lost and triggered again
    frameExposures.clear();
    C<QLineEdit>(trigger_ids::kBurst)->setText("5");
    // Continues at trigger 5: 5 succeeds, 6 is lost, 7 and 8 succeed, 9 is lost, 10 and 11
    // succeed. That makes five frames from seven triggers. The retries come from the camera's
    // lost-trigger event, as the injected clock stands still.
    C<QPushButton>(trigger_ids::kMultiple)->click();
    ASSERT_TRUE(WaitUntil([&] { return TriggerRunState() == 0; }, 20000));
    EXPECT_EQ(frameExposures.size(), 5u);
    EXPECT_EQ(Calls(1), 4u + 7u); // triggers 6 and 9 of the camera were lost
}

TEST_F(TriggerGroupTest, TheWatchdogTriggersAgainOnlyAfterTheAllowedTime)
{
    // The loss is silent, and the stream isn't started either, so no event can bring the retry;
    // the watchdog is the only way left.
    setenv("WRENLOX_LOSE_TRIGGER", "1,silent", 1);
    Open("SCM5000S");
    ToTrigger(5);
    SetTime("0", "10", "0");
    // A start just below the 32-bit wrap: the elapsed time is counted in 64 bits.
    g_now = 0xFFFFFFF0ull;
    C<QPushButton>(trigger_ids::kSingle)->click();
    ASSERT_EQ(Calls(1), 1u);
    // With a 10 ms exposure, 8010 elapsed ticks are still within the allowed time; it takes one
    // more to trigger again. The sum also passes the 32-bit limit, so a start tick cut to 32 bits
    // would give a wrong difference.
    g_now += 8010;
    group->OnWatchdog();
    EXPECT_EQ(Calls(1), 1u);
    g_now += 1;
    group->OnWatchdog();
    EXPECT_EQ(Calls(1), 2u);
    // The retry starts the measurement afresh. The watchdog call that follows sees no time elapsed
    // and must not trigger a third time.
    EXPECT_EQ(group->RunController().StartTick(), g_now);
    group->OnWatchdog();
    EXPECT_EQ(Calls(1), 2u);

    // Not in external mode without the mix flag, nor in video mode.
    C<QPushButton>(trigger_ids::kSingle)->click(); // cancels
    Choose(trigger_ids::kSource, 0);
    ASSERT_EQ(TriggerMode(), 2);
    // The state is forced, since the Single button is disabled in external mode without the mix
    // flag. The elapsed time is then far above the limit, so only the mode can hold the watchdog
    // back.
    TriggerRunState() = 1;
    g_now += 100000;
    group->OnWatchdog();
    EXPECT_EQ(Calls(1), 2u);
    C<QRadioButton>(trigger_ids::kVideoRadio)->click();
    TriggerRunState() = 1;
    g_now += 100000;
    group->OnWatchdog();
    EXPECT_EQ(Calls(1), 2u);
    // Idle again after the forced state; no run was really started that could end by itself.
    TriggerRunState() = 0;
    EXPECT_TRUE(group->WatchdogTimer().isActive());
}

TEST_F(TriggerGroupTest, ATriggeredRecordingTheLibraryDoesNotConfirmLeavesTheRunIdle)
{
    Open("SCM0800TS");
    ToTrigger();
    C<QPushButton>(trigger_ids::kRecord)->click();
    EXPECT_EQ(TriggerRunState(), 0);
    // The trigger waits for the recording: if the capture library doesn't start one, the camera
    // must get neither a single trigger nor a loop.
    EXPECT_EQ(Calls(1) + Calls(0xFFFF), 0u);
    // In video mode each click sends the record command once until the state changes.
    C<QRadioButton>(trigger_ids::kVideoRadio)->click();
    // Empties the log, so that the counts below hold just the commands from the clicks that
    // follow.
    main.Take(WM_COMMAND);
    C<QPushButton>(trigger_ids::kSnap)->click();
    const auto snap = main.Take(WM_COMMAND);
    ASSERT_EQ(snap.size(), 1u);
    EXPECT_EQ(snap[0].wParam, WPARAM(ID_CAPTURE_IMAGE));
    C<QPushButton>(trigger_ids::kRecord)->click();
    C<QPushButton>(trigger_ids::kRecord)->click();
    // The first click sets a latch that swallows the second. The latch opens when the change of
    // the recording bit is reported, as the next lines show.
    EXPECT_EQ(main.Take(WM_COMMAND).size(), 1u);
    busy |= 0x1;
    group->OnCaptureStateChanged(1, 0x1);
    EXPECT_FALSE(group->RecordLatch());
}

// ---------------------------------------------------------------------------
// Inputs

TEST_F(TriggerGroupTest, TriggerExposureEditsAreReadAsOneTime)
{
    Open("SCM2000T"); // 50 us to 5 s
    struct Row
    {
        const char* s;
        const char* ms;
        const char* us;
        std::uint32_t result;
        const char* message; // expected box text start, or empty
    };
    // The three edits are added up in microseconds and an empty one counts as 0: 1 s and 500 us
    // give 1000500, and 0.5 s gives 500000. A result of 0 means no usable time. Out of range is
    // reported only when all three edits are filled, so nobody is interrupted halfway through
    // typing.
    const Row rows[] = {
        {"1", "", "500", 1000500, ""},
        {"0.5", "", "", 500000, ""},
        {"12a", "0", "0", 0, "Please enter a valid exposure time."},
        {"9", "", "0", 0, ""},                                   // out of range, an edit empty
        {"9", "0", "0", 0, "The exposure time must lie between"}, // out of range, all filled
        {"0", "0", "10", 0, "The exposure time must lie between"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.s) + "/" + row.ms + "/" + row.us);
        boxes.clear();
        SetTime(row.s, row.ms, row.us);
        EXPECT_EQ(group->TriggerPage().ReadTriggerExposure(false), row.result);
        if (*row.message) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(boxes[0].text.startsWith(row.message)) << boxes[0].text.toStdString();
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
    // OK on the range message writes the nearer end into the edits.
    boxAnswer = IDOK;
    SetTime("9", "0", "0");
    // The result is 0 even though OK corrects the edits: 9 s become 5 s on screen, but the caller
    // doesn't go on with the corrected time.
    EXPECT_EQ(group->TriggerPage().ReadTriggerExposure(false), 0u);
    EXPECT_TRUE(boxes.back().text.contains("5s")) << boxes.back().text.toStdString();
    EXPECT_EQ(C<QLineEdit>(trigger_ids::kSeconds)->text(), "5");
    EXPECT_EQ(C<QLineEdit>(trigger_ids::kMillis)->text(), "0");
    SetTime("0", "0", "10");
    group->TriggerPage().ReadTriggerExposure(false);
    // 10 us lie below the range, so here the lower end of 50 us is written.
    EXPECT_EQ(C<QLineEdit>(trigger_ids::kMicros)->text(), "50");
}

TEST_F(TriggerGroupTest, BadGainsAndBurstCountsStartNoRun)
{
    Open("SCM2000T");
    g_liveSourceValues.uartSupported = true;
    ToTrigger(5);
    SetTime("0", "10", "0");
    C<QLineEdit>(trigger_ids::kTrigGain)->setText("x");
    C<QPushButton>(trigger_ids::kSingle)->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Gain: Please enter a valid number.");
    // Text that is no number is shown as an error, a number outside the range just as information;
    // the two icons tell the cases apart.
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONSTOP);
    C<QLineEdit>(trigger_ids::kTrigGain)->setText("9000");
    C<QPushButton>(trigger_ids::kLoop)->click();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Gain: The value is out of range.\r\n[100, 2400]");
    EXPECT_EQ(boxes[1].type & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_EQ(TriggerRunState(), 0);
    EXPECT_EQ(Calls(1) + Calls(0xFFFF), 0u);

    // The burst count in external mode goes to the camera.
    C<QLineEdit>(trigger_ids::kTrigGain)->setText("100");
    Choose(trigger_ids::kSource, 0);
    ASSERT_EQ(TriggerMode(), 2);
    boxes.clear();
    // The valid row has to be first: it puts 65534 into the camera, and the rows after it check
    // that a refused text leaves that number in place. 65535 is refused as well; it is the count
    // 0xFFFF with which a loop is started.
    const struct
    {
        const char* text;
        const char* message;
    } counts[] = {{"65534", ""}, {"0", "Please enter a whole number between 1 and 65534."},
                  {"65535", "Please enter a whole number between 1 and 65534."},
                  {"70000", "Please enter a whole number between 1 and 65534."}, {"x", "Please enter a whole number."}};
    for (const auto& row : counts) {
        SCOPED_TRACE(row.text);
        boxes.clear();
        C<QLineEdit>(trigger_ids::kBurst)->setText(row.text);
        emit C<QLineEdit>(trigger_ids::kBurst)->textEdited(row.text);
        unsigned short frames = 0;
        camera->GetFramesPerTrigger(&frames);
        EXPECT_EQ(frames, 65534);
        if (*row.message) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, row.message);
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(AppProfile().GetInt("CameraTrigger", "SeqNum", 0), 65534);
        }
    }
}

TEST_F(TriggerGroupTest, StoredTriggerSourcesAreClampedToTheList)
{
    // The list has six items, so 9 becomes the last index, 5, and -3 becomes 0; 2 is kept. The
    // value is stored before Open because the group reads it while it is being set up.
    for (const auto& [stored, item] : {std::pair{9, 5}, std::pair{-3, 0}, std::pair{2, 2}}) {
        AppProfile().WriteInt("CameraTrigger", "IoSource", stored);
        Open("SCM2000T");
        EXPECT_EQ(C<QComboBox>(trigger_ids::kSource)->count(), 6);
        EXPECT_EQ(C<QComboBox>(trigger_ids::kSource)->currentIndex(), item) << stored;
        group.reset();
        camera->Release();
        camera = nullptr;
    }
    Open("SCM1300TE");
    // Here the software trigger is item 0, while on SCM2000T it is item 5. An index therefore
    // means something only together with the model, which matters for the numbers given to
    // ToTrigger.
    EXPECT_EQ(C<QComboBox>(trigger_ids::kSource)->count(), 2);
    EXPECT_EQ(C<QComboBox>(trigger_ids::kSource)->itemText(0), "SW");
    EXPECT_EQ(C<QComboBox>(trigger_ids::kSource)->itemText(1), "External Trigger");
}

// ---------------------------------------------------------------------------
// Enabling

TEST_F(TriggerGroupTest, ControlsAreEnabledByModelModeAndRunState)
{
    // The last five fields are the expected enabling. While a loop runs, the edits and the other
    // run buttons are locked and the loop button stays on to stop it. The source combo follows the
    // model and not the run.
    struct Row
    {
        const char* model;
        int source; // the source item chosen before entering trigger mode; -1 none
        bool mix;
        bool running; // a loop runs
        bool sourceCombo, edits, singleAndMultiple, loop, record;
    };
    // Software only; external models in mode 1, in mode 2, in mode 2 with the mix
    // flag; a single-frame-only model in mode 2.
    const Row rows[] = {
        {"SCM0800TS", -1, false, false, false, true, true, true, true},
        {"SCM0800TS", -1, false, true, false, false, false, true, false},
        {"SCM1300TE", 0, false, false, true, true, true, true, true},
        {"SCM1300TE", 0, false, true, true, false, false, true, false},
        {"SCM1300TE", 1, false, false, true, true, false, false, false},
        {"SCM1300TE", 1, true, false, true, true, true, true, true},
        {"SCM1300TE", 1, true, true, true, false, false, true, false},
        {"SCM5000S", 0, false, false, true, true, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.model) + " " + std::to_string(row.source) + (row.mix ? " mix" : "") +
                     (row.running ? " running" : ""));
        Open(row.model);
        // The mix flag needs both the camera's support and the stored setting, so both are set
        // from the row.
        g_liveSourceValues.uartSupported = row.mix;
        AppProfile().WriteInt("Settings", "TriggerMix", row.mix ? 1 : 0);
        ToTrigger(row.source);
        if (row.running)
            C<QPushButton>(trigger_ids::kLoop)->click();
        // Confirms that the loop really runs, or that none does, before the enabling is judged by
        // it.
        EXPECT_EQ(TriggerRunState() != 0, row.running);
        EXPECT_EQ(W(trigger_ids::kSource)->isEnabled(), row.sourceCombo);
        for (int id :
             {trigger_ids::kSeconds, trigger_ids::kSecondsUpDown, trigger_ids::kTrigGain, trigger_ids::kOptions})
            EXPECT_EQ(W(id)->isEnabled(), row.edits) << id;
        for (int id : {trigger_ids::kSingle, trigger_ids::kMultiple})
            EXPECT_EQ(W(id)->isEnabled(), row.singleAndMultiple) << id;
        EXPECT_EQ(W(trigger_ids::kLoop)->isEnabled(), row.loop);
        EXPECT_EQ(W(trigger_ids::kRecord)->isEnabled(), row.record);
        if (std::strcmp(row.model, "SCM5000S") == 0) {
            // A model that takes single frames only has its burst count fixed at 1 in external
            // mode.
            EXPECT_EQ(C<QLineEdit>(trigger_ids::kBurst)->text(), "1");
            EXPECT_FALSE(W(trigger_ids::kBurst)->isEnabled());
        }
        if (row.running)
            C<QPushButton>(trigger_ids::kLoop)->click();
        group.reset();
        camera->Release();
        camera = nullptr;
        // Mode and mix flag are kept outside the group and survive it, so they are cleared to keep
        // one row from influencing the next.
        TriggerMode() = 0;
        TriggerMix() = 0;
    }
}

TEST_F(TriggerGroupTest, WithMixFlagASingleFrameModelIgnoresBurstsAboveOne)
{
    Open("SCM5000S");
    g_liveSourceValues.uartSupported = true;
    AppProfile().WriteInt("Settings", "TriggerMix", 1);
    ToTrigger(0);
    ASSERT_EQ(TriggerMode(), 2);
    ASSERT_EQ(TriggerMix(), 1);
    // With a count of 3 the Multiple button starts nothing on this model: no run state and no
    // trigger, although the mix flag allows software triggers in external mode.
    C<QLineEdit>(trigger_ids::kBurst)->setText("3");
    C<QPushButton>(trigger_ids::kMultiple)->click();
    EXPECT_EQ(TriggerRunState(), 0);
    EXPECT_EQ(Calls(1), 0u);
}

TEST_F(TriggerGroupTest, WithoutACameraEverythingIsDisabledAndHandlersReturn)
{
    Open("SCM2000T");
    // Only the group's view of the camera is removed. The fixture keeps its own pointer, which the
    // call count at the end and the release still need.
    object = nullptr;
    kind = CameraKindNone;
    group->SetupFromCamera();
    for (int id : {trigger_ids::kVideoRadio,     trigger_ids::kTriggerRadio, trigger_ids::kSnap,
                   trigger_ids::kRecord,         trigger_ids::kAutoBox,      trigger_ids::kTargetSlider,
                   trigger_ids::kExposureSlider, trigger_ids::kGainSlider,   trigger_ids::kExposureButton,
                   trigger_ids::kGainButton,     trigger_ids::kSingle,       trigger_ids::kLoop,
                   trigger_ids::kMultiple,       trigger_ids::kBurst,        trigger_ids::kOptions,
                   trigger_ids::kSeconds,        trigger_ids::kMillis,       trigger_ids::kMicros,
                   trigger_ids::kTrigGain,       trigger_ids::kPreview,      trigger_ids::kFormat,
                   trigger_ids::kSource})
        EXPECT_FALSE(W(id)->isEnabled()) << id;
    EXPECT_FALSE(group->WatchdogTimer().isActive());
    group->OnTriggerMode();
    // click() does nothing on a disabled button, so the signal is emitted directly to reach the
    // handler and show that it returns early without a camera.
    emit C<QPushButton>(trigger_ids::kSingle)->clicked();
    group->OnTriggerEvent(true);
    EXPECT_EQ(TriggerMode(), 0);
    EXPECT_EQ(Calls(1), 0u);
}

// ---------------------------------------------------------------------------
// Formats, resolutions, video-mode exposure and state

TEST_F(TriggerGroupTest, CaptureFormatsFollowTheSensorDepth)
{
    // Format 2 is not in the two-item list of this model, so the group starts with format 0 and
    // not with the nearest item.
    AppProfile().WriteInt("CameraTrigger", "eCapture", 2);
    Open("SCM0800TS");
    QComboBox* format = C<QComboBox>(trigger_ids::kFormat);
    ASSERT_EQ(format->count(), 2);
    EXPECT_EQ(format->itemText(1), "RAW");
    EXPECT_EQ(group->CaptureFormat(), 0);
    group.reset();
    camera->Release();
    // Removes the stored choice, so that the second group shows its own default: format 2 as soon
    // as the list has three items.
    AppProfile().DeleteSection("CameraTrigger");
    Open("SCM1300TE");
    camera->SetOption(camsdk::kOptionHighBitDepth, 1); // the sensor's 12 bits are delivered
    // The group was set up before the high bit depth was switched on, so it has to read the camera
    // again to offer the third format.
    group->SetupFromCamera();
    EXPECT_EQ(C<QComboBox>(trigger_ids::kFormat)->count(), 3);
    EXPECT_EQ(group->CaptureFormat(), 2);
    Choose(trigger_ids::kFormat, 1);
    EXPECT_EQ(group->CaptureFormat(), 1);
    EXPECT_EQ(AppProfile().GetInt("CameraTrigger", "eCapture", -1), 1);
}

TEST_F(TriggerGroupTest, StillPathAndResolutionChoices)
{
    Open("SCM5000S", false);
    Picture().videoWidth = 1296, Picture().videoHeight = 972;
    Picture().stillWidth = 2592, Picture().stillHeight = 1944;
    // The still size of 2592 x 1944 is larger than the video's 1296 x 972, which makes the
    // separate still path worthwhile. With both sizes equal, as below, it is not offered.
    EXPECT_TRUE(group->Capture().CanEnableIspCapture());
    Picture().stillWidth = 1296, Picture().stillHeight = 972;
    EXPECT_FALSE(group->Capture().CanEnableIspCapture());
    Choose(trigger_ids::kPreview, 2);
    Choose(trigger_ids::kStill, 1);
    const auto posted = main.Take(wm::LiveResolution);
    ASSERT_EQ(posted.size(), 2u);
    // wParam is the chosen index and lParam tells the combos apart: 0 for the preview, 1 for the
    // still size.
    EXPECT_EQ(std::pair(int(posted[0].wParam), int(posted[0].lParam)), std::pair(2, 0));
    EXPECT_EQ(std::pair(int(posted[1].wParam), int(posted[1].lParam)), std::pair(1, 1));
}

TEST_F(TriggerGroupTest, VideoModeExposureAndGainReachTheCamera)
{
    Open("SCM2000T"); // gain minimum 100
    QCheckBox* box = C<QCheckBox>(trigger_ids::kAutoBox);
    box->setChecked(true);
    // setChecked doesn't emit clicked, so the handler is called as a click would do it.
    group->Video().OnAutoExposure();
    int automatic = 0;
    camera->GetAutoExposure(&automatic);
    EXPECT_EQ(automatic, 1);
    // Automatic requested while it is on changes nothing.
    group->Video().ApplyExposure(40000, 300, 1);
    EXPECT_TRUE(box->isChecked());
    // The last argument 0 asks for manual exposure: the box is cleared, and both the time and the
    // gain are sent to the camera.
    group->Video().ApplyExposure(40000, 250, 0);
    EXPECT_FALSE(box->isChecked());
    unsigned time = 0;
    unsigned short gain = 0;
    camera->GetExposureTime(&time);
    camera->GetGain(&gain);
    EXPECT_EQ(time, 40000u);
    EXPECT_EQ(gain, 250);
    EXPECT_EQ(C<QPushButton>(trigger_ids::kGainButton)->text(), "250%");

    // Stitching that blocks automatic exposure switches it off, then on again.
    box->setChecked(true);
    group->Video().OnAutoExposure();
    // The setting alone changes nothing yet. Automatic exposure goes off when the stitching bit is
    // reported as set, and comes back when its end is reported.
    AppProfile().WriteInt("Stitch", "DisableAutoExpo", 1);
    busy |= 0x400;
    group->OnCaptureStateChanged(1, 0x400);
    EXPECT_FALSE(box->isChecked());
    camera->GetAutoExposure(&automatic);
    EXPECT_EQ(automatic, 0);
    busy &= ~0x400u;
    group->OnCaptureStateChanged(0, 0x400);
    EXPECT_TRUE(box->isChecked());
    camera->GetAutoExposure(&automatic);
    EXPECT_EQ(automatic, 1);
}

// The telescope program shows the gain as a factor of the minimum.
TEST_F(TriggerGroupTest, TheTelescopeProgramShowsTheVideoGainAsAFactor)
{
    // Has to come before Open, because MakeGroup derives the group's offers from the edition.
    edition = Edition::Astronomy;
    Open("SCM2000T"); // gain minimum 100
    group->Video().ShowGainText(250);
    // 250 divided by the camera's minimum of 100 gives 2.50.
    EXPECT_EQ(C<QPushButton>(trigger_ids::kGainButton)->text(), "2.50");
}

TEST_F(TriggerGroupTest, StreamRestartsLiveFrameClosingAndFactoryReload)
{
    Open("SCM1300TE");
    ToTrigger(1);
    ASSERT_EQ(TriggerMode(), 2);
    camera->SetOption(camsdk::kOptionTrigger, 0); // the restarted stream lost it
    // On this notice the group writes its trigger mode to the camera again, so that the two agree
    // after the stream's restart.
    group->OnCaptureStateChanged(0, 0x2);
    EXPECT_EQ(Option(camsdk::kOptionTrigger), 2);
    // This notice ends trigger mode altogether: the group goes back to video mode with no run
    // left.
    group->OnCaptureStateChanged(0, 0x40);
    EXPECT_EQ(TriggerMode(), 0);
    EXPECT_EQ(TriggerRunState(), 0);
    ToTrigger(0);
    Choose(trigger_ids::kFormat, 2);
    // The reload returns to video mode and to format 0, and stores that format too, so the choice
    // made just before doesn't come back with the next group.
    group->ReloadValues(1);
    EXPECT_EQ(TriggerMode(), 0);
    EXPECT_TRUE(C<QRadioButton>(trigger_ids::kVideoRadio)->isChecked());
    EXPECT_EQ(group->CaptureFormat(), 0);
    EXPECT_EQ(AppProfile().GetInt("CameraTrigger", "eCapture", -1), 0);
}

TEST_F(TriggerGroupTest, TheModeIsStoredOnlyWithTheHiddenSwitch)
{
    Open("SCM1300TE");
    ToTrigger(1);
    Choose(trigger_ids::kSource, 0);
    C<QRadioButton>(trigger_ids::kVideoRadio)->click();
    // -7 is the default passed to the read and no mode the group uses, so getting it back proves
    // that nothing was stored.
    EXPECT_EQ(AppProfile().GetInt("CameraTrigger", "Trigger", -7), -7);
    const ScopedHiddenSwitch hiddenSwitch(true);
    ToTrigger(1);
    EXPECT_EQ(AppProfile().GetInt("CameraTrigger", "Trigger", -1), 2);
}

TEST_F(TriggerGroupTest, OptionsOpensTheSheetWhosePagesReachTheGroup)
{
    AppProfile().DeleteSection("Sequencer");
    AppProfile().DeleteSection("IoControl");
    // Saved before the sheet opens, so that its sequence page has a preset to pick. The sections
    // are cleared first because the fixture doesn't clear these two.
    StoreSavedSequences(AppProfile(), {SequenceItem{"four", {{0, 0, 0}, {1000, 100, 0}, {0, 0, 500}, {2000, 0, 0}}}});
    Live(0, {});
    Open("SCM2000T");
    g_liveSourceValues.uartSupported = true;
    ToTrigger(0);
    ASSERT_EQ(TriggerMode(), 2);
    // External mode without the mix flag locks the run buttons; the same three are checked again
    // after the sheet has set the flag.
    for (int id : {trigger_ids::kSingle, trigger_ids::kLoop, trigger_ids::kMultiple})
        EXPECT_FALSE(W(id)->isEnabled()) << id;
    main.Take(wm::LiveFlip);

    bool opened = false;
    // OnOptions doesn't return until the sheet is closed, so the sheet is operated from a timer
    // that fires in its modal event loop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CTriggerSheet* sheet = group->OpenSheet();
        if (!sheet || QApplication::activeModalWidget() != sheet)
            return;
        // Stopped before the pages are used, so that the steps below can't run a second time if
        // one of them processes events.
        poll.stop();
        opened = true;
        EXPECT_EQ(sheet->GetPageCount(), 4);
        ASSERT_TRUE(sheet->SetActivePage(3));
        sheet->IoAdvancedPage()->findChild<QCheckBox*>(QString::number(io_advanced_ids::kTriggerMix))->click();
        ASSERT_TRUE(sheet->SetActivePage(1));
        CSequencePage* page = sheet->SequencePage();
        page->OnPresetCommand(ID_SEQUENCE_FIRST);
        auto* type = page->findChild<QComboBox*>(QString::number(CSequencePage::kTypeId));
        type->setCurrentIndex(1);
        emit type->activated(1);
        // Closes the sheet and lets OnOptions return; the checks below look at what its pages
        // changed in the group and the live window.
        sheet->accept();
    });
    poll.start(5);
    group->OnOptions();
    ASSERT_TRUE(opened);
    EXPECT_EQ(group->OpenSheet(), nullptr);

    EXPECT_EQ(TriggerMix(), 1);
    for (int id : {trigger_ids::kSingle, trigger_ids::kLoop, trigger_ids::kMultiple})
        EXPECT_TRUE(W(id)->isEnabled()) << id;
    EXPECT_EQ(live->SequenceMode(), 1);
    EXPECT_EQ(live->TriggerSequence().steps.size(), 4u);
    // The burst count follows the number of steps in the chosen sequence, four here.
    EXPECT_EQ(C<QLineEdit>(trigger_ids::kBurst)->text(), "4");
    EXPECT_EQ(C<QPushButton>(trigger_ids::kMultiple)->text(), parlo_string("ids_squ"));
    const std::vector<MainWindow::Record> flips = main.Take(wm::LiveFlip);
    ASSERT_EQ(flips.size(), 2u);
    EXPECT_EQ(flips[0].wParam, 1u);
    EXPECT_EQ(flips[1].wParam, 2u);
    // The fixture's constructor doesn't clear this section, so the saved sequence is removed here
    // for the tests that follow.
    AppProfile().DeleteSection("Sequencer");
}

} // namespace
