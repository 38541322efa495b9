// The exposure and gain group on the simulated network cameras, as the program's
// camera pane builds it for the opened camera.

#include "camera/CameraExposureDlg.h"
#include "camera/ExposureIds.h"
#include "camera/ExposureScale.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "tests/camera/NetCameraProgram.h"
#include "ui/Texts.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSlider>

namespace {

// The tests open a simulated camera by model name, work the exposure group's controls through
// their numeric ids, and compare what the widgets show with the parameters the camera holds.
// Values travel both ways: the group's handlers and slider actions write to the camera, and a
// camera report moves the controls. Open has to succeed before Item is used, because Item searches
// the group that Open stored. Opening another model replaces that group, so controls are looked up
// afresh afterwards.
class NetExposureGroupTest : public NetCameraProgramTest
{
protected:
    bool Open(const char* model)
    {
        // The base is named explicitly because this one-argument Open hides the template of the
        // same name. A null group converts to false, which stops the test at its ASSERT_TRUE.
        group = NetCameraProgramTest::Open<CCameraExposureDlg>(model, CameraDialog::Exposure);
        return group;
    }
    template <class T = QWidget>
    T* Item(int id) const
    {
        // The controls carry their decimal id as object name. T has to fit the widget's class,
        // since an id found under another class gives null.
        return group->findChild<T*>(QString::number(id));
    }

    CCameraExposureDlg* group = nullptr;
};

TEST_F(NetExposureGroupTest, TargetOrCompensationAndTheRequestForAutomaticExposure)
{
    // Only QNC210C shows compensation, with a range of -10 to 10; the other two show a target from
    // 16 to 220. Only QNC400G answers the request by turning automatic exposure on.
    struct { const char* model; const char16_t* label; int low, high; bool autoOnRequest; } const cases[] = {
        {"QNC200", u"ids_expta", 16, 220, false},
        {"QNC210C", u"ids_ec", -10, 10, false},
        {"QNC400G", u"ids_expta", 16, 220, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Open(c.model));
        EXPECT_EQ(Item(exposure_ids::kTargetLabel)->property("text").toString(), Text(c.label) + ":") << c.model;
        EXPECT_EQ(Item<QSlider>(exposure_ids::kTargetSlider)->minimum(), c.low) << c.model;
        EXPECT_EQ(Item<QSlider>(exposure_ids::kTargetSlider)->maximum(), c.high) << c.model;
        EXPECT_EQ(Item<QSlider>(exposure_ids::kTimeSlider)->maximum(), 1000) << c.model;

        // setChecked emits no clicked signal, so the handler is called directly to carry the box's
        // state to the camera. Starting from manual is what makes a switch to automatic visible
        // below.
        Item<QCheckBox>(exposure_ids::kAutoBox)->setChecked(false);
        group->OnAutoExposure();
        EXPECT_EQ(Param(camsdk::kNetAutoExposure), 0);
        EXPECT_TRUE(Item(exposure_ids::kTimeSlider)->isEnabled());
        // Box, parameter and time slider have to agree afterwards: all automatic on QNC400G, all
        // still manual on the other two.
        group->OnExposureRefresh(2);
        EXPECT_EQ(Item<QCheckBox>(exposure_ids::kAutoBox)->isChecked(), c.autoOnRequest) << c.model;
        EXPECT_EQ(Param(camsdk::kNetAutoExposure), c.autoOnRequest ? 1 : 0) << c.model;
        EXPECT_EQ(Item(exposure_ids::kTimeSlider)->isEnabled(), !c.autoOnRequest) << c.model;
    }
}

TEST_F(NetExposureGroupTest, ADraggedTrackbarIgnoresTheCameraUntilReleased)
{
    ASSERT_TRUE(Open("QNC200"));
    Item<QCheckBox>(exposure_ids::kAutoBox)->setChecked(false);
    group->OnAutoExposure();
    auto* gain = Item<QSlider>(exposure_ids::kGainSlider);
    // The slider has to count as held before it moves, because that state keeps reports away from
    // it. The dragged 400 still reaches the camera at once.
    gain->setSliderDown(true);
    gain->setSliderPosition(400);
    gain->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(Param(camsdk::kNetGain), 400);
    CameraReports(camsdk::kNetGain, 900); // the camera reports while dragging
    EXPECT_EQ(gain->value(), 400);
    EXPECT_EQ(Item<QPushButton>(exposure_ids::kGainValue)->text(), "400");
    gain->setSliderDown(false); // released: the camera's value is shown
    EXPECT_EQ(gain->value(), Param(camsdk::kNetGain));
    CameraReports(camsdk::kNetGain, 900);
    EXPECT_EQ(gain->value(), 900);
    EXPECT_EQ(Item<QPushButton>(exposure_ids::kGainValue)->text(), "900");

    // The time: a notice moves trackbar and button.
    CameraReports(camsdk::kNetExposureTime, 125000);
    // The time is converted for the slider, which ends at 1000 and could not hold 125000 itself.
    EXPECT_EQ(Item<QSlider>(exposure_ids::kTimeSlider)->value(), int(ExposureToSlider(125000, 100, 1000000)));
    EXPECT_EQ(Item<QPushButton>(exposure_ids::kTimeValue)->text(),
              FormatExposureTime(unsigned(Param(camsdk::kNetExposureTime)), u'.'));
}

TEST_F(NetExposureGroupTest, WithoutManualExposureOrCompensationTheControlsStayDisabled)
{
    ASSERT_TRUE(Open("QNC150A"));
    for (int id : {exposure_ids::kAutoBox, exposure_ids::kTimeSlider, exposure_ids::kGainSlider,
                   exposure_ids::kTimeValue, exposure_ids::kGainValue, exposure_ids::kDefaults})
        EXPECT_FALSE(Item(id)->isEnabled()) << id;
    // A report of manual must not enable time and gain here, although manual enables the time
    // slider on the models of the first test.
    CameraReports(camsdk::kNetAutoExposure, 0); // the camera reports manual
    for (int id :
         {exposure_ids::kTimeSlider, exposure_ids::kGainSlider, exposure_ids::kTimeValue, exposure_ids::kGainValue})
        EXPECT_FALSE(Item(id)->isEnabled()) << id;
    const int time = Param(camsdk::kNetExposureTime);
    group->ApplyExposure(50000, 200); // nothing is written
    EXPECT_EQ(Param(camsdk::kNetExposureTime), time);

    ASSERT_TRUE(Open("QNC220C"));
    EXPECT_EQ(Item(exposure_ids::kTargetLabel)->property("text").toString(), Text(u"ids_expta") + ":");
    EXPECT_FALSE(Item(exposure_ids::kTargetSlider)->isEnabled());
    // Switching to automatic runs the same handler that updates the enabled states, so it could
    // wrongly wake the target slider of a model without compensation.
    Item<QCheckBox>(exposure_ids::kAutoBox)->setChecked(true);
    group->OnAutoExposure();
    EXPECT_FALSE(Item(exposure_ids::kTargetSlider)->isEnabled()); // stays as the set-up left it
}

} // namespace
