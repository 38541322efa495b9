// The program's entry point.

#include "app/FatalStartupError.h"
#include "app/ProcessorCheck.h"
#include "app/ScopeApp.h"
#include "app/StartupTrace.h"
#include "app/StartupWarmUp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Before anything else, and before the application object exists.
    if (!ProcessorHasSse2()) {
        QApplication boxOnly(argc, argv);
        FatalStartupError(QString::fromLatin1(kNoSse2Message));
    }
    ReserveStartupHeap();
    InstallStartupTraceIfAsked();
    CScopeApp app(argc, argv);
    return app.Run();
}
