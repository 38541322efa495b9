#pragma once
// Edits one magnification of a table in place: its name, its resolution (pixels
// per metre, as typed) and the unit it was calibrated in.

#include "core/Magnifications.h"
#include "ui/Dialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class CMagEditDlg : public CDialog
{
    Q_OBJECT
public:
    // The magnification's name, its resolution and the resolution's unit.
    static constexpr int kNameId = 1147, kResolutionId = 1057, kUnitsId = 1143;

    CMagEditDlg(MagnificationTable& table, int index, QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    MagnificationTable& m_table;
    int m_index;
    QComboBox* m_name;
    QLineEdit* m_resolution;
    QComboBox* m_units;
};
