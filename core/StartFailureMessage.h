#pragma once
// The message shown when a live source does not start.

#include <QString>

#include <cstdint>

// The message for a source named `name`: a video file's codes give the file's
// texts; a device's code gives the system's text for it, with a note for a data
// error (0x80070017) or a busy device (0x800700AA). Empty when there is nothing to
// say (a device code without any text): no box is shown then.
QString StartFailureMessage(bool isFile, std::uint32_t code, const QString& systemText, const QString& name);
