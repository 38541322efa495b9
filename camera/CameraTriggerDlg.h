#pragma once
// The trigger group: the capture group of cameras that can be triggered (device
// types 8 and 13). It switches the camera between free-running video and
// triggered capture, fires software triggers (one frame, a loop, a burst, a
// triggered recording), runs the software side of trigger sequences, holds the
// trigger exposure and gain, and offers the resolutions, capture formats and the
// Snap and Record buttons. In video mode it shows the ordinary exposure controls.

#include "camera/CameraBaseDlg.h"
#include "camera/TriggerCapturePage.h"
#include "camera/TriggerGroupCamera.h"
#include "camera/TriggerVideoPage.h"
#include "capture/TriggerRunController.h"
#include "platform/PostedMessage.h"

#include <QIcon>
#include <QTimer>

#include <cstdint>
#include <memory>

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
    int Mode() const { return m_noStillCombo; }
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
    bool CanEnableIspCapture() const { return m_capture.CanEnableIspCapture(); }
    int CaptureFormat() const { return m_capture.CaptureFormat(); }
    // The capture page: resolutions, capture format, Snap and Record.
    TriggerCapturePage& Capture() { return m_capture; }
    // The video page: automatic exposure, time and gain while the camera runs free.
    TriggerVideoPage& Video() { return m_video; }
    // A new live frame (true) or the capture library's trigger-without-frame event.
    void OnTriggerEvent(bool frame);
    // The sequence page applied a sequence of `steps` steps.
    void SetBurstCountFromSequence(unsigned steps);

    // The buttons and choices, as the user's clicks reach them.
    void OnVideoMode();
    void OnTriggerMode();
    void OnResolutionChosen(int index, int still);
    void OnTriggerSourceChanged();
    void OnSingle();
    void OnLoop();
    void OnMultiple() { StartBurst(true); }
    void OnRecord();
    void OnSnap();
    void OnOptions();
    // The advanced page changed TriggerMix: the software buttons and the Multiple
    // caption follow.
    void OnTriggerMixChanged();
    // The trigger options sheet while it is open (tests drive it).
    CTriggerSheet* OpenSheet() const { return m_openSheet; }

    void StartBurst(bool start);
    bool ApplyBurstCount(bool showMessages);
    // 0 when the edits hold no valid time (a message was shown unless silent).
    std::uint32_t ReadTriggerExposure(bool silent);
    void ShowTriggerExposure(std::uint32_t exposure);
    // -1 when the gain edit holds no valid gain (a message was shown).
    int ReadTriggerGain();
    void ApplyEditedGain();
    void ReadCameraRanges();
    void ReadCameraValues();
    void RefreshTriggerState();
    void UpdateTriggerControls();
    void UpdateTriggerButtons();
    void ApplyTriggerOptions();
    void SaveExposureTimes();

    // The run's watchdog: re-triggers a run whose frame did not come in time.
    void OnWatchdog() { m_run.OnWatchdog(); }
    // A sequence step's delay ended.
    void OnStepDelay() { m_run.OnStepDelay(); }

    // WM_USER+101, posted by the camera's thread: OnExposureRefresh.
    LRESULT OnMessage(Message& m) override;

    std::uint16_t BurstCount() const { return m_run.BurstCount(); }
    std::uint16_t BurstFramesDone() const { return m_run.BurstFramesDone(); }
    std::uint32_t TriggerExposure() const { return m_triggerExposure; }
    bool RecordLatch() const { return m_recordLatch; }
    const QTimer& WatchdogTimer() const { return m_run.WatchdogTimer(); }
    const QTimer& StepTimer() const { return m_run.StepTimer(); }

private:
    // What the run controller reaches through the group: the camera, the live frame, the edits.
    class RunTarget;
    template <class T>
    T* Control(int id) const { return findChild<T*>(QString::number(id)); }
    void Enable(int id, bool on) const;
    void Show(int id, bool on) const;
    // Mode 1, or the software buttons also work in external mode.
    bool SoftwareAllowed() const;
    bool SequenceActive() const;
    unsigned SequenceSteps() const;
    int SequenceMode() const;
    CVideoFrame* LiveFrame() const;
    bool IsCurrentGroup() const;
    QWidget* MainWindow() const;
    void AnnounceTriggerChanged();
    void PostPaneAutoExposure();
    // WM_USER+106 to the precise group after the mode changed.
    void NotifyPreciseGroup();
    void UpdateFrameRate();
    // `mode` 1 and 2 take microseconds, 3 milliseconds; 0 clears.
    void ShowProgress(std::uint32_t time, int mode);
    void ClearProgress() { ShowProgress(0, 0); }
    void PutTrigger(int state);
    void Trigger(unsigned short count);
    // The run controller's signals, shown.
    void OnRunStarted(TriggerRun run);
    void OnRunEnded(TriggerRun run);
    bool ReadRunEdits(std::uint32_t& exposure, int& gain);
    void ApplyRunEdits(TriggerRun run, std::uint32_t exposure, int gain);
    bool PrepareBurst(std::uint32_t exposure, int gain, unsigned& count);
    void RestoreCaptions();
    void SetMultipleCaption();
    void StoreTriggerExposure(std::uint32_t exposure);
    std::uint32_t StepExposure(unsigned step) const;
    std::uint32_t StepGain(unsigned step) const;
    void FitExposureButton();
    void Inform(QWidget* focus, const QString& text, unsigned type);
    void OnTimeEdited();
    void OnGainEdited();
    void OnBurstEdited();

    int m_noStillCombo;
    TriggerGroupCamera m_camera; // the pane's camera, shared by the pages
    TriggerVideoPage m_video;
    TriggerCapturePage m_capture;
    int m_initialWidth = 0; // the width the layout rectangles were recorded at
    bool m_updating = false;
    bool m_recordLatch = false;
    bool m_gainEdited = false;
    QString m_captions[3]; // Multiple, Loop, Single
    std::uint32_t m_triggerExposure = 0;
    std::unique_ptr<RunTarget> m_runTarget;
    TriggerRunController m_run;
    CTriggerSheet* m_openSheet = nullptr;
    bool m_startStateTaken = false; // TakeStartState ran; the controls are not set up yet
    bool m_settingUpLate = false;   // setting the controls up after start-up took its state
};
