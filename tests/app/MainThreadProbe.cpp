// Starts the splash picture's reading as main() does, before the application
// object, and makes the application object while the reader is still at work (its
// picture is a named pipe nobody writes to yet), then lets it finish and reports on
// standard output whether Qt took the application's thread for the main one:
// "main thread: application" or "main thread: other".
#include "core/StartupWarmUp.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char* argv[])
{
    char folder[] = "/tmp/main_thread_probe.XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string program = std::string(folder) + "/probe";
    const std::string picture = program + ".dis";
    if (mkfifo(picture.c_str(), 0600) != 0)
        return 1;

    StartupWarmUp warmUp;
    warmUp.StartSplashPictureRead(QString::fromStdString(program));
    // The reader opens the pipe and waits there for a writer.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    static bool warned = false;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        warned = warned || message.contains(QStringLiteral("main() thread"));
        std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    {
        QCoreApplication app(argc, argv);
        const int writer = open(picture.c_str(), O_WRONLY);
        if (writer >= 0)
            close(writer); // the reader reads nothing and ends
        (void)warmUp.TakeSplash();
        std::printf("main thread: %s\n", warned ? "other" : "application");
    }
    unlink(picture.c_str());
    rmdir(folder);
    return 0;
}
