#pragma once
// Exposure and gain of video-class cameras: the group for cameras the standard
// property sets (or the maker's replacements) drive, which also serves network
// cameras that behave like them, and the group for cameras behind one of the
// maker's bridge chips (fbs, the his family, sam). Both poll once a second.

#include "camera/BalanceGroupDlg.h"
#include "camera/ExposureScale.h"

#include <cstdint>
#include <functional>

class CEntryDlgBase;
class CExposureButton;

class CCameraExposureUvcDlg : public CBalanceGroupDlg
{
public:
    explicit CCameraExposureUvcDlg(const CameraState& state);
    int TemplateId() const override { return 1283; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAEXPOSURE"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;
    void OnTimer(int id) override;

    void OnAutoExposure();
    void OnAutoPriority();
    void OnDefault();
    // A notice of a network video-class camera.
    void OnNetParamChanged(int id, int value);

    bool ExposureSupported() const { return m_exposureSupported; }
    bool GainSupported() const { return m_gainSupported; }
    bool TimePending() const { return m_timePending; }
    bool GainPending() const { return m_gainPending; }
    int CurrentExposure() const { return m_current; }

protected:
    void OnSliderMoved(int id, int position) override;
    void OnSliderReleased(int id) override;

private:
    bool VideoClassPath() const;
    bool NetworkPath() const;
    void Clear();
    void SetupVideoClass();
    void SetupNetwork();
    void ShowControls(bool automatic, int compensation);
    void ShowTime();
    void ShowGain(int gain);
    void WriteExposure(int value, int flags);
    void WriteGain(int value, int flags);
    void Poll();

    int m_gainMin = 0, m_gainMax = 0, m_gainDefault = 0;
    int m_exposureMin = 0, m_exposureMax = 0, m_exposureDefault = 0;
    int m_current = 0;
    bool m_exposureSupported = false, m_gainSupported = false, m_compensationSupported = false;
    bool m_gainPending = false, m_timePending = false;
    AutoExposureSuspension m_suspension;
};

class CCameraExposureFbsHisSamDlg : public CBalanceGroupDlg
{
public:
    explicit CCameraExposureFbsHisSamDlg(const CameraState& state);
    int TemplateId() const override { return 501; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAEXPOSURE"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;
    void OnGroupVisibilityChanged() override;
    void OnTimer(int id) override;
    LRESULT OnMessage(Message& m) override;

    void OnAutoExposure();
    void OnDefault();
    void OnTimeButton();
    void OnGainButton();
    // Time in microseconds; values outside the ranges are left alone.
    void ApplyExposure(unsigned time, int gain);
    void ShowTime();
    void ShowGain();

    // Runs an entry dialog with its range and value; true with `result` on OK.
    // Tests put their own in place of the modal run.
    using EntryRunner = std::function<bool(CEntryDlgBase& dialog, std::uint32_t min, std::uint32_t max,
                                           std::uint32_t current, std::uint32_t& result)>;
    void SetEntryRunner(EntryRunner runner) { m_runEntry = std::move(runner); }

    int Time() const { return m_time; }
    int Gain() const { return m_gain; }

protected:
    void OnSliderMoved(int id, int position) override;
    void OnSliderReleased(int id) override;

private:
    bool Bridged() const;
    bool Fbs() const;
    bool Sam() const;
    bool His() const;
    bool HisAutoValue() const; // automatic exposure through his value 19
    void SetupFbs();
    void SetupHisSam();
    void ShowAll(int target);
    void EnableForAuto(bool automatic);
    int TimeToSlider(int time) const;
    void WriteTime();
    void WriteGain();
    bool ReadVideoClassGain(int& gain) const;
    void Poll();

    CExposureButton* m_timeButton = nullptr;
    CExposureButton* m_gainButton = nullptr;
    int m_time = 0, m_gain = 0;
    int m_exposureMin = 0, m_exposureMax = 0, m_exposureDefault = 0;
    int m_gainMin = 0, m_gainMax = 0, m_gainDefault = 0;
    int m_defaultAuto = 1;
    AutoExposureSuspension m_suspension;
    EntryRunner m_runEntry;
};
