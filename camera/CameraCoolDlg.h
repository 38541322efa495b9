#pragma once
// The cooling group of cooled cameras: the thermoelectric cooler switched on and
// off, its target temperature in the program's temperature unit, the cooler's
// power and the fan speed; and the heater group with the heater's level. Both talk
// to camera-SDK cameras only; the camera keeps every value.

#include "camera/BalanceGroupDlg.h"

class QLineEdit;
class QRadioButton;

class CCameraCoolDlg : public CBalanceGroupDlg
{
    Q_OBJECT
public:
    // The power text refreshes on this timer while the group is expanded.
    static constexpr int kPowerTimer = 1;
    static constexpr int kPowerPeriodMs = 2000;

    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 1380; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERACOOL"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int /*resetMode*/) override { SetupFromCamera(); }
    LRESULT OnMessage(Message& m) override;
    void OnTimer(int id) override;

    // The label shows the program's unit; the target is shown in it again.
    void RefreshTemperatureUnit();
    void ShowTargetTemperature();
    void UpdateTecPower();
    // Sends the typed target to the camera, or says why not.
    void ApplyTargetTemperature();

    void OnTecOn() { OnTecSwitched(true); }
    void OnTecOff() { OnTecSwitched(false); }
    bool IsEdited() const { return m_edited; }

protected:
    void OnSliderMoved(int id, int position) override;

private:
    std::uint64_t ModelFlags() const;
    bool Has(std::uint64_t flag) const { return (ModelFlags() & flag) != 0; }
    QLineEdit* TargetEdit() const;
    QRadioButton* Radio(int id) const;
    void OnTecSwitched(bool on);
    void OnTargetEdited();
    // The radios and the edit after the camera's word on its cooler.
    void ShowTecState(bool on);

    QString m_label;     // the target label as translated, without its unit
    bool m_edited = false;
    bool m_settingText = false;
};

class CCameraHeatDlg : public CBalanceGroupDlg
{
    Q_OBJECT
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 282; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERACOOL"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int /*resetMode*/) override { SetupFromCamera(); }

protected:
    void OnSliderMoved(int id, int position) override;
};
