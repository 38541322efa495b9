/*
 * Builds the exposure and gain entry dialogs and turns their typed text into a checked number. The
 * constructors create the widgets with an empty range label; OnInitDialog fills them from m_min,
 * m_max and m_current, so SetValues has to come before the dialog runs. OnOK parses the text, and
 * only an entry that passes is stored in m_value and handed on to CDialog::OnOK; a refused one
 * shows a box and leaves the dialog open. The times are microseconds, except in
 * CExposureTimeFbsHisDlg, which counts milliseconds.
 */
#include "camera/ExposureEntryDlgs.h"

#include "core/TextFormat.h"
#include "camera/ExposureScale.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "ui/SpinButtonCtrl.h"
#include "ui/Texts.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// "%.3f" with the user's decimal separator.
QString Fixed3(double value, QChar decimalSeparator)
{
    // QString::number writes a '.' in every locale, so swapping that character is enough: 1.5
    // becomes "1.500", or "1,500" with a comma.
    QString text = QString::number(value, 'f', 3);
    return decimalSeparator == QLatin1Char('.') ? text : text.replace(QLatin1Char('.'), decimalSeparator);
}

QString RangeText(const QString& low, const QString& high, const QString& unit = QString())
{
    QString text = Text(u"ids_range") + QStringLiteral(": [") + low + QStringLiteral(", ") + high + QLatin1Char(']');
    if (!unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    return text;
}

// Lays out `rows` (label or edit widgets per row) above the OK and Cancel row.
void Arrange(CDialog* dialog, QLabel* range, const QList<QList<QWidget*>>& rows, QDialogButtonBox* buttons)
{
    auto* grid = new QGridLayout;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            grid->addWidget(rows[r][c], r, c);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(range);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    // The dialog follows its size hint, so it still fits when OnInitDialog later puts the range
    // text into the empty label.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace

CExposureUpDown::CExposureUpDown(QWidget* parent) : QWidget(parent)
{
    auto* up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Auto-repeat makes a held arrow emit clicked again and again, each time for one Step. As the
    // arrows take no focus, it stays in the edit while the user clicks them.
    for (QToolButton* b : {up, down}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
    }
    connect(up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
}

// Takes the bounds in either order, because std::clamp needs the lower one first. The position
// isn't moved here; the next SetPos32 fits it to the new range.
void CExposureUpDown::SetRange32(std::int64_t lower, std::int64_t upper)
{
    m_lower = std::min(lower, upper);
    m_upper = std::max(lower, upper);
}

// Emits nothing, so a handler that follows the typed text can set the position without having that
// text rewritten.
void CExposureUpDown::SetPos32(std::int64_t position)
{
    m_position = std::clamp(position, m_lower, m_upper);
}

// The sum is made in 64 bits, so a step past a 32-bit limit can't wrap before the clamp. At an end
// the signal still comes: at 100 of 0..100, Step(1) emits 100 again.
void CExposureUpDown::Step(int delta)
{
    SetPos32(m_position + delta);
    emit scrolled(m_position);
}

bool ReadDlgItemUShort(CDialog* dialog, int id, std::uint16_t& out, int base)
{
    QWidget* control = dialog->GetDlgItem(id);
    auto* edit = qobject_cast<QLineEdit*>(control);
    const UShortText read = ReadUShortText(edit ? edit->text() : QString(), base);
    // An empty text arrives with the value 0 and is taken like a number. On a refusal `out` keeps
    // what the caller had in it.
    if (read.status == UShortText::Status::Empty || read.status == UShortText::Status::Number) {
        out = read.value;
        return true;
    }
    if (control)
        control->setFocus();
    AfxMessageBox(Text(read.status == UShortText::Status::TooLarge ? u"ids_outofrange" : u"ids_inputv"),
                  MB_ICONINFORMATION);
    return false;
}

QLineEdit* CEntryDlgBase::AddEdit(int id)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(ControlName(id));
    return edit;
}

QLabel* CEntryDlgBase::AddLabel(int id, const QString& text)
{
    auto* label = new QLabel(text, this);
    if (id != 0)
        label->setObjectName(ControlName(id));
    return label;
}

void CEntryDlgBase::Inform(QWidget* field, const QString& text)
{
    if (field)
        field->setFocus();
    AfxMessageBox(text, MB_ICONINFORMATION);
}

// The limits and the result are microseconds though the text is milliseconds: "2.5" gives 2500.
// Each error returns before m_value is written.
void CEntryDlgBase::AcceptMilliseconds(QLineEdit* field)
{
    const ExposureEntry entry = CheckExposureMilliseconds(field->text(), m_min, m_max, m_decimalSeparator);
    switch (entry.error) {
    case ExposureEntry::Error::Empty:
        return Inform(field, Text(u"ids_exptimeempty"));
    case ExposureEntry::Error::Invalid:
        return Inform(field, Text(u"ids_exptimeinvalid"));
    case ExposureEntry::Error::OutOfRange:
        return Inform(field, OutOfRangeText(m_min, m_max));
    case ExposureEntry::Error::None:
        break;
    }
    m_value = entry.value;
    CDialog::OnOK();
}

QString CEntryDlgBase::OutOfRangeText(std::uint32_t minMicroseconds, std::uint32_t maxMicroseconds) const
{
    return FillTextFields(Text(u"ids_exptimeoutofrange"), {FormatExposureTime(minMicroseconds, m_decimalSeparator),
                                                           FormatExposureTime(maxMicroseconds, m_decimalSeparator)});
}

// ---------------------------------------------------------------------------

CExposureTimeDlg::CExposureTimeDlg(QChar decimalSeparator, QWidget* parent)
    : CEntryDlgBase(parent, decimalSeparator)
{
    m_range = AddLabel(kRangeId, QString());
    m_edit = AddEdit(kEditId);
    m_upDown = new CExposureUpDown(this);
    m_upDown->setObjectName(ControlName(kUpDownId));
    Arrange(this, m_range, {{m_edit, m_upDown, AddLabel(0, QStringLiteral("ms"))}}, MakeOkCancelButtons());

    // A step rewrites the text, which fires textChanged and so the handler below; that one calls
    // SetPos32, which emits nothing, and the chain ends. Position 0 leaves the text as it is.
    connect(m_upDown, &CExposureUpDown::scrolled, this, [this](std::int64_t position) {
        if (position != 0)
            m_edit->setText(Fixed3(double(position) / 1000.0, m_decimalSeparator));
    });
    // A valid text moves the up-down along, silently.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // m_min and m_max are read at each change, so a range set after construction counts. A
        // half-typed or out-of-range text is ignored, and the arrows go on from the last valid
        // position.
        const ExposureEntry entry = CheckExposureMilliseconds(text, m_min, m_max, m_decimalSeparator);
        if (entry.error == ExposureEntry::Error::None)
            m_upDown->SetPos32(entry.value);
    });
}

void CExposureTimeDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_EXPOSURETIME"));
    // The range goes first: against the initial 0..100, a current value of 2500 would be clamped
    // to 100.
    m_upDown->SetRange32(m_min, m_max);
    m_upDown->SetPos32(m_current);
    m_range->setText(RangeText(Fixed3(m_min / 1000.0, m_decimalSeparator), Fixed3(m_max / 1000.0, m_decimalSeparator),
                               QStringLiteral("ms")));
    m_edit->setText(Fixed3(m_current / 1000.0, m_decimalSeparator));
    m_edit->setFocus();
    m_edit->selectAll();
}

void CExposureTimeDlg::OnOK()
{
    AcceptMilliseconds(m_edit);
}

// ---------------------------------------------------------------------------

CExposureTimeSecDlg::CExposureTimeSecDlg(QChar decimalSeparator, QWidget* parent)
    : CEntryDlgBase(parent, decimalSeparator)
{
    m_range = AddLabel(kRangeId, QString());
    m_seconds = AddEdit(kSecondsId);
    m_milliseconds = AddEdit(kEditId);
    m_microseconds = AddEdit(kMicrosecondsId);
    // Makes one spin control tied to its edit. Each part starts at 0, as the lower limit applies
    // to the sum; the seconds get their upper limit in OnInitDialog, once m_max is known.
    auto upDown = [this](int id, QLineEdit* buddy, int upper) {
        auto* spin = new CSpinButtonCtrl(this);
        spin->setObjectName(ControlName(id));
        spin->SetBuddy(buddy);
        spin->SetRange32(0, upper);
        return spin;
    };
    m_secondsUpDown = upDown(kSecondsUpDownId, m_seconds, 0);
    CSpinButtonCtrl* milliUpDown = upDown(kUpDownId, m_milliseconds, 999999);
    CSpinButtonCtrl* microUpDown = upDown(kMicrosecondsUpDownId, m_microseconds, 999999);
    m_microLabel = AddLabel(0, QStringLiteral("us"));
    // Six characters match the spin limit of 999999. A part may run past its unit and carry over:
    // 1 s with 1500 ms is 2.5 s.
    for (QLineEdit* edit : {m_seconds, m_milliseconds, m_microseconds})
        edit->setMaxLength(6);
    Arrange(this, m_range,
            {{m_seconds, m_secondsUpDown, AddLabel(0, QStringLiteral("s"))},
             {m_milliseconds, milliUpDown, AddLabel(0, QStringLiteral("ms"))},
             {m_microseconds, microUpDown, m_microLabel}},
            MakeOkCancelButtons());
}

void CExposureTimeSecDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_EXPOSURETIME"));
    m_microLabel->setText(Text(u"ids_us"));
    m_secondsUpDown->SetRange32(0, int(m_max / 1000000));
    m_range->setText(
        RangeText(FormatExposureTime(m_min, m_decimalSeparator), FormatExposureTime(m_max, m_decimalSeparator)));
    // Splits the microseconds: 12345678 becomes 12 s, 345 ms and 678 us.
    m_seconds->setText(QString::number(m_current / 1000000));
    m_milliseconds->setText(QString::number(m_current % 1000000 / 1000));
    m_microseconds->setText(QString::number(m_current % 1000));
    m_seconds->setFocus();
    m_seconds->selectAll();
}

void CExposureTimeSecDlg::OnOK()
{
    const ExposureEntry entry = CheckExposureParts(m_seconds->text(), m_milliseconds->text(),
                                                   m_microseconds->text(), m_min, m_max, m_decimalSeparator);
    if (entry.error == ExposureEntry::Error::Invalid) {
        // invalidField indexes this array, so its order must stay that of the numbers
        // CheckExposureParts gives.
        QLineEdit* const fields[] = {m_seconds, m_milliseconds, m_microseconds};
        return Inform(fields[entry.invalidField], Text(u"ids_exptimeinvalid"));
    }
    // CheckExposureParts counts empty edits as 0, so what remains here is OutOfRange. It concerns
    // the sum, not a single edit.
    if (entry.error != ExposureEntry::Error::None)
        return Inform(nullptr, OutOfRangeText(m_min, m_max)); // the focus stays where it is
    m_value = entry.value;
    CDialog::OnOK();
}

// ---------------------------------------------------------------------------

CExposureTimeFbsHisDlg::CExposureTimeFbsHisDlg(QChar decimalSeparator, QWidget* parent)
    : CEntryDlgBase(parent, decimalSeparator)
{
    m_range = AddLabel(kRangeId, QString());
    m_edit = AddEdit(kEditId);
    m_upDown = new CSpinButtonCtrl(this);
    m_upDown->setObjectName(ControlName(kUpDownId));
    m_upDown->SetBuddy(m_edit);
    Arrange(this, m_range, {{m_edit, m_upDown, AddLabel(0, QStringLiteral("ms"))}}, MakeOkCancelButtons());
}

void CExposureTimeFbsHisDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_EXPOSURETIME"));
    // The spin takes an int, so limits above 2147483647 are capped for the arrows; OnOK checks the
    // typed number against the full limits.
    m_upDown->SetRange32(int(std::min<std::uint32_t>(m_min, INT32_MAX)), int(std::min<std::uint32_t>(m_max, INT32_MAX)));
    m_range->setText(RangeText(QString::number(m_min), QString::number(m_max), QStringLiteral("ms")));
    m_edit->setText(QString::number(m_current));
    m_edit->setFocus();
    m_edit->selectAll();
}

void CExposureTimeFbsHisDlg::OnOK()
{
    // The up-down's position is its buddy's whole number.
    bool ok = false;
    // Read in 64 bits, so a number beyond 32 bits is compared and refused rather than wrapped. An
    // empty text is no number here and is refused too.
    const qulonglong position = m_edit->text().trimmed().toULongLong(&ok);
    // OutOfRangeText wants microseconds, so a limit of 5000 is passed as 5000000 and shown as
    // "5s". The product is made in 64 bits and capped at the 32-bit maximum, so a large limit
    // can't wrap.
    if (!ok || position < m_min || position > m_max) {
        // The range in milliseconds, as times.
        return Inform(m_edit, OutOfRangeText(std::uint32_t(std::min<qulonglong>(m_min * 1000ull, UINT32_MAX)),
                                             std::uint32_t(std::min<qulonglong>(m_max * 1000ull, UINT32_MAX))));
    }
    m_value = std::uint32_t(position);
    CDialog::OnOK();
}

// ---------------------------------------------------------------------------

CExposureTimeSamDlg::CExposureTimeSamDlg(QChar decimalSeparator, QWidget* parent)
    : CEntryDlgBase(parent, decimalSeparator)
{
    m_range = AddLabel(kRangeId, QString());
    m_edit = AddEdit(kEditId);
    Arrange(this, m_range, {{m_edit, AddLabel(0, QStringLiteral("ms"))}}, MakeOkCancelButtons());
}

void CExposureTimeSamDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_EXPOSURETIME"));
    // Trailing zeros are dropped here, unlike in CExposureTimeDlg: 2500 shows as "2.5", not
    // "2.500".
    m_range->setText(RangeText(FormatMilliseconds(m_min, m_decimalSeparator),
                               FormatMilliseconds(m_max, m_decimalSeparator), QStringLiteral("ms")));
    m_edit->setText(FormatMilliseconds(m_current, m_decimalSeparator));
    m_edit->setFocus();
    m_edit->selectAll();
}

void CExposureTimeSamDlg::OnOK()
{
    AcceptMilliseconds(m_edit);
}

// ---------------------------------------------------------------------------

CGainDlg::CGainDlg(QWidget* parent) : CEntryDlgBase(parent)
{
    m_range = AddLabel(kRangeId, QString());
    m_edit = AddEdit(kEditId);
    m_upDown = new CSpinButtonCtrl(this);
    m_upDown->setObjectName(ControlName(kUpDownId));
    m_upDown->SetBuddy(m_edit);
    Arrange(this, m_range, {{m_edit, m_upDown}}, MakeOkCancelButtons());
}

void CGainDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_GAIN"));
    // The limits are cut to 16 bits, the width of the number ReadDlgItemUShort gives back.
    m_upDown->SetRange32(int(m_min & 0xFFFFu), int(m_max & 0xFFFFu));
    m_range->setText(RangeText(QString::number(m_min & 0xFFFFu), QString::number(m_max & 0xFFFFu)));
    m_edit->setText(QString::number(m_current & 0xFFFFu));
    m_edit->setFocus();
    m_edit->selectAll();
}

void CGainDlg::OnOK()
{
    std::uint16_t gain = 0;
    // The reader has already shown its message. An empty edit passes as 0 and is then held to the
    // range below.
    if (!ReadDlgItemUShort(this, kEditId, gain, 10))
        return;
    if (gain < m_min || gain > m_max)
        return Inform(m_edit, Text(u"ids_outofrange"));
    m_value = gain;
    CDialog::OnOK();
}
