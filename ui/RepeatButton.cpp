/*
 * Turns one long press into a series of clicks: pressed arms a single-shot timer with the first
 * delay, each timeout re-arms it and emits clicked, and released stops it.
 */
#include "ui/RepeatButton.h"

#include "ui/RepeatInterval.h"

#include <QGuiApplication>
#include <QStyleHints>

CRepeatButton::CRepeatButton(QWidget* parent) : CRepeatButton(QString(), parent) {}

CRepeatButton::CRepeatButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_rateSource(&CRepeatButton::DesktopRepeatRate)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CRepeatButton::Repeat);
    connect(this, &QAbstractButton::pressed, this, &CRepeatButton::Begin);
    connect(this, &QAbstractButton::released, this, &CRepeatButton::End);
}

int CRepeatButton::DesktopRepeatRate()
{
    const QStyleHints* hints = QGuiApplication::styleHints();
    return hints ? hints->keyboardAutoRepeatRate() : 0;
}

void CRepeatButton::Begin()
{
    m_released = false;
    m_timer.start(m_firstDelayMs);
}

void CRepeatButton::End()
{
    m_released = true;
    m_timer.stop();
}

void CRepeatButton::Repeat()
{
    if (m_released || !isEnabled() || !isDown()) {
        m_timer.stop();
        return;
    }
    // Re-armed before the click, so a slot that ends the press also stops this run. The rate is
    // read afresh each time: 30 per second gives 33 ms.
    m_timer.start(RepeatIntervalMs(m_rateSource ? m_rateSource() : 0));
    emit clicked(false);
}
