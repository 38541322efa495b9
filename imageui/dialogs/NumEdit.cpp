/*
 * Implements a number field and a pair of spin arrows that step it. Text becomes a number through
 * ScanNumber and IsValid, and a number becomes text through SetValue, which formats with the
 * decimals ConstructFormat has gathered so far. CNumSpinCtrl keeps no value of its own: range,
 * step and value live in its buddy edit, and its methods do little or nothing while no buddy is
 * set. Arrow clicks and the buddy's arrow keys both end in Step.
 */
#include "imageui/dialogs/NumEdit.h"

#include "platform/MessageBox.h"
#include "ui/SpinButtonCtrl.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QToolButton>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

// The text scanned as "%f%s": a number, then nothing but blanks. False for an empty
// text, no number, or anything after it. A NaN is no number here: it would slip
// through every range test.
bool ScanNumber(const QString& text, float* value)
{
    const QByteArray bytes = text.toUtf8();
    // As long as the whole text plus its terminator, so the unbounded %s cannot write past the
    // end.
    std::vector<char> rest(std::size_t(bytes.size()) + 1);
    float number = 0.0f;
    // A result of 1 means the number was read and %s found nothing more: "12 " gives 1, "12a"
    // gives 2 and an empty text gives EOF.
    if (std::sscanf(bytes.constData(), "%f%s", &number, rest.data()) != 1 || std::isnan(number))
        return false;
    *value = number;
    return true;
}

} // namespace

CNumEdit::CNumEdit(QWidget* parent)
    : QLineEdit(parent), m_minimum(std::numeric_limits<float>::lowest()), m_maximum(std::numeric_limits<float>::max())
{
}

int CNumEdit::ChangeBy(int delta)
{
    // An unreadable text counts as the minimum here, so the change starts from there. Clamping
    // first matters because SetValue refuses values outside the range.
    float value = GetValue() + float(delta) * m_step;
    if (value > m_maximum)
        value = m_maximum;
    else if (value < m_minimum)
        value = m_minimum;
    return SetValue(value);
}

void CNumEdit::GetRange(float& minimum, float& maximum) const
{
    minimum = m_minimum;
    maximum = m_maximum;
}

void CNumEdit::SetRange(float minimum, float maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

int CNumEdit::IsValid(const QString& text) const
{
    // A lone sign is the start of a number still being typed, so it gets its own result and no
    // message.
    if (text == QLatin1String("+") || text == QLatin1String("-"))
        return SignAlone;
    float value = 0.0f;
    int result = NotANumber;
    if (ScanNumber(text, &value))
        result = (value > m_maximum || value < m_minimum) ? OutOfRange : Valid;
    if (m_verbose && (result == OutOfRange || result == NotANumber)) {
        const QString message = result == OutOfRange ? QStringLiteral("Given value is out of range.\n")
                                                     : QStringLiteral("Characters must be a number.\n");
        AfxMessageBox(message, MB_OK | MB_ICONERROR);
    }
    return result;
}

int CNumEdit::SetValue(float value)
{
    // A value outside the range is refused with 0 and the old text stays; it is not clamped.
    if (value > m_maximum || value < m_minimum)
        return 0;
    QString format;
    ConstructFormat(format, value);
    setText(QString::asprintf(format.toLatin1().constData(), double(value)));
    return 1;
}

float CNumEdit::GetValue() const
{
    float value = m_minimum;
    // IsValid runs on every read, so with m_verbose set even a plain GetValue can bring up the
    // message box.
    if (IsValid() != Valid || !ScanNumber(text(), &value))
        return m_minimum;
    return value;
}

QString& CNumEdit::ConstructFormat(QString& out, float value)
{
    out = QString::asprintf("%G", double(value));
    const qsizetype point = out.indexOf(QLatin1Char('.'));
    if (point >= 0 && !out.isEmpty()) {
        const qsizetype digits = out.size() - point - 1;
        // The count of decimals only grows here, so the display keeps the finest precision seen:
        // after 0.125 the format is "%.3f", and 2 is shown as 2.000. The cap keeps the count
        // within its 8-bit field.
        if (digits > m_decimals)
            m_decimals = std::uint8_t(std::min<qsizetype>(digits, std::numeric_limits<std::uint8_t>::max()));
    }
    out = QString::asprintf("%%.%df", int(m_decimals));
    return out;
}

void CNumEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Only keys that type something are checked; moving the caret is not.
    if (typed.isEmpty()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (typed == QLatin1String(" "))
        return;
    // Read before the base class changes the text, since this is the value to go back to if the
    // key spoils it.
    const float previous = GetValue();
    QLineEdit::keyPressEvent(event);
    switch (IsValid()) {
    case Valid: {
        QString format;
        // The format itself is not used; the call lets m_decimals grow to the precision of the
        // value just typed. The text is left alone so that typing is not disturbed.
        ConstructFormat(format, GetValue());
        break;
    }
    case OutOfRange:
    case NotANumber:
        SetValue(previous);
        selectAll();
        // Key presses already queued for this edit are dropped; otherwise the next one would
        // replace the restored, selected text.
        QCoreApplication::removePostedEvents(this, QEvent::KeyPress);
        break;
    default: // a sign may come before the digits
        break;
    }
}

// --- CNumSpinCtrl ------------------------------------------------------------------

CNumSpinCtrl::CNumSpinCtrl(QWidget* parent) : QWidget(parent)
{
    MakeSpinArrows(this, m_up, m_down, [this](int delta) { Step(delta); });
    m_up->setObjectName(QStringLiteral("up"));
    m_down->setObjectName(QStringLiteral("down"));
}

void CNumSpinCtrl::SetStep(float step)
{
    if (m_buddy)
        m_buddy->SetStep(step);
}

float CNumSpinCtrl::GetStep() const { return m_buddy ? m_buddy->GetStep() : 0.0f; }

void CNumSpinCtrl::SetBuddy(CNumEdit* edit)
{
    // The old buddy must stop sending its events here before the pointer moves on to the new one.
    if (m_buddy)
        m_buddy->removeEventFilter(this);
    m_buddy = edit;
    if (m_buddy) {
        m_buddy->installEventFilter(this);
        // Starts the new buddy at zero, unless its range excludes zero; SetValue then leaves its
        // text as it was.
        m_buddy->SetValue(0.0f);
    }
}

void CNumSpinCtrl::GetRange(float& minimum, float& maximum) const
{
    if (m_buddy)
        m_buddy->GetRange(minimum, maximum);
}

void CNumSpinCtrl::SetRange(float minimum, float maximum)
{
    m_position = kRestPosition;
    if (m_buddy)
        m_buddy->SetRange(minimum, maximum);
}

float CNumSpinCtrl::GetPos() const { return m_buddy ? m_buddy->GetValue() : 0.0f; }

int CNumSpinCtrl::SetPos(float value)
{
    m_position = kRestPosition;
    return m_buddy ? m_buddy->SetValue(value) : 0;
}

void CNumSpinCtrl::Step(int delta)
{
    // The control's own position goes back to the middle before it reaches an end,
    // so clicks in one direction never stop.
    int proposed = m_position + delta;
    if (delta >= proposed || proposed >= kPositionRange - delta)
        proposed = kRestPosition;
    m_position = proposed;
    if (!m_buddy)
        return;
    float minimum = 0.0f;
    float maximum = 0.0f;
    m_buddy->GetRange(minimum, maximum);
    float value = m_buddy->GetValue() + float(delta) * m_buddy->GetStep();
    // A step past an end lands on that end: with a maximum of 10, a step of 1 from 9.5 gives 10.
    // Unclamped, SetValue would refuse 10.5 and the value would stay at 9.5.
    if (value > maximum)
        value = maximum;
    else if (value < minimum)
        value = minimum;
    m_buddy->SetValue(value);
}

bool CNumSpinCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the arrow key, so the edit does not handle it as well.
    if (watched == m_buddy && StepOnArrowKey(event, [this](int delta) { Step(delta); }))
        return true;
    return QWidget::eventFilter(watched, event);
}
