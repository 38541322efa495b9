#pragma once
// The preset group of the camera pane: the factory settings and the presets a
// camera of the SDK keeps itself, listed in one combo. The user saves the current
// settings as a new preset, loads the chosen item, overwrites a preset with the
// current settings or manages the list (CPresetManDlg). The group keeps no copy of
// the presets: every refresh asks the camera.

#include "camera/CameraBaseDlg.h"
#include "ui/NameDlg.h"

#include <cstdint>

class QComboBox;
class QPushButton;

namespace camsdk {
class ICameraPresets;
}

class CCameraPresetDlg : public CCameraBaseDlg
{
    Q_OBJECT
public:
    static constexpr int kComboId = 1143;
    static constexpr int kSaveId = 1324;
    static constexpr int kLoadId = 1326;
    static constexpr int kOverwriteId = 1330;
    static constexpr int kManagementId = 1335;

    using CCameraBaseDlg::CCameraBaseDlg;
    int TemplateId() const override { return 1250; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAPRESET"); }
    void CreateControls() override;
    void SetupFromCamera() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;

    // Refills the combo (the factory item, then the camera's presets) and selects
    // `selection` (0 when out of range).
    void RefreshPresets(int selection);
    // Overwrite and Load for the combo's selection.
    void UpdatePresetButtons();

    // The buttons' commands.
    void OnSave();
    void OnLoad();
    void OnOverwrite();
    void OnManagement();

private:
    QComboBox* Combo() const;
    QPushButton* Button(int id) const;
    int Kind() const;
    bool IsSdkCamera() const;
    // The factory item may be loaded: the trigger group idles and none of `busy`
    // is set.
    bool FactoryLoadAllowed(std::uint32_t busy) const;
};

// Names a new preset: at most 127 characters, neither the factory item's text nor
// the name of a preset the camera already keeps.
class CCameraPresetNameDlg : public CNameDlg
{
    Q_OBJECT
public:
    CCameraPresetNameDlg(camsdk::ICameraPresets* presets, QWidget* parent = nullptr);

protected:
    void OnOK() override;

private:
    camsdk::ICameraPresets* m_presets;
};
