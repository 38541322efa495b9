#pragma once
// How the profile keeps the database password: the UTF-16 code units of the
// password and its terminating NUL, scrambled, written as lowercase hexadecimal
// (two digits a byte, high digit first). At most 62 characters can be kept.

#include <QString>

#include <cstddef>

// The stored text; "length = %u, too long" (the byte count) for a password of more
// than 62 characters, which is then not kept.
QString EncodeStoredPassword(const QString& password);
// The password of a stored text. A text that is no hexadecimal decodes to
// characters without meaning, never to a fault.
QString DecodeStoredPassword(const QString& stored);
// Scrambles the bytes in place; running it again restores them.
void ScramblePasswordBytes(unsigned char* bytes, std::size_t count);
