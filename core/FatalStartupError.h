#pragma once
// A failure that ends start-up: the message in a stop box without an owner, the
// same line on standard error (for a start from a terminal or a service), then
// the process ends with exit code 0, as every failed start of the program does.
// The start's warm-up, where there is one, ends first: the box asks for a theme
// icon, and the exit must not find a worker running.

#include <QString>

class StartupWarmUp;

[[noreturn]] void FatalStartupError(const QString& message, StartupWarmUp* warmUp = nullptr);
