#include "view/WindowHost.h"

namespace {

WindowHost* g_windowHost = nullptr;

} // namespace

WindowHost* MainWindowHost()
{
    return g_windowHost;
}

void SetMainWindowHost(WindowHost* host)
{
    g_windowHost = host;
}

QWidget* HostMainWindow()
{
    return g_windowHost ? g_windowHost->MainWindow() : nullptr;
}
