/*
 * Builds a dialog around a single address box. The box is read only in OnOK, so cancelling leaves
 * the stored address as it was.
 */
#include "dialogs/OpenurlDlg.h"

#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

COpenurlDlg::COpenurlDlg(QWidget* parent) : CDialog(parent)
{
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(ControlName(kUrlEditId));
    m_edit->setMinimumWidth(DpiScaleX(360));
    // What to type, above the box.
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("urlLabel"));
    label->setBuddy(m_edit);
    QDialogButtonBox* buttons = MakeOkCancelButtons();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    parlo_dialog(this, QStringLiteral("IDD_OPENURL"));
}

void COpenurlDlg::OnOK()
{
    // Stored before the base class handles OK, so the address is ready when the dialog ends.
    m_url = m_edit->text().trimmed();
    CDialog::OnOK();
}
