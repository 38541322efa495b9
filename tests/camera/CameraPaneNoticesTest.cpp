// The camera pane's notices with a network camera whose record the test writes:
// each parameter notice changes the controls of the one group that shows it; the
// busy bits reach every shown group; exposure goes to the device type's group;
// bridge events reach the main window and the recording.

#include "app/BrandInfo.h"
#include "app/CaptureDeviceList.h"
#include "app/ProcessState.h"
#include "camera/CameraDialogs.h"
#include "camera/CameraPane.h"
#include "camera/CameraPreviewDlg.h"
#include "libs/camsdk/QuorbelExports.h"
#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/TestEnvironment.h"
#include "view/LiveWindowServices.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include <functional>

namespace {

// The main window: records the messages it is posted and the commands it is sent.
class CameraPaneNoticesMainWindow : public MessageReceiver<QWidget>
{
public:
    struct Record
    {
        UINT id;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Record> messages;
    LRESULT OnMessage(Message& m) override
    {
        messages.push_back({m.id, m.wParam, m.lParam});
        return 0;
    }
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

// The network camera the pane reads its record from.
camsdk::NetDeviceInfo g_record{};
camsdk::NetDeviceInfo GetDevice(QuorbelCamera*)
{
    return g_record;
}
QuorbelEntryPoints g_sdk = [] {
    QuorbelEntryPoints sdk;
    sdk.get_Device = &GetDevice;
    return sdk;
}();

QuorbelCamera* const kCamera = reinterpret_cast<QuorbelCamera*>(0x1000);
void* const kCameraPaneNoticesHandle = reinterpret_cast<void*>(0x2000);

struct PaneNotices : testing::Test
{
    PaneNotices()
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        for (const char* section : {"CameraPane", "CameraSidebar", "CameraHistogram"})
            AppProfile().DeleteSection(section);
        Brand().cameraSideBar.clear();
        g_bAstronomy = false;
        g_startupSettings.rgbGain = false;
        SetCameraGroupsHiddenByBrand({});
        SetEnumeratedCaptureDevices(std::nullopt);
        LiveWindowHooks().networkSdk = &g_sdk;
        g_record = {};
    }
    ~PaneNotices() override
    {
        LiveWindowHooks().networkSdk = nullptr;
        g_decimalSeparator = u'.';
    }

    CCameraPane* MakePane(int deviceType = 0)
    {
        AppProfile().WriteInt("CameraPane", "DeviceType", deviceType);
        window = std::make_unique<CameraPaneNoticesMainWindow>();
        window->resize(260, 700);
        auto* pane = new CCameraPane(window.get());
        pane->resize(260, 700);
        pane->OnCreate();
        window->show();
        return pane;
    }

    // A pane with a network camera of these record flags attached.
    CCameraPane* AttachNetworkCamera(std::uint32_t flags, const std::vector<int>& unsupported = {})
    {
        g_record.flags = flags;
        for (int id : unsupported)
            g_record.params[id].fixed = 1;
        CCameraPane* pane = MakePane();
        pane->AttachCamera(kCameraPaneNoticesHandle, kCamera, CameraKindNetwork, 0, nullptr);
        window->Take(0);
        return pane;
    }

    template <class T>
    static T* Control(CCameraPane* pane, CameraDialog dialog, int id)
    {
        CCameraBaseDlg* d = pane->Dialog(dialog);
        return d ? d->findChild<T*>(QString::number(id)) : nullptr;
    }

    std::unique_ptr<CameraPaneNoticesMainWindow> window;
};

TEST_F(PaneNotices, NetworkNoticesMoveTheControlsOfTheGroupThatShowsThem)
{
    struct Row
    {
        const char* what;
        std::uint32_t flags;
        std::vector<int> unsupported;
        int id;
        int value;
        std::function<bool(CCameraPane*)> before; // prepares; false when the control is missing
        std::function<void(CCameraPane*)> check;
    };
    using D = CameraDialog;
    const auto checked = [](CCameraPane* p, D d, int id) {
        auto* b = Control<QAbstractButton>(p, d, id);
        return b && b->isChecked();
    };
    const auto text = [](CCameraPane* p, D d, int id) {
        auto* c = Control<QWidget>(p, d, id);
        return c ? c->property("text").toString() : QString("?");
    };
    const auto slider = [](CCameraPane* p, D d, int id) {
        auto* s = Control<QSlider>(p, d, id);
        return s ? s->value() : -12345;
    };
    const auto range = [](CCameraPane* p, D d, int id, int lo, int hi) {
        auto* s = Control<QSlider>(p, d, id);
        if (s)
            s->setRange(lo, hi);
        return s != nullptr;
    };
    const auto none = [](CCameraPane*) { return true; };
    const std::vector<Row> rows = {
        {"temperature", 0x20, {}, 4, 5000, [&](CCameraPane* p) { return range(p, D::WBUvc, 1170, 2000, 15000); },
         [&](CCameraPane* p) {
             EXPECT_EQ(slider(p, D::WBUvc, 1170), 5000);
             EXPECT_EQ(text(p, D::WBUvc, 1180), "5000");
         }},
        {"temperature not supported", 0x20, {4}, 4, 5000,
         [&](CCameraPane* p) { return range(p, D::WBUvc, 1170, 2000, 15000); },
         [&](CCameraPane* p) {
             EXPECT_EQ(slider(p, D::WBUvc, 1170), 6503);
             EXPECT_EQ(text(p, D::WBUvc, 1180), "6503");
         }},
        {"tint of a video-class camera", 0x20, {}, 5, 5000, none,
         [&](CCameraPane* p) { EXPECT_EQ(slider(p, D::WBUvc, 1170), 6503); }},
        {"bin", 0, {}, 13, 0, none, [&](CCameraPane* p) { EXPECT_TRUE(checked(p, D::Sample, 1394)); }},
        {"skip", 0, {}, 13, 3, none, [&](CCameraPane* p) { EXPECT_TRUE(checked(p, D::Sample, 1395)); }},
        {"50 Hz", 0, {}, 14, 1, none, [&](CCameraPane* p) { EXPECT_TRUE(checked(p, D::LsUvc, 1124)); }},
        {"60 Hz", 0, {}, 14, 0, none, [&](CCameraPane* p) { EXPECT_TRUE(checked(p, D::LsUvc, 1127)); }},
        {"DC", 0, {}, 14, 2, none, [&](CCameraPane* p) { EXPECT_TRUE(checked(p, D::LsUvc, 1121)); }},
        {"bit rate", 0, {}, 15, 1536, [&](CCameraPane* p) { return range(p, D::Bps, 1409, 0, 10000); },
         [&](CCameraPane* p) {
             EXPECT_EQ(slider(p, D::Bps, 1409), 1536);
             EXPECT_EQ(text(p, D::Bps, 1576), "1,5");
         }},
        {"grey", 0, {}, 38, 1, none, [&](CCameraPane* p) { EXPECT_TRUE(checked(p, D::Mode, 1018)); }},
        {"colour", 0, {}, 38, 0, none, [&](CCameraPane* p) { EXPECT_TRUE(checked(p, D::Mode, 1016)); }},
        {"focus", 0x8000, {}, 25, 300, [&](CCameraPane* p) { return range(p, D::Afdm, 1585, 0, 1000); },
         [&](CCameraPane* p) {
             EXPECT_EQ(slider(p, D::Afdm, 1585), 700);
             EXPECT_EQ(text(p, D::Afdm, 1141), "300");
         }},
        {"zoom", 0x8000, {}, 41, 30, [&](CCameraPane* p) { return range(p, D::Afdm, 1726, 0, 200); },
         [&](CCameraPane* p) {
             EXPECT_EQ(slider(p, D::Afdm, 1726), 80);
             EXPECT_EQ(text(p, D::Afdm, 1177), "3.0X");
         }},
    };
    g_decimalSeparator = u',';
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        g_record = {};
        g_record.params[camsdk::kNetFocusPosition] = {0, 0, 1000, 500};
        g_record.params[camsdk::kNetZoom] = {0, 10, 100, 10};
        CCameraPane* pane = AttachNetworkCamera(row.flags, row.unsupported);
        ASSERT_TRUE(row.before(pane));
        if (auto* wb = Control<QSlider>(pane, D::WBUvc, 1170)) {
            wb->setValue(6503);
        }
        EXPECT_EQ(pane->OnCameraParamChanged(row.id, row.value), 0);
        row.check(pane);
        window.reset();
    }
}

TEST_F(PaneNotices, CombosFollowOnlyAChangedValueAndFlipsPostOnlyWhenSupported)
{
    CCameraPane* pane = AttachNetworkCamera(0);
    auto* codec = Control<QComboBox>(pane, CameraDialog::Codec, 1143);
    auto* resolution = Control<QComboBox>(pane, CameraDialog::Preview, 1143);
    ASSERT_TRUE(codec && resolution);
    codec->addItems({"H264", "H265", "MJPG"});
    resolution->addItems({"1920x1080", "1280x720", "640x480"});
    codec->setCurrentIndex(0);
    resolution->setCurrentIndex(1);

    // Where the codec goes from here is the program's: ProgramCameraNoticesTest.
    pane->OnCameraParamChanged(24, 0);
    EXPECT_EQ(codec->currentIndex(), 0);
    pane->OnCameraParamChanged(24, 2);
    EXPECT_EQ(codec->currentIndex(), 2);

    pane->OnCameraParamChanged(39, 1);
    EXPECT_TRUE(window->Take(wm::LiveResolution).empty());
    pane->OnCameraParamChanged(39, 2);
    const auto posted = window->Take(wm::LiveResolution);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, 2u);
    EXPECT_EQ(resolution->currentIndex(), 2);

    pane->OnCameraParamChanged(36, 1);
    EXPECT_TRUE(Control<QCheckBox>(pane, CameraDialog::Flip, 1398)->isChecked());
    const auto flips = window->Take(wm::LiveFlip);
    ASSERT_EQ(flips.size(), 1u);
    EXPECT_EQ(flips[0].wParam, 2u);
    EXPECT_EQ(flips[0].lParam, 0);

    // Ids outside the record's entries change nothing.
    pane->OnCameraParamChanged(64, 1);
    pane->OnCameraParamChanged(-5, 1);
    EXPECT_TRUE(window->Take(wm::LiveFlip).empty());
    window.reset();

    // Parameter 36 not supported: the box follows, the live view is not told.
    pane = AttachNetworkCamera(0, {36});
    pane->OnCameraParamChanged(37, 1);
    EXPECT_TRUE(Control<QCheckBox>(pane, CameraDialog::Flip, 1396)->isChecked());
    EXPECT_TRUE(window->Take(wm::LiveFlip).empty());
}

TEST_F(PaneNotices, TheLensResetEndsWhenTheFocusIsBackAtItsDefault)
{
    g_record.params[camsdk::kNetFocusPosition] = {0, 0, 1000, 500};
    CCameraPane* pane = AttachNetworkCamera(0x8000);
    auto* afdm = static_cast<CCameraAfdmDlg*>(pane->Dialog(CameraDialog::Afdm));
    Control<QSlider>(pane, CameraDialog::Afdm, 1585)->setRange(0, 1000);
    afdm->SetWaitingForReset(true);
    pane->OnCameraParamChanged(25, 200);
    EXPECT_TRUE(afdm->IsWaitingForReset());
    pane->OnCameraParamChanged(25, 500);
    EXPECT_FALSE(afdm->IsWaitingForReset());
    EXPECT_TRUE(Control<QRadioButton>(pane, CameraDialog::Afdm, 1587)->isChecked());
    EXPECT_EQ(Control<QSlider>(pane, CameraDialog::Afdm, 1585)->value(), 500);
}

TEST_F(PaneNotices, BusyBitsReachEveryShownGroupEvenWhenTheWordStays)
{
    CCameraPane* pane = MakePane(0);
    pane->NotifyCaptureState(1, 0x41);
    EXPECT_EQ(pane->BusyBits(), 0x41u);
    pane->NotifyCaptureState(0, 0x40);
    EXPECT_EQ(pane->BusyBits(), 0x1u);
    NotifyCaptureState(false, 0x1);
    EXPECT_EQ(pane->BusyBits(), 0u);

    // A bridge's record request is one request until the capture state moves,
    // also by a bit cleared that was never set. (That the request records is the
    // program's part: tests/app/ProgramLiveHooksTest.cpp.)
    const auto requested = [](CCameraPane* p) {
        auto* preview = static_cast<CCameraPreviewDlg*>(p->Dialog(CameraDialog::Preview));
        return preview && preview->RecordRequested();
    };
    CCameraPane::OnBridgeNotify(0x400);
    EXPECT_TRUE(requested(pane));
    CCameraPane::OnBridgeNotify(0x400);
    EXPECT_TRUE(requested(pane));
    pane->NotifyCaptureState(0, 0x1);
    EXPECT_EQ(pane->BusyBits(), 0u);
    EXPECT_FALSE(requested(pane));
    CCameraPane::OnBridgeNotify(0x400);
    EXPECT_TRUE(requested(pane));
    window.reset();

    // The trigger layout does not show the capture group: it hears nothing.
    pane = MakePane(8);
    CCameraPane::OnBridgeNotify(0x400);
    EXPECT_TRUE(requested(pane));
    pane->NotifyCaptureState(0, 0x1);
    EXPECT_TRUE(requested(pane));

    // The capture event goes to the main window as the Capture Image command.
    CCameraPane::OnBridgeNotify(0x10);
    const auto commands = window->Take(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, WPARAM(ID_CAPTURE_IMAGE));
}

TEST_F(PaneNotices, ExposureGoesToTheGroupOfTheDeviceType)
{
    struct Row
    {
        int deviceType;
        CameraDialog group;
    };
    const Row rows[] = {{0, CameraDialog::Exposure},          {2, CameraDialog::Exposure},
                        {5, CameraDialog::ExposureFbsHisSam}, {12, CameraDialog::ExposureFbsHisSam},
                        {1, CameraDialog::None},              {4, CameraDialog::None},
                        {7, CameraDialog::None},              {9, CameraDialog::None}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.deviceType);
        CCameraPane* pane = MakePane(row.deviceType);
        auto* exposure = Control<QCheckBox>(pane, CameraDialog::Exposure, 1129);
        auto* bridge = Control<QCheckBox>(pane, CameraDialog::ExposureFbsHisSam, 1129);
        ASSERT_TRUE(exposure && bridge);
        exposure->setChecked(false);
        bridge->setChecked(false);
        pane->ApplyExposure(10000, 100, 1);
        EXPECT_EQ(exposure->isChecked(), row.group == CameraDialog::Exposure);
        EXPECT_EQ(bridge->isChecked(), row.group == CameraDialog::ExposureFbsHisSam);
        // Automatic exposure on stays on when it is wished; time and gain switch it off.
        pane->ApplyExposure(10000, 100, 1);
        EXPECT_EQ(exposure->isChecked(), row.group == CameraDialog::Exposure);
        pane->ApplyExposure(10000, 100, 0);
        EXPECT_FALSE(exposure->isChecked());
        EXPECT_FALSE(bridge->isChecked());
        window.reset();
    }
}

} // namespace
