#pragma once
// Colour adjustment (hue, saturation, brightness, contrast, gamma), the
// miscellaneous options of SDK and network cameras, HDR and dynamic defect
// correction. Every change goes to the camera at once; nothing is stored.

#include "camera/BalanceGroupDlg.h"

// Hue, saturation, brightness, contrast and gamma of SDK and network cameras.
class CCameraHSBDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 441; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAHSB"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int resetMode) override;

    // A camera notice of parameters 6 to 10, shown unless that slider is held.
    void OnNetParamChanged(int id, int value);
    void OnDefaults();
    bool Dragging(int sliderId) const;

protected:
    void OnSliderMoved(int id, int position) override;
    void OnSliderReleased(int id) override;

private:
    bool Attached() const;
    void Show(int index, int value);
    bool m_dragging[5] = {};
};

// The same five values of video-class cameras (through their interfaces or the his
// chip's values) and of network cameras that behave like them. Only what the
// camera offers is enabled; the rest stays at the standard range.
class CCameraHSBUvcDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 1286; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAHSB"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;

    void OnNetParamChanged(int id, int value);
    void OnDefaults();
    bool Supported(int sliderId) const;
    bool Dragging(int sliderId) const;

protected:
    void OnSliderMoved(int id, int position) override;
    void OnSliderReleased(int id) override;

private:
    bool VideoPath() const; // kind 3 without the fbs chip
    void Clear();
    void SetupVideoClass();
    void SetupNetwork();
    void ApplyEnables();
    void Send(int index, int value);
    void Show(int index, int value);

    bool m_dragging[5] = {};
    bool m_supported[5] = {};
    int m_defaults[5] = {};
};

// Saturation, contrast and gamma of the fbs bridge chip.
class CCameraHSBFbsDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 502; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAHSB"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;
    void OnDefaults();

protected:
    void OnSliderMoved(int id, int position) override;

private:
    bool Fbs() const;
};

// Negative, demosaic, tone curve, low noise, anti shutter effect and high
// full-well capacity of SDK and network cameras; the microscope form has the tone
// curve and the anti shutter effect, the astronomy form the full-well box.
class CCameraMiscBaseDlg : public CBalanceGroupDlg
{
public:
    CCameraMiscBaseDlg(const CameraState& state, bool microscope);
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAMISC"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int resetMode) override;
    void OnDefaults();

private:
    std::uint64_t ModelFlags() const;
    bool ColourModel() const;
    void FillDemosaic(bool colourModel);
    // Checks the box from the option, or unchecks and disables it when unreadable.
    void ReadBox(int id, unsigned option);
    void OnNegative();
    void OnToneChosen(int index);
    void OnDemosaicChosen(int index);
    void OnBox(int id, unsigned option);

    const bool m_microscope;
    int m_demosaicItems = -1; // 4 for the colour list, 1 for "ids_na"
};

class CCameraMiscMicroDlg : public CCameraMiscBaseDlg
{
public:
    explicit CCameraMiscMicroDlg(const CameraState& state) : CCameraMiscBaseDlg(state, true) {}
    int TemplateId() const override { return 1578; }
};

class CCameraMiscAstroDlg : public CCameraMiscBaseDlg
{
public:
    explicit CCameraMiscAstroDlg(const CameraState& state) : CCameraMiscBaseDlg(state, false) {}
    int TemplateId() const override { return 1292; }
};

// Sharpness, denoise and the negative image of video-class and network cameras.
class CCameraMiscUvcNetDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 1289; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAMISC"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;

    // A camera notice of parameter 18 or 22, shown unless that slider is held.
    void OnNetParamChanged(int id, int value);
    void OnDefaults();
    bool SharpnessDragging() const { return m_sharpnessDragging; }
    bool DenoiseDragging() const { return m_denoiseDragging; }

protected:
    void OnSliderMoved(int id, int position) override;
    void OnSliderReleased(int id) override;

private:
    void Clear();
    void SetupVideoClass();
    void SetupNetwork();
    void Finish(bool defaultsOn);
    void SendSharpness(int value);
    void OnNegative();
    bool VideoPath() const; // kind 3 without the fbs chip
    void* CaptureHandle() const;

    bool m_sharpnessDragging = false, m_denoiseDragging = false;
    bool m_sharpnessSupported = false, m_denoiseSupported = false;
    int m_sharpnessDefault = 0, m_denoiseDefault = 0, m_denoise = 0;
};

// Sharpness and denoise of the fbs bridge chip.
class CCameraMiscFbsDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 503; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAMISC"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;
    void OnDefaults();

protected:
    void OnSliderMoved(int id, int position) override;

private:
    bool Fbs() const;
};

// The capture library's property and format dialogs of a video-class camera,
// asked for through the main frame.
class CCameraFormatDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 1549; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAFORMAT"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;

private:
    bool Offered() const;
    void Post(unsigned command);
};

// HDR of SDK cameras: threshold and K packed in option 87, B in option 88.
class CCameraHdrDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 1728; }
    QString TemplateName() const override { return QStringLiteral("IDD_HDR"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int resetMode) override;
    void OnDefaults();

protected:
    void OnSliderMoved(int id, int position) override;
};

// Dynamic defect correction of SDK cameras: threshold and value packed in option 86.
class CCameraDynamicDefectDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 1727; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERADYNAMIC_DEFECT"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int resetMode) override;
    void Send(int threshold, int value);

protected:
    void OnSliderMoved(int id, int position) override;

private:
    void Show(int packed);
};
