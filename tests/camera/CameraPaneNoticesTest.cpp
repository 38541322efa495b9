// The camera pane's notices without a camera: the busy bits reach every shown
// group; exposure goes to the device type's group; bridge events reach the main
// window and the recording. (The network cameras' parameter notices are tried in
// the program: NetPaneNoticesTest.)

#include "core/BrandInfo.h"
#include "core/Edition.h"
#include "core/CaptureDeviceList.h"
#include "core/StartupSettings.h"
#include "camera/CameraDialogs.h"
#include "camera/CameraPane.h"
#include "camera/CameraPreviewDlg.h"
#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/TestEnvironment.h"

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

struct PaneNotices : testing::Test
{
    PaneNotices()
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        for (const char* section : {"CameraPane", "CameraSidebar", "CameraHistogram"})
            AppProfile().DeleteSection(section);
        Brand().cameraSideBar.clear();
    }

    CCameraPane* MakePane(int deviceType = 0)
    {
        AppProfile().WriteInt("CameraPane", "DeviceType", deviceType);
        window = std::make_unique<CameraPaneNoticesMainWindow>();
        window->resize(260, 700);
        auto* pane = new CCameraPane(CaptureOffersOf(Edition::Ordinary), settings, deviceList, u'.', window.get());
        pane->resize(260, 700);
        pane->OnCreate();
        window->show();
        return pane;
    }

    template <class T>
    static T* Control(CCameraPane* pane, CameraDialog dialog, int id)
    {
        CCameraBaseDlg* d = pane->Dialog(dialog);
        return d ? d->findChild<T*>(QString::number(id)) : nullptr;
    }

    StartupSettings settings;
    CaptureDevices deviceList;
    std::unique_ptr<CameraPaneNoticesMainWindow> window;
};

TEST_F(PaneNotices, BusyBitsReachEveryShownGroupEvenWhenTheWordStays)
{
    CCameraPane* pane = MakePane(0);
    pane->NotifyCaptureState(1, 0x41);
    EXPECT_EQ(pane->BusyBits(), 0x41u);
    pane->NotifyCaptureState(0, 0x40);
    EXPECT_EQ(pane->BusyBits(), 0x1u);
    NotifyCaptureState(pane, false, 0x1);
    EXPECT_EQ(pane->BusyBits(), 0u);

    // A bridge's record request is one request until the capture state moves,
    // also by a bit cleared that was never set. (That the request records is the
    // program's part: tests/app/ProgramLiveHooksTest.cpp.)
    const auto requested = [](CCameraPane* p) {
        auto* preview = static_cast<CCameraPreviewDlg*>(p->Dialog(CameraDialog::Preview));
        return preview && preview->RecordRequested();
    };
    pane->OnBridgeNotify(0x400);
    EXPECT_TRUE(requested(pane));
    pane->OnBridgeNotify(0x400);
    EXPECT_TRUE(requested(pane));
    pane->NotifyCaptureState(0, 0x1);
    EXPECT_EQ(pane->BusyBits(), 0u);
    EXPECT_FALSE(requested(pane));
    pane->OnBridgeNotify(0x400);
    EXPECT_TRUE(requested(pane));
    window.reset();

    // The trigger layout does not show the capture group: it hears nothing.
    pane = MakePane(8);
    pane->OnBridgeNotify(0x400);
    EXPECT_TRUE(requested(pane));
    pane->NotifyCaptureState(0, 0x1);
    EXPECT_TRUE(requested(pane));

    // The capture event goes to the main window as the Capture Image command.
    pane->OnBridgeNotify(0x10);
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
