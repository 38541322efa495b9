#pragma once
// The region group of the camera pane: applies the region drawn in the live view
// to the camera or returns to the full frame, shows the region's size on a button
// that opens the numeric region dialog, and offers the region presets of the
// camera's current resolution in its preset menu (the default region, a chosen
// preset, saving the camera's region as a preset and managing the presets).

#include "camera/CameraBaseDlg.h"
#include "camera/RoiPresets.h"

#include <QPushButton>

#include <cstdint>
#include <memory>

class QMenu;
class CCameraRoiDlg;

// The size button: its text (at most 15 characters) drawn centred on the group's
// background, without access keys.
class CRoiButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    static constexpr int kMaxTextLength = 15;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The "Preset" button: a click shows the group's preset menu and hands the chosen
// command to the group.
class CMFCMenuButtonPreset : public QPushButton
{
    Q_OBJECT
public:
    CMFCMenuButtonPreset(CCameraRoiDlg* group, QWidget* parent);

private:
    CCameraRoiDlg* m_group;
};

class CCameraRoiDlg : public CCameraBaseDlg
{
    Q_OBJECT
public:
    static constexpr int kSizeId = 1572;
    static constexpr int kApplyId = 1464;
    static constexpr int kMaximumId = 1054;
    static constexpr int kPresetId = 1462;
    // The menu resource of the preset button.
    static constexpr unsigned kPresetMenuId = 1432;

    using CCameraBaseDlg::CCameraBaseDlg;
    int TemplateId() const override { return 1371; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAROI"); }
    void CreateControls() override;
    void SetupFromCamera() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;
    void ReloadValues(int resetMode) override;
    void RelayoutControls() override;

    // The size button shows the live region's size as "<width> x <height>"; the
    // text stays while no region can be had.
    void UpdateRoiSizeText();

    // The buttons' commands.
    void OnApply();
    void OnMaximum();
    void OnSizeButton();

    // The preset menu as it shows now (translated, "&Save..." and "&Load" filled
    // in); the caller owns it.
    std::unique_ptr<QMenu> BuildPresetMenu();
    // A command of the preset menu.
    void OnPresetCommand(unsigned commandId);

    const RoiPresetList& Presets() const { return m_presets; }

private:
    QPushButton* Button(int id) const;
    int Kind() const;
    camsdk::ICameraDevice* SdkCamera() const;
    bool TriggerIdle() const;
    void ReloadPresets();
    void ApplyOrClear(bool set);
    // The camera's region at its current resolution; false when none is set.
    bool CameraRegion(unsigned& x, unsigned& y, unsigned& width, unsigned& height) const;
    void SavePreset();
    void ManagePresets();

    RoiPresetList m_presets;
};
