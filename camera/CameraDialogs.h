#pragma once
// The camera pane's member groups. Each is a small camera group with its template
// id and name and the controls it is made of; what a group does with its camera
// comes with that group. The pane gives most of them their layout lists.

#include "camera/CameraBaseDlg.h"

// A group whose controls are the ones its layout list names plus `extras`.
#define NORVANE_CAMERA_GROUP(Class, templateId, templateName)                         \
    class Class : public CCameraBaseDlg                                                \
    {                                                                                  \
    public:                                                                            \
        using CCameraBaseDlg::CCameraBaseDlg;                                          \
        int TemplateId() const override { return templateId; }                         \
        QString TemplateName() const override { return QStringLiteral(templateName); } \
        void CreateControls() override;                                                \
    };

NORVANE_CAMERA_GROUP(CCameraPreviewDlg, 449, "IDD_CAMERATRIGGER")
NORVANE_CAMERA_GROUP(CCameraNetOnceWBDlg, 1295, "IDD_CAMERAWB")
NORVANE_CAMERA_GROUP(CCameraNetCheckWBDlg, 1299, "IDD_CAMERAWB")
NORVANE_CAMERA_GROUP(CCameraNetOnceGainWBDlg, 1375, "IDD_CAMERAWB")
NORVANE_CAMERA_GROUP(CCameraNetHisWBDlg, 1607, "IDD_CAMERAWB")
NORVANE_CAMERA_GROUP(CCameraNetCheckGainWBDlg, 1376, "IDD_CAMERAWB")
NORVANE_CAMERA_GROUP(CCameraWBUvcDlg, 1277, "IDD_CAMERAWB")
NORVANE_CAMERA_GROUP(CCameraWBRgbgainDlg, 1357, "IDD_CAMERAWB")
NORVANE_CAMERA_GROUP(CCameraWBFbsNxpDlg, 1373, "IDD_CAMERAWB")
NORVANE_CAMERA_GROUP(CCameraWBHisDlg, 1607, "IDD_CAMERAWB")
NORVANE_CAMERA_GROUP(CCameraWBSamDlg, 1647, "IDD_CAMERAWB")
NORVANE_CAMERA_GROUP(CCameraHSBDlg, 441, "IDD_CAMERAHSB")
NORVANE_CAMERA_GROUP(CCameraHSBUvcDlg, 1286, "IDD_CAMERAHSB")
NORVANE_CAMERA_GROUP(CCameraHSBFbsDlg, 502, "IDD_CAMERAHSB")
NORVANE_CAMERA_GROUP(CCameraExposureUvcDlg, 1283, "IDD_CAMERAEXPOSURE")
NORVANE_CAMERA_GROUP(CCameraExposureFbsHisSamDlg, 501, "IDD_CAMERAEXPOSURE")
NORVANE_CAMERA_GROUP(CCameraExposureDlg, 125, "IDD_CAMERAEXPOSURE")
NORVANE_CAMERA_GROUP(CCameraLsUvcDlg, 1281, "IDD_CAMERALS")
NORVANE_CAMERA_GROUP(CCameraLsDlg, 443, "IDD_CAMERALS")
NORVANE_CAMERA_GROUP(CCameraHistogramDlg, 127, "IDD_CAMERAHISTOGRAM")
NORVANE_CAMERA_GROUP(CCameraSpeedDlg, 126, "IDD_CAMERASPEED")
NORVANE_CAMERA_GROUP(CCameraPreciseDlg, 1645, "IDD_CAMERASPEED")
NORVANE_CAMERA_GROUP(CCameraBpsDlg, 1269, "IDD_CAMERASPEED")
NORVANE_CAMERA_GROUP(CCameraLightSourceDlg, 1717, "IDD_CAMERALIGHTSOURCE")
NORVANE_CAMERA_GROUP(CCameraCodecDlg, 1591, "IDD_CAMERACODEC")
NORVANE_CAMERA_GROUP(CCameraModeDlg, 445, "IDD_CAMERAMODE")
NORVANE_CAMERA_GROUP(CCameraFlipDlg, 444, "IDD_CAMERAFLIP")
NORVANE_CAMERA_GROUP(CCameraSampleDlg, 446, "IDD_CAMERASAMPLE")
NORVANE_CAMERA_GROUP(CCameraPresetDlg, 1250, "IDD_CAMERAPRESET")
NORVANE_CAMERA_GROUP(CCameraRotateDlg, 1560, "IDD_CAMERAROTATE")
NORVANE_CAMERA_GROUP(CCameraModeFbsDlg, 499, "IDD_CAMERAMODE")
NORVANE_CAMERA_GROUP(CCameraBitDepthDlg, 1370, "IDD_CAMERABITDEPTH")
NORVANE_CAMERA_GROUP(CCameraPixelFormatDlg, 1563, "IDD_CAMERAPIXELFORMAT")
NORVANE_CAMERA_GROUP(CCameraDfcDlg, 1348, "IDD_CAMERADFC")
NORVANE_CAMERA_GROUP(CCameraFfcDlg, 1565, "IDD_CAMERAFFC")
NORVANE_CAMERA_GROUP(CCameraMiscMicroDlg, 1578, "IDD_CAMERAMISC")
NORVANE_CAMERA_GROUP(CCameraMiscAstroDlg, 1292, "IDD_CAMERAMISC")
NORVANE_CAMERA_GROUP(CCameraMiscUvcNetDlg, 1289, "IDD_CAMERAMISC")
NORVANE_CAMERA_GROUP(CCameraMiscFbsDlg, 503, "IDD_CAMERAMISC")
NORVANE_CAMERA_GROUP(CCameraRoiDlg, 1371, "IDD_CAMERAROI")
NORVANE_CAMERA_GROUP(CCameraFormatDlg, 1549, "IDD_CAMERAFORMAT")
NORVANE_CAMERA_GROUP(CCameraCoolDlg, 1380, "IDD_CAMERACOOL")
NORVANE_CAMERA_GROUP(CCameraHeatDlg, 282, "IDD_CAMERACOOL")
NORVANE_CAMERA_GROUP(CCameraLiveStackDlg, 1550, "IDD_CAMERALIVESTACK")
NORVANE_CAMERA_GROUP(CCameraBlackLevelDlg, 1553, "IDD_CAMERABLACKLEVEL")
NORVANE_CAMERA_GROUP(CCameraUsmDlg, 1579, "IDD_CAMERAUSM")
NORVANE_CAMERA_GROUP(CCameraNrDlg, 1695, "IDD_CAMERANR")
NORVANE_CAMERA_GROUP(CCameraCGDlg, 115, "IDD_CAMERACG")
NORVANE_CAMERA_GROUP(CCameraBinningDlg, 104, "IDD_CAMERABINNING")
NORVANE_CAMERA_GROUP(CCameraAfDlg, 1580, "IDD_CAMERAAF")
NORVANE_CAMERA_GROUP(CCameraAfdmDlg, 1721, "IDD_CAMERAAF")
NORVANE_CAMERA_GROUP(CCameraMotorDlg, 1592, "IDD_CAMERAMOTOR")
NORVANE_CAMERA_GROUP(CCameraDynamicDefectDlg, 1727, "IDD_CAMERADYNAMIC_DEFECT")
NORVANE_CAMERA_GROUP(CCameraHdrDlg, 1728, "IDD_HDR")

#undef NORVANE_CAMERA_GROUP

// The white-balance group of colour temperature and tint; its template depends on
// the interface language.
class CCameraWBTemptintDlg : public CCameraBaseDlg
{
public:
    using CCameraBaseDlg::CCameraBaseDlg;
    int TemplateId() const override;
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAWB"); }
    void CreateControls() override;
};

// The template of CCameraWBTemptintDlg for a language code.
int TemptintTemplateFor(const QString& languageCode);

// The trigger group: the capture group of device types 8 (mode 1) and 13 (mode 0).
class CCameraTriggerDlg : public CCameraBaseDlg
{
public:
    CCameraTriggerDlg(const CameraState& state, int mode) : CCameraBaseDlg(state), m_mode(mode) {}
    int TemplateId() const override { return m_mode == 1 ? 1381 : 1689; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERATRIGGER"); }
    void CreateControls() override;
    int Mode() const { return m_mode; }

private:
    int m_mode;
};

// The black-balance groups of a colour (colour argument 1) and a monochrome camera.
class CCameraAbbBaseDlg : public CCameraBaseDlg
{
public:
    CCameraAbbBaseDlg(const CameraState& state, int colour) : CCameraBaseDlg(state), m_colour(colour) {}
    int TemplateId() const override { return m_colour ? 549 : 550; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAABB"); }
    void CreateControls() override;

private:
    int m_colour;
};

class CCameraAbbRgbDlg : public CCameraAbbBaseDlg
{
public:
    explicit CCameraAbbRgbDlg(const CameraState& state) : CCameraAbbBaseDlg(state, 1) {}
};

class CCameraAbbMonoDlg : public CCameraAbbBaseDlg
{
public:
    explicit CCameraAbbMonoDlg(const CameraState& state) : CCameraAbbBaseDlg(state, 0) {}
};
