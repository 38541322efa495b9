#pragma once
// The file-name question before a quick save or a recording: the proposed name
// to edit, OK while the trimmed name is not empty, and "do not ask again". OK
// takes the trimmed name when it is a valid file name, else says why
// ("ids_filenr") and stays open. With the box ticked, the setting that asks for
// the dialog is cleared, in the program and as ("<section>", "ShowRenameDlg").

#include "ui/Dialog.h"

#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;

class CRenameDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kNameEditId = 1412;
    static constexpr int kDontAskId = 1059;

    // The entered name after IDOK (trimmed).
    const QString& Name() const { return m_name; }

    QLineEdit* NameEdit() const { return m_edit; }
    QPushButton* OkButton() const { return m_ok; }
    QCheckBox* DontAskAgain() const { return m_dontAsk; }

protected:
    // settingsSection: the profile section of the "ShowRenameDlg" setting;
    // showFlag: the program's copy of that setting (may be null).
    CRenameDlg(const QString& proposedName, const QString& settingsSection, bool* showFlag, QWidget* parent);

    void OnInitDialog() override;
    void OnOK() override;

private:
    void OnEnChangeName();

    QString m_name;
    QString m_section;
    bool* m_showFlag;
    QLineEdit* m_edit;
    QPushButton* m_ok;
    QCheckBox* m_dontAsk;
};
