#pragma once
// The groups that choose how the camera delivers its picture: colour or grey,
// conversion gain, bit depth and pixel format, and the flips and rotation made in
// the camera itself.

#include "camera/BalanceGroupDlg.h"

#include <cstdint>

// Colour or grey output of every camera path but the fbs bridge.
class CCameraModeDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 445; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAMODE"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;
    void ReloadValues(int resetMode) override;

    void OnColour(bool grey);

private:
    // The camera's mode; false when it could not be read (the radios stay).
    bool ReadGrey(bool& grey) const;
    void ShowMode();
};

// The fbs bridge's colour mode: fbs value 1 is 0 colour, 1 grey, 2 negative.
class CCameraModeFbsDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 499; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAMODE"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;

    void OnMode(int mode);

private:
    bool Usable() const;
};

// Conversion gain of camera-SDK cameras: option 25 is 0 LCG, 1 HCG, 2 HDR.
class CCameraCGDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 115; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERACG"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int /*resetMode*/) override { SetupFromCamera(); }

    void OnGain(int value);

private:
    std::uint64_t ModelFlags() const;
};

// What the bit-depth and pixel-format groups share: the model of the camera and
// the groups whose ranges follow the sample depth.
class CSampleDepthDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;

protected:
    std::uint64_t ModelFlags() const;
    // A camera whose model record names a model.
    bool NamesModel() const;
    // The format type of the pane's camera state (1 bit depth, 2 pixel format).
    int FormatType() const;
    // The ranges of the black-level, black-balance, flat- and dark-field groups and
    // the precise frame rate follow the new depth, and the capture formats too.
    void NotifyDepthChanged();
};

// 8 bits or the sensor's depth (option 6).
class CCameraBitDepthDlg : public CSampleDepthDlg
{
public:
    using CSampleDepthDlg::CSampleDepthDlg;
    int TemplateId() const override { return 1370; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERABITDEPTH"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int /*resetMode*/) override { SetupFromCamera(); }

    void OnDepth(bool high);

private:
    // Labels a radio with "ids_bits" filled with the depth; a text that is empty or
    // has no field leaves the label as it was.
    void LabelDepth(int id, int depth);
};

// RAW8, the sensor's high-bit RAW, YUV411, YUV422 or RGB888 (option 26).
class CCameraPixelFormatDlg : public CSampleDepthDlg
{
public:
    using CSampleDepthDlg::CSampleDepthDlg;
    int TemplateId() const override { return 1563; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAPIXELFORMAT"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int /*resetMode*/) override { SetupFromCamera(); }

    // The radio's control id.
    void OnFormat(int id);
};

// Horizontal (1396) and vertical (1398) mirroring in the camera.
class CCameraFlipDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 444; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAFLIP"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;
    void ReloadValues(int resetMode) override;

    void OnFlip(bool vertical);

private:
    void ReadStates();
    // The main window the live view's rectangles are refreshed through.
    void PostLiveFlip(int which);
};

// 0, 90, 180 or 270 degrees of a camera-SDK camera (option 24).
class CCameraRotateDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 1560; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAROTATE"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;
    void ReloadValues(int resetMode) override;

    void OnRotate(int degrees);

private:
    // Option 24, starting from 0.
    int ReadRotation() const;
};
