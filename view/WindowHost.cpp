/*
 * Looks the host up on every call, so a later registration or removal takes effect at once.
 */
#include "view/WindowHost.h"

QWidget* HostMainWindow()
{
    WindowHost* host = MainWindowHost();
    return host ? host->MainWindow() : nullptr;
}
