/*
 * Entry dialogs for a focus distance, a focus position and a zoom factor, on one base that lays
 * out the edit, an optional unit and the buttons. The caller sets the range and value before the
 * dialog opens; OnInitDialog puts the current text into the edit, and OnOK hands what was typed to
 * the matching check in FocusMapping. A refusal returns without reaching CDialog::OnOK, so the old
 * value stays in place.
 */
#include "camera/FocusEntryDlgs.h"

#include "camera/FocusMapping.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "ui/SpinButtonCtrl.h"
#include "ui/Texts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CFocusEntryDlgBase::CFocusEntryDlgBase(const QString& templateName, const QString& unit, QWidget* parent)
    : CDialog(parent), m_templateName(templateName)
{
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(ControlName(kEditId));
    m_row = new QHBoxLayout;
    m_row->addWidget(m_edit);
    if (!unit.isEmpty())
        m_row->addWidget(new QLabel(unit, this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_row);
    layout->addWidget(MakeOkCancelButtons());
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Derived classes fill the edit first and call this last, since selectAll marks just the text
// already there; typing then replaces it.
void CFocusEntryDlgBase::OnInitDialog()
{
    parlo_dialog(this, m_templateName);
    m_edit->setFocus();
    m_edit->selectAll();
}

void CFocusEntryDlgBase::Refuse(const char16_t* textId)
{
    m_edit->setFocus();
    AfxMessageBox(::Text(textId), MB_ICONINFORMATION);
}

CAf1Dlg::CAf1Dlg(QChar decimalSeparator, QWidget* parent)
    : CFocusEntryDlgBase(QStringLiteral("IDD_AF"), QStringLiteral("mm"), parent), m_decimalSeparator(decimalSeparator)
{
    setWindowTitle(QStringLiteral("Position"));
}

void CAf1Dlg::OnInitDialog()
{
    // Shown from the caller's text, not from m_value, so SetText is needed besides SetValues.
    m_edit->setText(m_text);
    CFocusEntryDlgBase::OnInitDialog();
}

void CAf1Dlg::OnOK()
{
    // SetValues takes the greatest distance first, then the smallest.
    const FocusEntry entry = CheckDistanceEntry(m_edit->text(), m_smallest, m_greatest, m_decimalSeparator);
    if (!entry.ok())
        return Refuse(entry.error);
    m_value = entry.value;
    // Typing 12.5 leaves 12500 in m_value and "12.50mm" here.
    m_text = entry.text;
    CDialog::OnOK();
}

CAf2Dlg::CAf2Dlg(QWidget* parent) : CFocusEntryDlgBase(QStringLiteral("IDD_AF"), QString(), parent)
{
    setWindowTitle(QStringLiteral("Position"));
    // The limit cuts text set by code too, so positions have to fit in four characters.
    m_edit->setMaxLength(4);
    m_spin = new CSpinButtonCtrl(this);
    m_spin->setObjectName(ControlName(kSpinId));
    m_spin->SetBuddy(m_edit);
    m_row->addWidget(m_spin);
}

void CAf2Dlg::OnInitDialog()
{
    // Without a SetValues call the range is 0..0.
    m_spin->SetRange32(m_smallest, m_greatest);
    m_edit->setText(QString::number(m_value));
    CFocusEntryDlgBase::OnInitDialog();
}

void CAf2Dlg::OnOK()
{
    const FocusEntry entry = CheckPositionEntry(m_edit->text(), m_smallest, m_greatest);
    if (!entry.ok())
        return Refuse(entry.error);
    m_value = entry.value;
    CDialog::OnOK();
}

CZoomDlg::CZoomDlg(QChar decimalSeparator, QWidget* parent)
    : CFocusEntryDlgBase(QStringLiteral("IDD_ZOOM"), QStringLiteral("X"), parent), m_decimalSeparator(decimalSeparator)
{
    setWindowTitle(QStringLiteral("Zoom"));
}

void CZoomDlg::OnInitDialog()
{
    m_edit->setText(ZoomEntryText(m_value));
    CFocusEntryDlgBase::OnInitDialog();
}

void CZoomDlg::OnOK()
{
    const FocusEntry entry = CheckZoomEntry(m_edit->text(), m_smallest, m_greatest, m_decimalSeparator);
    if (!entry.ok())
        return Refuse(entry.error);
    // In tenths: 2.5 is stored as 25.
    m_value = entry.value;
    CDialog::OnOK();
}
