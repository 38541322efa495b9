#include "app/StartupTrace.h"

#include "app/StartupRecorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QWindow>

#include <cstdio>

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
        std::fprintf(m_file, "%9.2f %s %s\n", g_sinceLoad.nsecsElapsed() / 1e6, qPrintable(stage), qPrintable(effect));
        std::fflush(m_file);
    }

private:
    std::FILE* m_file = nullptr;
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
            m_writer->Line(QStringLiteral("Mapped"), QStringLiteral("main window, resident %1 kB").arg(ResidentKilobytes()));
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

void InstallStartupTraceIfAsked()
{
    const QByteArray target = qgetenv("NORVANE_STARTUP_TRACE");
    if (target.isEmpty())
        return;
    static TraceWriter writer(target);
    if (!writer.IsOpen())
        return;
    writer.Line(QStringLiteral("Main"), QStringLiteral("program entered"));
    SetStartupRecorder([](StartupStage stage, const QString& effect) {
        writer.Line(StartupStageName(stage), effect);
        if (stage != StartupStage::MainWindow)
            return;
        // The main window has just been shown: the one visible plain window (the
        // splash is a window of its own kind).
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (!window->isVisible() || (window->flags() & Qt::WindowType_Mask) != Qt::Window)
                continue;
            if (window->isExposed())
                writer.Line(QStringLiteral("Mapped"), QStringLiteral("main window, resident %1 kB").arg(ResidentKilobytes()));
            else
                new MappedWatch(&writer, window);
            break;
        }
    });
}
