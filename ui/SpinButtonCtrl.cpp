/*
 * Builds the two arrow buttons and turns their clicks, and the Up and Down keys caught by an event
 * filter on the buddy, into calls of one stepping routine. No position is stored: each step reads
 * the buddy's text and writes the new number back. Without a buddy a step does nothing.
 */
#include "ui/SpinButtonCtrl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

void MakeSpinArrows(QWidget* owner, QToolButton*& up, QToolButton*& down, const std::function<void(int)>& step)
{
    up = new QToolButton(owner);
    up->setArrowType(Qt::UpArrow);
    down = new QToolButton(owner);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
        b->setAutoRepeat(true);
        // Clicking an arrow leaves the keyboard focus in the field.
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up);
    layout->addWidget(down);
    QObject::connect(up, &QToolButton::clicked, owner, [step] { step(1); });
    QObject::connect(down, &QToolButton::clicked, owner, [step] { step(-1); });
}

bool StepOnArrowKey(const QEvent* event, const std::function<void(int)>& step)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    step(key == Qt::Key_Up ? 1 : -1);
    return true;
}

CSpinButtonCtrl::CSpinButtonCtrl(QWidget* parent) : QWidget(parent)
{
    MakeSpinArrows(this, m_up, m_down, [this](int delta) { Step(delta); });
}

void CSpinButtonCtrl::SetBuddy(QLineEdit* buddy)
{
    if (m_buddy)
        m_buddy->removeEventFilter(this);
    m_buddy = buddy;
    if (m_buddy)
        m_buddy->installEventFilter(this);
}

void CSpinButtonCtrl::SetRange32(int lower, int upper)
{
    // Ends given in reverse are swapped, since std::clamp needs the lower one first.
    m_lower = std::min(lower, upper);
    m_upper = std::max(lower, upper);
}

void CSpinButtonCtrl::Step(int delta)
{
    if (!m_buddy)
        return;
    bool ok = false;
    const qlonglong current = m_buddy->text().trimmed().toLongLong(&ok);
    // The 64-bit sum lets 2147483647 plus 1 clamp instead of overflowing an int. In the range 0 to
    // 100, a typed 250 stepped down becomes 249, then 100.
    const qlonglong next = ok ? current + delta : m_lower;
    const int position = int(std::clamp<qlonglong>(next, m_lower, m_upper));
    m_buddy->setText(QString::number(position));
    // setText clears the modified flag, so it is set again to make a step count as an edit.
    m_buddy->setModified(true);
    if (m_stepHandler)
        m_stepHandler(position);
}

bool CSpinButtonCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_buddy && StepOnArrowKey(event, [this](int delta) { Step(delta); }))
        return true;
    return QWidget::eventFilter(watched, event);
}
