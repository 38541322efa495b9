#pragma once
// The signals that ask a program to end (SIGTERM from a logout or a shutdown,
// SIGHUP when its terminal goes, SIGINT from Ctrl+C) reach the event loop as a
// call, so that the program ends the way its own exit command ends it: files being
// written are finished and the settings are written out.

#include <functional>

// Routes SIGTERM, SIGHUP and SIGINT to `onSignal` on the thread that calls this
// (it needs a running event loop there), with the number of signals received so
// far. Installed once; a later call replaces the callback.
void InstallExitSignals(std::function<void(int signal, int count)> onSignal);
// The installed callback; empty before InstallExitSignals.
const std::function<void(int signal, int count)>& ExitSignalHandler();
