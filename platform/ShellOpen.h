#pragma once
// Opening a document with the program the desktop associates with it (the shell's
// "open" verb). Every such opening goes through ShellOpen, so tests can see what
// would have been opened without starting anything, by installing a handler.

#include <QString>

#include <functional>
#include <utility>

using ShellOpenHandler = std::function<bool(const QString& path)>;

// Installs a handler that takes every opening instead of the desktop; returns the
// one it replaces. An empty handler restores the desktop.
ShellOpenHandler SetShellOpenHandler(ShellOpenHandler handler);

// Opens the file; false when no program could be started for it.
bool ShellOpen(const QString& path);
