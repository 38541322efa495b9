#pragma once
// The camera pane's member groups. Each is a small camera group with its template
// id and name and the controls it is made of; what a group does with its camera
// comes with that group. The pane gives most of them their layout lists.

#include "camera/AntiFlickerDlgs.h"
#include "camera/CameraBaseDlg.h"
#include "camera/CameraBlackBalanceDlg.h"
#include "camera/CameraCoolDlg.h"
#include "camera/CameraCorrectionDlgs.h"
#include "camera/CameraWhiteBalanceDlgs.h"
#include "camera/ColourMiscDlgs.h"
#include "camera/FeatureDlgs.h"
#include "camera/CameraExposureDlg.h"
#include "camera/CameraFocusDlgs.h"
#include "camera/CameraHistogramDlg.h"
#include "camera/CameraPresetDlg.h"
#include "camera/CameraRoiDlg.h"
#include "camera/CameraSampleFormatDlgs.h"
#include "camera/CameraPreviewDlg.h"
#include "camera/CameraTriggerDlg.h"
#include "camera/VideoExposureDlgs.h"

// A group whose controls are the ones its layout list names plus `extras`; the _EX
// form adds members: the entry points the pane calls, which do their work once the
// group's own behaviour is built.
#define NORVANE_CAMERA_GROUP_EX(Class, templateId, templateName, ...)                \
    class Class : public CCameraBaseDlg                                                \
    {                                                                                  \
    public:                                                                            \
        using CCameraBaseDlg::CCameraBaseDlg;                                          \
        int TemplateId() const override { return templateId; }                         \
        QString TemplateName() const override { return QStringLiteral(templateName); } \
        void CreateControls() override;                                                \
        __VA_ARGS__                                                                    \
    };
#define NORVANE_CAMERA_GROUP(Class, templateId, templateName)                         \
    class Class : public CCameraBaseDlg                                                \
    {                                                                                  \
    public:                                                                            \
        using CCameraBaseDlg::CCameraBaseDlg;                                          \
        int TemplateId() const override { return templateId; }                         \
        QString TemplateName() const override { return QStringLiteral(templateName); } \
        void CreateControls() override;                                                \
    };

NORVANE_CAMERA_GROUP(CCameraSpeedDlg, 126, "IDD_CAMERASPEED")
NORVANE_CAMERA_GROUP(CCameraPreciseDlg, 1645, "IDD_CAMERASPEED")
NORVANE_CAMERA_GROUP(CCameraBpsDlg, 1269, "IDD_CAMERASPEED")
NORVANE_CAMERA_GROUP_EX(CCameraLightSourceDlg, 1717, "IDD_CAMERALIGHTSOURCE",
    void OnNetLevelChanged(int /*id*/, int /*value*/) {})
NORVANE_CAMERA_GROUP(CCameraCodecDlg, 1591, "IDD_CAMERACODEC")
NORVANE_CAMERA_GROUP(CCameraSampleDlg, 446, "IDD_CAMERASAMPLE")

#undef NORVANE_CAMERA_GROUP
#undef NORVANE_CAMERA_GROUP_EX


// Writes a bit rate into a text control: 0 as "0", the plain value behind a his
// bridge (bridge flag 0x10), else kilobits made megabits with one decimal.
void FormatBitRate(CCameraBaseDlg* dialog, int controlId, int value);
