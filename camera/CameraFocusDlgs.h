#pragma once
// The lens groups: the focus of cameras with a motorised lens, as a position and
// a distance, with automatic focusing, one-shot focusing and calibration; and the
// bare focus motor moved in coarse, medium and fine steps. Camera-SDK cameras
// reach the lens through options 36 and 37, network cameras through parameters
// 25, 26 and 29, bridged video-class cameras through his values 33, 34 and 37.

#include "camera/BalanceGroupDlg.h"
#include "camera/FocusMapping.h"

class CAfButton;
class CRepeatButton;

class CCameraAfDlg : public CBalanceGroupDlg
{
    Q_OBJECT
public:
    // Timer 2 fires once after the set-up and starts the one-second poll (timer 1).
    static constexpr int kPollTimer = 1;
    static constexpr int kStartTimer = 2;

    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 1580; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAAF"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int /*resetMode*/) override { SetupFromCamera(); }
    void OnTimer(int id) override;

    // The lens moved: network parameter 25, or the camera's focus event.
    void OnFocusChanged(int event, int value);
    // The position, and when asked its distance, on the value buttons.
    void ShowFocusPosition(int value, bool withDistance);

    bool IsBusy() const { return m_busy; }
    const FocusScale& Scale() const { return m_scale; }

    void OnPlus();
    void OnMinus();
    void OnOnce();
    void OnCalibrate();
    void OnAuto();
    void OnManual();
    void OnDistanceButton();
    void OnPositionButton();

protected:
    void OnSliderReleased(int id) override;

private:
    enum class Path { None, Network, Sdk, Bridge };
    Path PathOf() const;
    bool HasFocusModes() const;
    void ShowEnds();
    void ShowMode(int mode);
    void EnableManualControls(bool on);
    void SendPosition(int value);
    void SendMode(int mode);
    void MoveTo(int value, bool withDistance);
    int CurrentValue() const;

    Path m_path = Path::None;
    bool m_busy = false;
    FocusScale m_scale;
};

class CCameraMotorDlg : public CBalanceGroupDlg
{
    Q_OBJECT
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 1592; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAMOTOR"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int /*resetMode*/) override { SetupFromCamera(); }

    // Adds `step` to the slider position within the lens's range and sends it.
    void Step(int step);
    const FocusScale& Scale() const { return m_scale; }

protected:
    void OnSliderReleased(int id) override;

private:
    bool Usable() const;
    FocusScale m_scale;
};

// Focus and optical zoom with automatic focusing, one-shot focusing and a lens
// reset: network cameras through parameters 25, 26 and 41, bridged video-class
// cameras through his values 33, 34 and 52. Both sliders run inverted: their
// position is the bound (or the sum of the bounds) minus the value.
class CCameraAfdmDlg : public CBalanceGroupDlg
{
    Q_OBJECT
public:
    static constexpr int kPollTimer = 1;
    static constexpr int kStartTimer = 2;

    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 1721; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAAF"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int /*resetMode*/) override { SetupFromCamera(); }
    void OnTimer(int id) override;

    // A lens reset runs until the focus is back at its default; every control
    // stays disabled meanwhile.
    bool IsWaitingForReset() const { return m_resetRunning; }
    void SetWaitingForReset(bool on) { m_resetRunning = on; }
    // The reset is done: manual focus, the zoom controls enabled again.
    void OnResetDone();
    // The zoom button shows the zoom (tenths) as "%d.%dX".
    void ShowZoom(int zoom);
    bool IsBusy() const { return m_busy; }

    void OnAuto();
    void OnManual();
    void OnOnce();
    void OnReset();
    void OnFocusStep(int direction);
    void OnZoomStep(int direction);
    void OnFocusButton();
    void OnZoomButton();

protected:
    void OnSliderReleased(int id) override;

private:
    enum class Path { None, Network, Bridge };
    struct Range
    {
        int smallest = 0, greatest = 0, defaultValue = 0;
    };
    Path PathOf() const;
    void SetAutomatic(bool on);
    // A zoom by the user turns the focus automatic, without telling the camera.
    void SwitchToAutomatic();
    void SendFocus(int value);
    void SendZoom(int tenths);
    void MoveFocus(int value);
    void MoveZoom(int tenths);
    void MakeSliderAt(int id, const QRect& rect);

    Path m_path = Path::None;
    bool m_busy = false;
    bool m_resetRunning = false;
    Range m_focus;
    Range m_zoom;
};
