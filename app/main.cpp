// The program's entry point.

#include "core/FatalStartupError.h"
#include "core/ProcessorCheck.h"
#include "app/ScopeApp.h"
#include "core/StartupTrace.h"
#include "core/StartupWarmUp.h"
#include "platform/SessionBus.h"

#include <QApplication>
#include <QFileInfo>

#include <memory>

int main(int argc, char* argv[])
{
    // Before anything else, and before the application object exists.
    if (!ProcessorHasSse2()) {
        QApplication boxOnly(argc, argv);
        FatalStartupError(QString::fromLatin1(kNoSse2Message));
    }
    // While the environment may still change: no thread runs yet.
    MarkUnreachableSessionBus();
    auto warmUp = std::make_unique<StartupWarmUp>();
    warmUp->ReserveHeap();
    // The splash picture is read while the application object is made.
    warmUp->StartSplashPictureRead(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    CScopeApp app(argc, argv, StartupTraceIfAsked(), std::move(warmUp));
    return app.Run();
}
