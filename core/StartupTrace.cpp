#include "core/StartupTrace.h"

#include "core/StartupRecorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Started while the program's static data is set up, before main runs.
const QElapsedTimer g_sinceLoad = [] {
    QElapsedTimer timer;
    timer.start();
    return timer;
}();

// The resident set of the process in kilobytes, 0 where it cannot be read.
long ResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Milliseconds of processor time the clock has counted (a thread's or the process's
// own); on a loaded machine it says what start-up did better than the time it took.
double ProcessorMs(clockid_t clock)
{
    timespec t{};
    return clock_gettime(clock, &t) == 0 ? t.tv_sec * 1e3 + t.tv_nsec / 1e6 : 0;
}

// The lines wait in memory until the main window is shown: a write each, read
// at once by whoever watches the trace, weighed on the start-up they time. They
// are written then, or at exit when start-up ends before; later lines (files
// opened, the exit) go out as they come. The writer lives as long as the process:
// a step recorded late in the exit still finds it.
class TraceWriter
{
public:
    explicit TraceWriter(const QByteArray& target)
    {
        m_file = target == "-" ? stderr : std::fopen(target.constData(), "w");
    }

    bool IsOpen() const { return m_file != nullptr; }

    void Line(const QString& stage, const QString& effect)
    {
        if (!m_file)
            return;
        const QByteArray line = QByteArray::number(g_sinceLoad.nsecsElapsed() / 1e6, 'f', 2).rightJustified(9) +
                                ' ' + stage.toLocal8Bit() + ' ' + effect.toLocal8Bit() + '\n';
        if (m_holding) {
            m_pending += line;
            return;
        }
        std::fwrite(line.constData(), 1, std::size_t(line.size()), m_file);
        std::fflush(m_file);
    }

    // The main window's first showing: its line, then every line held so far.
    void Shown()
    {
        Line(QStringLiteral("Mapped"), QStringLiteral("main window, resident %1 kB, processor %2 ms (UI thread %3 ms)")
                                           .arg(ResidentKilobytes())
                                           .arg(ProcessorMs(CLOCK_PROCESS_CPUTIME_ID), 0, 'f', 1)
                                           .arg(ProcessorMs(CLOCK_THREAD_CPUTIME_ID), 0, 'f', 1));
        Release();
    }

    // Writes the lines held so far; from here on each line is written at once.
    void Release()
    {
        m_holding = false;
        if (!m_file || m_pending.isEmpty())
            return;
        std::fwrite(m_pending.constData(), 1, std::size_t(m_pending.size()), m_file);
        std::fflush(m_file);
        m_pending.clear();
    }

private:
    std::FILE* m_file = nullptr;
    QByteArray m_pending;
    bool m_holding = true;
};

// Waits for the main window's first exposure on the screen, then writes it and
// removes itself.
class MappedWatch : public QObject
{
public:
    MappedWatch(TraceWriter* writer, QWindow* window) : QObject(window), m_writer(writer), m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed()) {
            m_writer->Shown();
            m_window->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    TraceWriter* m_writer;
    QWindow* m_window;
};

} // namespace

StartupRecorder StartupTraceIfAsked()
{
    const QByteArray target = qgetenv("NORVANE_STARTUP_TRACE");
    if (target.isEmpty())
        return {};
    static TraceWriter* const writer = new TraceWriter(target);
    if (!writer->IsOpen())
        return {};
    std::atexit([] { writer->Release(); });
    writer->Line(QStringLiteral("Main"), QStringLiteral("program entered"));
    return [](StartupStage stage, const QString& effect) {
        writer->Line(StartupStageName(stage), effect);
        if (stage != StartupStage::MainWindow)
            return;
        // The main window has just been shown: the one visible plain window (the
        // splash is a window of its own kind).
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (!window->isVisible() || (window->flags() & Qt::WindowType_Mask) != Qt::Window)
                continue;
            if (window->isExposed())
                writer->Shown();
            else
                new MappedWatch(writer, window);
            break;
        }
    };
}
