// What the camera pane and the live view ask of each other, tried through the
// program as its start-up wires it: a codec the network camera reports becomes the
// live video's codec; a white-balance area dragged over a bridge camera's picture
// brings the gains the chip has into the white-balance group at once.

#include "app/CameraSdks.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "camera/CameraBalanceIds.h"
#include "camera/CameraBaseDlg.h"
#include "camera/CameraGroups.h"
#include "camera/CameraPane.h"
#include "camera/FeatureIds.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "libs/velcor/velcor.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "res/OtherCommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "view/LiveViewPart.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QSlider>
#include <QTest>

namespace {

class NetworkCodecTest : public OrdinaryProgramTest
{
protected:
    NetworkCodecTest() { cameras.networkModels = "QNC4K"; }
};

int CameraCodec(CVideoFrame* live)
{
    int codec = -1;
    Program::App().Sdks().quorbel.get_Para(static_cast<QuorbelCamera*>(live->GetCaptureInterface()), camsdk::kNetCodec, &codec);
    return codec;
}

TEST_F(NetworkCodecTest, ACodecTheCameraReportsBecomesTheLiveVideosCodec)
{
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_NETWORK, QStringLiteral("QNC4K"));
    ASSERT_TRUE(live);
    CCameraPane* pane = Program::MainFrame().CameraPane();
    ASSERT_TRUE(pane);
    pane->OnPaneMenuCommand(ID_CAMERA_EXPAND_ALL);
    ProcessEvents(100);
    CCameraBaseDlg* group = pane->Dialog(CameraDialog::Codec);
    ASSERT_TRUE(group) << "the network camera shows no codec group";
    auto* combo = group->findChild<QComboBox*>(QString::number(stream_ids::kCodecList));
    ASSERT_TRUE(combo);
    ASSERT_GE(combo->count(), 3);
    const int before = CameraCodec(live);
    ASSERT_GE(before, 0);
    const int other = before == 2 ? 1 : 2;

    // The camera changed its codec on its own side (its web page): the capture
    // library hands the parameter event to the live view.
    SendMessage(live->View(), wm::CaptureCameraEvent, WPARAM(camsdk::kNetCodec), LPARAM(other));
    ProcessEvents(100);
    EXPECT_EQ(combo->currentIndex(), other);
    ASSERT_TRUE(Program::LiveWindow());
    EXPECT_EQ(CameraCodec(Program::LiveWindow()), other) << "the live video keeps the old codec";
    EXPECT_TRUE(Program::WaitForLiveVideo()) << "the video stopped after the codec changed";
}

class BridgeWhiteBalanceTest : public OrdinaryProgramTest
{
protected:
    BridgeWhiteBalanceTest() { cameras.videoClassModels = "fbs"; }
};

TEST_F(BridgeWhiteBalanceTest, TheGroupShowsTheChipsGainsOnceTheDraggedAreaIsSent)
{
    constexpr std::int32_t kFbsRedGain = 69;
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_VIDEO_CLASS, QStringLiteral("fbs"));
    ASSERT_TRUE(live);
    CScopeView* view = live->View();
    const HVELCOR handle = live->CaptureHandle();
    CCameraPane* pane = Program::MainFrame().CameraPane();
    ASSERT_TRUE(pane);
    pane->OnPaneMenuCommand(ID_CAMERA_EXPAND_ALL);
    ProcessEvents(100);
    CCameraBaseDlg* group = pane->Dialog(CameraDialog::WBFbsNxp);
    ASSERT_TRUE(group) << "the bridge camera shows no white-balance group";
    auto* red = group->findChild<QSlider*>(QString::number(balance_ids::kRedSlider));
    auto* roi = group->findChild<QAbstractButton*>(QString::number(balance_ids::kRoi));
    auto* manual = group->findChild<QAbstractButton*>(QString::number(balance_ids::kManual));
    ASSERT_TRUE(red && roi && manual);

    // The area mode puts the white-balance area over the picture; manual gains then
    // keep the group from reading the chip on its own, so that only the area sent
    // by the drag can bring the chip's gains in.
    roi->click();
    ASSERT_TRUE(WaitUntil([&] { return view->Live()->CameraRect(OverlayWhiteBalance).shown; }, 3000))
        << "the area mode shows no white-balance area";
    manual->click();
    ProcessEvents(100);
    if (!view->Live()->CameraRect(OverlayWhiteBalance).shown)
        view->Live()->CameraRect(OverlayWhiteBalance).shown = true;
    std::int32_t gain = 0;
    ASSERT_GE(velcor_get_fbs(handle, kFbsRedGain, &gain), 0);
    const std::int32_t chipGain = gain == 50 ? 20 : 50;
    ASSERT_GE(velcor_put_fbs(handle, kFbsRedGain, chipGain), 0);
    ASSERT_NE(red->value(), chipGain);

    // The area's middle, dragged right and down.
    const QRectF area = view->Live()->CameraRect(OverlayWhiteBalance).rect;
    const QRect shown = view->GetImageDisplayRect().translated(-view->ScrollPosition());
    const double scaleX = double(shown.width()) / LivePicture().ImageWidth();
    const double scaleY = double(shown.height()) / LivePicture().ImageHeight();
    const QPoint middle = shown.topLeft() + QPoint(int(area.center().x() * scaleX), int(area.center().y() * scaleY));
    ASSERT_TRUE(view->viewport()->rect().contains(middle));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, middle);
    ASSERT_GE(view->Live()->CameraRect(OverlayWhiteBalance).handle, 0) << "the area is not grabbed";
    for (int step = 1; step <= 3; ++step)
        QTest::mouseMove(view->viewport(), middle + QPoint(6 * step, 4 * step));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, middle + QPoint(18, 12));
    ASSERT_NE(view->Live()->CameraRect(OverlayWhiteBalance).rect, area);
    EXPECT_EQ(red->value(), chipGain) << "the group does not show the chip's gains after the area was sent";
}

} // namespace
