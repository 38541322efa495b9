#pragma once
// The grid's dialogs: the spacing of a divided grid, and the names of presets.

#include "ui/Dialog.h"
#include "ui/NameDlg.h"
#include "view/GridPresets.h"

#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

// Asks for the spacing of a divided grid: whole pixels, or a length in a unit.
class CDivideDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kValueEditId = 1039;
    static constexpr int kUnitBoxId = 1143;

    // `uncalibrated`: only pixels can be chosen.
    // `countsOnly`: the lines are given by their number alone, never by a length.
    CDivideDlg(bool uncalibrated, bool countsOnly, QWidget* parent = nullptr);

    bool PixelMode() const { return m_pixelMode; }
    int PixelSpacing() const { return m_pixelSpacing; }
    // A length in metres.
    double LengthSpacing() const { return m_lengthSpacing; }

    QLineEdit* ValueEdit() const { return m_edit; }
    QComboBox* UnitBox() const { return m_units; }
    QPushButton* OkButton() const { return m_ok; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void OnValueChanged();

    bool m_uncalibrated;
    bool m_countsOnly;
    bool m_pixelMode = true;
    int m_pixelSpacing = 0;
    double m_lengthSpacing = 0.0;
    QLineEdit* m_edit;
    QComboBox* m_units;
    QPushButton* m_ok = nullptr;
};

// The name of a new preset: required, at most 255 characters, unlike every
// existing preset's name.
class CGridPresetNameDlg : public CNameDlg
{
    Q_OBJECT
public:
    CGridPresetNameDlg(const std::vector<GridPreset>& presets, QWidget* parent = nullptr);

protected:
    void OnOK() override;

private:
    const std::vector<GridPreset>& m_presets;
};

// A preset's new name: neither the text of "ids_fset" nor another preset's name.
class CGridPresetRenameDlg : public CNameDlg
{
    Q_OBJECT
public:
    CGridPresetRenameDlg(const std::vector<GridPreset>& presets, int index, QWidget* parent = nullptr);

protected:
    void OnOK() override;

private:
    const std::vector<GridPreset>& m_presets;
    int m_index;
};
