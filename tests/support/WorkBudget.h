#pragma once
// What a piece of work costs the calling process: the growth of its peak resident
// memory and the time taken, from the object's making. For tests of readers that
// must stay bounded by what a file holds rather than what it claims.

#include <QElapsedTimer>
#include <QFile>

#include <cstdint>

class WorkBudget
{
public:
    WorkBudget()
    {
        // Writing 5 to clear_refs starts the peak over (Linux 4.0 and later);
        // without it the growth is measured from the current size.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        m_startKb = StatusKb("VmRSS:");
        m_timer.start();
    }

    // Peak resident memory above the starting size, in megabytes.
    double PeakGrowthMb() const { return double(StatusKb("VmHWM:") - m_startKb) / 1024.0; }
    double Seconds() const { return double(m_timer.nsecsElapsed()) / 1e9; }

private:
    static std::int64_t StatusKb(const char* field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray key(field);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(key))
                return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }

    std::int64_t m_startKb = 0;
    QElapsedTimer m_timer;
};
