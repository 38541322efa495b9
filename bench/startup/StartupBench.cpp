// Start-up of the program beside a minimal Qt main window, in one run: the time
// from starting the process to its main window first shown on the screen, and the
// memory the process holds then. Each side is a new process; rounds alternate
// between them; the median and the best of the rounds are printed, with the size
// of the program file the system loads.
//
//   cmake --build build --target bench_startup norvane && xvfb-run -a build/bin/bench_startup [rounds]
//
// Without a display it runs on Qt's offscreen platform. With one, the bench holds
// a connection to it for the whole run, as a desktop session does: a display
// server left without clients resets itself (Xvfb does unless started with
// -noreset), and every start would then wait for that reset, by tens of
// milliseconds that have nothing to do with either side. The program runs with
// profile, data and temporary folders of its own (a returning user: one run first
// makes them) and writes its start-up trace (NORVANE_STARTUP_TRACE), whose last
// line marks the shown window; the trace of its best round is printed below.

#include "bench/BenchFigures.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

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

// The minimal side: an empty main window, reporting its first exposure as the
// program's trace does.
class MinimalWindow : public QMainWindow
{
public:
    MinimalWindow() { resize(1024, 768); }

    bool event(QEvent* e) override
    {
        if (!m_reported && e->type() == QEvent::Show)
            windowHandle()->installEventFilter(this);
        return QMainWindow::event(e);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (!m_reported && watched == windowHandle() && e->type() == QEvent::Expose && windowHandle()->isExposed()) {
            m_reported = true;
            std::fprintf(stderr, "Mapped main window, resident %ld kB\n", ResidentKilobytes());
            std::fflush(stderr);
        }
        return false;
    }

private:
    bool m_reported = false;
};

int RunMinimal(int argc, char** argv)
{
    QApplication app(argc, argv);
    MinimalWindow window;
    window.show();
    return app.exec();
}

struct Run
{
    double ms = std::numeric_limits<double>::infinity();
    long residentKb = 0;
    QByteArray trace;
};

// Starts the process, waits for its trace to report the shown window, then ends it.
Run Launch(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardError);
    Run run;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    QByteArray err;
    while (timer.elapsed() < 15000) {
        const int index = err.indexOf("Mapped main window");
        const int end = index >= 0 ? err.indexOf('\n', index) : -1;
        if (end >= 0) {
            run.ms = timer.nsecsElapsed() / 1e6;
            const QByteArray line = err.mid(index, end - index);
            run.residentKb = line.mid(line.indexOf("resident") + 9).split(' ').value(0).toLong();
            run.trace = err;
            break;
        }
        if (!process.waitForReadyRead(15000 - int(timer.elapsed())))
            break;
        err += process.readAllStandardError();
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--minimal") == 0)
        return RunMinimal(argc, argv);

    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/norvane");
    if (!QFile::exists(program))
        BenchFail("%s not found: build the norvane target first", qPrintable(program));
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    xcb_connection_t* session = nullptr;
    if (!env.value(QStringLiteral("DISPLAY")).isEmpty()) {
        session = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(session)) {
            xcb_disconnect(session);
            session = nullptr;
        }
    }
    if (env.value(QStringLiteral("DISPLAY")).isEmpty() && env.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        std::printf("no display: both sides run on Qt's offscreen platform\n");
    }
    for (const char* folder : {"config", "data", "tmp", "runtime"})
        QDir().mkpath(home.filePath(QLatin1String(folder)));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("NORVANE_STARTUP_TRACE"), QStringLiteral("-"));

    // The first run makes the profile; it is not counted.
    Launch(program, {}, env);
    Run ours, minimal;
    std::vector<double> ourTimes, minimalTimes;
    for (int round = 0; round < rounds; ++round) {
        const Run a = Launch(program, {}, env);
        if (!(a.ms < std::numeric_limits<double>::infinity()))
            BenchFail("the program did not show its main window (round %d)", round + 1);
        ourTimes.push_back(a.ms);
        if (a.ms < ours.ms)
            ours = a;
        const Run b = Launch(QCoreApplication::applicationFilePath(), {QStringLiteral("--minimal")}, env);
        if (!(b.ms < std::numeric_limits<double>::infinity()))
            BenchFail("the minimal window did not show (round %d)", round + 1);
        minimalTimes.push_back(b.ms);
        if (b.ms < minimal.ms)
            minimal = b;
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    };
    const double ourMedian = median(ourTimes), minimalMedian = median(minimalTimes);
    std::printf("start to main window shown, %d alternating rounds: median (best)\n\n", rounds);
    std::printf("%-22s %18s %14s\n", "", "ms", "resident MB");
    std::printf("%-22s %9.0f (%6.0f) %14.1f\n", "norvane", ourMedian, ours.ms, ours.residentKb / 1024.0);
    std::printf("%-22s %9.0f (%6.0f) %14.1f\n", "minimal Qt window", minimalMedian, minimal.ms,
                minimal.residentKb / 1024.0);
    if (ours.ms < std::numeric_limits<double>::infinity() && minimal.ms > 0)
        std::printf("%-22s %9.2f (%6.2f) %14.2f\n", "ratio", ourMedian / minimalMedian, ours.ms / minimal.ms,
                    double(ours.residentKb) / std::max(1L, minimal.residentKb));
    const QFileInfo file(program);
    std::printf("program file %.1f MB", file.size() / 1e6);
    const QFileInfo debug(program + QStringLiteral(".debug"));
    if (debug.exists())
        std::printf(", its debug information apart in %s (%.1f MB)", qPrintable(debug.fileName()), debug.size() / 1e6);
    std::printf("\n");
    std::printf("\nTrace of the program's best round (ms since its code began to run):\n%s", ours.trace.constData());
    if (session)
        xcb_disconnect(session);
    return 0;
}
