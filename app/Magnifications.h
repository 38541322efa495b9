#pragma once
// The magnification table of the ordinary edition (the calibration per microscope
// magnification) and the astronomy edition's built-in targets.

#include <QString>
#include <QStringList>

#include <array>

// One magnification: 104 bytes, the same layout in memory and in the ".magn" file.
struct MagEntry
{
    char16_t name[32];   // up to 31 units and a NUL; empty marks a free entry
    double resolution;   // the calibration of this magnification
    char16_t unit[16];   // abbreviation of the length unit it was calibrated in
};
static_assert(sizeof(MagEntry) == 104);

constexpr int kMagEntryCount = 1024;
using MagnificationTable = std::array<MagEntry, kMagEntryCount>;

// The application's table and its current entry (-1: none selected).
MagnificationTable& Magnifications();
extern int CurrentMagIndex;
// Empties the table and selects no entry.
void ClearMagnifications();

// Writes the table and the current index to the file; nothing when the file cannot
// be made.
void WriteMagnificationFile(const MagnificationTable& table, int index, const QString& path);

// The targets of the astronomy edition when the user has no target file.
QStringList BuiltInTargets();
