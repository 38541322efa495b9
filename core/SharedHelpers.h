#pragma once
// Small helpers shared across the program.

#include <QFont>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// 2 to the n as a signed 32-bit int (n = 31 gives the bit pattern 0x80000000);
// 1 for n of 0 or less.
std::int32_t PowerOfTwo(int n);
// 10 to the n modulo 2^64; 1 for n of 0 or less.
std::uint64_t PowerOfTen64(int n);

// A variant of the UI font: its pixel height (0 keeps the UI font's) and its
// escapement in tenths of a degree (text drawn at that angle, 0 keeps horizontal).
struct UiFontVariant
{
    QFont font;
    int escapement = 0;
};
std::unique_ptr<UiFontVariant> CreateUiFontVariant(int height, int escapement);

// The 18 video-file patterns, in their order.
const QStringList& VideoFilePatterns();
// True when the path matches one of the video-file patterns (without regard to case).
bool IsVideoFileName(const QString& path);

// Appends the names (without folder) of the files in the user data folder that
// match the pattern, leaving out folders and hidden files; the folder is created
// when missing.
void ListUserDataFiles(QStringList& names, const QString& pattern);
