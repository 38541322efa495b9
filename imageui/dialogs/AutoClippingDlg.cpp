/*
 * Edits four clip fractions that are stored as whole numbers of 1/10000. OnInitDialog reads the
 * stored numbers and shows them as fractions; OnOK checks the fields through Exchange, converts
 * the values with StoredValue and writes them back. One index from 0 to 3 ties together the value
 * names, edits, spins and values, so these arrays must keep the same order.
 */
#include "imageui/dialogs/AutoClippingDlg.h"

#include "imageui/commands/ProcessingSettings.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "ui/Texts.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Index order of m_values. A swap here would store a value under another one's name.
const char* const kValueNames[4] = {"low_level", "high_level", "low_contrast", "high_contrast"};

} // namespace

CAutoClippingDlg::CAutoClippingDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QStringLiteral("Auto Range"));
    const int edits[4] = {kLevelLowEdit, kLevelHighEdit, kContrastLowEdit, kContrastHighEdit};
    const int spins[4] = {kLevelLowSpin, kLevelHighSpin, kContrastLowSpin, kContrastHighSpin};
    const char* labels[4] = {"Low clipping:", "High clipping:", "Low clipping:", "High clipping:"};
    const char* labelNames[4] = {"levelLowLabel", "levelHighLabel", "contrastLowLabel", "contrastHighLabel"};
    QGroupBox* groups[2] = {new QGroupBox(QStringLiteral("Auto Level"), this),
                            new QGroupBox(QStringLiteral("Auto Contrast"), this)};
    groups[0]->setObjectName(QStringLiteral("levelGroup"));
    groups[1]->setObjectName(QStringLiteral("contrastGroup"));
    QGridLayout* grids[2] = {new QGridLayout(groups[0]), new QGridLayout(groups[1])};
    for (std::size_t i = 0; i < 4; ++i) {
        // i / 2 picks the group and i % 2 the row: index 3 is the second row of Auto Contrast, its
        // high clipping.
        QGroupBox* group = groups[i / 2];
        m_edits[i] = new CNumEdit(group);
        m_edits[i]->setObjectName(ControlName(edits[i]));
        m_spins[i] = new CNumSpinCtrl(group);
        m_spins[i]->setObjectName(ControlName(spins[i]));
        auto* label = new QLabel(QLatin1String(labels[i]), group);
        label->setObjectName(QLatin1String(labelNames[i]));
        label->setBuddy(m_edits[i]);
        const int row = int(i % 2);
        grids[i / 2]->addWidget(label, row, 0);
        grids[i / 2]->addWidget(m_edits[i], row, 1);
        grids[i / 2]->addWidget(m_spins[i], row, 2);
        grids[i / 2]->setHorizontalSpacing(2);
    }
    QDialogButtonBox* buttons = MakeOkCancelButtons(&m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(groups[0]);
    layout->addWidget(groups[1]);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::uint32_t CAutoClippingDlg::StoredValue(float fraction)
{
    // Single precision on purpose: 0.0123 × 10000 lies just below 123 and gives 122.
    const float scaled = fraction * 10000.0f;
    // The cast needs a value that is not negative; OnOK passes only values that Exchange has
    // accepted.
    return std::uint32_t(std::trunc(scaled));
}

void CAutoClippingDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_AUTOSETUP"));
    const QString adjust = QStringLiteral("Adjust");
    for (std::size_t i = 0; i < 4; ++i) {
        const DWORD stored = ReadProcessingDword(adjust, QLatin1String(kValueNames[i]), 50);
        // A stored 50 becomes 0.005.
        m_values[i] = float(stored) / 10000.0f;
        m_spins[i]->SetBuddy(m_edits[i]);
        m_spins[i]->SetRange(0.0f, kMaximum);
        m_spins[i]->SetStep(0.0001f);
        // A stored value outside the range stays visible as it is, for the user to mend.
        if (!m_edits[i]->SetValue(m_values[i]))
            m_edits[i]->setText(QString::number(double(m_values[i])));
        // Connected after the text is set, so filling the field does not count as a change.
        // textChanged also fires when code sets the text, not only on typing.
        connect(m_edits[i], &QLineEdit::textChanged, this, [this] { m_ok->setEnabled(true); });
    }
    m_ok->setEnabled(false);
}

// Stops at the first bad field. The fields before it have already updated m_values, but nothing is
// stored, because OnOK returns on false.
bool CAutoClippingDlg::Exchange()
{
    for (std::size_t i = 0; i < 4; ++i) {
        CNumEdit* edit = m_edits[i];
        const int validity = edit->IsValid();
        if (validity == CNumEdit::Valid) {
            const float value = edit->GetValue();
            // Checked here whatever the edit itself accepts: a 0.2 that it calls Valid is still
            // refused.
            if (value >= 0.0f && value <= kMaximum) {
                m_values[i] = value;
                continue;
            }
        }
        // Valid at this point means that the number failed the range check above, so it gets the
        // range message as well. Six digits print the single-precision maximum as 0.0999 rather
        // than 0.0998999998.
        const QString message = validity == CNumEdit::Valid || validity == CNumEdit::OutOfRange
                                    ? Text(u"ids_parserealrange").arg(0.0, 0, 'g', 6).arg(double(kMaximum), 0, 'g', 6)
                                    : Text(u"ids_parsereal");
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    return true;
}

// All four fields are checked before the first write, so one bad field leaves all stored values as
// they were.
void CAutoClippingDlg::OnOK()
{
    if (!Exchange())
        return;
    for (std::size_t i = 0; i < 4; ++i)
        WriteProcessingDword(QStringLiteral("Adjust"), QLatin1String(kValueNames[i]), StoredValue(m_values[i]));
    CDialog::OnOK();
}
