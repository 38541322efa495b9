#pragma once
// UTF-16 <-> UTF-8 for every JSON reader and writer of the program. Text of the
// Basic Multilingual Plane converts unit by unit; a surrogate pair becomes one
// four-byte sequence and back. Malformed UTF-8 raises std::range_error with the
// message "bad conversion", which file readers catch with the other std errors.

#include <QString>

#include <string>
#include <string_view>

std::string WideCStrToUtf8(const char16_t* text);
std::string WideToUtf8(const QString& text);
QString Utf8ToWide(std::string_view text);
