#pragma once
// The histogram pane's text export: one line per level, "level count" for one
// plane or "level red green blue" for three, each ended by CR LF.

#include <QString>

#include <cstdint>

// Writes the whole file or nothing: false, with the old file (if any) kept, when
// it cannot be written.
bool WriteHistogramText(const QString& path, const std::uint32_t* counts, int planes, int levels);
