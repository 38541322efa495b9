#pragma once
// The value editor of the metadata page: one line of text, checked by the field's
// kind ("latitude", "longitude", "real", "int"; any other kind is free text) and
// its limits before the dialog closes with OK.

#include "ui/Dialog.h"

class QLineEdit;

class CEditDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kEditId = 1039;

    // Null kind or limits: none.
    CEditDlg(const QString& value, const QString& kind, const QString& minimum, const QString& maximum,
             QWidget* parent = nullptr);

    // The edited value after OK (trimmed).
    QString Value() const { return m_value; }
    QLineEdit* Edit() const { return m_edit; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void Refuse(const char16_t* key);

    QString m_value;
    QString m_kind;
    QString m_minimum;
    QString m_maximum;
    QLineEdit* m_edit;
};
