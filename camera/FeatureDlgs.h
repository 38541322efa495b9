#pragma once
// Black level, sharpening, noise reduction and binning of SDK cameras. Every
// change goes to the camera at once; nothing is stored.

#include "camera/BalanceGroupDlg.h"

class CCameraBlackLevelDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 1553; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERABLACKLEVEL"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int /*resetMode*/) override { SetupFromCamera(); }
    // The bit depth changed (WM_USER+105): the range follows.
    LRESULT OnMessage(Message& m) override;

protected:
    void OnSliderMoved(int id, int position) override;

private:
    int Maximum() const;
};

// One strength slider: sharpening (option 30, 0..500) or noise reduction (53, 0..100).
class CStrengthGroupDlg : public CBalanceGroupDlg
{
public:
    CStrengthGroupDlg(const CameraState& state, unsigned option, int maximum);
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int /*resetMode*/) override { SetupFromCamera(); }

protected:
    void OnSliderMoved(int id, int position) override;

private:
    const unsigned m_option;
    const int m_maximum;
};

class CCameraUsmDlg : public CStrengthGroupDlg
{
public:
    explicit CCameraUsmDlg(const CameraState& state);
    int TemplateId() const override { return 1579; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAUSM"); }
    void CreateControls() override;
};

class CCameraNrDlg : public CStrengthGroupDlg
{
public:
    explicit CCameraNrDlg(const CameraState& state);
    int TemplateId() const override { return 1695; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERANR"); }
    void CreateControls() override;
};

// Binning factor ("Number:") and method ("Method:"), applied with the live geometry.
class CCameraBinningDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 104; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERABINNING"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int resetMode) override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;
    // The live source's binning setter of this group (replaceable in tests; null
    // restores the live source's own).
    void SetBinningSetter(void (*setter)(int value, bool force));

private:
    void OnChosen();
    void ApplyBinning(int value, bool force) const;
    void (*m_binningSetter)(int value, bool force) = nullptr; // null: the live source's
};
