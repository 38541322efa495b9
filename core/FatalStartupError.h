#pragma once
// A failure that ends start-up: the message in a stop box without an owner, the
// same line on standard error (for a start from a terminal or a service), then
// the process ends with exit code 0, as every failed start of the program does.

#include <QString>

[[noreturn]] void FatalStartupError(const QString& message);
