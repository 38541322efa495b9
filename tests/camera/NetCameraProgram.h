#pragma once
// The camera pane's groups on the simulated network cameras, in the program as its
// start-up assembles it: the camera is opened from the device list as a user opens
// it, and the groups are the ones the pane built for it, talking to the network SDK
// the program loaded.

#include "camera/CameraBaseDlg.h"
#include "camera/CameraGroups.h"
#include "camera/CameraPane.h"
#include "libs/camsdk/SdkEntryPoints.h"
#include "libs/velcor/velcor.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "res/OtherCommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "view/LiveWindowServices.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QSlider>
#include <QString>

class NetCameraProgramTest : public OrdinaryProgramTest
{
protected:
    // Every network model the groups' tests open: the program lists the cameras it
    // finds at start-up, once per process.
    NetCameraProgramTest()
    {
        cameras.networkModels = "QNC200,QNC210C,QNC300U,QNC400G,QNC410CG,QNC4K,QNC150A,QNC205,QNC206,QNC220C,"
                                "QNC1080AF,QNC260";
    }

    // Opens the model from the device list (closing the camera open before) and
    // returns the pane's group of that kind, every group expanded; null (with a
    // failure) when either is missing.
    template <class Group>
    Group* Open(const char* model, CameraDialog which)
    {
        if (Program::LiveWindow())
            Program::CloseAllWindows();
        live = Program::OpenCamera(VELCOR_KIND_NETWORK, QString::fromLatin1(model));
        if (!live) {
            ADD_FAILURE() << model << " did not open";
            return nullptr;
        }
        camera = static_cast<QuorbelCamera*>(live->GetCaptureInterface());
        CCameraPane* pane = Program::CameraPane();
        if (!pane || !camera) {
            ADD_FAILURE() << model << ": no camera pane or no camera";
            return nullptr;
        }
        pane->OnPaneMenuCommand(ID_CAMERA_EXPAND_ALL);
        ProcessEvents(50);
        auto* group = dynamic_cast<Group*>(pane->Dialog(which));
        if (!group)
            ADD_FAILURE() << model << " shows no such group";
        return group;
    }

    // The SDK the program loaded, whose camera the live window holds.
    const QuorbelEntryPoints& Sdk() const { return *live->LiveServices().networkSdk; }

    int Param(int id) const
    {
        int value = -1;
        Sdk().get_Para(camera, id, &value);
        return value;
    }

    // A parameter the camera reports changed, handed by the capture library to the
    // live view as the camera's own notice would be.
    void CameraReports(int id, int value)
    {
        SendMessage(live->View(), wm::CaptureCameraEvent, WPARAM(id), LPARAM(value));
    }

    CVideoFrame* live = nullptr;
    QuorbelCamera* camera = nullptr;
};

// A group's controls by their id, as the tests of the groups name them.
namespace net_group {

inline QWidget* Item(QWidget* group, int id)
{
    return group->findChild<QWidget*>(QString::number(id));
}
inline QSlider* Slider(QWidget* group, int id)
{
    return qobject_cast<QSlider*>(Item(group, id));
}
inline QComboBox* Combo(QWidget* group, int id)
{
    return qobject_cast<QComboBox*>(Item(group, id));
}
inline void Choose(QWidget* group, int id, int index)
{
    Combo(group, id)->setCurrentIndex(index);
    emit Combo(group, id)->activated(index);
}
inline QString TextOf(QWidget* group, int id)
{
    return Item(group, id)->property("text").toString();
}
inline void Drag(QWidget* group, int id, int position)
{
    Slider(group, id)->setSliderPosition(position);
    Slider(group, id)->triggerAction(QAbstractSlider::SliderMove);
}
inline void Release(QWidget* group, int id)
{
    emit Slider(group, id)->sliderReleased();
}
inline void Click(QWidget* group, int id)
{
    qobject_cast<QAbstractButton*>(Item(group, id))->click();
}
inline bool Checked(QWidget* group, int id)
{
    return qobject_cast<QAbstractButton*>(Item(group, id))->isChecked();
}
inline bool Enabled(QWidget* group, int id)
{
    return Item(group, id)->isEnabled();
}

} // namespace net_group
