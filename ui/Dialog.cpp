/*
 * Closes a dialog through overridable handlers: accept and reject call OnOK and OnCancel, whose
 * defaults pass a code through EndDialog to QDialog::done, so an override that returns without
 * calling EndDialog keeps the dialog open.
 */
#include "ui/Dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>

CDialog::CDialog(QWidget* parent) : QDialog(parent) {}

int CDialog::DoModal()
{
    return exec();
}

void CDialog::EndDialog(int code)
{
    // QDialog's own codes are 0 and 1; ours keep their numbers, so exec() and
    // result() answer IDOK (1) or IDCANCEL (2) as the program expects.
    QDialog::done(code);
}

QWidget* CDialog::GetDlgItem(int id) const
{
    return findChild<QWidget*>(ControlName(id));
}

void CDialog::accept()
{
    OnOK();
}

void CDialog::reject()
{
    OnCancel();
}

void CDialog::setVisible(bool visible)
{
    // The flag is set before the call, so an OnInitDialog that itself makes the dialog visible
    // does not start a second round. Hiding and showing the dialog again keeps its current values.
    if (visible && !m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

void CDialog::OnOK()
{
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

QDialogButtonBox* CDialog::MakeOkCancelButtons(QPushButton** ok)
{
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* okButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    okButton->setObjectName(ControlName(IDOK));
    okButton->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(ControlName(IDCANCEL));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDialog::reject);
    if (ok)
        *ok = okButton;
    return buttons;
}
