/*
 * Shows a fixed message above a counter that a repeating timer refreshes from the distance between
 * the tick source and the start tick. That start tick is handed in by the caller, so time spent
 * before the dialog opened counts towards the wait; the timer itself starts in OnInitDialog.
 */
#include "dialogs/WaitDlg.h"

#include "libs/parlo/parlo.h"

#include <QLabel>
#include <QVBoxLayout>

#include <chrono>

std::uint32_t CWaitDlg::CurrentTick()
{
    using namespace std::chrono;
    return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

CWaitDlg::CWaitDlg(std::uint32_t durationMs, std::uint32_t startTick, QWidget* parent)
    : CDialog(parent), m_duration(durationMs), m_start(startTick)
{
    setWindowTitle(QStringLiteral("Please Wait"));
    auto* text = new QLabel(QStringLiteral("Waiting for the camera..."), this);
    text->setObjectName(QStringLiteral("waitText"));
    m_counter = new QLabel(this);
    m_counter->setObjectName(ControlName(kCounterId));
    m_counter->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_counter);
    // Keeps the window at the layout's size hint, so it follows the counter when "3" grows to
    // "1/3".
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_timer.setInterval(kTimerInterval);
    connect(&m_timer, &QTimer::timeout, this, &CWaitDlg::OnTimer);
}

void CWaitDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_WAIT"));
    m_counter->setText(QString::number(m_duration / 1000));
    m_timer.start();
}

void CWaitDlg::OnTimer()
{
    // Unsigned difference: right also when the tick count wrapped meanwhile.
    const std::uint32_t elapsed = m_ticks() - m_start;
    // The comparison is strict: with 3000 ms, a tick at exactly 3000 still shows "3/3" and the
    // next one closes.
    if (m_duration < elapsed) {
        m_timer.stop();
        EndDialog(IDCANCEL);
        return;
    }
    m_counter->setText(QStringLiteral("%1/%2").arg(elapsed / 1000).arg(m_duration / 1000));
}
