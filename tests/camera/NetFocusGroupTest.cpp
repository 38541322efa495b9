// The focus and zoom groups on the simulated network cameras, as the program's
// camera pane builds them for the opened camera.

#include "camera/CameraFocusDlgs.h"
#include "camera/CameraFocusIds.h"
#include "camera/FocusEntryDlgs.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "tests/camera/NetCameraProgram.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

namespace {

using net_group::Checked;
using net_group::Click;
using net_group::Enabled;
using net_group::Item;
using net_group::TextOf;

// The tests work the focus and zoom groups as a user would, with clicks and slider releases, and
// compare texts, enabled states and the camera's parameters. The sliders run against the values
// they stand for: focus position 700 is slider position 300, and zoom 10 sits at 100. Zoom is
// counted in tenths, so 10 is shown as 1.0X. For the group with zoom, the tests first write focus
// mode 0 to the camera and set the group up again, so that they start from manual focus.
QSlider* SliderOf(QWidget* group)
{
    return qobject_cast<QSlider*>(Item(group, focus_ids::kSlider));
}
// The focus slider let go at that position.
void Release(QWidget* group, int position)
{
    // setValue does not emit sliderReleased, so the signal is sent by hand. It comes second
    // because whoever handles the release has to find the new position.
    QSlider* slider = SliderOf(group);
    slider->setValue(position);
    emit slider->sliderReleased();
}

using NetFocusGroupTest = NetCameraProgramTest;

TEST_F(NetFocusGroupTest, ZoomMovesTurnTheFocusAutomaticAndResetWaitsForTheLens)
{
    auto* group = Open<CCameraAfdmDlg>("QNC4K", CameraDialog::Afdm);
    ASSERT_TRUE(group);
    // The mode is written straight to the camera, past the group, so SetupFromCamera has to follow
    // before the group shows Manual.
    Sdk().put_Para(camera, camsdk::kNetFocusMode, 0);
    group->SetupFromCamera();
    auto* zoom = qobject_cast<QSlider*>(Item(group, focus_zoom_ids::kZoomSlider));
    EXPECT_EQ(zoom->minimum(), 10);
    EXPECT_EQ(zoom->maximum(), 100);
    EXPECT_EQ(zoom->value(), 100) << "zoom 10 at the inverted slider's far end";
    EXPECT_EQ(TextOf(group, focus_zoom_ids::kZoomValue), "1.0X");
    EXPECT_TRUE(Checked(group, focus_ids::kManual));
    EXPECT_TRUE(Enabled(group, focus_ids::kSlider));

    // One click is one tenth: 10 becomes 11, shown as 1.1X. From here the group shows Auto while
    // the camera's mode parameter still holds 0.
    Click(group, focus_zoom_ids::kZoomPlus);
    EXPECT_EQ(Param(camsdk::kNetZoom), 11);
    EXPECT_EQ(TextOf(group, focus_zoom_ids::kZoomValue), "1.1X");
    EXPECT_TRUE(Checked(group, focus_ids::kAuto)) << "a zoom change turns to Auto";
    EXPECT_EQ(Param(camsdk::kNetFocusMode), 0) << "without sending a mode";
    EXPECT_FALSE(Enabled(group, focus_ids::kSlider));
    Click(group, focus_zoom_ids::kZoomMinus);
    EXPECT_EQ(Param(camsdk::kNetZoom), 10);
    Click(group, focus_zoom_ids::kZoomMinus);
    EXPECT_EQ(Param(camsdk::kNetZoom), 10) << "nothing below the smallest zoom";

    // The zoom click left Auto checked, so Manual is chosen again. Two steps then take the zoom
    // from 10 to 12, so that the return to 1.0X can only come from the reset.
    Click(group, focus_ids::kManual);
    Click(group, focus_zoom_ids::kZoomPlus);
    Click(group, focus_zoom_ids::kZoomPlus);
    Click(group, focus_zoom_ids::kReset);
    EXPECT_EQ(Param(camsdk::kNetFocusMode), 3);
    EXPECT_EQ(TextOf(group, focus_zoom_ids::kZoomValue), "1.0X");
    EXPECT_TRUE(group->IsWaitingForReset());
    // While the lens resets, the mode buttons are locked as well, so no new focus or zoom command
    // can be given from these controls until OnResetDone.
    for (int id : {focus_ids::kSlider, focus_zoom_ids::kZoomSlider, focus_ids::kPlus, focus_ids::kMinus,
                   focus_zoom_ids::kZoomPlus, focus_zoom_ids::kZoomMinus, focus_zoom_ids::kFocusValue,
                   focus_zoom_ids::kZoomValue, focus_zoom_ids::kReset, focus_ids::kOnce, focus_ids::kAuto,
                   focus_ids::kManual})
        EXPECT_FALSE(Enabled(group, id)) << id;
    // Called directly, in place of a notice from the camera. It ends the waiting and leaves Manual
    // checked, although the zoom clicks before the reset had turned the group to Auto.
    group->OnResetDone();
    EXPECT_FALSE(group->IsWaitingForReset());
    EXPECT_TRUE(Checked(group, focus_ids::kManual));
    for (int id : {focus_zoom_ids::kZoomSlider, focus_zoom_ids::kZoomPlus, focus_zoom_ids::kZoomMinus,
                   focus_zoom_ids::kZoomValue, focus_zoom_ids::kReset, focus_ids::kAuto, focus_ids::kManual,
                   focus_ids::kSlider})
        EXPECT_TRUE(Enabled(group, id)) << id;
}

TEST_F(NetFocusGroupTest, FocusMovesAndTheZoomEntry)
{
    auto* group = Open<CCameraAfdmDlg>("QNC4K", CameraDialog::Afdm);
    ASSERT_TRUE(group);
    Sdk().put_Para(camera, camsdk::kNetFocusMode, 0);
    group->SetupFromCamera();
    // Slider position 300 is sent as 1000 - 300 = 700.
    Release(group, 300);
    EXPECT_EQ(Param(camsdk::kNetFocusPosition), 700);
    EXPECT_EQ(TextOf(group, focus_zoom_ids::kFocusValue), "700");
    // Plus counts in focus position and not in slider position: 700 becomes 701.
    Click(group, focus_ids::kPlus);
    EXPECT_EQ(Param(camsdk::kNetFocusPosition), 701);

    // Queued before the click, because the click opens a modal dialog and does not return until it
    // closes. The lambda runs inside the dialog's own event loop, fills in the entry and accepts
    // it.
    QTimer::singleShot(0, [] {
        auto* modal = QApplication::activeModalWidget();
        ASSERT_TRUE(modal);
        auto* edit = modal->findChild<QLineEdit*>(QString::number(CFocusEntryDlgBase::kEditId));
        EXPECT_EQ(edit->text(), "1.0");
        // The second decimal is cut off and not rounded: 1.55 gives 15 tenths, where rounding
        // would give 16.
        edit->setText("1.55");
        // The active modal widget is known only as a QWidget, so the dialog's accept slot is
        // called by name.
        QMetaObject::invokeMethod(modal, "accept");
    });
    Click(group, focus_zoom_ids::kZoomValue);
    EXPECT_EQ(Param(camsdk::kNetZoom), 15);
    EXPECT_EQ(TextOf(group, focus_zoom_ids::kZoomValue), "1.5X");

    Click(group, focus_ids::kAuto);
    EXPECT_EQ(Param(camsdk::kNetFocusMode), 1);
    EXPECT_FALSE(Enabled(group, focus_ids::kOnce)) << "Once is for manual focus";
    // Back to manual first, because Once is disabled under Auto and a click on it would do
    // nothing.
    Click(group, focus_ids::kManual);
    EXPECT_EQ(Param(camsdk::kNetFocusMode), 0);
    Click(group, focus_ids::kOnce);
    EXPECT_EQ(Param(camsdk::kNetFocusMode), 2);
}

TEST_F(NetFocusGroupTest, AutofocusWithoutZoomGoesThroughTheFocusParameters)
{
    auto* af = Open<CCameraAfDlg>("QNC1080AF", CameraDialog::Af);
    ASSERT_TRUE(af);
    EXPECT_EQ(TextOf(af, focus_ids::kDistanceBottom), "20.00mm");
    EXPECT_EQ(TextOf(af, focus_ids::kDistanceTop), "150.00mm");
    EXPECT_EQ(TextOf(af, focus_ids::kPositionTop), "1000");
    // Position 500 is the middle of 0 to 1000, so the distance shown is midway between the two
    // ends: 20 + 130 / 2 = 85 mm.
    EXPECT_EQ(SliderOf(af)->value(), 500);
    EXPECT_EQ(TextOf(af, focus_ids::kDistance), "85.00mm");
    Release(af, 900);
    EXPECT_EQ(Param(camsdk::kNetFocusPosition), 100);
    Click(af, focus_ids::kOnce);
    EXPECT_EQ(Param(camsdk::kNetFocusMode), 2);
    // The camera reports its moves as parameter 25.
    af->OnFocusChanged(camsdk::kNetFocusPosition, 480);
    // A report is mirrored in the same way as a release: 1000 - 480 = 520, while the text shows
    // the position itself.
    EXPECT_EQ(SliderOf(af)->value(), 520);
    EXPECT_EQ(TextOf(af, focus_ids::kPosition), "480");
    // Calibrating sends mode 3, the same value as the reset of the group with zoom, and checks
    // Manual.
    Click(af, focus_ids::kCalibrate);
    EXPECT_EQ(Param(camsdk::kNetFocusMode), 3);
    EXPECT_TRUE(Checked(af, focus_ids::kManual));
}

} // namespace
