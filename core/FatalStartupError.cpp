/*
 * Reports a start-up failure on standard error and in a box, then ends the process.
 */
#include "core/FatalStartupError.h"

#include "core/StartupWarmUp.h"

#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

[[noreturn]] void FatalStartupError(const QString& message, StartupWarmUp* warmUp)
{
    if (warmUp)
        warmUp->End();
    // Without an application object there is no file path to ask for, so a fixed name is used.
    const QString program = QCoreApplication::instance()
                                ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                : QStringLiteral("norvane");
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(program), qUtf8Printable(message));
    std::fflush(stderr);
    // Before the box, which may stand until the session ends.
    FlushAppProfile();
    ShowMessageBox(nullptr, message, QString(), MB_OK | MB_ICONHAND);
    // Runs the static destructors, but not those of the callers' local objects.
    std::exit(0);
}
