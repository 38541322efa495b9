/*
 * Sends each path to one process-wide handler, or to QDesktopServices while that handler is empty.
 */
#include "platform/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
ShellOpenHandler& Handler()
{
    // Built on the first call, so static initialisers may use it.
    static ShellOpenHandler handler;
    return handler;
}
} // namespace

ShellOpenHandler SetShellOpenHandler(ShellOpenHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}

bool ShellOpen(const QString& path)
{
    if (Handler())
        return Handler()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
