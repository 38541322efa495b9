#pragma once
// The two modal dialogs of the automatic count's options: a category's colours
// and size limits (template 481), and the process-wide count settings
// (template 1720).

#include "counting/presets/CountPresetRecords.h"
#include "view/counting/CountRecords.h"
#include "ui/Dialog.h"

class CColorButton;
class CCountAutoDlg;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
struct CountGlobals;

class CCountOptionDlg : public CDialog
{
    Q_OBJECT
public:
    CCountOptionDlg(CCountAutoDlg* owner, std::uint32_t objectColor, const CountExtra& extra,
                    QWidget* parent = nullptr);

    std::uint32_t ObjectColor() const { return m_objectColor; }
    const CountExtra& Extra() const { return m_extra; }

    // Puts the colour and the extra into the controls (also after a preset).
    void LoadControls();
    // Validates the controls into the members; false (with the message shown and
    // the focus on the edit) for a limit that is not a number.
    bool ReadControls();

    // The preset button's command: save, manage or apply (an item id of menu 349).
    void OnPresetCommand(UINT id);
    void SavePreset();
    void ApplyPreset(std::size_t index);
    const std::vector<CountOptionsSave>& Presets() const { return m_presets; }
    QPushButton* PresetButton() const { return m_preset; }
    QPushButton* OkButton() const { return m_ok; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void EnableOk() const;
    bool ReadLimits(QCheckBox* box, QLineEdit* minEdit, QLineEdit* maxEdit, std::int32_t& enabled,
                    QString& minText, QString& maxText, double& minValue, double& maxValue);

    CColorButton* m_labelColorButton;
    CColorButton* m_objectColorButton;
    CCountAutoDlg* m_owner;
    std::uint32_t m_objectColor;
    CountExtra m_extra;
    QCheckBox* m_area;
    QLineEdit* m_minArea;
    QLineEdit* m_maxArea;
    QCheckBox* m_perimeter;
    QLineEdit* m_minPerimeter;
    QLineEdit* m_maxPerimeter;
    QPushButton* m_preset;
    QPushButton* m_ok = nullptr;
    std::vector<CountOptionsSave> m_presets;
};

class CCountGlobalDlg : public CDialog
{
    Q_OBJECT
public:
    // OK stores the choices in `counting` and the profile.
    explicit CCountGlobalDlg(CountGlobals& counting, QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    CountGlobals& m_counting;
    QComboBox* m_outline;
    QComboBox* m_shape;
    QCheckBox* m_withHoles;
    QComboBox* m_labelMethod;
    QComboBox* m_labelType;
};
