/*
 * Shows one value for editing and closes with OK only when the text fits the kind and limits given
 * to the constructor. OnInitDialog puts the value in the edit and OnOK checks it; after Refuse has
 * shown its message, OnOK returns without calling the base, which keeps the dialog open. Callers
 * should read Value() only after OK, since OnOK stores the text before checking it.
 */
#include "browse/prefs/EditDlg.h"

#include "imagefiles/MetadataDefs.h"
#include "libs/parlo/parlo.h"
#include "ui/Texts.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>

CEditDlg::CEditDlg(const QString& value, const QString& kind, const QString& minimum, const QString& maximum,
                   QWidget* parent)
    : CDialog(parent), m_value(value), m_kind(kind), m_minimum(minimum), m_maximum(maximum)
{
    setWindowTitle(QStringLiteral("Edit"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(ControlName(kEditId));
    m_edit->setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(MakeOkCancelButtons());
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CEditDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_EDIT"));
    m_edit->setText(m_value);
}

void CEditDlg::Refuse(const char16_t* key)
{
    m_edit->setFocus();
    AfxMessageBox(Text(key), MB_OK | MB_ICONSTOP);
}

void CEditDlg::OnOK()
{
    const QString text = m_edit->text().trimmed();
    m_value = text;
    // Empty text passes for every kind, so a numeric value can be cleared. A kind that matches
    // none of the names below passes too, as outOfRange then stays false.
    if (m_kind.isEmpty() || text.isEmpty())
        return CDialog::OnOK();

    const bool angle = m_kind == QLatin1String("latitude") || m_kind == QLatin1String("longitude");
    const bool real = m_kind == QLatin1String("real");
    const bool integer = m_kind == QLatin1String("int");
    bool outOfRange = false;
    if (angle || real) {
        double value = 0;
        if (angle ? !ParseMetadataNumber(text, value, m_kind == QLatin1String("latitude"))
                  : !ReadsWholeAsDouble(text, value))
            return Refuse(u"ids_inputv");
        // A null limit is no limit, and a value equal to a limit passes: with limits 0 and 90, 90
        // is accepted and 90.5 refused.
        outOfRange = (!m_minimum.isNull() && LeadingDouble(m_minimum) > value) ||
                     (!m_maximum.isNull() && LeadingDouble(m_maximum) < value);
    } else if (integer) {
        long long value = 0;
        if (!ReadsWholeAsInteger(text, value))
            return Refuse(u"ids_inputv");
        outOfRange = (!m_minimum.isNull() && LeadingInteger(m_minimum) > value) ||
                     (!m_maximum.isNull() && LeadingInteger(m_maximum) < value);
    }
    if (outOfRange)
        return Refuse(u"ids_outofrange");
    CDialog::OnOK();
}
