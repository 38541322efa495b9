#pragma once
// The dialog that adds a FITS keyword of the user's own: a name of 1 to 8 ASCII
// letters or digits, a type (text, real, integer) and a value that reads as that
// type.

#include "imagefiles/MetadataDefs.h"
#include "ui/Dialog.h"

class QComboBox;
class QLineEdit;

class CFitsAddDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kNameId = 1039;
    static constexpr int kTypeId = 1143;
    static constexpr int kValueId = 1041;

    // `existing`: the user fields already defined (a name among them is refused).
    explicit CFitsAddDlg(std::vector<UserFitsField> existing, QWidget* parent = nullptr);

    // After OK.
    QString Name() const { return m_name; }
    QString Value() const { return m_value; }
    QString Type() const { return m_type; }

    QLineEdit* NameEdit() const { return m_nameEdit; }
    QLineEdit* ValueEdit() const { return m_valueEdit; }
    QComboBox* TypeBox() const { return m_typeBox; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void Refuse(QLineEdit* edit, const char16_t* key);

    std::vector<UserFitsField> m_existing;
    QString m_name;
    QString m_value;
    QString m_type = QStringLiteral("str");
    QLineEdit* m_nameEdit;
    QComboBox* m_typeBox;
    QLineEdit* m_valueEdit;
};
