#pragma once
// Asks for a new user length unit: its name, symbol and how many of it make one
// metre. OK is enabled only while the entry could be added.

#include "measure/units/LengthUnitTable.h"
#include "ui/Dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CAddunitDlg : public CDialog
{
    Q_OBJECT
public:
    explicit CAddunitDlg(const LengthUnitSlots& table, QWidget* parent = nullptr);

    QString Name() const { return m_nameText; }
    QString Symbol() const { return m_symbolText; }
    double Ratio() const { return m_ratio; }

    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* RatioEdit() const { return m_ratioEdit; }
    QLineEdit* SymbolEdit() const { return m_symbol; }
    QPushButton* OkButton() const { return m_ok; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    bool Validate(bool withMessages);

    const LengthUnitSlots& m_table;
    QLineEdit* m_name;
    QLineEdit* m_ratioEdit;
    QLineEdit* m_symbol;
    QLabel* m_hint;
    QPushButton* m_ok = nullptr;
    QString m_nameText;
    QString m_symbolText;
    double m_ratio = 1.0;
};
