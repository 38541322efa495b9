#pragma once
// The white-balance groups, one per way a camera offers white balance: colour
// temperature and tint, three colour gains, one video-class temperature with an
// automatic flag, and the gains of a bridge chip with a mode (Global Auto, Manual,
// ROI). Every change goes to the camera at once; nothing is stored.

#include "camera/BalanceGroupDlg.h"

// Colour temperature and tint of SDK and network cameras.
class CCameraWBBaseDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAWB"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int resetMode) override;
    LRESULT OnMessage(Message& m) override;

    // A camera notice of parameter 4 or 5, unless that slider is being dragged.
    void OnNetParamChanged(int id, int value);
    void OnWhiteBalance();
    void OnDefaults();

    bool TemperatureDragging() const { return m_temperatureDragging; }
    bool TintDragging() const { return m_tintDragging; }
    bool ManualAllowed() const { return m_manualAllowed; }

    // The camera SDK's one-push callback (any thread).
    static void TempTintCallback(int temperature, int tint, void* context);

protected:
    void OnSliderMoved(int id, int position) override;
    void OnSliderReleased(int id) override;
    bool NetTempTint() const; // a network camera without gains

    bool m_temperatureDragging = false;
    bool m_tintDragging = false;
    bool m_manualAllowed = true;
};

class CCameraWBTemptintDlg : public CCameraWBBaseDlg
{
public:
    using CCameraWBBaseDlg::CCameraWBBaseDlg;
    int TemplateId() const override;
    void SetupFromCamera() override;
};

// The template of CCameraWBTemptintDlg for a language code.
int TemptintTemplateFor(const QString& languageCode);

class CCameraNetOnceWBDlg : public CCameraWBBaseDlg
{
public:
    using CCameraWBBaseDlg::CCameraWBBaseDlg;
    int TemplateId() const override { return 1295; }
    void SetupFromCamera() override;
};

class CCameraNetCheckWBDlg : public CCameraWBBaseDlg
{
public:
    using CCameraWBBaseDlg::CCameraWBBaseDlg;
    int TemplateId() const override { return 1299; }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int resetMode) override;
    void OnAutoWhiteBalance();
};

// Three gains of an SDK camera in RGB-gain mode.
class CCameraWBRgbgainDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 1357; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAWB"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int resetMode) override;
    LRESULT OnMessage(Message& m) override;
    void OnWhiteBalance();
    void OnDefaults();

    static void GainCallback(const int gain[3], void* context);

protected:
    void OnSliderMoved(int id, int position) override;

private:
    void ReadGains();
};

// One temperature with an automatic flag: video-class cameras and network
// cameras that behave like them.
class CCameraWBUvcDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 1277; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAWB"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;
    void OnTimer(int id) override;
    void OnAutoWhiteBalance();
    void OnDefaults();

    std::uint32_t CapabilityBits() const { return m_capabilities; }
    bool TemperatureDragging() const { return m_temperatureDragging; }

protected:
    void OnSliderMoved(int id, int position) override;
    void OnSliderReleased(int id) override;

private:
    bool VideoClassPath() const;
    void SetupVideoClass();
    void SetupNetwork();
    void Poll();

    std::uint32_t m_capabilities = 0;
    bool m_temperatureDragging = false;
};

// The gains of the fbs and his chips with their mode. The nxp form packs red and
// blue into one value; the his form has three gains with ranges of their own.
class CCameraWBFbsHisBaseDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAWB"); }
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void OnGroupVisibilityChanged() override;
    void OnTimer(int id) override;

    // Reads the chip's gains and shows those that changed.
    void RefreshGains();
    void OnGlobalAuto();
    void OnManual();
    void OnRoi();
    void OnWhiteBalance();
    void OnDefaults();

    // Frames seen by the pane (kept for the live frame notice; nothing reads it).
    void CountFrame() { ++m_frames; }
    int FrameCount() const { return m_frames; }

    int RedGain() const { return m_red; }
    int GreenGain() const { return m_green; }
    int BlueGain() const { return m_blue; }

protected:
    void OnSliderMoved(int id, int position) override;
    void OnSliderReleased(int id) override;

private:
    bool Bridged() const; // kind 3 behind fbs or his
    bool Fbs() const;
    bool HisSeparate() const; // his with three values (template 1607)
    void ApplyMode(int mode);
    void SendGain(int id);
    void Poll();

    int m_red = 18, m_blue = 18, m_green = 18;
    int m_redMin = 0, m_redMax = 0, m_redDefault = 18;
    int m_blueMin = 0, m_blueMax = 0, m_blueDefault = 18;
    int m_greenMin = 0, m_greenMax = 0, m_greenDefault = 18;
    int m_defaultMode = 1;
    int m_frames = 0;
};

class CCameraWBFbsNxpDlg : public CCameraWBFbsHisBaseDlg
{
public:
    using CCameraWBFbsHisBaseDlg::CCameraWBFbsHisBaseDlg;
    int TemplateId() const override { return 1373; }
    void CreateControls() override;
};

class CCameraWBHisDlg : public CCameraWBFbsHisBaseDlg
{
public:
    using CCameraWBFbsHisBaseDlg::CCameraWBFbsHisBaseDlg;
    int TemplateId() const override { return 1607; }
    void CreateControls() override;
};

// The sam chip's gains (1..255) with its mode; ROI measures once on request.
class CCameraWBSamDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 1647; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAWB"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void OnTimer(int id) override;
    void RefreshGains();
    void OnGlobalAuto();
    void OnManual();
    void OnRoi();
    void OnWhiteBalance();
    void OnDefaults();

protected:
    void OnSliderMoved(int id, int position) override;

private:
    bool SamCamera() const;
    void ApplyMode(int mode);

    int m_red = 128, m_blue = 128, m_green = 64;
};

// Three gains of a network camera (parameters 19, 20, 21).
class CCameraNetGainWBDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAWB"); }
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    // A camera notice of 19, 20 or 21, unless that slider is being dragged.
    void OnNetGainChanged(int id, int value);
    void OnDefaults();
    // The one push, the automatic box and the mode radios of the forms that have them.
    virtual void OnWhiteBalance() {}
    virtual void OnAutoWhiteBalance() {}
    virtual void OnModeChosen(int /*mode*/) {}

    bool Dragging(int channel) const { return m_dragging[channel]; }
    bool Settable(int channel) const { return m_settable[channel] != 0; }

protected:
    void OnSliderMoved(int id, int position) override;
    void OnSliderReleased(int id) override;
    bool GainCamera() const;
    // The radios' mode: 1 Global Auto, 0 Manual, 2 ROI; -1 when none is checked.
    int ShownMode() const;
    void ShowMode(int mode);

    bool m_dragging[3] = {false, false, false};
    int m_settable[3] = {0, 0, 0};
};

class CCameraNetOnceGainWBDlg : public CCameraNetGainWBDlg
{
public:
    using CCameraNetGainWBDlg::CCameraNetGainWBDlg;
    int TemplateId() const override { return 1375; }
    void CreateControls() override;
    void SetupFromCamera() override;
    void OnWhiteBalance() override;
};

class CCameraNetCheckGainWBDlg : public CCameraNetGainWBDlg
{
public:
    using CCameraNetGainWBDlg::CCameraNetGainWBDlg;
    int TemplateId() const override { return 1376; }
    void CreateControls() override;
    void SetupFromCamera() override;
    void OnAutoWhiteBalance() override;
};

class CCameraNetHisWBDlg : public CCameraNetGainWBDlg
{
public:
    using CCameraNetGainWBDlg::CCameraNetGainWBDlg;
    int TemplateId() const override { return 1607; }
    void CreateControls() override;
    void SetupFromCamera() override;
    void OnModeChosen(int mode) override;
};
