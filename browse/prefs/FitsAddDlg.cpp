/*
 * Asks for the name, type and value of a new keyword and hands them back through getters; adding
 * the field is left to the caller. OnInitDialog fills the type box, whose item order OnOK relies
 * on. OnOK checks the name, then duplicates, then the value, and stops at the first fault with the
 * focus on the edit concerned. The results are set only when all checks pass.
 */
#include "browse/prefs/FitsAddDlg.h"

#include "libs/parlo/parlo.h"
#include "ui/Texts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Compares code units with ASCII ranges because QChar's own letter test would let accented letters
// through. DATE-OBS has the allowed length of 8 but is refused for its hyphen.
bool IsKeywordName(const QString& name)
{
    if (name.isEmpty() || name.size() > 8)
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    return true;
}

} // namespace

CFitsAddDlg::CFitsAddDlg(std::vector<UserFitsField> existing, QWidget* parent)
    : CDialog(parent), m_existing(std::move(existing))
{
    setWindowTitle(QStringLiteral("Add"));
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(ControlName(kNameId));
    m_typeBox = new QComboBox(this);
    m_typeBox->setObjectName(ControlName(kTypeId));
    m_valueEdit = new QLineEdit(this);
    m_valueEdit->setObjectName(ControlName(kValueId));
    auto* hint = new QLabel(QStringLiteral("(1~8 alphabets or digits, A~Z, a~z, 0~9)"), this);
    hint->setObjectName(QStringLiteral("hint"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("FITS:"), m_nameEdit);
    form->addRow(QString(), hint);
    form->addRow(QStringLiteral("Type:"), m_typeBox);
    form->addRow(QStringLiteral("Value:"), m_valueEdit);
    // The form creates these labels itself from the strings given to addRow, so they can be named
    // only after the rows exist.
    form->labelForField(m_nameEdit)->setObjectName(QStringLiteral("nameLabel"));
    form->labelForField(m_typeBox)->setObjectName(QStringLiteral("typeLabel"));
    form->labelForField(m_valueEdit)->setObjectName(QStringLiteral("valueLabel"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancelButtons());
    m_nameEdit->setMinimumWidth(360);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CFitsAddDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_FITSADD"));
    // OnOK decides the type by position, 1 for real and 2 for int, so a change of this order must
    // be made there too.
    m_typeBox->addItems({Text(u"ids_text"), Text(u"ids_real"), Text(u"ids_int")});
    m_typeBox->setCurrentIndex(0);
}

void CFitsAddDlg::Refuse(QLineEdit* edit, const char16_t* key)
{
    edit->setFocus();
    AfxMessageBox(Text(key), MB_OK | MB_ICONSTOP);
}

void CFitsAddDlg::OnOK()
{
    const QString name = m_nameEdit->text().trimmed();
    if (!IsKeywordName(name))
        return Refuse(m_nameEdit, u"ids_inputv");
    for (const UserFitsField& field : m_existing)
        if (field.name == name)
            return Refuse(m_nameEdit, u"ids_fitssame");

    const QString value = m_valueEdit->text().trimmed();
    const int item = m_typeBox->currentIndex();
    // An index other than 1 or 2 gives "str", including the -1 of a box without a selection.
    const QString type = item == 1 ? QStringLiteral("real") : item == 2 ? QStringLiteral("int") : QStringLiteral("str");
    // An empty value is accepted for all three types; text is not checked further.
    if (!value.isEmpty()) {
        double real = 0;
        long long integer = 0;
        if ((type == QLatin1String("int") && !ReadsWholeAsInteger(value, integer)) ||
            (type == QLatin1String("real") && !ReadsWholeAsDouble(value, real)))
            return Refuse(m_valueEdit, u"ids_inputv");
    }
    m_name = name;
    m_value = value;
    m_type = type;
    CDialog::OnOK();
}
