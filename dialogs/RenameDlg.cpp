/*
 * Edits a proposed file name and keeps the OK button in step with it through OnEnChangeName. OnOK
 * applies the stricter file-name test before it stores anything, so a cancelled dialog or a
 * refused name changes neither the name nor the "do not show" setting.
 */
#include "dialogs/RenameDlg.h"

#include "libs/parlo/parlo.h"
#include "platform/FileNames.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/Texts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CRenameDlg::CRenameDlg(const QString& proposedName, const QString& settingsSection, bool* showFlag,
                       QWidget* parent)
    : CDialog(parent), m_name(proposedName), m_section(settingsSection), m_showFlag(showFlag)
{
    setWindowTitle(QStringLiteral("File Name"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(ControlName(kNameEditId));
    m_edit->setMinimumWidth(320);
    m_dontAsk = new QCheckBox(QStringLiteral("Do not show this dialog again"), this);
    m_dontAsk->setObjectName(ControlName(kDontAskId));
    QDialogButtonBox* buttons = MakeOkCancelButtons(&m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(m_dontAsk);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CRenameDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_QUICKSAVERENAME"));
    // UniqueConnection keeps a second opening of the same dialog from connecting the slot twice.
    connect(m_edit, &QLineEdit::textChanged, this, &CRenameDlg::OnEnChangeName, Qt::UniqueConnection);
    m_edit->setText(m_name);
    // setText sends no textChanged when the text stays the same, as with an empty proposed name,
    // so the state of OK is set here directly.
    OnEnChangeName();
    m_edit->setFocus();
}

void CRenameDlg::OnEnChangeName()
{
    m_ok->setEnabled(!m_edit->text().trimmed().isEmpty());
}

void CRenameDlg::OnOK()
{
    const QString name = m_edit->text().trimmed();
    if (!IsValidFileName(name)) {
        m_edit->setFocus();
        AfxMessageBox(Text(u"ids_filenr"), MB_ICONINFORMATION);
        return;
    }
    m_name = name;
    if (m_dontAsk->isChecked()) {
        if (m_showFlag)
            *m_showFlag = false;
        // The stored setting is cleared even when the caller passed no flag.
        AppProfile().WriteInt(m_section, QStringLiteral("ShowRenameDlg"), 0);
    }
    CDialog::OnOK();
}
