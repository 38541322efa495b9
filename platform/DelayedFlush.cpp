#include "platform/DelayedFlush.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

DelayedFlush::DelayedFlush(std::chrono::milliseconds delay, std::function<void()> flush)
    : m_timer(new QTimer), m_flush(std::move(flush))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(delay);
    // Disarmed before the flush runs: a change made while it writes arms the next one.
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
        m_armed = false;
        m_flush();
    });
    if (QCoreApplication* app = QCoreApplication::instance())
        m_timer->moveToThread(app->thread());
}

DelayedFlush::~DelayedFlush()
{
    // The timer is stopped on its own thread; from another one it is handed over
    // without its flush, which may no longer run.
    m_timer->disconnect();
    if (m_timer->thread() == QThread::currentThread() || !QCoreApplication::instance())
        delete m_timer;
    else
        m_timer->deleteLater();
}

void DelayedFlush::Schedule()
{
    if (m_armed.exchange(true))
        return;
    QMetaObject::invokeMethod(m_timer, qOverload<>(&QTimer::start));
}
