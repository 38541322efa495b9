#pragma once
// The dialog in which the user names something: a preset, a column, a report, a
// grid, a file. One edit field (1039), OK and Cancel. Subclasses add their own
// checks by overriding OnOK: read the name with ReadName, refuse it with an
// information box (the dialog stays open), or end with CNameDlg::OnOK.

#include "ui/Dialog.h"

#include <QString>
#include <QStringList>

class QLineEdit;
class QPushButton;

class CNameDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kEditId = 1039;

    // initialText may be null (an empty name). The stored name keeps at most
    // maxLength - 1 characters (ReadName). With nameRequired, OK is enabled only
    // while the trimmed name is not empty.
    CNameDlg(const QString& initialText, int maxLength, bool nameRequired, QWidget* parent = nullptr);

    // The name: the initial text before the dialog runs, the trimmed name after IDOK.
    const QString& Name() const { return m_name; }
    int MaxLength() const { return m_maxLength; }
    bool NameRequired() const { return m_nameRequired; }

    QLineEdit* NameEdit() const { return m_edit; }
    QPushButton* OkButton() const { return m_ok; }

    // The name as typed, trimmed at both ends and cut to MaxLength() - 1 characters
    // when it reaches MaxLength().
    void ReadName();

protected:
    void OnInitDialog() override;
    // Each change of the field: the name becomes the trimmed text (not cut); with
    // a name required, OK follows whether it is empty.
    void OnEnChangeName();

    QString m_name;

private:
    int m_maxLength;
    bool m_nameRequired;
    QLineEdit* m_edit;
    QPushButton* m_ok;
};

// Names an entry of a list in which no two entries share a name (presets): OK
// refuses a name that one of `names` has, exactly, with an information box
// ("ids_errsamename"), unless it is the name the dialog opened with. A name is
// required.
class CUniqueNameDlg : public CNameDlg
{
    Q_OBJECT
public:
    CUniqueNameDlg(const QString& initialName, QStringList names, int maxLength, QWidget* parent = nullptr);

protected:
    void OnOK() override;

private:
    QStringList m_names;
    QString m_initialName;
};
