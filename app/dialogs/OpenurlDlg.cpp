/*
 * Offers one edit line with OK and Cancel; the text reaches m_url only through OnOK, so cancelling
 * leaves m_url unchanged.
 */
#include "app/dialogs/OpenurlDlg.h"

#include "platform/Dpi.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>

COpenurlDlg::COpenurlDlg(QWidget* parent) : CDialog(parent)
{
    // The dialog's texts are its resource's; no translation names it.
    setWindowTitle(QStringLiteral("Open Url"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(ControlName(kUrlEditId));
    m_edit->setMinimumWidth(DpiScaleX(360));
    QDialogButtonBox* buttons = MakeOkCancelButtons();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
}

void COpenurlDlg::OnOK()
{
    // Read before the base class handles OK; spaces alone become an empty string.
    m_url = m_edit->text().trimmed();
    CDialog::OnOK();
}
