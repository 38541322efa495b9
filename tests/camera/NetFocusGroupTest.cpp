// The focus and zoom groups on the simulated network cameras, as the program's
// camera pane builds them for the opened camera.

#include "camera/CameraFocusDlgs.h"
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

QSlider* SliderOf(QWidget* group)
{
    return qobject_cast<QSlider*>(Item(group, 1585));
}
// The focus slider let go at that position.
void Release(QWidget* group, int position)
{
    QSlider* slider = SliderOf(group);
    slider->setValue(position);
    emit slider->sliderReleased();
}

using NetFocusGroupTest = NetCameraProgramTest;

TEST_F(NetFocusGroupTest, ZoomMovesTurnTheFocusAutomaticAndResetWaitsForTheLens)
{
    auto* group = Open<CCameraAfdmDlg>("QNC4K", CameraDialog::Afdm);
    ASSERT_TRUE(group);
    Sdk().put_Para(camera, camsdk::kNetFocusMode, 0);
    group->SetupFromCamera();
    auto* zoom = qobject_cast<QSlider*>(Item(group, 1726));
    EXPECT_EQ(zoom->minimum(), 10);
    EXPECT_EQ(zoom->maximum(), 100);
    EXPECT_EQ(zoom->value(), 100) << "zoom 10 at the inverted slider's far end";
    EXPECT_EQ(TextOf(group, 1177), "1.0X");
    EXPECT_TRUE(Checked(group, 1587));
    EXPECT_TRUE(Enabled(group, 1585));

    Click(group, 1131);
    EXPECT_EQ(Param(camsdk::kNetZoom), 11);
    EXPECT_EQ(TextOf(group, 1177), "1.1X");
    EXPECT_TRUE(Checked(group, 1586)) << "a zoom change turns to Auto";
    EXPECT_EQ(Param(camsdk::kNetFocusMode), 0) << "without sending a mode";
    EXPECT_FALSE(Enabled(group, 1585));
    Click(group, 1093);
    EXPECT_EQ(Param(camsdk::kNetZoom), 10);
    Click(group, 1093);
    EXPECT_EQ(Param(camsdk::kNetZoom), 10) << "nothing below the smallest zoom";

    Click(group, 1587);
    Click(group, 1131);
    Click(group, 1131);
    Click(group, 1251);
    EXPECT_EQ(Param(camsdk::kNetFocusMode), 3);
    EXPECT_EQ(TextOf(group, 1177), "1.0X");
    EXPECT_TRUE(group->IsWaitingForReset());
    for (int id : {1585, 1726, 1092, 1101, 1131, 1093, 1141, 1177, 1251, 1570, 1586, 1587})
        EXPECT_FALSE(Enabled(group, id)) << id;
    group->OnResetDone();
    EXPECT_FALSE(group->IsWaitingForReset());
    EXPECT_TRUE(Checked(group, 1587));
    for (int id : {1726, 1131, 1093, 1177, 1251, 1586, 1587, 1585})
        EXPECT_TRUE(Enabled(group, id)) << id;
}

TEST_F(NetFocusGroupTest, FocusMovesAndTheZoomEntry)
{
    auto* group = Open<CCameraAfdmDlg>("QNC4K", CameraDialog::Afdm);
    ASSERT_TRUE(group);
    Sdk().put_Para(camera, camsdk::kNetFocusMode, 0);
    group->SetupFromCamera();
    Release(group, 300);
    EXPECT_EQ(Param(camsdk::kNetFocusPosition), 700);
    EXPECT_EQ(TextOf(group, 1141), "700");
    Click(group, 1092);
    EXPECT_EQ(Param(camsdk::kNetFocusPosition), 701);

    QTimer::singleShot(0, [] {
        auto* modal = QApplication::activeModalWidget();
        ASSERT_TRUE(modal);
        auto* edit = modal->findChild<QLineEdit*>(QString::number(CFocusEntryDlgBase::kEditId));
        EXPECT_EQ(edit->text(), "1.0");
        edit->setText("1.55");
        QMetaObject::invokeMethod(modal, "accept");
    });
    Click(group, 1177);
    EXPECT_EQ(Param(camsdk::kNetZoom), 15);
    EXPECT_EQ(TextOf(group, 1177), "1.5X");

    Click(group, 1586);
    EXPECT_EQ(Param(camsdk::kNetFocusMode), 1);
    EXPECT_FALSE(Enabled(group, 1570)) << "Once is for manual focus";
    Click(group, 1587);
    EXPECT_EQ(Param(camsdk::kNetFocusMode), 0);
    Click(group, 1570);
    EXPECT_EQ(Param(camsdk::kNetFocusMode), 2);
}

TEST_F(NetFocusGroupTest, AutofocusWithoutZoomGoesThroughTheFocusParameters)
{
    auto* af = Open<CCameraAfDlg>("QNC1080AF", CameraDialog::Af);
    ASSERT_TRUE(af);
    EXPECT_EQ(TextOf(af, 1582), "20.00mm");
    EXPECT_EQ(TextOf(af, 1581), "150.00mm");
    EXPECT_EQ(TextOf(af, 1604), "1000");
    EXPECT_EQ(SliderOf(af)->value(), 500);
    EXPECT_EQ(TextOf(af, 1600), "85.00mm");
    Release(af, 900);
    EXPECT_EQ(Param(camsdk::kNetFocusPosition), 100);
    Click(af, 1570);
    EXPECT_EQ(Param(camsdk::kNetFocusMode), 2);
    // The camera reports its moves as parameter 25.
    af->OnFocusChanged(camsdk::kNetFocusPosition, 480);
    EXPECT_EQ(SliderOf(af)->value(), 520);
    EXPECT_EQ(TextOf(af, 1602), "480");
    Click(af, 1556);
    EXPECT_EQ(Param(camsdk::kNetFocusMode), 3);
    EXPECT_TRUE(Checked(af, 1587));
}

} // namespace
