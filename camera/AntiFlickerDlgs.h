#pragma once
// The anti-flicker groups: the power-line frequency the camera should keep its
// exposure times in step with (50 Hz, 60 Hz or none). After a change the group
// that shows the exposure is told to read it again.

#include "camera/BalanceGroupDlg.h"
#include "camera/BridgeExposureText.h"

#include <optional>

// Camera-SDK cameras.
class CCameraLsDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 443; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERALS"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int resetMode) override;
    void OnChoice(int radioId);

    // The note of static 1104 (English only, never translated).
    static QString NoteText();

private:
    void ReadCamera();
};

// Network and video-class cameras.
class CCameraLsUvcDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 1281; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERALS"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;
    void OnChoice(int radioId);

private:
    bool AntiFlickerUnsupported() const;
    // The choice the video-class camera holds, when it can be read.
    std::optional<FlickerChoice> ReadVideoClass() const;
    void ShowChoice(std::optional<FlickerChoice> choice);
    void EnableRadios(bool on);
};

// Posts the group re-read message to the window holding the exposure controls
// the anti-flicker group of the pane is paired with.
void PostExposureReread(CCameraBaseDlg* antiFlicker, int lParam);
