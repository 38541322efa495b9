// The white- and black-balance groups on the simulated cameras: the camera SDK's,
// the network cameras and the video-class cameras with their bridge chips.

#include "camera/CameraBalanceIds.h"
#include "camera/CameraBlackBalanceDlg.h"
#include "camera/CameraWhiteBalanceDlgs.h"
#include "imaging/PackedDib.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/VideoClassInterfaces.h"
#include "libs/velcor/velcor.h"
#include "platform/Messages.h"
#include "tests/libs/SdkLibrary.h"
#include "tests/libs/wrenlox/CameraHarness.h"
#include "tests/support/TestEnvironment.h"
#include "tests/camera/CameraGroupFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <functional>

#include <array>
#include <cstring>
#include <thread>
#include <map>
#include <memory>

namespace {

// The layout lists the pane gives these groups.
const std::map<int, std::vector<CameraLayoutPair>>& CameraBalanceDlgLayouts()
{
    // Built on the first call and shared afterwards, which is why a reference can be returned. The
    // key is the template id, and each pair holds a control id and a layout code. The codes are
    // among those the anchor tests cover, where 1 stretches, 2 follows the right edge, 4 keeps to
    // the centre, and 32 and 64 share the growth between a left and a right half.
    static const std::map<int, std::vector<CameraLayoutPair>> lists = {
        {124, {{balance_ids::kTemperatureText, 2}, {balance_ids::kTintText, 2}, {balance_ids::kTemperatureSlider, 1},
            {balance_ids::kTintSlider, 1}, {balance_ids::kWhiteBalance, 32}, {balance_ids::kDefaults, 64},
            {balance_ids::kNote, 1}}},
        {1295, {{balance_ids::kTemperatureText, 2}, {balance_ids::kTintText, 2}, {balance_ids::kTemperatureSlider, 1},
            {balance_ids::kTintSlider, 1}, {balance_ids::kWhiteBalance, 32}, {balance_ids::kDefaults, 64}}},
        {1299, {{balance_ids::kTemperatureText, 2}, {balance_ids::kTintText, 2}, {balance_ids::kTemperatureSlider, 1},
            {balance_ids::kTintSlider, 1}, {balance_ids::kDefaults, 4}}},
        {1375, {{balance_ids::kRedText, 2}, {balance_ids::kGreenText, 2}, {balance_ids::kBlueText, 2},
            {balance_ids::kRedSlider, 1}, {balance_ids::kGreenSlider, 1}, {balance_ids::kBlueSlider, 1},
            {balance_ids::kWhiteBalance, 32}, {balance_ids::kDefaults, 64}}},
        {1357, {{balance_ids::kRedText, 2}, {balance_ids::kGreenText, 2}, {balance_ids::kBlueText, 2},
            {balance_ids::kRedSlider, 1}, {balance_ids::kGreenSlider, 1}, {balance_ids::kBlueSlider, 1},
            {balance_ids::kWhiteBalance, 32}, {balance_ids::kDefaults, 64}}},
        {1607, {{balance_ids::kRedText, 2}, {balance_ids::kBlueText, 2}, {balance_ids::kGreenText, 2},
            {balance_ids::kRedSlider, 1}, {balance_ids::kBlueSlider, 1}, {balance_ids::kGreenSlider, 1},
            {balance_ids::kDefaults, 64}}},
        {1376, {{balance_ids::kRedText, 2}, {balance_ids::kGreenText, 2}, {balance_ids::kBlueText, 2},
            {balance_ids::kRedSlider, 1}, {balance_ids::kGreenSlider, 1}, {balance_ids::kBlueSlider, 1},
            {balance_ids::kDefaults, 4}}},
        {1277, {{balance_ids::kTemperatureText, 2}, {balance_ids::kTemperatureSlider, 1}, {balance_ids::kDefaults, 4}}},
        {1373, {{balance_ids::kRedText, 2}, {balance_ids::kBlueText, 2}, {balance_ids::kRedSlider, 1},
            {balance_ids::kBlueSlider, 1}, {balance_ids::kWhiteBalance, 32}, {balance_ids::kDefaults, 64}}},
        {1647, {{balance_ids::kRedText, 2}, {balance_ids::kBlueText, 2}, {balance_ids::kGreenText, 2},
            {balance_ids::kRedSlider, 1}, {balance_ids::kBlueSlider, 1}, {balance_ids::kGreenSlider, 1},
            {balance_ids::kWhiteBalance, 32}, {balance_ids::kDefaults, 64}}},
        {549, {{balance_ids::kBlackBalance, 32}, {balance_ids::kBlackDefaults, 64}, {balance_ids::kRedSlider, 1},
            {balance_ids::kGreenSlider, 1}, {balance_ids::kBlueSlider, 1}, {balance_ids::kRedText, 2},
            {balance_ids::kGreenText, 2}, {balance_ids::kBlueText, 2}}},
        {550, {{balance_ids::kBlackBalance, 32}, {balance_ids::kBlackDefaults, 64}, {balance_ids::kGreenSlider, 1},
            {balance_ids::kGreenText, 2}}},
    };
    return lists;
}

// Brings a group up in the order the tests rely on: timer host, layout, controls, show,
// initialise. The camera is not read here; a test calls SetupFromCamera itself and can look at the
// starting values before that.
template <class T>
std::unique_ptr<T> CameraBalanceDlgMakeGroup(PaneState& pane, TimerHost* timers = nullptr)
{
    auto group = std::make_unique<T>(pane.State());
    // The host must be in place before the group is initialised, because groups start timers while
    // they are being made: a video-class group already has timer 1 running when this function
    // returns.
    if (timers)
        group->SetTimerHost(timers);
    // Templates 1358 and 1359 have no list of their own and use that of 124. For another template
    // without a list, at() throws, so a new group needs an entry in the table first.
    const auto& items = CameraBalanceDlgLayouts().at(group->TemplateId() == 1358 || group->TemplateId() == 1359 ? 124
                                                                                                : group->TemplateId());
    group->AddLayoutItems(items.data(), int(items.size()));
    group->CreateControls();
    group->show();
    group->InitCameraDialog(group->TemplateName());
    return group;
}

// Controls carry their decimal id as object name, and this is how the helpers below find them. An
// unknown id gives null, which those helpers do not check, so the id must belong to the group's
// template.
QWidget* CameraBalanceDlgItem(QWidget* group, int id)
{
    return group->findChild<QWidget*>(QString::number(id));
}
QSlider* CameraBalanceDlgSlider(QWidget* group, int id)
{
    return qobject_cast<QSlider*>(CameraBalanceDlgItem(group, id));
}
QString CameraBalanceDlgTextOf(QWidget* group, int id)
{
    // Read as a Qt property, so one helper serves labels, edit fields and buttons, which have no
    // common text() method.
    return CameraBalanceDlgItem(group, id)->property("text").toString();
}
// Moves a slider as a user's drag would. The position is clamped to the slider's range, and the
// explicit SliderMove action makes actionTriggered fire even if the slider already stood there, so
// the group's handler runs in any case.
void CameraBalanceDlgDrag(QWidget* group, int id, int position)
{
    CameraBalanceDlgSlider(group, id)->setSliderPosition(position);
    CameraBalanceDlgSlider(group, id)->triggerAction(QAbstractSlider::SliderMove);
}
void CameraBalanceDlgRelease(QWidget* group, int id)
{
    // Emits the signal directly, since no mouse button is down in the test and the slider would
    // not send it by itself.
    emit CameraBalanceDlgSlider(group, id)->sliderReleased();
}
void Click(QWidget* group, int id)
{
    // QAbstractButton::click does nothing on a disabled button, so a test that expects an effect
    // also shows that the button was enabled.
    qobject_cast<QAbstractButton*>(CameraBalanceDlgItem(group, id))->click();
}
bool CameraBalanceDlgChecked(QWidget* group, int id)
{
    return qobject_cast<QAbstractButton*>(CameraBalanceDlgItem(group, id))->isChecked();
}
bool CameraBalanceDlgEnabled(QWidget* group, int id)
{
    return CameraBalanceDlgItem(group, id)->isEnabled();
}

// Base of the balance tests. It loads the English texts in its constructor, before a group can be
// created, because the checks compare translated captions such as "Defaults".
class BalanceGroupTest : public testing::Test
{
protected:
    BalanceGroupTest() { parlo_init(SourceDir() + "/res/parlo", "en"); }
};

} // namespace

// ---------------------------------------------------------------------------
// Without a camera

TEST_F(BalanceGroupTest, WithoutACameraEveryControlIsDisabled)
{
    PaneState pane;
    ManualTimers timers;
    // The position in this vector matters, since the text checks at the end use it: 1 is the
    // NetCheckWB group, 5 the His group, 10 the black balance group for colour, and the
    // temperature and tint group comes last. A new group must not shift these.
    std::vector<std::unique_ptr<CBalanceGroupDlg>> groups;
    auto temptint = CameraBalanceDlgMakeGroup<CCameraWBTemptintDlg>(pane, &timers);
    groups.push_back(CameraBalanceDlgMakeGroup<CCameraNetOnceWBDlg>(pane, &timers));
    groups.push_back(CameraBalanceDlgMakeGroup<CCameraNetCheckWBDlg>(pane, &timers));
    groups.push_back(CameraBalanceDlgMakeGroup<CCameraWBRgbgainDlg>(pane, &timers));
    groups.push_back(CameraBalanceDlgMakeGroup<CCameraWBUvcDlg>(pane, &timers));
    groups.push_back(CameraBalanceDlgMakeGroup<CCameraWBFbsNxpDlg>(pane, &timers));
    groups.push_back(CameraBalanceDlgMakeGroup<CCameraWBHisDlg>(pane, &timers));
    groups.push_back(CameraBalanceDlgMakeGroup<CCameraWBSamDlg>(pane, &timers));
    groups.push_back(CameraBalanceDlgMakeGroup<CCameraNetOnceGainWBDlg>(pane, &timers));
    groups.push_back(CameraBalanceDlgMakeGroup<CCameraNetCheckGainWBDlg>(pane, &timers));
    groups.push_back(CameraBalanceDlgMakeGroup<CCameraNetHisWBDlg>(pane, &timers));
    groups.push_back(CameraBalanceDlgMakeGroup<CCameraAbbRgbDlg>(pane, &timers));
    groups.push_back(CameraBalanceDlgMakeGroup<CCameraAbbMonoDlg>(pane, &timers));
    // These are the values a group shows before it has seen a camera. They are read ahead of
    // SetupFromCamera, so they come from the group's own initialisation.
    EXPECT_EQ(CameraBalanceDlgTextOf(temptint.get(), balance_ids::kTemperatureText), "6503");
    EXPECT_EQ(CameraBalanceDlgTextOf(temptint.get(), balance_ids::kTintText), "1000");
    EXPECT_EQ(CameraBalanceDlgSlider(temptint.get(), balance_ids::kTemperatureSlider)->value(), 6503);
    EXPECT_EQ(CameraBalanceDlgSlider(temptint.get(), balance_ids::kTintSlider)->value(), 1000);
    groups.push_back(std::move(temptint));
    for (auto& group : groups) {
        group->SetupFromCamera();
        // findChildren also descends into nested widgets, so controls inside a container are
        // checked too.
        for (QWidget* child : group->findChildren<QWidget*>()) {
            if (qobject_cast<QLabel*>(child) || qobject_cast<QLineEdit*>(child))
                continue; // texts
            EXPECT_FALSE(child->isEnabled()) << group->TemplateId() << " control " << qPrintable(child->objectName());
        }
    }
    // Every template text is translated.
    auto* check = groups[1].get();
    EXPECT_EQ(CameraBalanceDlgTextOf(check, balance_ids::kAutoBox), "Auto White Balance");
    EXPECT_EQ(CameraBalanceDlgTextOf(groups.back().get(), balance_ids::kWhiteBalance), "White Balance");
    EXPECT_EQ(CameraBalanceDlgTextOf(groups.back().get(), balance_ids::kDefaults), "Defaults");
    EXPECT_EQ(CameraBalanceDlgTextOf(groups[5].get(), balance_ids::kManual), "Manual");
    EXPECT_EQ(CameraBalanceDlgTextOf(groups[10].get(), balance_ids::kBlackDefaults), "Defaults");
}

// ---------------------------------------------------------------------------
// Camera SDK

class SdkBalanceTest : public BalanceGroupTest
{
protected:
    // Starts the named simulated model and fills the pane as for a camera of the SDK. The ASSERT
    // macros leave just this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to end the
    // test as well.
    void Attach(const char* model)
    {
        camera = std::make_unique<CameraHarness>(model);
        ASSERT_TRUE(camera->get()) << Wrenlox().error();
        ASSERT_TRUE(camera->start());
        pane.kind = CameraKindSdk;
        // The pane borrows the camera; the harness owns it. Groups are locals of the tests and are
        // gone before the fixture destroys the harness.
        pane.camera = camera->get();
        pane.colour = camera->get()->IsMonochrome() ? 0 : 1;
    }
    ~SdkBalanceTest() override
    {
        if (camera)
            camera->stop();
    }
    // The ratio of mean red to mean blue in a fresh frame, which rises as the picture gets warmer.
    // Pixels are stored blue first, so channel 2 is red and channel 0 blue. The divisor is kept at
    // 1 or more so that a frame without blue does not divide by zero.
    double RedToBlue()
    {
        PulledFrame f;
        EXPECT_TRUE(camera->freshFrame(f, 24));
        return MeanChannel8(f, 2, 3) / std::max(1.0, MeanChannel8(f, 0, 3));
    }

    PaneState pane;
    ManualTimers timers;
    std::unique_ptr<CameraHarness> camera;
};

// Temperature and tint go to the camera in one call, so moving one slider must send the other's
// current value along. The test drags the temperature to 10000, then the tint to 1500, and expects
// the camera to hold both.
TEST_F(SdkBalanceTest, TemperatureAndTintGoToTheCameraTogether)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    auto group = CameraBalanceDlgMakeGroup<CCameraWBTemptintDlg>(pane, &timers);
    group->SetupFromCamera();
    for (int id : {balance_ids::kTemperatureSlider, balance_ids::kTintSlider, balance_ids::kWhiteBalance,
                   balance_ids::kDefaults})
        EXPECT_TRUE(CameraBalanceDlgEnabled(group.get(), id)) << id;
    int t = 0, n = 0;
    ASSERT_GE(camera->get()->GetTempTint(&t, &n), 0);
    EXPECT_EQ(CameraBalanceDlgSlider(group.get(), balance_ids::kTemperatureSlider)->value(), t);

    const double before = RedToBlue();
    CameraBalanceDlgDrag(group.get(), balance_ids::kTemperatureSlider, 10000);
    camera->get()->GetTempTint(&t, &n);
    EXPECT_EQ(t, 10000);
    EXPECT_EQ(CameraBalanceDlgTextOf(group.get(), balance_ids::kTemperatureText), "10000");
    EXPECT_GT(RedToBlue(), before * 1.05);

    CameraBalanceDlgDrag(group.get(), balance_ids::kTintSlider, 1500);
    camera->get()->GetTempTint(&t, &n);
    EXPECT_EQ(t, 10000) << "the tint carries the current temperature";
    EXPECT_EQ(n, 1500);

    // One push: the camera answers on its own thread; the group shows the result.
    Click(group.get(), balance_ids::kWhiteBalance);
    // The wait runs the event loop, which the result needs to get from the camera's thread to the
    // group. It ends when the slider leaves 10000, so the dragged value has to be one the balance
    // will not arrive at.
    QTRY_VERIFY_WITH_TIMEOUT(CameraBalanceDlgSlider(group.get(), balance_ids::kTemperatureSlider)->value() != 10000,
                             15000);
    camera->get()->GetTempTint(&t, &n);
    EXPECT_EQ(CameraBalanceDlgSlider(group.get(), balance_ids::kTemperatureSlider)->value(), t);
    EXPECT_EQ(CameraBalanceDlgSlider(group.get(), balance_ids::kTintSlider)->value(), n);
    EXPECT_EQ(CameraBalanceDlgTextOf(group.get(), balance_ids::kTintText), QString::number(n));

    Click(group.get(), balance_ids::kDefaults);
    camera->get()->GetTempTint(&t, &n);
    EXPECT_EQ(t, 6503);
    EXPECT_EQ(n, 1000);
}

TEST_F(SdkBalanceTest, RgbGainsAndTheirOnePush)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    auto group = CameraBalanceDlgMakeGroup<CCameraWBRgbgainDlg>(pane, &timers);
    group->SetupFromCamera();
    EXPECT_EQ(CameraBalanceDlgSlider(group.get(), balance_ids::kRedSlider)->minimum(), -127);
    EXPECT_EQ(CameraBalanceDlgSlider(group.get(), balance_ids::kRedSlider)->maximum(), 127);
    PulledFrame f;
    ASSERT_TRUE(camera->freshFrame(f, 24));
    const double red = MeanChannel8(f, 2, 3);
    CameraBalanceDlgDrag(group.get(), balance_ids::kRedSlider, 60);
    // Filled with 9 so that a call which writes nothing cannot pass for a gain of 0.
    int gain[3] = {9, 9, 9};
    camera->get()->GetWhiteBalanceGain(gain);
    EXPECT_EQ(gain[0], 60);
    EXPECT_EQ(gain[1], 0);
    ASSERT_TRUE(camera->freshFrame(f, 24));
    EXPECT_GT(MeanChannel8(f, 2, 3), red + 2);

    Click(group.get(), balance_ids::kWhiteBalance);
    QTRY_VERIFY_WITH_TIMEOUT(CameraBalanceDlgSlider(group.get(), balance_ids::kRedSlider)->value() != 60, 15000);
    camera->get()->GetWhiteBalanceGain(gain);
    // Counts on the red, green and blue slider ids being consecutive and in the same order as the
    // camera's gain array.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CameraBalanceDlgSlider(group.get(), balance_ids::kRedSlider + i)->value(), gain[i]);

    Click(group.get(), balance_ids::kDefaults);
    camera->get()->GetWhiteBalanceGain(gain);
    // The OR of the three is zero just when each of them is zero, negative gains included.
    EXPECT_EQ(gain[0] | gain[1] | gain[2], 0);
    EXPECT_EQ(CameraBalanceDlgTextOf(group.get(), balance_ids::kRedText), "0");
}

// The offset sliders end at the largest sample value: 255 at 8 bits and 4095 once the high bit
// depth option is on. The colour form takes part here, while the monochrome form stays disabled
// for a colour camera.
TEST_F(SdkBalanceTest, BlackOffsetsFollowTheSampleDepth)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    auto rgb = CameraBalanceDlgMakeGroup<CCameraAbbRgbDlg>(pane, &timers);
    auto mono = CameraBalanceDlgMakeGroup<CCameraAbbMonoDlg>(pane, &timers);
    rgb->SetupFromCamera();
    mono->SetupFromCamera();
    EXPECT_EQ(CameraBalanceDlgSlider(rgb.get(), balance_ids::kRedSlider)->maximum(), 255);
    EXPECT_FALSE(CameraBalanceDlgEnabled(mono.get(), balance_ids::kGreenSlider));
    EXPECT_TRUE(CameraBalanceDlgEnabled(rgb.get(), balance_ids::kBlackBalance));

    ASSERT_GE(camera->get()->SetOption(camsdk::kOptionHighBitDepth, 1), 0);
    // A group does not watch the option itself; it sets its ranges again on this message.
    // SendMessage returns after the group has handled it, so the new maximum can be read at once.
    SendMessage(rgb.get(), wm::CameraGroupRanges);
    EXPECT_EQ(CameraBalanceDlgSlider(rgb.get(), balance_ids::kBlueSlider)->maximum(), 4095);
    ASSERT_GE(camera->get()->SetOption(camsdk::kOptionHighBitDepth, 0), 0);
    SendMessage(rgb.get(), wm::CameraGroupRanges);
    EXPECT_EQ(CameraBalanceDlgSlider(rgb.get(), balance_ids::kBlueSlider)->maximum(), 255);

    // Green is moved before red to show that each drag sends all three offsets from the sliders.
    // If the others were sent as 0, the 7 would be lost when red moves to 40.
    CameraBalanceDlgDrag(rgb.get(), balance_ids::kGreenSlider, 7);
    CameraBalanceDlgDrag(rgb.get(), balance_ids::kRedSlider, 40);
    unsigned short offset[3] = {1, 1, 1};
    camera->get()->GetBlackBalance(offset);
    EXPECT_EQ(offset[0], 40);
    EXPECT_EQ(offset[1], 7);
    EXPECT_EQ(offset[2], 0);

    Click(rgb.get(), balance_ids::kBlackBalance);
    QTRY_VERIFY_WITH_TIMEOUT(CameraBalanceDlgSlider(rgb.get(), balance_ids::kRedSlider)->value() != 40, 15000);
    camera->get()->GetBlackBalance(offset);
    EXPECT_EQ(CameraBalanceDlgSlider(rgb.get(), balance_ids::kGreenSlider)->value(), offset[1]);

    Click(rgb.get(), balance_ids::kBlackDefaults);
    camera->get()->GetBlackBalance(offset);
    EXPECT_EQ(offset[0] | offset[1] | offset[2], 0);
    EXPECT_EQ(CameraBalanceDlgTextOf(rgb.get(), balance_ids::kBlueText), "0");
}

// A monochrome camera has one offset but the call takes three, so the form repeats its single
// value: 12 becomes 12, 12, 12. The colour form and the white balance group stay disabled for the
// same camera.
TEST_F(SdkBalanceTest, TheMonochromeFormSendsOneValueThreeTimes)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200M"));
    ASSERT_EQ(pane.colour, 0);
    auto rgb = CameraBalanceDlgMakeGroup<CCameraAbbRgbDlg>(pane, &timers);
    auto mono = CameraBalanceDlgMakeGroup<CCameraAbbMonoDlg>(pane, &timers);
    auto temptint = CameraBalanceDlgMakeGroup<CCameraWBTemptintDlg>(pane, &timers);
    for (CBalanceGroupDlg* g : std::initializer_list<CBalanceGroupDlg*>{rgb.get(), mono.get(), temptint.get()})
        g->SetupFromCamera();
    EXPECT_FALSE(CameraBalanceDlgEnabled(rgb.get(), balance_ids::kRedSlider));
    EXPECT_FALSE(CameraBalanceDlgEnabled(temptint.get(), balance_ids::kTemperatureSlider))
        << "no white balance for a monochrome camera";
    EXPECT_TRUE(CameraBalanceDlgEnabled(mono.get(), balance_ids::kGreenSlider));
    CameraBalanceDlgDrag(mono.get(), balance_ids::kGreenSlider, 12);
    unsigned short offset[3] = {0, 0, 0};
    camera->get()->GetBlackBalance(offset);
    EXPECT_EQ(offset[0], 12);
    EXPECT_EQ(offset[1], 12);
    EXPECT_EQ(offset[2], 12);
    EXPECT_EQ(CameraBalanceDlgTextOf(mono.get(), balance_ids::kGreenText), "12");
    // The rgb form is not this camera's: the range message leaves it alone.
    CameraBalanceDlgSlider(rgb.get(), balance_ids::kRedSlider)->setMaximum(77);
    // The maximum of 77 set just before is neither of the range ends the form uses, so finding it
    // unchanged proves that the message was ignored.
    SendMessage(rgb.get(), wm::CameraGroupRanges);
    EXPECT_EQ(CameraBalanceDlgSlider(rgb.get(), balance_ids::kRedSlider)->maximum(), 77);
}

// The groups check the kind before they touch the camera pointer. It is deliberately set to
// something that is no camera, because a null pointer would also pass if the groups merely tested
// for null.
TEST_F(SdkBalanceTest, NetworkAndVideoClassCamerasHaveNoBlackBalance)
{
    PaneState other;
    auto rgb = CameraBalanceDlgMakeGroup<CCameraAbbRgbDlg>(other, &timers);
    auto mono = CameraBalanceDlgMakeGroup<CCameraAbbMonoDlg>(other, &timers);
    for (int kind : {CameraKindNetwork, CameraKindVideoClass}) {
        other.kind = kind;
        other.camera = &other; // any object: these groups must not use it
        rgb->SetupFromCamera();
        mono->SetupFromCamera();
        EXPECT_FALSE(CameraBalanceDlgEnabled(rgb.get(), balance_ids::kBlackBalance) ||
                     CameraBalanceDlgEnabled(rgb.get(), balance_ids::kRedSlider) ||
                     CameraBalanceDlgEnabled(mono.get(), balance_ids::kGreenSlider))
            << kind;
        Click(rgb.get(), balance_ids::kBlackDefaults); // nothing to send to
    }
}

// The one-push callbacks reach their group only while it exists.
TEST_F(SdkBalanceTest, ALateOnePushCallbackPostsNothing)
{
    // The callbacks get an opaque context instead of a pointer to the group. The contexts are kept
    // past the groups' scope here to act as callbacks that arrive late.
    void* contexts[3];
    {
        PaneState none;
        auto temptint = CameraBalanceDlgMakeGroup<CCameraWBTemptintDlg>(none, &timers);
        auto gains = CameraBalanceDlgMakeGroup<CCameraWBRgbgainDlg>(none, &timers);
        auto black = CameraBalanceDlgMakeGroup<CCameraAbbRgbDlg>(none, &timers);
        contexts[0] = temptint->OnePushContext();
        contexts[1] = gains->OnePushContext();
        contexts[2] = black->OnePushContext();
        // While the group exists the post succeeds, yet the slider stays at 6503 instead of going
        // to 5000: delivery and acceptance are separate steps, and the group takes the result for
        // an SDK camera alone.
        EXPECT_TRUE(OnePushHandle::Post(contexts[0], wm::WhiteBalanceDone, 5000, 900));
        QApplication::processEvents();
        EXPECT_EQ(CameraBalanceDlgSlider(temptint.get(), balance_ids::kTemperatureSlider)->value(), 6503)
            << "kind 1 only";
    }
    // The groups are gone: each callback, from any thread, finds nothing.
    const int gain[3] = {1, 2, 3};
    const unsigned short offset[3] = {1, 2, 3};
    // Runs on another thread because the camera answers on one of its own. The join keeps the
    // captured locals alive until all three callbacks have returned.
    std::thread([&] {
        CCameraWBBaseDlg::TempTintCallback(5000, 900, contexts[0]);
        CCameraWBRgbgainDlg::GainCallback(gain, contexts[1]);
        CCameraAbbBaseDlg::OffsetCallback(offset, contexts[2]);
    }).join();
    for (void* context : contexts)
        EXPECT_FALSE(OnePushHandle::Post(context, wm::WhiteBalanceDone));
    // Handles whatever is still queued, so a message posted to a destroyed group would show up in
    // this test and not in a later one.
    QApplication::processEvents();
}

// The network cameras' groups are tried in the program (NetBalanceGroupTest.cpp).

TEST_F(BalanceGroupTest, TheVideoClassTemperatureGroupPollsEverySecond)
{
    PaneState pane;
    ManualTimers timers;
    auto group = CameraBalanceDlgMakeGroup<CCameraWBUvcDlg>(pane, &timers);
    // Timer 1 runs before any camera is set up, so the interval comes from the group's creation.
    EXPECT_EQ(timers.running.at(1), 1000);
}

// ---------------------------------------------------------------------------
// Video-class cameras and their bridge chips

namespace {

// Runs the groups against simulated video-class cameras. The constructor names the simulated
// models in the environment, which has to happen before Attach opens one of them.
class VideoBalanceTest : public BalanceGroupTest
{
protected:
    VideoBalanceTest() { qputenv("VELCOR_UVC_MODELS", "uvc,awb,fbs,his1,his10,sam"); }
    // The member group goes first, since its pane holds the capture handle, then the stream is
    // stopped, and the handle is freed last. The two window objects are destroyed after this body,
    // so they outlive the capture.
    ~VideoBalanceTest() override
    {
        groupWb.reset();
        if (handle) {
            velcor_stop(handle, 0);
            velcor_free(handle);
        }
    }
    // Opens the simulated camera and starts its stream.
    void Attach(const char* key, int subKind, std::uint32_t bridge)
    {
        const QString path = QStringLiteral("sim:vid_5a50&pid_0000#") + QLatin1String(key);
        std::u16string p = path.toStdU16String(), name = u"test";
        // The description points into the two strings above, so they have to stay alive until
        // velcor_device has returned.
        VelcorSourceDesc desc{p.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, subKind, nullptr};
        handle = velcor_device(&frameWindow, &viewWindow, &desc);
        ASSERT_TRUE(handle);
        ASSERT_EQ(velcor_start(handle, nullptr), 0);
        // Starting the stream does not mean that a picture is there yet. Without this wait the
        // first grab of a test could find nothing to copy.
        QTRY_VERIFY_WITH_TIMEOUT(velcor_can_grab(handle, VELCOR_FORMAT_RGB24) != 0, 15000);
        pane.kind = CameraKindVideoClass;
        pane.capture = handle;
        pane.bridge = bridge;
    }
    // Means of B, G, R over an area (top-down) of the current frame.
    std::array<double, 3> Means(const QRect& area)
    {
        int w = 0, h = 0;
        velcor_video_size(handle, &w, &h);
        const std::size_t stride = DibStride(w, 24);
        // Room for a 40-byte bitmap header followed by the padded rows.
        DibHandle dib(DibAllocate(40 + stride * std::size_t(h)));
        EXPECT_EQ(velcor_grab(handle, dib.get(), nullptr, std::uint32_t(stride * h), VELCOR_FORMAT_RGB24, 0, 0, 0, 0,
                              0),
                  0);
        std::array<double, 3> sum{0, 0, 0};
        const std::uint8_t* bits = DibBits(dib.get());
        // QRect's right and bottom are the last pixels inside, hence the <=. The bitmap is stored
        // bottom-up, so row y from the top is row h - 1 - y in memory: in a picture of 480 rows,
        // row 400 is stored as row 79.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                for (int c = 0; c < 3; ++c)
                    sum[size_t(c)] += bits[std::size_t(h - 1 - y) * stride + std::size_t(x) * 3 + size_t(c)];
        const double n = double(area.width()) * area.height();
        return {sum[0] / n, sum[1] / n, sum[2] / n};
    }
    // A frame made after every change so far.
    std::array<double, 3> FreshMeans(const QRect& area)
    {
        QTest::qWait(150); // a few frames at 30 a second
        return Means(area);
    }
    // The means of the frames shown once they meet the condition; a loaded
    // machine may take longer than a few frames to show a change.
    std::array<double, 3> MeansOnce(const QRect& area, const std::function<bool(const std::array<double, 3>&)>& met)
    {
        // Looks once and then up to 50 times more, with at least 150 ms before each look, so it
        // gives up after roughly eight seconds. It returns the last means even if the condition
        // was never met, so the caller has to check them again.
        std::array<double, 3> m = FreshMeans(area);
        for (int tries = 0; tries < 50 && !met(m); ++tries)
            m = FreshMeans(area);
        return m;
    }
    // Waits for the area to become neutral, or with false to stop being so, and leaves the verdict
    // to the caller.
    std::array<double, 3> NeutralMeans(const QRect& area, bool neutral)
    {
        return MeansOnce(area, [neutral](const std::array<double, 3>& m) { return Neutral(m) == neutral; });
    }
    // Neutral means that the strongest channel is at most 3 percent above the weakest: 100, 102,
    // 103 passes and 100, 102, 104 does not. A black area counts as neutral too.
    static bool Neutral(const std::array<double, 3>& m)
    {
        const double hi = std::max({m[0], m[1], m[2]}), lo = std::min({m[0], m[1], m[2]});
        return hi <= lo * 1.03;
    }
    // Reads one control of the chip. The start value of -1 remains if the call writes nothing, and
    // it matches no value the tests expect. They use id 8 for the mode, 69 for red and 71 for
    // blue.
    int Fbs(int id)
    {
        int v = -1;
        velcor_get_fbs(handle, id, &v);
        return v;
    }
    // As above for the his chip: 16 is the mode, 14 holds red and blue packed in one number, and
    // 28 to 30 are the separate red, green and blue gains.
    int His(int id)
    {
        int v = -1;
        velcor_get_his(handle, id, &v);
        return v;
    }
    // As above for the sam chip: 18 to 20 are the gains, and 13 goes back to 0 when a one-push
    // measurement is done.
    int Sam(int id)
    {
        int v = -1;
        velcor_get_sam(handle, id, &v);
        return v;
    }

    QObject frameWindow, viewWindow;
    // Null until Attach has opened a camera, which the destructor relies on when a test fails
    // early or never attaches.
    HVELCOR handle = nullptr;
    PaneState pane;
    ManualTimers timers;
    std::unique_ptr<CBalanceGroupDlg> groupWb;
    const QRect greyRamp{200, 400, 240, 60}; // the ramp under the bars, middle of the width
};

} // namespace

// Follows the temperature group through manual, automatic and defaults, checking the camera's
// value, the picture and the controls at each stage. The simulated camera changes over several
// frames, so the picture checks wait for a condition instead of taking the first frame.
TEST_F(VideoBalanceTest, TheVideoClassTemperatureMovesThePictureAndFollowsTheCamera)
{
    ASSERT_NO_FATAL_FAILURE(Attach("uvc", VELCOR_BRIDGE_NONE, 0));
    auto group = CameraBalanceDlgMakeGroup<CCameraWBUvcDlg>(pane, &timers);
    group->SetupFromCamera();
    // Bits 1 and 2 together: this camera offers both automatic and manual. The automatic-only
    // camera in the next test reports 1.
    EXPECT_EQ(group->CapabilityBits(), 3u);
    EXPECT_TRUE(CameraBalanceDlgEnabled(group.get(), balance_ids::kAutoBox));
    EXPECT_TRUE(CameraBalanceDlgChecked(group.get(), balance_ids::kAutoBox)) << "the camera starts in automatic";
    EXPECT_TRUE(Neutral(NeutralMeans(greyRamp, true)));
    Click(group.get(), balance_ids::kAutoBox); // manual
    ASSERT_TRUE(CameraBalanceDlgEnabled(group.get(), balance_ids::kTemperatureSlider));
    CameraBalanceDlgDrag(group.get(), balance_ids::kTemperatureSlider, 2800);
    // The interface is handed out with a reference that the caller owns; the Release further down
    // gives it back before the fixture frees the handle.
    auto* procAmp = static_cast<IProcAmpControl*>(velcor_get_interface(handle, &velcor_iid::kProcAmpControl));
    ASSERT_TRUE(procAmp);
    int value = 0, flags = 0;
    procAmp->GetWhiteBalance(&value, &flags);
    EXPECT_EQ(value, 2800);
    EXPECT_EQ(flags, VelcorFlagsManual);
    const auto cool = MeansOnce(greyRamp, [](const std::array<double, 3>& m) { return m[0] > m[2] * 1.1; });
    EXPECT_GT(cool[0], cool[2] * 1.1) << "a low setting makes the picture cooler";

    // Automatic: the camera walks back to neutral, the poll shows its value.
    Click(group.get(), balance_ids::kAutoBox);
    EXPECT_FALSE(CameraBalanceDlgEnabled(group.get(), balance_ids::kTemperatureSlider));
    procAmp->GetWhiteBalance(&value, &flags);
    EXPECT_EQ(flags, VelcorFlagsAuto);
    bool followed = false;
    // The camera takes some seconds to walk back to 4600, so up to five polls are tried. The test
    // calls the timer handler itself, and a poll counts when the slider shows the camera's value
    // and that value has arrived at 4600.
    for (int tick = 0; tick < 5 && !followed; ++tick) {
        QTest::qWait(1000);
        group->OnTimer(1);
        procAmp->GetWhiteBalance(&value, &flags);
        followed =
            CameraBalanceDlgSlider(group.get(), balance_ids::kTemperatureSlider)->value() == value && value == 4600;
    }
    EXPECT_TRUE(followed) << value;
    EXPECT_TRUE(Neutral(NeutralMeans(greyRamp, true)));
    procAmp->Release();

    // Defaults: automatic at the camera's default.
    Click(group.get(), balance_ids::kAutoBox);
    CameraBalanceDlgDrag(group.get(), balance_ids::kTemperatureSlider, 6000);
    Click(group.get(), balance_ids::kDefaults);
    EXPECT_TRUE(CameraBalanceDlgChecked(group.get(), balance_ids::kAutoBox));
    EXPECT_EQ(CameraBalanceDlgTextOf(group.get(), balance_ids::kTemperatureText), "4600");
}

// With nothing to choose, even the automatic box is disabled: the camera balances by itself and
// cannot be told to stop.
TEST_F(VideoBalanceTest, AnAutomaticOnlyCameraOffersNoManualControls)
{
    ASSERT_NO_FATAL_FAILURE(Attach("awb", VELCOR_BRIDGE_NONE, 0));
    auto group = CameraBalanceDlgMakeGroup<CCameraWBUvcDlg>(pane, &timers);
    group->SetupFromCamera();
    EXPECT_EQ(group->CapabilityBits(), 1u);
    for (int id : {balance_ids::kAutoBox, balance_ids::kTemperatureSlider, balance_ids::kDefaults})
        EXPECT_FALSE(CameraBalanceDlgEnabled(group.get(), id)) << id;
}

TEST_F(VideoBalanceTest, FbsGainsModesAndTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(Attach("fbs", VELCOR_BRIDGE_FBS, 0x1));
    auto group = CameraBalanceDlgMakeGroup<CCameraWBFbsNxpDlg>(pane, &timers);
    // The group begins with a short timer 2. Its first tick stops it and starts the regular
    // one-second poll on timer 1, which the checks after the call show.
    EXPECT_EQ(timers.running.at(2), 250);
    group->OnTimer(2);
    EXPECT_EQ(timers.running.count(2), 0u);
    EXPECT_EQ(timers.running.at(1), 1000);
    group->SetupFromCamera();
    EXPECT_TRUE(CameraBalanceDlgChecked(group.get(), balance_ids::kGlobalAuto)) << "mode 8 is Global Auto";
    EXPECT_FALSE(CameraBalanceDlgEnabled(group.get(), balance_ids::kRedSlider) ||
                 CameraBalanceDlgEnabled(group.get(), balance_ids::kWhiteBalance));

    // Manual mode writes 0 to control 8 and releases the gain sliders, which are locked in Global
    // Auto because the chip sets the gains itself.
    Click(group.get(), balance_ids::kManual);
    EXPECT_EQ(Fbs(8), 0);
    ASSERT_TRUE(CameraBalanceDlgEnabled(group.get(), balance_ids::kRedSlider) &&
                CameraBalanceDlgEnabled(group.get(), balance_ids::kBlueSlider));
    EXPECT_EQ(CameraBalanceDlgSlider(group.get(), balance_ids::kRedSlider)->maximum(), 63);
    CameraBalanceDlgDrag(group.get(), balance_ids::kRedSlider, 50);
    CameraBalanceDlgDrag(group.get(), balance_ids::kBlueSlider, 10);
    EXPECT_EQ(Fbs(69), 50);
    EXPECT_EQ(Fbs(71), 10);
    Click(group.get(), balance_ids::kDefaults);
    EXPECT_EQ(Fbs(69), 18);
    EXPECT_EQ(Fbs(71), 20);

    // Global Auto: the chip balances the frame and the next tick shows its gains.
    Click(group.get(), balance_ids::kGlobalAuto);
    // Defaults left red at 18, so any other value means that the chip has begun to balance on its
    // own. The timer is then fired by hand to make the sliders catch up.
    QTRY_VERIFY_WITH_TIMEOUT(Fbs(69) != 18, 5000);
    group->OnTimer(1);
    EXPECT_EQ(CameraBalanceDlgSlider(group.get(), balance_ids::kRedSlider)->value(), Fbs(69));
    EXPECT_EQ(CameraBalanceDlgTextOf(group.get(), balance_ids::kBlueText), QString::number(Fbs(71)));

    // ROI: a tinted picture, the window on the grey ramp, one push.
    Click(group.get(), balance_ids::kManual);
    // Full red gives the picture a clear tint. Without it the ramp might already be neutral, and
    // the one push would have nothing to prove.
    CameraBalanceDlgDrag(group.get(), balance_ids::kRedSlider, 63);
    // The window covers the grey ramp: left 200, right 200 + 240 = 440, top 400, bottom 400 + 60 =
    // 460. The ids go left, right, top, bottom here, unlike on the sam chip.
    for (auto [id, v] : {std::pair{113, 200}, {114, 440}, {115, 400}, {116, 460}})
        ASSERT_GE(velcor_put_fbs(handle, id, v), 0);
    EXPECT_FALSE(Neutral(NeutralMeans(greyRamp, false)));
    Click(group.get(), balance_ids::kRoi);
    EXPECT_TRUE(CameraBalanceDlgEnabled(group.get(), balance_ids::kWhiteBalance));
    Click(group.get(), balance_ids::kWhiteBalance);
    QTRY_VERIFY_WITH_TIMEOUT(Fbs(69) != 63, 5000);
    EXPECT_TRUE(Neutral(NeutralMeans(greyRamp, true)));
    group->OnTimer(1);
    EXPECT_EQ(CameraBalanceDlgSlider(group.get(), balance_ids::kRedSlider)->value(), Fbs(69));
}

// This form has one control for both gains, with blue in the high byte and red in the low one. Red
// 100 and blue 150 give 150 * 256 + 100 = 38500, and the default 0x8080 means 128 for each. Moving
// one slider therefore has to send the other's value too.
TEST_F(VideoBalanceTest, TheNxpFormPacksRedAndBlue)
{
    ASSERT_NO_FATAL_FAILURE(Attach("his1", VELCOR_BRIDGE_HIS, 0x2));
    auto group = CameraBalanceDlgMakeGroup<CCameraWBFbsNxpDlg>(pane, &timers);
    group->SetupFromCamera();
    Click(group.get(), balance_ids::kManual);
    EXPECT_EQ(His(16), 0);
    EXPECT_EQ(CameraBalanceDlgSlider(group.get(), balance_ids::kRedSlider)->maximum(), 255);
    CameraBalanceDlgDrag(group.get(), balance_ids::kRedSlider, 100);
    CameraBalanceDlgDrag(group.get(), balance_ids::kBlueSlider, 150);
    EXPECT_EQ(His(14), 150 * 256 + 100);
    CameraBalanceDlgRelease(group.get(), balance_ids::kBlueSlider); // sent once more
    EXPECT_EQ(His(14), 150 * 256 + 100);
    Click(group.get(), balance_ids::kDefaults);
    EXPECT_EQ(His(14), 0x8080);
    EXPECT_EQ(CameraBalanceDlgTextOf(group.get(), balance_ids::kRedText), "128");
}

// On this chip each gain has its own control, so a drag changes one value and no packing is
// needed.
TEST_F(VideoBalanceTest, TheHisChipHasThreeGainsWithTheirOwnRanges)
{
    ASSERT_NO_FATAL_FAILURE(Attach("his10", VELCOR_BRIDGE_HIS, 0x12));
    auto group = CameraBalanceDlgMakeGroup<CCameraWBHisDlg>(pane, &timers);
    group->SetupFromCamera();
    EXPECT_TRUE(CameraBalanceDlgChecked(group.get(), balance_ids::kGlobalAuto));
    Click(group.get(), balance_ids::kManual);
    EXPECT_EQ(CameraBalanceDlgSlider(group.get(), balance_ids::kGreenSlider)->maximum(), 255);
    CameraBalanceDlgDrag(group.get(), balance_ids::kRedSlider, 90);
    CameraBalanceDlgDrag(group.get(), balance_ids::kGreenSlider, 100);
    CameraBalanceDlgDrag(group.get(), balance_ids::kBlueSlider, 110);
    EXPECT_EQ(His(28), 90);
    EXPECT_EQ(His(29), 100);
    EXPECT_EQ(His(30), 110);
    Click(group.get(), balance_ids::kDefaults);
    // Defaults restore the mode as well as the gains. The group is back in Global Auto afterwards,
    // which is why the red slider is disabled again at the end.
    EXPECT_EQ(His(16), 1) << "the default mode";
    EXPECT_TRUE(CameraBalanceDlgChecked(group.get(), balance_ids::kGlobalAuto));
    EXPECT_EQ(His(29), 128);
    EXPECT_EQ(CameraBalanceDlgTextOf(group.get(), balance_ids::kGreenText), "128");
    EXPECT_FALSE(CameraBalanceDlgEnabled(group.get(), balance_ids::kRedSlider));
}

// The gain sliders start at 1 here, not at 0. The default gains are not equal either, green being
// 64 beside 128 for red and blue, so a single default for all three would be wrong.
TEST_F(VideoBalanceTest, SamGainsDefaultsAndTheOnePush)
{
    ASSERT_NO_FATAL_FAILURE(Attach("sam", VELCOR_BRIDGE_SAM, 0x8));
    auto group = CameraBalanceDlgMakeGroup<CCameraWBSamDlg>(pane, &timers);
    group->SetupFromCamera();
    EXPECT_EQ(CameraBalanceDlgSlider(group.get(), balance_ids::kRedSlider)->minimum(), 1);
    EXPECT_EQ(CameraBalanceDlgSlider(group.get(), balance_ids::kRedSlider)->maximum(), 255);
    Click(group.get(), balance_ids::kManual);
    CameraBalanceDlgDrag(group.get(), balance_ids::kRedSlider, 200);
    EXPECT_EQ(Sam(18), 200);
    Click(group.get(), balance_ids::kDefaults);
    EXPECT_EQ(Sam(18), 128);
    EXPECT_EQ(Sam(19), 64);
    EXPECT_EQ(Sam(20), 128);

    // ROI one push on the grey ramp: the chip measures once and reports it.
    CameraBalanceDlgDrag(group.get(), balance_ids::kRedSlider, 250);
    // The same ramp as for the fbs chip, but the ids run left, top, right, bottom: 200, 400, 440,
    // 460.
    for (auto [id, v] : {std::pair{14, 200}, {15, 400}, {16, 440}, {17, 460}})
        ASSERT_GE(velcor_put_sam(handle, id, v), 0);
    Click(group.get(), balance_ids::kRoi);
    EXPECT_FALSE(CameraBalanceDlgEnabled(group.get(), balance_ids::kDefaults));
    Click(group.get(), balance_ids::kWhiteBalance);
    // The chip clears control 13 when it has measured, so the gains must not be read before that.
    QTRY_VERIFY_WITH_TIMEOUT(Sam(13) == 0, 5000);
    group->RefreshGains(); // the pane's answer to the chip's notice
    EXPECT_EQ(CameraBalanceDlgSlider(group.get(), balance_ids::kRedSlider)->value(), Sam(18));
    EXPECT_TRUE(Neutral(NeutralMeans(greyRamp, true)));
}

// Checks the one push by its effect on the picture, inside the very rectangle the camera measures,
// and not just by the slider values.
TEST_F(SdkBalanceTest, OnePushMakesTheWhiteBalanceRectangleNeutral)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    auto group = CameraBalanceDlgMakeGroup<CCameraWBTemptintDlg>(pane, &timers);
    group->SetupFromCamera();
    camsdk::CameraRect rect{};
    ASSERT_GE(camera->get()->GetWhiteBalanceRect(&rect), 0);
    // Means of B, G, R over the rectangle of the current picture.
    auto means = [&] {
        PulledFrame f;
        EXPECT_TRUE(camera->freshFrame(f, 24));
        // Rows are padded to a multiple of four bytes: a width of 101 needs 303 bytes and takes
        // 304.
        const std::size_t stride = (std::size_t(f.width) * 24 + 31) / 32 * 4;
        std::array<double, 3> sum{0, 0, 0};
        double n = 0;
        // Here right and bottom lie just outside the rectangle, hence the <, and the rows run from
        // the top, so nothing is flipped. The loops also stop at the edge of the frame, and n
        // counts the pixels that were really added.
        for (int y = rect.top; y < rect.bottom && y < f.height; ++y)
            for (int x = rect.left; x < rect.right && x < f.width; ++x, ++n)
                for (int c = 0; c < 3; ++c)
                    sum[size_t(c)] += f.bytes[stride * std::size_t(y) + std::size_t(x) * 3 + std::size_t(c)];
        for (double& s : sum)
            s /= std::max(1.0, n);
        return sum;
    };
    // The strongest channel divided by the weakest: 1 is a perfect grey, while means of 120, 100
    // and 80 give 1.5.
    auto spread = [](const std::array<double, 3>& m) {
        return std::max({m[0], m[1], m[2]}) / std::max(1.0, std::min({m[0], m[1], m[2]}));
    };
    CameraBalanceDlgDrag(group.get(), balance_ids::kTemperatureSlider, 3000); // far off: a cool cast
    const double before = spread(means());
    // Stops the test if the cast is too weak, because a picture that is neutral already would pass
    // the final check without any balancing.
    ASSERT_GT(before, 1.1);
    Click(group.get(), balance_ids::kWhiteBalance);
    QTRY_VERIFY_WITH_TIMEOUT(CameraBalanceDlgSlider(group.get(), balance_ids::kTemperatureSlider)->value() != 3000,
                             15000);
    const std::array<double, 3> after = means();
    EXPECT_LT(spread(after), 1.05) << after[0] << " " << after[1] << " " << after[2];
}
