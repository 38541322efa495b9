#pragma once
// The trigger group: the capture group of cameras that can be triggered (device
// types 8 and 13). It switches the camera between free-running video and
// triggered capture, fires software triggers (one frame, a loop, a burst, a
// triggered recording), runs the software side of trigger sequences, holds the
// trigger exposure and gain, and offers the resolutions, capture formats and the
// Snap and Record buttons. In video mode it shows the ordinary exposure controls.
//
// Its pages are classes of their own, each owning its controls and their state:
// the capture page (resolutions, format, Snap, Record), the video page and the
// trigger page, shown one at a time in the same place. The group builds them,
// holds the camera they share and the run controller, and does what spans pages:
// switching the mode, the camera's trigger options, the capture state, the layout.

#include "camera/BalanceGroupDlg.h"
#include "camera/CameraBaseDlg.h"
#include "camera/TriggerCapturePage.h"
#include "camera/TriggerGroupCamera.h"
#include "camera/TriggerGroupRunTarget.h"
#include "camera/TriggerModePage.h"
#include "camera/TriggerVideoPage.h"
#include "capture/TriggerRunController.h"
#include "platform/PostedMessage.h"

#include <QTimer>

#include <cstdint>

class CTriggerSheet;
class CSpinButtonCtrl;
class CVideoFrame;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
struct SequenceItem;

namespace camsdk {
class ICameraDevice;
class ICameraDeviceEx;
}

class CCameraTriggerDlg : public MessageReceiver<CCameraBaseDlg>
{
    Q_OBJECT
public:
    // `noStillCombo` 1: the device-type-8 group (template 1381); 0: the type-13 one
    // with the still resolution combo (template 1689).
    CCameraTriggerDlg(const CameraState& state, int noStillCombo);
    ~CCameraTriggerDlg() override;

    int TemplateId() const override { return m_noStillCombo ? 1381 : 1689; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERATRIGGER"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void OnCameraDetach() override;
    void SetupFromCamera() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;
    void ReloadValues(int factory) override;
    void RelayoutControls() override;

    // One-time set-up after the controls were made and translated.
    void InitDialogControls();
    // Start-up leaves the controls of a trigger group out of sight for later and
    // does here what setting them up without a camera does beyond them: the
    // process-wide trigger values go to video and, under the hidden switch, the
    // mode is stored. Set up later, the group comes out as it would have at start
    // and leaves the process-wide values as they are by then (a camera starting
    // sets them before the pane builds its groups).
    void TakeStartState();
    // Moves the trigger block over the video block and shortens the group.
    void OnInitDialog();

    // The pane's routes.
    int CaptureFormat() const { return m_capture.CaptureFormat(); }
    // The capture page: resolutions, capture format, Snap and Record.
    TriggerCapturePage& Capture() { return m_capture; }
    // The video page: automatic exposure, time and gain while the camera runs free.
    TriggerVideoPage& Video() { return m_video; }
    // The trigger page: source, time, gain, runs and burst count while the camera is triggered.
    TriggerModePage& TriggerPage() { return m_trigger; }
    // A new live frame (true) or the capture library's trigger-without-frame event.
    void OnTriggerEvent(bool frame);

    // The buttons and choices, as the user's clicks reach them.
    void OnVideoMode();
    void OnTriggerMode();
    void OnResolutionChosen(int index, int still);
    void OnTriggerSourceChanged();
    void OnRecord();
    void OnSnap();
    void OnOptions();
    // The trigger options sheet while it is open (tests drive it).
    CTriggerSheet* OpenSheet() const { return m_openSheet; }

    void ReadCameraRanges();
    void ReadCameraValues();
    void RefreshTriggerState();
    void UpdateTriggerControls();
    void ApplyTriggerOptions();
    void SaveExposureTimes();

    // The run's watchdog: re-triggers a run whose frame did not come in time.
    void OnWatchdog() { m_run.OnWatchdog(); }

    // WM_USER+101, posted by the camera's thread: the video page reads the camera again.
    LRESULT OnMessage(Message& m) override;

    std::uint16_t BurstFramesDone() const { return m_run.BurstFramesDone(); }
    bool RecordLatch() const { return m_recordLatch; }
    const QTimer& WatchdogTimer() const { return m_run.WatchdogTimer(); }
    TriggerRunController& RunController() { return m_run; }

private:
    template <class T>
    T* Control(int id) const { return findChild<T*>(QString::number(id)); }
    void Enable(int id, bool on) const;
    QWidget* MainWindow() const;
    void AnnounceTriggerChanged();
    void PostPaneAutoExposure();
    // WM_USER+106 to the precise group after the mode changed.
    void NotifyPreciseGroup();
    void UpdateFrameRate();
    // `mode` 1 and 2 take microseconds, 3 milliseconds; 0 clears.
    void ShowProgress(std::uint32_t time, int mode);
    void FitExposureButton();

    int m_noStillCombo;
    TriggerGroupCamera m_camera; // the pane's camera, shared by the pages
    TriggerVideoPage m_video;
    TriggerCapturePage m_capture;
    int m_initialWidth = 0; // the width the layout rectangles were recorded at
    bool m_recordLatch = false;
    TriggerGroupRunTarget m_runTarget; // the camera and the trigger page, as the run controller reaches them
    TriggerRunController m_run;
    TriggerModePage m_trigger; // made after the run controller it starts runs on
    CTriggerSheet* m_openSheet = nullptr;
    bool m_startStateTaken = false; // TakeStartState ran; the controls are not set up yet
    bool m_settingUpLate = false;   // setting the controls up after start-up took its state
    // The context the camera's exposure callback comes back with.
    OnePushHandle m_callbackHandle{this};
};
