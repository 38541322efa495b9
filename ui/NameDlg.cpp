/*
 * Runs a one-field name dialog whose stored name follows the field on each edit. The constructor
 * builds the controls, OnInitDialog fills them and connects the edit signal, and ReadName produces
 * the final name for an OnOK override. The unique-name variant adds its duplicate check there and
 * closes only through the base OnOK.
 */
#include "ui/NameDlg.h"

#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "ui/Texts.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CNameDlg::CNameDlg(const QString& initialText, int maxLength, bool nameRequired, QWidget* parent)
    : CDialog(parent), m_name(initialText), m_maxLength(maxLength), m_nameRequired(nameRequired)
{
    setWindowTitle(QStringLiteral("Name"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(ControlName(kEditId));
    m_edit->setMinimumWidth(DpiScaleX(390));

    QDialogButtonBox* buttons = MakeOkCancelButtons(&m_ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CNameDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_NAME"));
    m_edit->setText(m_name);
    // A unique connection keeps a second initialisation from running the slot twice for each edit.
    connect(m_edit, &QLineEdit::textChanged, this, &CNameDlg::OnEnChangeName, Qt::UniqueConnection);
    OnEnChangeName(); // OK starts in the state the name gives
    m_edit->setFocus();
}

void CNameDlg::OnEnChangeName()
{
    m_name = m_edit->text().trimmed();
    if (m_nameRequired)
        m_ok->setEnabled(!m_name.isEmpty());
}

void CNameDlg::ReadName()
{
    m_name = m_edit->text().trimmed();
    // The limit applies here, not while typing: with a maximum of 10, a 10-character name is cut
    // to 9 and a 9-character one stays whole. A maximum of 0 gives an empty name.
    if (m_name.size() >= m_maxLength)
        m_name.truncate(std::max(0, m_maxLength - 1));
}

CUniqueNameDlg::CUniqueNameDlg(const QString& initialName, QStringList names, int maxLength, QWidget* parent)
    : CNameDlg(initialName, maxLength, true, parent), m_names(std::move(names)), m_initialName(initialName)
{
}

void CUniqueNameDlg::OnOK()
{
    // The name is cut before the comparison, so the check sees the same text that is kept.
    ReadName();
    if ((m_initialName.isEmpty() || m_name != m_initialName) && m_names.contains(m_name)) {
        AfxMessageBox(Text(u"ids_errsamename"), MB_ICONINFORMATION);
        return;
    }
    CNameDlg::OnOK();
}
