#pragma once
// Waits a given time for the capture library, counting the seconds ("1/3",
// "2/3", ...), and ends by itself with IDCANCEL once the time has passed. The
// window stays responsive meanwhile.

#include "ui/Dialog.h"

#include <QTimer>

#include <cstdint>
#include <functional>

class QLabel;

class CWaitDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kCounterId = 1141;
    static constexpr int kTimerInterval = 1000; // timer 1, ms

    // A millisecond count that wraps around like the system's tick count.
    using TickSource = std::function<std::uint32_t()>;
    static std::uint32_t CurrentTick();

    // durationMs: how long to wait; startTick: when the wait began (CurrentTick()).
    CWaitDlg(std::uint32_t durationMs, std::uint32_t startTick, QWidget* parent = nullptr);

    // Replaces the clock (tests).
    void SetTickSource(TickSource source) { m_ticks = std::move(source); }
    QLabel* Counter() const { return m_counter; }
    const QTimer& Timer() const { return m_timer; }

    // Timer 1: ends the dialog once the time has passed, else counts.
    void OnTimer();

protected:
    void OnInitDialog() override;

private:
    std::uint32_t m_duration;
    std::uint32_t m_start;
    TickSource m_ticks = &CurrentTick;
    QLabel* m_counter;
    QTimer m_timer;
};
