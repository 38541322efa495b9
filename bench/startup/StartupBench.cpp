// Start-up of the program beside a minimal Qt main window, in one run: the time
// from starting the process to its main window first shown on the screen, and the
// memory the process holds then. Each side is a new process; rounds alternate
// between them; the median and the best of the rounds are printed, with the size
// of the program file the system loads. Both editions of the program run, and the
// memory is watched for a moment after the showing too.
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
#include <QThread>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

namespace {

// The resident set of a process (this one by default) in kilobytes, 0 where it
// cannot be read.
long ResidentKilobytes(const QString& process = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Milliseconds of processor time on the clock (this thread's or the process's).
double ProcessorMs(clockid_t clock)
{
    timespec t{};
    return clock_gettime(clock, &t) == 0 ? t.tv_sec * 1e3 + t.tv_nsec / 1e6 : 0;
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
            std::fprintf(stderr, "Mapped main window, resident %ld kB, processor %.1f ms (UI thread %.1f ms)\n",
                         ResidentKilobytes(), ProcessorMs(CLOCK_PROCESS_CPUTIME_ID),
                         ProcessorMs(CLOCK_THREAD_CPUTIME_ID));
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
    long laterPeakKb = 0; // the most resident in the settling time after the showing
    double processorMs = 0; // processor time of the process up to the showing
    double uiThreadMs = 0;  // of its UI thread alone
    QByteArray trace;
};

// How long after the window's showing its memory is still watched: what a program
// loads "after the first paint" counts as much as what it loads before.
constexpr int kSettlingMs = 700;

// Starts the process, waits for its trace to report the shown window, watches its
// memory for the settling time, then ends it.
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
            if (const int at = line.indexOf("processor "); at >= 0)
                run.processorMs = line.mid(at + 10).split(' ').value(0).toDouble();
            if (const int at = line.indexOf("UI thread "); at >= 0)
                run.uiThreadMs = line.mid(at + 10).split(' ').value(0).toDouble();
            run.trace = err;
            const QString pid = QString::number(process.processId());
            QElapsedTimer settling;
            settling.start();
            run.laterPeakKb = run.residentKb;
            while (settling.elapsed() < kSettlingMs) {
                run.laterPeakKb = std::max(run.laterPeakKb, ResidentKilobytes(pid));
                QThread::msleep(10);
            }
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

    // The sides in the order each round starts them: the program's two editions
    // (the astronomy edition is the same file under the name its brand file goes
    // by), then the minimal window.
    struct Side
    {
        const char* name;
        QString program;
        QStringList arguments;
        Run best;
        std::vector<double> times;
        std::vector<double> laterMb;
        std::vector<double> processorMs;
        std::vector<double> uiThreadMs;
    };
    std::vector<Side> sides;
    sides.push_back({"norvane", program, {}, {}, {}, {}, {}, {}});
    const QString astronomy = QCoreApplication::applicationDirPath() + QStringLiteral("/calpenor");
    if (QFile::exists(astronomy))
        sides.push_back({"calpenor (astronomy)", astronomy, {}, {}, {}, {}, {}, {}});
    sides.push_back({"minimal Qt window", QCoreApplication::applicationFilePath(), {QStringLiteral("--minimal")}, {},
                     {}, {}, {}, {}});

    // The first run of each edition makes its profile; it is not counted.
    for (std::size_t i = 0; i + 1 < sides.size(); ++i)
        Launch(sides[i].program, sides[i].arguments, env);
    for (int round = 0; round < rounds; ++round) {
        for (Side& side : sides) {
            const Run run = Launch(side.program, side.arguments, env);
            if (!(run.ms < std::numeric_limits<double>::infinity()))
                BenchFail("%s did not show its main window (round %d)", side.name, round + 1);
            side.times.push_back(run.ms);
            side.laterMb.push_back(run.laterPeakKb / 1024.0);
            side.processorMs.push_back(run.processorMs);
            side.uiThreadMs.push_back(run.uiThreadMs);
            if (run.ms < side.best.ms)
                side.best = run;
        }
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    };
    std::printf("start to main window shown, %d alternating rounds: median (best); resident memory at the showing\n"
                "(best round) and its most in the %d ms after it (median of rounds); ratios to the minimal window\n\n",
                rounds, kSettlingMs);
    std::printf("%-22s %18s %12s %10s %14s %10s\n", "", "ms", "ratio", "resident MB", "after, MB", "ratios");
    const Side& minimal = sides.back();
    const double minimalMedian = median(minimal.times), minimalLater = median(minimal.laterMb);
    for (const Side& side : sides) {
        const double ms = median(side.times), later = median(side.laterMb);
        std::printf("%-22s %9.0f (%6.0f) %5.2f (%4.2f) %10.1f %14.1f %4.2f %4.2f\n", side.name, ms, side.best.ms,
                    ms / minimalMedian, side.best.ms / minimal.best.ms, side.best.residentKb / 1024.0, later,
                    double(side.best.residentKb) / std::max(1L, minimal.best.residentKb),
                    later / std::max(1e-3, minimalLater));
    }
    // Processor time says what each side did on a machine whose load stretches the
    // times above: the stretch falls on both sides, but not evenly.
    std::printf("\nprocessor time up to the showing (median of rounds): process ms, UI thread ms, ratios\n");
    const double minimalProcessor = median(minimal.processorMs), minimalUi = median(minimal.uiThreadMs);
    for (const Side& side : sides) {
        const double processor = median(side.processorMs), ui = median(side.uiThreadMs);
        std::printf("%-22s %9.1f %9.1f %5.2f %5.2f\n", side.name, processor, ui,
                    processor / std::max(1e-3, minimalProcessor), ui / std::max(1e-3, minimalUi));
    }
    const QFileInfo file(program);
    std::printf("program file %.1f MB", file.size() / 1e6);
    const QFileInfo debug(program + QStringLiteral(".debug"));
    if (debug.exists())
        std::printf(", its debug information apart in %s (%.1f MB)", qPrintable(debug.fileName()), debug.size() / 1e6);
    std::printf("\n");
    std::printf("\nTrace of the program's best round (ms since its code began to run):\n%s",
                sides.front().best.trace.constData());
    if (session)
        xcb_disconnect(session);
    return 0;
}
