/*
 * Asks for one whole number in an edit field with spin arrows. The constructor builds the
 * controls, OnInitDialog fills them from m_value, and OnOK puts the text through ParseValue,
 * storing the number and closing only when it is valid.
 */
#include "dialogs/DpiDlg.h"

#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "ui/SpinButtonCtrl.h"
#include "ui/Texts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <limits>

CDpiDlg::CDpiDlg(std::int32_t value, QWidget* parent) : CDialog(parent), m_value(value)
{
    setWindowTitle(QStringLiteral("DPI"));
    auto* label = new QLabel(QStringLiteral("Resolution (dpi):"), this);
    label->setObjectName(QStringLiteral("valueLabel"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(ControlName(kValueEditId));
    m_spin = new CSpinButtonCtrl(this);
    m_spin->setObjectName(ControlName(kSpinId));
    m_spin->SetBuddy(m_edit);
    label->setBuddy(m_edit);

    QDialogButtonBox* buttons = MakeOkCancelButtons();

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_edit);
    row->addWidget(m_spin);
    row->setSpacing(0);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CDpiDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_DPI"));
    // The arrows get the same bounds that ParseValue accepts.
    m_spin->SetRange32(0, std::numeric_limits<std::int32_t>::max());
    m_edit->setText(QString::number(m_value));
    m_edit->setFocus();
    m_edit->selectAll();
}

std::optional<std::int32_t> CDpiDlg::ParseValue(const QString& text)
{
    // The pattern shuts out minus signs, decimals and empty text: "+300" gives 300, while "-1" and
    // "3.5" give nothing.
    static const QRegularExpression digits(QStringLiteral("^\\+?\\d+$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The wider type lets 2147483648 be read and then refused by the range check; ok is false for
    // numbers too long even for it.
    const qulonglong number = trimmed.toULongLong(&ok);
    // Numbers past the signed range are refused rather than wrapped to negative.
    if (!ok || number > qulonglong(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return std::int32_t(number);
}

void CDpiDlg::OnOK()
{
    const std::optional<std::int32_t> value = ParseValue(m_edit->text());
    if (!value) {
        // Returning without the base OnOK keeps the dialog open with m_value unchanged.
        m_edit->setFocus();
        AfxMessageBox(Text(u"ids_integerinvalid"), MB_ICONINFORMATION);
        return;
    }
    m_value = *value;
    CDialog::OnOK();
}
