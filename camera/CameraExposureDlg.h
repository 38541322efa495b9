#pragma once
// The exposure and gain group of camera-SDK and network cameras: automatic
// exposure, its target (or compensation), the exposure time on its cube-root
// scale and the gain, each shown as the camera changes it.

#include "camera/BalanceGroupDlg.h"
#include "camera/CameraBaseDlg.h"
#include "camera/ExposureScale.h"
#include "platform/PostedMessage.h"

#include <cstdint>

class CExposureButton;
class QSlider;

class CCameraExposureDlg : public MessageReceiver<CCameraBaseDlg>
{
    Q_OBJECT
public:
    explicit CCameraExposureDlg(const CameraState& state);
    ~CCameraExposureDlg() override;

    int TemplateId() const override { return 125; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAEXPOSURE"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;

    void SetupFromCamera() override;
    void OnCameraDetach() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;
    void ReloadValues(int resetMode) override;

    void LoadRanges();
    void UpdateControlStates(bool autoExposure);
    void UpdateAutoModeStates();
    void RefreshTimeButton();
    void ShowGain(std::uint16_t gain);
    void NotifyExposureChanged(unsigned previous);

    void OnAutoExposure();
    void OnDefault();
    void OnTimeButton();
    void OnGainButton();
    void OnNetParamChanged(int id, int value);
    void ApplyExposure(unsigned time, int gain);

    // WM_USER+101: 0 all values, 1 all but the target, 2 automatic exposure on for
    // a network camera that asks for it. Any thread may post it.
    void PostExposureRefresh(int lParam);
    void OnExposureRefresh(int lParam);
    LRESULT OnMessage(Message& m) override;
    // Given to the camera SDK with CallbackContext(); runs on its thread and only
    // posts the refresh.
    static void ExposureRefreshCallback(void* context);
    void* CallbackContext() const { return m_callbackHandle.Context(); }

    unsigned ExposureMin() const { return m_exposureMin; }
    unsigned ExposureMax() const { return m_exposureMax; }
    unsigned CurrentTime() const { return m_currentTime; }

private:
    void OnSliderMoved(int id, int position);
    void OnSliderReleased(int id);
    void ShowTarget(unsigned target);
    bool ReadTime(unsigned& time) const;
    bool ReadGain(std::uint16_t& gain) const;
    bool NetGet(int id, int& value) const;
    void NetPut(int id, int value) const;
    bool HasCompensation() const;
    bool CompensationUnsupported() const;
    bool NoManualExposure() const;
    int Kind() const;
    void* Camera() const;
    QSlider* Slider(int id) const;
    bool BoxChecked() const;
    void SetBoxChecked(bool on);
    void EnableControl(int id, bool on);
    void FitButtons();

    CExposureButton* m_timeButton = nullptr;
    CExposureButton* m_gainButton = nullptr;
    std::uint16_t m_gainMin = 0, m_gainMax = 0, m_gainDefault = 0;
    unsigned m_exposureMin = 0, m_exposureMax = 0, m_exposureDefault = 0;
    unsigned m_currentTime = 0;
    unsigned m_shownTime = 0;
    AutoExposureSuspension m_suspension;
    bool m_gainPending = false, m_timePending = false, m_targetPending = false;
    bool m_manualUsable = false;
    QRect m_timeButtonRect, m_gainButtonRect; // creation-time layout rectangles
    bool m_creationRectsTaken = false;
    OnePushHandle m_callbackHandle{this}; // the context of the camera's callback
};
