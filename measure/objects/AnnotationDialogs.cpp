/*
 * Builds and runs three small modal dialogs that each edit one value: a length in metres, a pixel
 * count and a text. A dialog keeps the value in a member, fills its controls from it in
 * OnInitDialog and writes it back in OnOK once the input is accepted. Rejected input leads to Warn
 * and leaves the stored value alone, since CDialog::OnOK is not reached. The Ask functions at the
 * end wrap this cycle and copy the value out only after IDOK, so cancelling leaves the caller's
 * variable as it was.
 */
#include "measure/objects/AnnotationDialogs.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/Scalebar.h"
#include "measure/units/LengthUnitTable.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <cfloat>

namespace {

void Warn(QWidget* owner, QWidget* focus, const QString& text)
{
    // The field gets the focus before the box opens, so the user is back in the input to correct
    // once the box closes.
    focus->setFocus();
    ShowMessageBox(owner, text, QString(), MB_OK | MB_ICONWARNING);
}

} // namespace

// --- Length in a unit --------------------------------------------------------------

CScalebarlenDlg::CScalebarlenDlg(double length, QWidget* parent)
    : CDialog(parent)
    , m_length(length)
    , m_edit(new QLineEdit(this))
    , m_unit(new QComboBox(this))
{
    setObjectName(QStringLiteral("IDD_SCALEBARLEN"));
    setWindowTitle(QStringLiteral("Scale Bar"));
    m_edit->setObjectName(ControlName(kIdcScalebarLength));
    m_unit->setObjectName(ControlName(kIdcScalebarUnit));
    auto* row = new QHBoxLayout;
    row->addWidget(m_edit, 1);
    row->addWidget(m_unit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(MakeOkCancelButtons(&m_ok));
    connect(m_edit, &QLineEdit::textChanged, this, &CScalebarlenDlg::UpdateOk);
    connect(m_unit, &QComboBox::currentIndexChanged, this, &CScalebarlenDlg::UpdateOk);
}

void CScalebarlenDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_SCALEBARLEN"));
    const int count = DefinedUnitCount();
    // Slot 0 is skipped, so combo index i stands for slot i + 1. OnOK relies on this shift when it
    // looks up the factor.
    for (int slot = 1; slot < count; ++slot) {
        const LengthUnit& unit = LengthUnitTable[slot];
        m_unit->addItem(QStringLiteral("%1 (%2)").arg(unit.name, unit.abbreviation));
    }
    // -1 means that no unit is preselected, which happens for a new bar while no length unit is
    // current.
    int chosen = -1;
    if (m_length > DBL_EPSILON) {
        if (CurrentLengthUnit > 0) {
            chosen = CurrentLengthUnit;
        } else {
            chosen = 1;
            // Takes the first slot in table order in which the length reads as 1 or more. With a
            // factor of 1000, a length of 0.005 m reads as 5 and that slot is taken. If no slot
            // qualifies, slot 1 stays.
            for (int slot = 1; slot < count; ++slot) {
                if (m_length * LengthUnitTable[slot].factor >= 1.0) {
                    chosen = slot;
                    break;
                }
            }
        }
    } else if (CurrentLengthUnit > 0) {
        chosen = CurrentLengthUnit;
    }
    // Turns the slot back into a combo index. A slot outside the filled list clears the selection,
    // which also keeps OK disabled.
    m_unit->setCurrentIndex(chosen >= 1 && chosen < count ? chosen - 1 : -1);
    if (m_length > DBL_EPSILON && chosen >= 1)
        m_edit->setText(FormatScalebarLength(chosen, m_length));
    // Sets the button for the initial contents, whether or not the calls above emitted a change
    // signal.
    UpdateOk();
}

void CScalebarlenDlg::UpdateOk()
{
    // Checks only that a unit is selected and some text is present; OnOK decides whether the text
    // is a usable number.
    if (m_ok)
        m_ok->setEnabled(m_unit->currentIndex() >= 0 && !m_edit->text().trimmed().isEmpty());
}

void CScalebarlenDlg::OnOK()
{
    const int index = m_unit->currentIndex();
    if (index < 0)
        return;
    bool ok = false;
    const double value = m_edit->text().trimmed().toDouble(&ok);
    const double factor = LengthUnitTable[index + 1].factor;
    if (ok && factor > 0.0) {
        // The factor is units per metre, so the entry is divided by it: 250 at a factor of 1000
        // gives 0.25 m.
        const double metres = value / factor;
        // Zero and negative lengths fail here and fall through to the warning.
        if (metres > DBL_EPSILON) {
            m_length = metres;
            CDialog::OnOK();
            return;
        }
    }
    Warn(this, m_edit, parlo_string(QStringLiteral("ids_inputv")));
}

// --- Length in pixels ---------------------------------------------------------------

CScalebarpxdlg::CScalebarpxdlg(int pixels, QWidget* parent)
    : CDialog(parent)
    , m_pixels(pixels)
    , m_edit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("IDD_SCALEBARPX"));
    setWindowTitle(QStringLiteral("Scale Bar"));
    m_edit->setObjectName(ControlName(kIdcScalebarLength));
    // The up-down control beside the edit steps the count within its range.
    auto* spin = new QWidget(this);
    spin->setObjectName(ControlName(kIdcScalebarSpin));
    auto* up = new QToolButton(spin);
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(spin);
    down->setArrowType(Qt::DownArrow);
    auto* spinLayout = new QVBoxLayout(spin);
    spinLayout->setContentsMargins(0, 0, 0, 0);
    spinLayout->setSpacing(0);
    spinLayout->addWidget(up);
    spinLayout->addWidget(down);
    connect(up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
    auto* row = new QHBoxLayout;
    row->addWidget(m_edit, 1);
    row->addWidget(spin);
    // The unit after the count names it.
    auto* unit = new QLabel(QStringLiteral("Pixels"), this);
    unit->setBuddy(m_edit);
    row->addWidget(unit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(MakeOkCancelButtons());
}

void CScalebarpxdlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_SCALEBARPX"));
    m_edit->setText(QString::number(m_pixels));
}

void CScalebarpxdlg::Step(int delta)
{
    bool ok = false;
    const int value = m_edit->text().trimmed().toInt(&ok);
    // Unreadable text counts as the last stored pixel count, so the buttons still work on an
    // emptied field. The sum is clamped: 10000 stepped up stays 10000, and a typed 3 stepped up
    // becomes 10.
    const int next = std::clamp((ok ? value : m_pixels) + delta, kScalebarPixelsMin, kScalebarPixelsMax);
    m_edit->setText(QString::number(next));
}

void CScalebarpxdlg::OnOK()
{
    bool ok = false;
    // Typed values are not clamped as in Step but refused when out of range. The unsigned
    // conversion already fails on a negative number.
    const uint value = m_edit->text().trimmed().toUInt(&ok);
    if (ok && value >= uint(kScalebarPixelsMin) && value <= uint(kScalebarPixelsMax)) {
        m_pixels = int(value);
        CDialog::OnOK();
        return;
    }
    const QString text = QString::asprintf(parlo_string(QStringLiteral("ids_intminmax")).toUtf8().constData(),
                                           static_cast<long long>(kScalebarPixelsMin),
                                           static_cast<long long>(kScalebarPixelsMax));
    Warn(this, m_edit, text);
}

// --- Text -----------------------------------------------------------------------------

CTextDlg::CTextDlg(const QString& text, QWidget* parent)
    : CDialog(parent)
    , m_text(text)
    , m_edit(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("IDD_TEXT"));
    setWindowTitle(QStringLiteral("Text"));
    m_edit->setObjectName(ControlName(kIdcTextEdit));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit, 1);
    layout->addWidget(MakeOkCancelButtons());
}

void CTextDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_TEXT"));
    m_edit->setPlainText(m_text);
    m_edit->setFocus();
    QTextCursor cursor = m_edit->textCursor();
    // Puts the caret behind the existing text, so typing appends to it.
    cursor.movePosition(QTextCursor::End);
    m_edit->setTextCursor(cursor);
    m_edit->ensureCursorVisible();
}

void CTextDlg::OnOK()
{
    // The text is taken without a check, so an empty text is accepted too.
    m_text = m_edit->toPlainText();
    CDialog::OnOK();
}

bool AskScalebarLength(QWidget* parent, double& metres)
{
    CScalebarlenDlg dialog(metres, parent);
    if (dialog.DoModal() != IDOK)
        return false;
    metres = dialog.Length();
    return true;
}

bool AskScalebarPixels(QWidget* parent, int& pixels)
{
    CScalebarpxdlg dialog(pixels, parent);
    if (dialog.DoModal() != IDOK)
        return false;
    pixels = dialog.Pixels();
    return true;
}

bool AskText(QWidget* parent, QString& text)
{
    CTextDlg dialog(text, parent);
    if (dialog.DoModal() != IDOK)
        return false;
    text = dialog.Text();
    return true;
}
