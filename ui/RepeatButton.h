#pragma once
// A push button that keeps sending its click while held: the first repeat after
// a delay, then at the desktop's keyboard repeat interval.

#include <QPushButton>
#include <QTimer>

#include "ui/RepeatInterval.h"

#include <functional>

class CRepeatButton : public QPushButton
{
    Q_OBJECT
public:
    // Keyboard repeats per second, 0 or less when unknown.
    using RateSource = std::function<int()>;

    explicit CRepeatButton(QWidget* parent = nullptr);
    explicit CRepeatButton(const QString& text, QWidget* parent = nullptr);

    void SetFirstDelay(int ms) { m_firstDelayMs = ms; }
    int FirstDelay() const { return m_firstDelayMs; }
    void SetRateSource(RateSource source) { m_rateSource = std::move(source); }
    // The desktop's rate (QStyleHints), the default source.
    static int DesktopRepeatRate();

    // The timer that drives the repeats; tests fire it through Repeat().
    const QTimer& RepeatTimer() const { return m_timer; }
    bool IsReleased() const { return m_released; }

public slots:
    // One repeat: the click, then the timer re-armed at the repeat interval.
    void Repeat();

private:
    void Begin();
    void End();

    QTimer m_timer;
    RateSource m_rateSource;
    int m_firstDelayMs = kRepeatFirstDelayMs;
    bool m_released = true;
};
