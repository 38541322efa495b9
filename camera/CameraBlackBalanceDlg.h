#pragma once
// The black offsets of SDK cameras: three (red, green, blue) for a colour camera,
// one sent three times for a monochrome camera. The range follows the sample
// depth the camera delivers.

#include "camera/BalanceGroupDlg.h"

class CCameraAbbBaseDlg : public CBalanceGroupDlg
{
public:
    CCameraAbbBaseDlg(const CameraState& state, bool rgb) : CBalanceGroupDlg(state), m_rgb(rgb) {}
    int TemplateId() const override { return m_rgb ? 549 : 550; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAABB"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int /*resetMode*/) override { SetupFromCamera(); }
    LRESULT OnMessage(Message& m) override;
    void OnBlackBalance();
    void OnDefaults();

    bool IsRgb() const { return m_rgb; }
    static void OffsetCallback(const unsigned short offset[3], void* context);

protected:
    void OnSliderMoved(int id, int position) override;

private:
    bool SdkCamera() const; // kind 1 with a camera object
    void ShowOffsets(const unsigned short offset[3]);

    const bool m_rgb;
};

class CCameraAbbRgbDlg : public CCameraAbbBaseDlg
{
public:
    explicit CCameraAbbRgbDlg(const CameraState& state) : CCameraAbbBaseDlg(state, true) {}
};

class CCameraAbbMonoDlg : public CCameraAbbBaseDlg
{
public:
    explicit CCameraAbbMonoDlg(const CameraState& state) : CCameraAbbBaseDlg(state, false) {}
};
