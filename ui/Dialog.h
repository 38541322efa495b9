#pragma once
// The base of the program's dialogs: the life of a Windows dialog on a QDialog.
// A dialog initialises itself once, just before it is first shown
// (OnInitDialog), ends through OnOK and OnCancel, and runs modally with DoModal,
// which answers IDOK or IDCANCEL (or the code given to EndDialog).

#include "platform/MessageBox.h"

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QPushButton;

class CDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CDialog(QWidget* parent = nullptr);

    // Runs the dialog modally; the code it ended with.
    int DoModal();
    // Ends the dialog with the code (IDOK, IDCANCEL, ...).
    void EndDialog(int code);

    // The object name a control gets from its id.
    static QString ControlName(int id) { return QString::number(id); }

    // The child whose object name is the control id, or null.
    QWidget* GetDlgItem(int id) const;
    template <class T>
    T* Item(int id) const
    {
        return qobject_cast<T*>(GetDlgItem(id));
    }

    // The OK and Cancel buttons (object names "1" and "2") and Escape and the
    // window's close button reach OnOK and OnCancel through these.
    void accept() override;
    void reject() override;
    void setVisible(bool visible) override;

protected:
    // The OK (the default button) and Cancel row of most dialogs, wired to
    // accept and reject; `ok` receives the OK button when asked for.
    QDialogButtonBox* MakeOkCancelButtons(QPushButton** ok = nullptr);

    // Runs once, before the dialog is first shown: translation, first values.
    virtual void OnInitDialog() {}
    // Default OK and Cancel: end the dialog with IDOK or IDCANCEL.
    virtual void OnOK();
    virtual void OnCancel();

private:
    bool m_initialised = false;
};
