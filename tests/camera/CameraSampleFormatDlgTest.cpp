// The groups that choose how the camera delivers its picture, on the simulated
// cameras: colour mode, conversion gain, bit depth, pixel format, flips, rotation
// and the camera's histogram with its level range.

#include "camera/CameraDialogs.h"
#include "camera/HistogramIds.h"
#include "camera/SampleFormatIds.h"
#include "capture/TriggerState.h"
#include "imaging/PackedDib.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "tests/libs/wrenlox/CameraHarness.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TestEnvironment.h"
#include "tests/camera/CameraGroupFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cstring>
#include <memory>

using namespace camsdk;

namespace {

// The main window the groups post to: it records what arrives.
class CameraSampleFormatDlgMainWindow : public MessageReceiver<QWidget>
{
public:
    // Returns the wParam and lParam pairs of one message id in order of arrival, and empties the
    // whole record. Messages of other ids are lost too, so a test cannot take two ids one after
    // the other. Calling it without using the result drains what came before the step under test.
    std::vector<std::pair<WPARAM, LPARAM>> Take(UINT id)
    {
        // A posted message waits in Qt's queue until events are processed. This delivers the
        // waiting ones to this window at once, without running the rest of the event loop.
        QCoreApplication::sendPostedEvents(this, MessageEvent::EventType());
        std::vector<std::pair<WPARAM, LPARAM>> taken;
        for (const auto& [message, w, l] : m_messages)
            if (message == id)
                taken.emplace_back(w, l);
        m_messages.clear();
        return taken;
    }
    LRESULT OnMessage(Message& m) override
    {
        m_messages.push_back({m.id, m.wParam, m.lParam});
        return 0;
    }

private:
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> m_messages;
};

// A control's object name is its id in decimal, so id 12 is found as "12". The result is null when
// the group has no such control, and the helpers below use it unchecked: a wrong id crashes the
// test rather than failing it.
QWidget* CameraSampleFormatDlgItem(QWidget* group, int id)
{
    return group->findChild<QWidget*>(QString::number(id));
}
QAbstractButton* Button(QWidget* group, int id)
{
    return qobject_cast<QAbstractButton*>(CameraSampleFormatDlgItem(group, id));
}
bool CameraSampleFormatDlgChecked(QWidget* group, int id)
{
    return Button(group, id)->isChecked();
}
bool CameraSampleFormatDlgEnabled(QWidget* group, int id)
{
    return CameraSampleFormatDlgItem(group, id)->isEnabled();
}
QString CameraSampleFormatDlgTextOf(QWidget* group, int id)
{
    // Reads the caption through the property system, so one helper serves both buttons and line
    // edits. A widget without a text property gives an empty string.
    return CameraSampleFormatDlgItem(group, id)->property("text").toString();
}

// Holds one simulated camera, the pane state that describes it and the groups under test. A test
// calls Attach first, if it wants a camera, and then Make, because a group is built from the pane
// as it is at that moment.
class SampleFormatTest : public testing::Test
{
protected:
    // The tests compare captions such as "Gray" and "12 Bits" word for word, so the language is
    // fixed before any group is made.
    SampleFormatTest() { parlo_init(SourceDir() + "/res/parlo", "en"); }
    ~SampleFormatTest() override
    {
        // The groups go before the camera stops, because the pane they were built from holds a
        // plain pointer to it.
        groups.clear();
        if (camera)
            camera->stop();
    }

    // The ASSERT macros return from this function only, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to end the test as well. Without that a test would go on with a
    // camera that did not start.
    void Attach(const char* model)
    {
        camera = std::make_unique<CameraHarness>(model);
        ASSERT_TRUE(camera->get()) << Wrenlox().error();
        ASSERT_TRUE(camera->start());
        pane.kind = CameraKindSdk;
        pane.camera = camera->get();
        pane.colour = camera->get()->IsMonochrome() ? 0 : 1;
        // Copies the raw bytes of the model description, so the pane's buffer must hold at least
        // sizeof(CameraModel) bytes.
        std::memcpy(pane.model.data(), camera->get()->GetModel(), sizeof(CameraModel));
        const std::uint64_t flags = camera->get()->GetModel()->flags;
        // A model with at least one of the YUV 4:1:1, YUV 4:2:2 or RGB888 flags gets 2, another
        // model gets 1. Without Attach the value stays 0.
        pane.format[0] = (flags & (kModelFlagYuv411 | kModelFlagYuv422 | kModelFlagRgb888)) ? 2 : 1;
    }

    // Takes a group through its whole start: state, parent, layout, controls, template, then the
    // values from the camera. The controls have to exist before the last step can set them. The
    // returned pointer is borrowed; the groups vector owns the object until the fixture is torn
    // down.
    template <class T>
    T* Make(std::initializer_list<CameraLayoutPair> layout = {})
    {
        auto group = std::make_unique<T>(pane.State());
        // The group has a Qt parent and a unique_ptr at the same time. That works as long as the
        // unique_ptr deletes first, since a deleted child leaves its parent's list; were the main
        // window destroyed first, the group would be deleted twice.
        group->setParent(&main);
        group->AddLayoutItems(layout);
        group->CreateControls();
        group->InitCameraDialog(group->TemplateName());
        group->SetupFromCamera();
        T* made = group.get();
        groups.push_back(std::move(group));
        return made;
    }

    // The value starts at -1, which no test expects, so a GetOption call that writes nothing shows
    // up as a mismatch instead of passing for 0.
    int Option(unsigned option)
    {
        int value = -1;
        camera->get()->GetOption(option, &value);
        return value;
    }

    // A frame that does not come is recorded as a failure, but the test goes on with whatever the
    // frame object then holds. With 24 bits the tests read three bytes a pixel, with 16 bits two
    // bytes a sample.
    PulledFrame Frame(int bits = 24)
    {
        PulledFrame f;
        EXPECT_TRUE(camera->freshFrame(f, bits));
        return f;
    }

    // Members are destroyed in reverse order, so the main window, declared first, outlives the
    // groups that are its children. Keep the groups last.
    CameraSampleFormatDlgMainWindow main;
    PaneState pane{.format = {0, 0}};
    std::unique_ptr<CameraHarness> camera;
    std::vector<std::unique_ptr<QWidget>> groups;
};

// Reads the bytes as consecutive three-byte pixels and stops at the first one whose parts differ.
// An empty frame counts as grey, so the result means something only together with the check in
// Frame.
bool AllGrey(const PulledFrame& f)
{
    for (std::size_t i = 0; i + 2 < f.bytes.size(); i += 3)
        if (f.bytes[i] != f.bytes[i + 1] || f.bytes[i] != f.bytes[i + 2])
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Colour mode and conversion gain

TEST_F(SampleFormatTest, GrayMakesEveryPixelGreyAndColorRestoresIt)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    auto* mode = Make<CCameraModeDlg>();
    EXPECT_EQ(CameraSampleFormatDlgTextOf(mode, sample_format_ids::kGrey), "Gray");
    ASSERT_TRUE(CameraSampleFormatDlgEnabled(mode, sample_format_ids::kColour));
    EXPECT_TRUE(CameraSampleFormatDlgChecked(mode, sample_format_ids::kColour));
    Button(mode, sample_format_ids::kGrey)->click();
    // Starts at the opposite of the expected value, so the check also proves that GetChrome wrote
    // something. The second read below starts from 1 and expects 0 for the same effect.
    int grey = 0;
    camera->get()->GetChrome(&grey);
    EXPECT_EQ(grey, 1);
    EXPECT_TRUE(AllGrey(Frame()));
    Button(mode, sample_format_ids::kColour)->click();
    camera->get()->GetChrome(&grey);
    EXPECT_EQ(grey, 0);
    // One coloured pixel is enough here, so the simulated scene must not be grey throughout.
    EXPECT_FALSE(AllGrey(Frame()));
}

TEST_F(SampleFormatTest, MonochromeCameraShowsGrayWithBothRadiosDisabled)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200M"));
    auto* mode = Make<CCameraModeDlg>();
    EXPECT_FALSE(CameraSampleFormatDlgEnabled(mode, sample_format_ids::kColour));
    EXPECT_FALSE(CameraSampleFormatDlgEnabled(mode, sample_format_ids::kGrey));
    EXPECT_TRUE(CameraSampleFormatDlgChecked(mode, sample_format_ids::kGrey));
}

TEST_F(SampleFormatTest, ConversionGainRadiosWriteOptionTwentyFive)
{
    ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
    auto* cg = Make<CCameraCGDlg>();
    // HDR comes last, so the camera holds 2 when ReloadValues runs after the loop, and the HDR
    // radio must be the one checked.
    for (auto [id, value] :
         {std::pair{sample_format_ids::kHcg, 1}, {sample_format_ids::kLcg, 0}, {sample_format_ids::kHdr, 2}}) {
        // A click on a disabled button does nothing in Qt, so this stops the test before a missing
        // write could be blamed on the option.
        ASSERT_TRUE(CameraSampleFormatDlgEnabled(cg, id)) << id;
        Button(cg, id)->click();
        EXPECT_EQ(Option(kOptionConversionGain), value) << id;
    }
    cg->ReloadValues(0);
    EXPECT_TRUE(CameraSampleFormatDlgChecked(cg, sample_format_ids::kHdr));
}

TEST_F(SampleFormatTest, WithoutConversionGainHcgIsCheckedAndDisabled)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    auto* cg = Make<CCameraCGDlg>();
    EXPECT_TRUE(CameraSampleFormatDlgChecked(cg, sample_format_ids::kHcg));
    for (int id : {sample_format_ids::kHcg, sample_format_ids::kLcg, sample_format_ids::kHdr})
        EXPECT_FALSE(CameraSampleFormatDlgEnabled(cg, id)) << id;
}

// ---------------------------------------------------------------------------
// Bit depth and pixel format

TEST_F(SampleFormatTest, TwelveBitsWidensTheSamplesAndTheBlackBalance)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    auto* depth = Make<CCameraBitDepthDlg>();
    EXPECT_EQ(CameraSampleFormatDlgTextOf(depth, sample_format_ids::kDepth8), "8 Bits");
    EXPECT_EQ(CameraSampleFormatDlgTextOf(depth, sample_format_ids::kDepthHigh), "12 Bits");
    EXPECT_TRUE(CameraSampleFormatDlgChecked(depth, sample_format_ids::kDepth8));
    Button(depth, sample_format_ids::kDepthHigh)->click();
    EXPECT_EQ(Option(kOptionHighBitDepth), 1);
    // Asks for 16 bits a pixel, so the wider samples arrive whole instead of as 24-bit colour.
    const PulledFrame raw = Frame(16);
    std::uint16_t top = 0;
    // Joins two bytes to a sample, low byte first: 0x34 followed by 0x0A gives 0x0A34, which is
    // 2612. The largest sample is kept.
    for (std::size_t i = 0; i + 1 < raw.bytes.size(); i += 2)
        top = std::max<std::uint16_t>(top, std::uint16_t(raw.bytes[i] | raw.bytes[i + 1] << 8));
    // A value above 255 cannot come from 8-bit samples. Staying below 4096, which is 2 to the
    // power 12, shows that the samples sit in the low bits: 4095 shifted up by four would read
    // 65520.
    EXPECT_GT(top, 255);
    EXPECT_LT(top, 4096);
    Button(depth, sample_format_ids::kDepth8)->click();
    EXPECT_EQ(Option(kOptionHighBitDepth), 0);
}

TEST_F(SampleFormatTest, PixelFormatRadiosFollowTheModel)
{
    ASSERT_NO_FATAL_FAILURE(Attach("IPX1300PF"));
    auto* format = Make<CCameraPixelFormatDlg>();
    for (int id : {sample_format_ids::kDepth8, sample_format_ids::kDepthHigh, sample_format_ids::kYuv411,
                   sample_format_ids::kYuv422, sample_format_ids::kRgb888})
        EXPECT_TRUE(CameraSampleFormatDlgEnabled(format, id)) << id;
    // The caption of the high-depth radio depends on the model: RAW10 here, RAW16 in the test
    // without a camera.
    EXPECT_EQ(CameraSampleFormatDlgTextOf(format, sample_format_ids::kDepthHigh), "RAW10");
    Button(format, sample_format_ids::kDepthHigh)->click();
    EXPECT_EQ(Option(kOptionPixelFormat), 1);
    Button(format, sample_format_ids::kYuv422)->click();
    // The option's value is not the position of the radio: YUV 4:2:2 is fourth in the list above,
    // yet it writes 6.
    EXPECT_EQ(Option(kOptionPixelFormat), 6);
    format->ReloadValues(0);
    EXPECT_TRUE(CameraSampleFormatDlgChecked(format, sample_format_ids::kYuv422));
}

TEST_F(SampleFormatTest, WithoutASuitableCameraTheSampleGroupsAreDisabled)
{
    // Attach is not called, so the groups are built from the pane's initial values, with both
    // format entries 0.
    auto* depth = Make<CCameraBitDepthDlg>();
    auto* format = Make<CCameraPixelFormatDlg>();
    auto* mode = Make<CCameraModeFbsDlg>();
    for (int id : {sample_format_ids::kDepth8, sample_format_ids::kDepthHigh})
        EXPECT_FALSE(CameraSampleFormatDlgEnabled(depth, id));
    for (int id : {sample_format_ids::kDepth8, sample_format_ids::kDepthHigh, sample_format_ids::kYuv411,
                   sample_format_ids::kYuv422, sample_format_ids::kRgb888})
        EXPECT_FALSE(CameraSampleFormatDlgEnabled(format, id));
    for (int id : {sample_format_ids::kColour, sample_format_ids::kGrey, sample_format_ids::kNegative})
        EXPECT_FALSE(CameraSampleFormatDlgEnabled(mode, id));
    EXPECT_EQ(CameraSampleFormatDlgTextOf(format, sample_format_ids::kDepthHigh), "RAW16");
}

// ---------------------------------------------------------------------------
// Flips and rotation

TEST_F(SampleFormatTest, FlipsMirrorTheFrameAndRefreshTheRectangles)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    auto* flip = Make<CCameraFlipDlg>();
    // Drops flip messages that building the group may have caused, so the next Take holds just
    // those of the click.
    main.Take(wm::LiveFlip);
    const PulledFrame before = Frame();
    Button(flip, sample_format_ids::kHorizontal)->click();
    int on = 0;
    camera->get()->GetHFlip(&on);
    EXPECT_EQ(on, 1);
    // The first parameter is 1 for the horizontal flip and 2 for the vertical one. It names the
    // flip that changed, not the sum of both: the vertical click below gives 2 although the
    // horizontal flip is still on. ReloadValues gives 0.
    EXPECT_EQ(main.Take(wm::LiveFlip), (std::vector<std::pair<WPARAM, LPARAM>>{{1, 0}}));
    const PulledFrame after = Frame();
    // The first row is the earlier one mirrored: far closer to it mirrored than
    // as it was.
    const int w = before.width;
    double mirrored = 0, straight = 0;
    // Compares the first row only, channel by channel. Pixel x is set against pixel w - 1 - x of
    // the earlier frame, so in a row of 4 pixels the first is compared with the last. Blue, green
    // and red keep their order within a pixel.
    for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
            const int now = after.bytes[std::size_t(x * 3 + c)];
            mirrored += std::abs(now - int(before.bytes[std::size_t((w - 1 - x) * 3 + c)]));
            straight += std::abs(now - int(before.bytes[std::size_t(x * 3 + c)]));
        }
    // Two frames need not match byte for byte, so the test asks for a ratio: the mirrored
    // difference must be under a third of the straight one.
    EXPECT_LT(mirrored * 3, straight);
    Button(flip, sample_format_ids::kVertical)->click();
    camera->get()->GetVFlip(&on);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(main.Take(wm::LiveFlip), (std::vector<std::pair<WPARAM, LPARAM>>{{2, 0}}));
    flip->ReloadValues(0);
    EXPECT_EQ(main.Take(wm::LiveFlip), (std::vector<std::pair<WPARAM, LPARAM>>{{0, 0}}));
}

TEST_F(SampleFormatTest, RotationChoicesFollowTheCaptureState)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    // The angle is set on the camera before the group exists, so the checked radio shows that the
    // group read it from there.
    ASSERT_GE(camera->get()->SetOption(kOptionRotate, 90), 0);
    auto* rotate = Make<CCameraRotateDlg>();
    EXPECT_EQ(CameraSampleFormatDlgTextOf(rotate, sample_format_ids::kRotations[1]), QString::fromUtf8("90\u00b0"));
    EXPECT_TRUE(CameraSampleFormatDlgChecked(rotate, sample_format_ids::kRotations[1]));
    // The busy bits are set in the pane before the group is told, so the pane and the call agree
    // on 0x1.
    pane.busy = 0x1; // recording
    rotate->OnCaptureStateChanged(1, 0x1);
    std::vector<bool> enabled;
    for (int id : sample_format_ids::kRotations)
        enabled.push_back(CameraSampleFormatDlgEnabled(rotate, id));
    // With 90 degrees in force, the current choice and the one half a turn away stay enabled. Half
    // a turn keeps the frame's width and height, while the other two choices would swap them in
    // the middle of a recording.
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, false, true}));
    pane.busy = 0;
    TriggerRunState() = TriggerLoop;
    rotate->OnCaptureStateChanged(0, 0x80);
    // The trigger state is shared by the whole program. It is reset before the checks, so a
    // failure cannot carry it into another test.
    TriggerRunState() = TriggerIdle;
    for (int id : sample_format_ids::kRotations)
        EXPECT_FALSE(CameraSampleFormatDlgEnabled(rotate, id)) << id;
    // The same call as before now enables everything, so it is the trigger state and not the
    // arguments that decides.
    rotate->OnCaptureStateChanged(0, 0x80);
    for (int id : sample_format_ids::kRotations)
        EXPECT_TRUE(CameraSampleFormatDlgEnabled(rotate, id)) << id;
}

// ---------------------------------------------------------------------------
// Histogram and level range

namespace {

const std::initializer_list<CameraLayoutPair> kHistogramLayout = {};

QComboBox* ComboOf(QWidget* group, int id)
{
    return qobject_cast<QComboBox*>(CameraSampleFormatDlgItem(group, id));
}

// QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal is
// emitted by hand.
void Choose(QWidget* group, int comboId, int index)
{
    QComboBox* combo = ComboOf(group, comboId);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Setting the text alone does not commit it. The message stands for the Return key and tells the
// group which end was typed: the low edit sends EditReturn, any other id EditReturnHigh.
void Type(QWidget* group, int editId, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(CameraSampleFormatDlgItem(group, editId));
    edit->setText(text);
    SendMessage(group, editId == camera_histogram_ids::kLowEdit ? wm::EditReturn : wm::EditReturnHigh);
}

} // namespace

TEST_F(SampleFormatTest, TypedLevelsReachTheCamera)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    auto* histogram = Make<CCameraHistogramDlg>(kHistogramLayout);
    QComboBox* modes = ComboOf(histogram, camera_histogram_ids::kModeList);
    // This model offers three modes, with "Once" at index 2. The model in the next test offers
    // four, with continuous at index 3.
    ASSERT_EQ(modes->count(), 3);
    EXPECT_EQ(modes->itemText(2), "Once");
    ASSERT_EQ(ComboOf(histogram, camera_histogram_ids::kChannelList)->count(), 4);
    Choose(histogram, camera_histogram_ids::kChannelList, 1); // green
    Type(histogram, camera_histogram_ids::kHighEdit, QStringLiteral("200"));
    Type(histogram, camera_histogram_ids::kLowEdit, QStringLiteral("300"));
    unsigned short low[4] = {}, high[4] = {};
    ASSERT_GE(camera->get()->GetLevelRange(low, high), 0);
    // 300 is above the 8-bit limit and above the high level of 200 typed before it. The expected
    // pair is what comes of cutting 300 to 255 and exchanging the two ends, and the low edit then
    // shows 200.
    EXPECT_EQ(low[1], 200);
    EXPECT_EQ(high[1], 255);
    EXPECT_EQ(CameraSampleFormatDlgTextOf(histogram, camera_histogram_ids::kLowEdit), "200");
    Type(histogram, camera_histogram_ids::kLowEdit, QStringLiteral("abc")); // ignored
    camera->get()->GetLevelRange(low, high);
    EXPECT_EQ(low[1], 200);

    Choose(histogram, camera_histogram_ids::kChannelList, 3); // all colours
    Type(histogram, camera_histogram_ids::kLowEdit, QStringLiteral("10"));
    camera->get()->GetLevelRange(low, high);
    // Index 3 of the channel list writes all three colour entries, green's earlier 200 included.
    // The fourth entry of the arrays is left at 0 and 255.
    EXPECT_EQ((std::vector<int>{low[0], low[1], low[2], high[0], high[1], high[2], low[3], high[3]}),
              (std::vector<int>{10, 10, 10, 255, 255, 255, 0, 255}));
}

TEST_F(SampleFormatTest, DisabledLevelsKeepTheTypedOnesForManual)
{
    ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
    auto* histogram = Make<CCameraHistogramDlg>(kHistogramLayout);
    QComboBox* modes = ComboOf(histogram, camera_histogram_ids::kModeList);
    ASSERT_EQ(modes->count(), 4);
    Choose(histogram, camera_histogram_ids::kModeList, 1); // manual
    Choose(histogram, camera_histogram_ids::kChannelList, 3);
    Type(histogram, camera_histogram_ids::kLowEdit, QStringLiteral("40"));
    // 9 is not a mode this test expects, so a call that writes nothing cannot pass.
    unsigned short mode = 9, low[4] = {}, high[4] = {};
    CameraRect area{};
    Choose(histogram, camera_histogram_ids::kModeList, 0); // disabled
    camera->get()->GetLevelRangeV2(&mode, &area, low, high);
    // The list index is not the camera's mode number: indexes 0, 1 and 3 arrive as 0xFFFE, 0 and
    // 2.
    EXPECT_EQ(mode, 0xFFFE);
    // Disabling puts the camera's low level back to 0, while the edit keeps 40. Going back to
    // manual below must write that 40 again without any typing.
    EXPECT_EQ(low[0], 0);
    EXPECT_EQ(CameraSampleFormatDlgTextOf(histogram, camera_histogram_ids::kLowEdit), "40");
    EXPECT_FALSE(CameraSampleFormatDlgEnabled(histogram, camera_histogram_ids::kLowEdit));
    Choose(histogram, camera_histogram_ids::kModeList, 1); // manual again
    camera->get()->GetLevelRangeV2(&mode, &area, low, high);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(low[0], 40);
    Choose(histogram, camera_histogram_ids::kModeList, 3); // continuous
    camera->get()->GetLevelRangeV2(&mode, &area, low, high);
    EXPECT_EQ(mode, 2);
    EXPECT_FALSE(CameraSampleFormatDlgEnabled(histogram, camera_histogram_ids::kLowEdit));
}

TEST_F(SampleFormatTest, ExpandedGroupShowsTheCamerasHistogram)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    // A child widget becomes visible only when its parent is shown, so the main window comes
    // first.
    main.show();
    auto* histogram = Make<CCameraHistogramDlg>(kHistogramLayout);
    histogram->show();
    histogram->OnGroupVisibilityChanged();
    // Adds up the first plane. An empty plane gives 0, so the same test serves for "nothing
    // arrived yet" and "nothing arrives any more".
    auto counted = [histogram] {
        double sum = 0;
        for (float v : histogram->Graph()->Planes[0])
            sum += v;
        return sum;
    };
    QTRY_VERIFY_WITH_TIMEOUT(counted() > 0, 15000);
    // Collapsed: no more histograms arrive once those on their way are shown.
    histogram->hide();
    histogram->OnGroupVisibilityChanged();
    // Histograms already queued must be shown before the graph is cleared. In the other order one
    // of them could fill it again and fail the last check.
    QCoreApplication::sendPostedEvents(histogram, MessageEvent::EventType());
    histogram->Graph()->Clear(false);
    // Three more images give the camera time to send another histogram if it were still asked for
    // one. The events are then processed, so a late one would show in the sum.
    ASSERT_TRUE(camera->waitForImages(camera->images + 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(counted(), 0);
}

TEST_F(SampleFormatTest, GrayChosenInTheModeGroupLeavesOnlyGrayInTheChannelList)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    auto* histogram = Make<CCameraHistogramDlg>(kHistogramLayout);
    auto* mode = Make<CCameraModeDlg>();
    Button(mode, sample_format_ids::kGrey)->click();
    // The histogram group is not told directly: the change reaches it while events are processed,
    // so the count is polled for up to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(ComboOf(histogram, camera_histogram_ids::kChannelList)->count(), 1, 5000);
    EXPECT_EQ(ComboOf(histogram, camera_histogram_ids::kChannelList)->itemText(0), "Gray");
}

TEST_F(SampleFormatTest, UnsupportedCameraLeavesTheHistogramEmpty)
{
    auto* histogram = Make<CCameraHistogramDlg>(kHistogramLayout);
    EXPECT_FALSE(CameraSampleFormatDlgEnabled(histogram, camera_histogram_ids::kModeList));
    EXPECT_EQ(ComboOf(histogram, camera_histogram_ids::kModeList)->count(), 0);
    EXPECT_EQ(histogram->Graph()->Editable, 0);
    EXPECT_EQ(histogram->Graph()->ShowCurves, 0);
}

// The network cameras' groups are tried in the program (NetSampleFormatTest.cpp).

// ---------------------------------------------------------------------------
// Video-class cameras and their bridge chips

namespace {

// Runs the same groups on a camera opened through the capture library. AttachVideo takes the place
// of Attach, and the pane carries the library's handle instead of an SDK camera.
class VideoSampleFormatTest : public SampleFormatTest
{
protected:
    // The keys that AttachVideo is given have to be in this list, which is set before a test opens
    // its device.
    VideoSampleFormatTest() { qputenv("VELCOR_UVC_MODELS", "uvc,fbs,his10,his20,sam"); }
    ~VideoSampleFormatTest() override
    {
        // This destructor runs before the base one, so the groups must be cleared here, while the
        // handle they were given through the pane is still open. The base then finds an empty
        // list.
        groups.clear();
        if (handle) {
            velcor_stop(handle, 0);
            velcor_free(handle);
        }
    }
    // The key ends the simulated device path, so "his20" gives "sim:vid_5a50&pid_0000#his20". The
    // sub-kind goes to the library and the bridge bits go to the pane, so the two must describe
    // the same chip.
    void AttachVideo(const char* key, int subKind, std::uint32_t bridge)
    {
        const QString path = QStringLiteral("sim:vid_5a50&pid_0000#") + QLatin1String(key);
        std::u16string p = path.toStdU16String(), name = u"test";
        VelcorSourceDesc desc{p.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, subKind, nullptr};
        handle = velcor_device(&frameWindow, &viewWindow, &desc);
        ASSERT_TRUE(handle);
        ASSERT_EQ(velcor_start(handle, nullptr), 0);
        // A started stream has no picture yet. Grab relies on this wait, which lasts up to 15
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(velcor_can_grab(handle, VELCOR_FORMAT_RGB24) != 0, 15000);
        pane.kind = CameraKindVideoClass;
        pane.capture = handle;
        pane.bridge = bridge;
    }
    // The current frame, top-down B, G, R without row padding.
    std::vector<std::uint8_t> Grab(int& width)
    {
        // A few frames at 30 a second, so that one was made after every change; a
        // sanitized build makes each frame that many times slower.
        QTest::qWait(150 * kSlowBuildFactor);
        int w = 0, h = 0;
        velcor_video_size(handle, &w, &h);
        const std::size_t stride = DibStride(w, 24);
        // 40 bytes for the bitmap header, then the rows. DIB rows are padded to a multiple of four
        // bytes: 5 pixels of 24 bits take 15 bytes and fill 16.
        DibHandle dib(DibAllocate(40 + stride * std::size_t(h)));
        EXPECT_EQ(velcor_grab(handle, dib.get(), nullptr, std::uint32_t(stride * h), VELCOR_FORMAT_RGB24, 0, 0, 0, 0, 0),
                  0);
        std::vector<std::uint8_t> out;
        const std::uint8_t* bits = DibBits(dib.get());
        for (int y = 0; y < h; ++y) {
            // The rows are stored bottom-up, so the top row is the last in memory. With 480 rows,
            // y = 0 reads stored row 479.
            const std::uint8_t* row = bits + std::size_t(h - 1 - y) * stride;
            out.insert(out.end(), row, row + std::size_t(w) * 3);
        }
        width = w;
        return out;
    }
    // One helper for the getters of all bridge chips, which share a signature. As in Option, -1
    // remains when nothing was written.
    int Bridge(std::int32_t (*get)(HVELCOR, std::int32_t, std::int32_t*), int id)
    {
        std::int32_t v = -1;
        get(handle, id, &v);
        return v;
    }

    // The library is given the addresses of these two objects, so they must outlive the handle. It
    // is freed in the destructor's body, before the members go.
    QObject frameWindow, viewWindow;
    HVELCOR handle = nullptr;
};

} // namespace

TEST_F(VideoSampleFormatTest, PlainCameraGreysAndFlipsThroughTheCaptureLibrary)
{
    ASSERT_NO_FATAL_FAILURE(AttachVideo("uvc", VELCOR_BRIDGE_NONE, 0));
    auto* mode = Make<CCameraModeDlg>();
    auto* flip = Make<CCameraFlipDlg>();
    main.Take(wm::LiveFlip);
    Button(mode, sample_format_ids::kGrey)->click();
    EXPECT_EQ(velcor_get_chrome(handle), 1);
    int w = 0;
    const std::vector<std::uint8_t> grey = Grab(w);
    bool allGrey = true;
    for (std::size_t i = 0; i + 2 < grey.size(); i += 3)
        allGrey = allGrey && grey[i] == grey[i + 1] && grey[i] == grey[i + 2];
    EXPECT_TRUE(allGrey);
    // The stream restarts: the radios show what the library reports.
    velcor_put_chrome(handle, 0);
    mode->OnCaptureStateChanged(0, 0x2);
    EXPECT_TRUE(CameraSampleFormatDlgChecked(mode, sample_format_ids::kColour));

    Button(flip, sample_format_ids::kVertical)->click();
    // The low two bits hold the flips, 1 for horizontal and 2 for vertical, so both together read
    // 3.
    EXPECT_EQ(velcor_get_flip(handle) & 3, 2);
    Button(flip, sample_format_ids::kHorizontal)->click();
    EXPECT_EQ(velcor_get_flip(handle) & 3, 3);
    // Unlike the SDK cameras and the bridge chips tested below, a plain camera posts no flip
    // message.
    EXPECT_TRUE(main.Take(wm::LiveFlip).empty());
}

TEST_F(VideoSampleFormatTest, HisBridgeKeepsGreyAndFlipsInItsValues)
{
    ASSERT_NO_FATAL_FAILURE(AttachVideo("his20", VELCOR_BRIDGE_HIS, 0x22));
    auto* mode = Make<CCameraModeDlg>();
    auto* flip = Make<CCameraFlipDlg>();
    main.Take(wm::LiveFlip);
    Button(mode, sample_format_ids::kGrey)->click();
    // The chip's own value and the library's chrome setting must both change, so each is read.
    EXPECT_EQ(Bridge(velcor_get_his, 32), 1);
    EXPECT_EQ(velcor_get_chrome(handle), 1);
    Button(flip, sample_format_ids::kVertical)->click();
    EXPECT_EQ(Bridge(velcor_get_his, 3), 1);
    EXPECT_EQ(main.Take(wm::LiveFlip), (std::vector<std::pair<WPARAM, LPARAM>>{{2, 0}}));
    Button(flip, sample_format_ids::kHorizontal)->click();
    EXPECT_EQ(Bridge(velcor_get_his, 2), 1);
}

TEST_F(VideoSampleFormatTest, FbsNegativeIsTheThirdColourMode)
{
    ASSERT_NO_FATAL_FAILURE(AttachVideo("fbs", VELCOR_BRIDGE_FBS, 0x1));
    auto* mode = Make<CCameraModeFbsDlg>();
    auto* flip = Make<CCameraFlipDlg>();
    ASSERT_TRUE(CameraSampleFormatDlgEnabled(mode, sample_format_ids::kNegative));
    EXPECT_EQ(CameraSampleFormatDlgTextOf(mode, sample_format_ids::kNegative), "Negative");
    EXPECT_TRUE(CameraSampleFormatDlgChecked(mode, sample_format_ids::kColour));
    int w = 0;
    const std::vector<std::uint8_t> before = Grab(w);
    // Two frames of one scene differ by the sensor's noise and by what automatic
    // exposure did in between: the inverted frame may differ by as much again.
    const std::vector<std::uint8_t> again = Grab(w);
    ASSERT_EQ(before.size(), again.size());
    double drift = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        drift += std::abs(int(again[i]) - int(before[i]));
    // The mean difference per byte between two frames with no setting changed in between; it sets
    // the tolerance for the inverted frame.
    drift /= double(before.size());
    Button(mode, sample_format_ids::kNegative)->click();
    EXPECT_EQ(Bridge(velcor_get_fbs, 1), 2);
    const std::vector<std::uint8_t> after = Grab(w);
    ASSERT_EQ(before.size(), after.size());
    double error = 0;
    // A byte of 200 should come back as 55, so the difference is taken from 255 minus the earlier
    // byte.
    for (std::size_t i = 0; i < before.size(); ++i)
        error += std::abs(int(after[i]) - (255 - int(before[i])));
    // The limit grows with the measured drift but is at least 4: a drift of 1 allows 4, a drift of
    // 3 allows 7.
    EXPECT_LT(error / double(before.size()), std::max(4.0, 2.0 * drift + 1.0)) << "drift " << drift;
    Button(flip, sample_format_ids::kHorizontal)->click();
    Button(flip, sample_format_ids::kVertical)->click();
    // Both radios are clicked before either value is read, so this shows that both flips arrive,
    // not which value belongs to which.
    EXPECT_EQ(Bridge(velcor_get_fbs, 3), 1);
    EXPECT_EQ(Bridge(velcor_get_fbs, 4), 1);
}

TEST_F(VideoSampleFormatTest, SamLevelsArePackedAndItsHistogramFillsTheGraph)
{
    ASSERT_NO_FATAL_FAILURE(AttachVideo("sam", VELCOR_BRIDGE_SAM, 0x8));
    main.show();
    auto* histogram = Make<CCameraHistogramDlg>();
    auto* flip = Make<CCameraFlipDlg>();
    QComboBox* modes = ComboOf(histogram, camera_histogram_ids::kModeList);
    ASSERT_EQ(modes->count(), 3);
    EXPECT_EQ(modes->currentText(), "Manual");
    Choose(histogram, camera_histogram_ids::kChannelList, 2); // red
    Type(histogram, camera_histogram_ids::kLowEdit, QStringLiteral("20"));
    // The low levels of the three colours share one integer, a byte each, with red in bits 16 to
    // 23. The other two stay 0, so 20 reads as 0x140000.
    EXPECT_EQ(Bridge(velcor_get_sam, 26), 20 << 16);
    Type(histogram, camera_histogram_ids::kHighEdit, QStringLiteral("230"));
    // 230 is 0xE6 and sits in red's byte, while the other bytes stay at 255. The top bit is set,
    // so the signed result is negative and is cast before comparing.
    EXPECT_EQ(std::uint32_t(Bridge(velcor_get_sam, 27)), 0xFFE6FFFFu);

    histogram->show();
    histogram->OnGroupVisibilityChanged();
    // The plane is tested for being empty before its first element is read. That element must not
    // be negative and the sum must be above zero, so a graph without counts keeps the wait going.
    QTRY_VERIFY_WITH_TIMEOUT(!histogram->Graph()->Planes[0].empty() && histogram->Graph()->Planes[0][0] >= 0 &&
                                 [histogram] {
                                     double sum = 0;
                                     for (float v : histogram->Graph()->Planes[0])
                                         sum += v;
                                     return sum > 0;
                                 }(),
                             15000);
    histogram->hide();
    histogram->OnGroupVisibilityChanged();

    Button(flip, sample_format_ids::kHorizontal)->click();
    EXPECT_EQ(Bridge(velcor_get_sam, 22), 1);
    EXPECT_EQ(main.Take(wm::LiveFlip), (std::vector<std::pair<WPARAM, LPARAM>>{{1, 0}}));
}
