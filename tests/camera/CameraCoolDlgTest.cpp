// The cooling and heater groups on simulated cooled cameras.

#include "core/StartupSettings.h"
#include "tests/support/EventLoop.h"
#include "camera/CameraCoolDlg.h"
#include "camera/CameraCoolIds.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "tests/libs/wrenlox/CameraHarness.h"
#include "tests/support/TestEnvironment.h"
#include "tests/camera/CameraGroupFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>

#include <cstring>
#include <map>
#include <memory>

namespace {

// How long a group may take to follow the simulated camera.
constexpr int kCoolGroupWaitMs = 20000;

// Sets the timer host before the controls and the camera set-up, so a timer started during set-up
// is recorded in `timers`, and a test can play its tick by calling OnTimer itself. The group keeps
// reading the pane after this call: tests change pane.settings later and expect it to react. Pane
// and timers must therefore outlive the returned group.
template <class T>
std::unique_ptr<T> CameraCoolDlgMakeGroup(PaneState& pane, ManualTimers& timers, std::initializer_list<CameraLayoutPair> layout)
{
    auto group = std::make_unique<T>(pane.State());
    group->SetTimerHost(&timers);
    group->AddLayoutItems(layout);
    group->CreateControls();
    group->show();
    group->InitCameraDialog(group->TemplateName());
    return group;
}

// Controls carry their decimal id as object name. findChild returns null when nothing matches and
// the helpers below use the result unchecked, so pass only ids the group really has.
QWidget* CameraCoolDlgItem(QWidget* group, int id)
{
    return group->findChild<QWidget*>(QString::number(id));
}
// Reading the Qt property instead of casting lets one helper serve labels, buttons and line edits.
// A widget without a "text" property would give an empty string, so compare with "" only on
// controls known to have text.
QString CameraCoolDlgTextOf(QWidget* group, int id)
{
    return CameraCoolDlgItem(group, id)->property("text").toString();
}
bool CameraCoolDlgEnabled(QWidget* group, int id)
{
    return CameraCoolDlgItem(group, id)->isEnabled();
}
bool CameraCoolDlgChecked(QWidget* group, int id)
{
    return qobject_cast<QAbstractButton*>(CameraCoolDlgItem(group, id))->isChecked();
}
// QAbstractButton::click() does nothing on a disabled button, so a click here acts only where a
// user's click would.
void CameraCoolDlgClick(QWidget* group, int id)
{
    qobject_cast<QAbstractButton*>(CameraCoolDlgItem(group, id))->click();
}
// Setting the position alone is not enough for a slider with tracking off:
// triggerAction(SliderMove) emits actionTriggered and makes the position the slider's value. Qt
// bounds the position to the slider's range, so a number above the maximum would arrive as the
// maximum.
void CameraCoolDlgDrag(QWidget* group, int id, int position)
{
    auto* slider = qobject_cast<QSlider*>(CameraCoolDlgItem(group, id));
    slider->setSliderPosition(position);
    slider->triggerAction(QAbstractSlider::SliderMove);
}
QLineEdit* Edit(QWidget* group)
{
    return qobject_cast<QLineEdit*>(CameraCoolDlgItem(group, cool_ids::kTarget));
}

// Expected texts come from the same string table as the group's own, so these checks depend on the
// key and not on the English wording.
QString CameraCoolDlgText(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

// Two test models: a fast cooler that can be switched, and one that always runs.
constexpr const char* kTestCatalogue = R"({"models": [
  {"name": "FASTCOOL", "default": true, "scene": "stars",
   "flags": ["Cmos", "Raw8", "Raw16", "Tec", "TecOnOff", "Fan", "GetTemperature"],
   "resolutions": [[640, 480]], "pixelSize": [3.75, 3.75], "bitDepth": 16, "pattern": "RGGB",
   "gain": [100, 1600, 100], "exposure": [100, 1000000, 10000], "maxFps": 30,
   "fanMaxSpeed": 2, "tecVoltageMax": 1000, "coolerTimeConstant": 0.5},
  {"name": "FIXEDCOOL", "default": true, "scene": "stars",
   "flags": ["Cmos", "Raw8", "Tec", "GetTemperature"],
   "resolutions": [[640, 480]], "pixelSize": [3.75, 3.75], "bitDepth": 8, "pattern": "RGGB",
   "gain": [100, 1600, 100], "exposure": [100, 1000000, 10000], "maxFps": 30}]})";

const std::initializer_list<CameraLayoutPair> kCoolLayout = {
    {cool_ids::kTrackbar, 1},    {cool_ids::kOn, 1},          {cool_ids::kOff, 1},    {cool_ids::kTarget, 128},
    {cool_ids::kPower, 128},     {cool_ids::kApply, 2},       {cool_ids::kTecBox, 1}, {cool_ids::kFanBox, 1},
    {cool_ids::kTargetLabel, 1}, {cool_ids::kPowerLabel, 32}, {cool_ids::kHigh, 2}};
// The heater group reuses kTrackbar and kHigh from the cooling group, which is why a control is
// always searched for below its own group.
const std::initializer_list<CameraLayoutPair> kHeatLayout = {{cool_ids::kTrackbar, 1}, {cool_ids::kHigh, 2}};

// Shared state of the cooling tests. The pane holds a plain pointer to the harness's camera, and a
// group built in a test body is gone before these members are destroyed. Attach must come before
// the group is made, because the group takes its first state from the pane during set-up.
class CoolGroupTest : public testing::Test
{
protected:
    CoolGroupTest()
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // Answering IDOK at once keeps a message box from blocking the test, and the text is kept
        // for checking. The handler captures this fixture, so the destructor has to remove it
        // before `boxes` goes away.
        SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes << r.text;
            return IDOK;
        });
    }
    ~CoolGroupTest() override
    {
        SetMessageBoxHandler({});
        if (camera)
            camera->stop();
        // The variable belongs to the process: left set, it would send the next test to a
        // catalogue in a temporary folder that is deleted with this fixture.
        qunsetenv("WRENLOX_CATALOGUE");
    }
    // An ASSERT in a helper leaves only the helper, so callers wrap this in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void Attach(const char* model)
    {
        camera = std::make_unique<CameraHarness>(model);
        ASSERT_TRUE(camera->get()) << Wrenlox().error();
        ASSERT_TRUE(camera->start());
        pane.kind = CameraKindSdk;
        pane.camera = camera->get();
        std::memcpy(pane.model.data(), camera->get()->GetModel(), pane.model.size());
    }
    // Call this before Attach, which looks the model up by name: FASTCOOL and FIXEDCOOL are
    // defined in this catalogue. The file is closed before the variable names it, so its whole
    // content is on disk by the time it is read.
    void UseTestModels()
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("catalogue.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kTestCatalogue);
        file.close();
        qputenv("WRENLOX_CATALOGUE", QFile::encodeName(path));
    }
    // Tenths of a degree Celsius: -100 stands for -10.0.
    short Target()
    {
        short t = 0;
        camera->get()->GetTargetTemperature(&t);
        return t;
    }
    int TecOn()
    {
        // Starts at -1, so a call that writes nothing is mistaken for neither off (0) nor on (1).
        int on = -1;
        camera->get()->GetTecOn(&on);
        return on;
    }

    QTemporaryDir dir;
    PaneState pane;
    ManualTimers timers;
    QStringList boxes;
    std::unique_ptr<CameraHarness> camera;
};

} // namespace

TEST_F(CoolGroupTest, WithoutACameraEverythingIsDisabledAndThePowerEmpty)
{
    auto group = CameraCoolDlgMakeGroup<CCameraCoolDlg>(pane, timers, kCoolLayout);
    for (int id : {cool_ids::kTrackbar, cool_ids::kOn, cool_ids::kOff, cool_ids::kTarget, cool_ids::kApply})
        EXPECT_FALSE(CameraCoolDlgEnabled(group.get(), id)) << id;
    EXPECT_EQ(CameraCoolDlgTextOf(group.get(), cool_ids::kPower), "");
    EXPECT_EQ(CameraCoolDlgItem(group.get(), cool_ids::kTecBox)->property("title").toString(), "TEC");
    EXPECT_EQ(CameraCoolDlgTextOf(group.get(), cool_ids::kHigh), "High");
    // The power timer is started even with no camera attached. at() throws if it was not, which
    // fails the test.
    EXPECT_EQ(timers.running.at(CCameraCoolDlg::kPowerTimer), 2000);
    auto heat = CameraCoolDlgMakeGroup<CCameraHeatDlg>(pane, timers, kHeatLayout);
    EXPECT_FALSE(CameraCoolDlgEnabled(heat.get(), cool_ids::kTrackbar));
}

TEST_F(CoolGroupTest, OnAndOffSwitchTheCoolerAndApplyFollowsTheEdits)
{
    ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
    // The cooler and the target are set before the group exists, so the unticked switch and the
    // later "-10.0" can only have been read from the camera.
    camera->get()->SetTecOn(0);
    camera->get()->SetTargetTemperature(-100);
    auto group = CameraCoolDlgMakeGroup<CCameraCoolDlg>(pane, timers, kCoolLayout);
    EXPECT_TRUE(CameraCoolDlgChecked(group.get(), cool_ids::kOff));
    EXPECT_FALSE(CameraCoolDlgEnabled(group.get(), cool_ids::kTarget));
    EXPECT_FALSE(CameraCoolDlgEnabled(group.get(), cool_ids::kApply));
    EXPECT_EQ(CameraCoolDlgTextOf(group.get(), cool_ids::kTargetLabel),
              "Target Temperature(" + CameraCoolDlgText("ids_ucelsius") + "):");
    EXPECT_EQ(CameraCoolDlgTextOf(group.get(), cool_ids::kPower), "0%");

    CameraCoolDlgClick(group.get(), cool_ids::kOn);
    EXPECT_EQ(TecOn(), 1);
    EXPECT_TRUE(CameraCoolDlgEnabled(group.get(), cool_ids::kTarget));
    // Switching on shows the camera's target, -100 tenths, as "-10.0". Apply stays disabled below
    // because text filled in by the group does not count as an edit.
    EXPECT_EQ(Edit(group.get())->text(), "-10.0");
    EXPECT_FALSE(CameraCoolDlgEnabled(group.get(), cool_ids::kApply)) << "nothing was typed yet";

    CameraCoolDlgClick(group.get(), cool_ids::kOff);
    EXPECT_EQ(TecOn(), 0);
    EXPECT_FALSE(CameraCoolDlgEnabled(group.get(), cool_ids::kTarget));
    // The edit is remembered while the cooler is off. Apply needs both conditions, cooler on and
    // text changed, so it becomes available with the next click on On without further typing.
    Edit(group.get())->setText("5");
    EXPECT_FALSE(CameraCoolDlgEnabled(group.get(), cool_ids::kApply)) << "typing while off";
    CameraCoolDlgClick(group.get(), cool_ids::kOn);
    EXPECT_TRUE(CameraCoolDlgEnabled(group.get(), cool_ids::kApply)) << "the edit was changed";
}

TEST_F(CoolGroupTest, ApplyChecksTheTargetInEitherUnit)
{
    ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
    camera->get()->SetTecOn(1);
    auto group = CameraCoolDlgMakeGroup<CCameraCoolDlg>(pane, timers, kCoolLayout);
    struct Row
    {
        bool celsius;
        const char* typed;
        // -1000 lies outside the accepted -300 to 400 tenths, so it cannot be confused with a real
        // target.
        int sent;         // -1000: nothing sent
        const char* box;  // expected message, or null
    };
    const QString celsiusRange = "The target temperature must lie between -30 and 40.";
    const QString fahrenheitRange = "The target temperature must lie between -22 and 104.";
    // The value is cut to whole tenths of Celsius, then checked. 39.99 gives 399.9 and sends 399;
    // -0.05 gives -0.5 and sends 0. 104.1 Fahrenheit is 40.06 Celsius, cut to 400, and passes,
    // while 104.5 is 40.28, cut to 402, and is refused. 1e12 must end in the range message and not
    // wrap into a valid short. Empty text sends nothing and shows no message.
    const Row rows[] = {
        {true, "40", 400, nullptr},     {true, "40.1", -1000, "C"},   {true, "39.99", 399, nullptr},
        {true, "-0.05", 0, nullptr},    {true, "12a", -1000, "inputv"}, {true, "", -1000, nullptr},
        {true, "1e12", -1000, "C"},      {false, "104", 400, nullptr}, {false, "104.1", 400, nullptr},
        {false, "104.5", -1000, "F"},   {false, "-22", -300, nullptr},
    };
    for (const Row& r : rows) {
        // Only the setting changes, without RefreshTemperatureUnit: Apply has to read the unit at
        // the moment of the click.
        pane.settings.centigrade = r.celsius;
        // 123 appears nowhere in the `sent` column, so finding it afterwards proves that nothing
        // was written.
        camera->get()->SetTargetTemperature(123);
        Edit(group.get())->setText(QString::fromLatin1(r.typed));
        if (*r.typed) {
            EXPECT_TRUE(CameraCoolDlgEnabled(group.get(), cool_ids::kApply)) << r.typed;
        }
        CameraCoolDlgClick(group.get(), cool_ids::kApply);
        EXPECT_EQ(Target(), r.sent == -1000 ? 123 : r.sent) << r.typed;
        // Apply goes back to disabled after a refused value too; the user has to type again before
        // another attempt.
        EXPECT_FALSE(CameraCoolDlgEnabled(group.get(), cool_ids::kApply)) << r.typed;
        // Empties the list while taking it, so each row sees only its own messages.
        const QStringList shown = std::exchange(boxes, {});
        if (!r.box) {
            EXPECT_TRUE(shown.isEmpty()) << r.typed;
        } else {
            ASSERT_EQ(shown.size(), 1) << r.typed;
            // "inputv" has to be compared first as a whole word; after that a leading C picks the
            // Celsius text and any other marker the Fahrenheit one.
            const QString expected = QString::fromLatin1(r.box) == "inputv" ? CameraCoolDlgText("ids_inputv")
                                     : *r.box == 'C'                        ? celsiusRange
                                                                            : fahrenheitRange;
            EXPECT_EQ(shown[0], expected) << r.typed;
        }
    }
    // Return in the edit applies.
    pane.settings.centigrade = true;
    Edit(group.get())->setText("-12.5");
    SendMessage(group.get(), wm::EditReturn);
    EXPECT_EQ(Target(), -125);
    EXPECT_FALSE(CameraCoolDlgEnabled(group.get(), cool_ids::kApply));
}

TEST_F(CoolGroupTest, TheUnitChangeRebuildsTheLabelAndTheTarget)
{
    ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
    camera->get()->SetTecOn(1);
    camera->get()->SetTargetTemperature(-100);
    auto group = CameraCoolDlgMakeGroup<CCameraCoolDlg>(pane, timers, kCoolLayout);
    EXPECT_EQ(Edit(group.get())->text(), "-10.0");
    pane.settings.centigrade = false;
    group->RefreshTemperatureUnit();
    EXPECT_EQ(CameraCoolDlgTextOf(group.get(), cool_ids::kTargetLabel),
              "Target Temperature(" + CameraCoolDlgText("ids_ufahrenheit") + "):");
    // -10.0 Celsius times 1.8 plus 32 is 14.0. The camera's target itself stays in Celsius tenths.
    EXPECT_EQ(Edit(group.get())->text(), "14.0");
    EXPECT_FALSE(group->IsEdited()) << "showing the target is no edit";
}

TEST_F(CoolGroupTest, AFastCoolerCoolsAndThePowerRises)
{
    ASSERT_NO_FATAL_FAILURE(UseTestModels());
    ASSERT_NO_FATAL_FAILURE(Attach("FASTCOOL"));
    camera->get()->SetTecOn(0);
    auto group = CameraCoolDlgMakeGroup<CCameraCoolDlg>(pane, timers, kCoolLayout);
    EXPECT_EQ(CameraCoolDlgTextOf(group.get(), cool_ids::kPower), "0%");
    CameraCoolDlgClick(group.get(), cool_ids::kOn);
    Edit(group.get())->setText("-10");
    CameraCoolDlgClick(group.get(), cool_ids::kApply);
    EXPECT_EQ(Target(), -100);
    // Plays one tick of the power timer, which refreshes the percentage.
    group->OnTimer(CCameraCoolDlg::kPowerTimer);
    const QString power = CameraCoolDlgTextOf(group.get(), cool_ids::kPower);
    ASSERT_TRUE(power.endsWith('%')) << qPrintable(power);
    EXPECT_GT(power.chopped(1).toDouble(), 0.0);
    short start = 0;
    camera->get()->GetTemperature(&start);
    // The simulated sensor cools in real time. -50 is -5.0 degrees, well on the way to the target
    // of -10.0, so the test need not wait for the final temperature. The check on `start` below
    // shows that the sensor was warmer than this before the wait.
    EXPECT_TRUE(WaitUntil([&] {
        short now = 0;
        camera->get()->GetTemperature(&now);
        return now < -50;
    }, kCoolGroupWaitMs));
    EXPECT_GT(start, -50);
}

// FIXEDCOOL has the Tec flag but neither TecOnOff nor Fan. The group therefore ticks On and locks
// it, shows 100% and leaves the target empty, since there is nothing to regulate.
TEST_F(CoolGroupTest, ACoolerWithoutASwitchAlwaysRuns)
{
    ASSERT_NO_FATAL_FAILURE(UseTestModels());
    ASSERT_NO_FATAL_FAILURE(Attach("FIXEDCOOL"));
    auto group = CameraCoolDlgMakeGroup<CCameraCoolDlg>(pane, timers, kCoolLayout);
    EXPECT_EQ(CameraCoolDlgTextOf(group.get(), cool_ids::kPower), "100%");
    EXPECT_TRUE(Edit(group.get())->text().isEmpty());
    EXPECT_FALSE(CameraCoolDlgEnabled(group.get(), cool_ids::kTarget));
    EXPECT_TRUE(CameraCoolDlgChecked(group.get(), cool_ids::kOn));
    EXPECT_FALSE(CameraCoolDlgEnabled(group.get(), cool_ids::kOn));
    EXPECT_FALSE(CameraCoolDlgEnabled(group.get(), cool_ids::kTrackbar)) << "no fan";
}

TEST_F(CoolGroupTest, FanAndHeaterSlidersWriteTheCamera)
{
    ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
    auto group = CameraCoolDlgMakeGroup<CCameraCoolDlg>(pane, timers, kCoolLayout);
    auto* fan = qobject_cast<QSlider*>(CameraCoolDlgItem(group.get(), cool_ids::kTrackbar));
    EXPECT_TRUE(fan->isEnabled());
    EXPECT_EQ(fan->maximum(), 3);
    // The camera switched its cooler behind the group's back: a fan move shows it.
    camera->get()->SetTecOn(1);
    // The group does not learn of the SetTecOn call by itself; handling the fan move also rereads
    // the switch, which updates On and the target edit.
    CameraCoolDlgDrag(group.get(), cool_ids::kTrackbar, 2);
    unsigned short speed = 0;
    camera->get()->GetFanSpeed(&speed);
    EXPECT_EQ(speed, 2);
    EXPECT_TRUE(CameraCoolDlgChecked(group.get(), cool_ids::kOn));
    EXPECT_TRUE(CameraCoolDlgEnabled(group.get(), cool_ids::kTarget));

    // Both groups are alive on the same pane here, each with its own kTrackbar. The heater
    // slider's position is the level written to the camera, without conversion.
    auto heat = CameraCoolDlgMakeGroup<CCameraHeatDlg>(pane, timers, kHeatLayout);
    auto* heater = qobject_cast<QSlider*>(CameraCoolDlgItem(heat.get(), cool_ids::kTrackbar));
    EXPECT_TRUE(heater->isEnabled());
    EXPECT_EQ(heater->minimum(), 0);
    EXPECT_EQ(heater->maximum(), 5);
    CameraCoolDlgDrag(heat.get(), cool_ids::kTrackbar, 4);
    int level = 0;
    camera->get()->GetOption(camsdk::kOptionHeater, &level);
    EXPECT_EQ(level, 4);
}
