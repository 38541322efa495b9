/*
 * Collects a new length unit and accepts it only when CheckNewUnit passes the name, symbol and
 * ratio against the table. Edits run Validate quietly to switch OK on or off, and OnOK runs it
 * again with messages before the dialog closes. A passed check stores the values that the getters
 * return.
 */
#include "measure/settings/AddunitDlg.h"

#include "libs/parlo/parlo.h"
#include "measure/settings/UnitTableEdit.h"
#include "ui/NamedControls.h"
#include "ui/Texts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* NamedEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(CDialog::ControlName(id));
    return edit;
}

} // namespace

// The table is kept by reference, so it must outlive the dialog.
CAddunitDlg::CAddunitDlg(const LengthUnitSlots& table, QWidget* parent)
    : CDialog(parent),
      m_table(table),
      m_name(NamedEdit(this, kUnitNameEdit)),
      m_ratioEdit(NamedEdit(this, kUnitRatioEdit)),
      m_symbol(NamedEdit(this, kUnitSymbolEdit)),
      m_hint(new QLabel(this))
{
    m_hint->setObjectName(ControlName(1141));
    m_hint->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(LabelNamed(QStringLiteral("nameLabel"), this), m_name);
    form->addRow(LabelNamed(QStringLiteral("ratioLabel"), this), m_ratioEdit);
    form->addRow(LabelNamed(QStringLiteral("symbolLabel"), this), m_symbol);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_hint);
    layout->addWidget(MakeOkCancelButtons(&m_ok));
}

void CAddunitDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_ADDUNIT"));
    // The edits take one character more than a unit keeps, so that a long entry
    // reaches the check and its message instead of being cut silently.
    m_name->setMaxLength(kUnitNameLength + 1);
    m_symbol->setMaxLength(kUnitAbbreviationLength + 1);
    m_ratioEdit->setText(QStringLiteral("1"));
    m_hint->setText(Text(u"ids_addunit"));
    // The change signals are connected only below, so the starting ratio has run no check and OK
    // is switched off by hand.
    m_ok->setEnabled(false);
    for (QLineEdit* edit : {m_name, m_ratioEdit, m_symbol})
        connect(edit, &QLineEdit::textChanged, this, [this] { m_ok->setEnabled(Validate(false)); });
}

bool CAddunitDlg::Validate(bool withMessages)
{
    double ratio = 0;
    const UnitCheck check = CheckNewUnit(m_name->text(), m_symbol->text(), m_ratioEdit->text(), m_table,
                                         withMessages, &ratio);
    if (!check.ok()) {
        if (withMessages) {
            AfxMessageBox(Text(check.key), MB_OK | MB_ICONINFORMATION);
            if (QWidget* edit = GetDlgItem(check.control))
                edit->setFocus();
        }
        return false;
    }
    // Reached only by an entry that passed; a failed check leaves the last accepted values in
    // place.
    m_nameText = m_name->text().trimmed();
    m_symbolText = m_symbol->text().trimmed();
    m_ratio = ratio;
    return true;
}

void CAddunitDlg::OnOK()
{
    if (Validate(true)) {
        CDialog::OnOK();
        return;
    }
    // A refused entry loses its outer blanks, so " mil " becomes "mil". An already trimmed field
    // is left alone, because setText would move its cursor to the end.
    const QString name = m_name->text().trimmed();
    const QString symbol = m_symbol->text().trimmed();
    if (name != m_name->text())
        m_name->setText(name);
    if (symbol != m_symbol->text())
        m_symbol->setText(symbol);
}
