#pragma once
// The magnification table of the ordinary edition (the calibration per microscope
// magnification) with its ".magn" file, and the astronomy edition's targets with
// their ".tgt" file.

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

// The number of used entries: those before the first empty name.
int UsedMagnificationCount(const MagnificationTable& table);
// The index limited to the used entries: below 0 gives -1, at or beyond the count
// count - 1. An empty table keeps the index as it is.
int ClampMagnificationIndex(int index, int count);

// Reads a ".magn" file of any of its layouts (chosen by the file's size) into the
// table and the index, the index then clamped. A file that cannot be read, of no
// known size or with a wrong digest empties the table, sets the index to -1 and
// gives false.
bool ReadMagnificationFile(MagnificationTable& table, int& index, const QString& path);
// Writes the table and the index as a whole, readable by the user alone; false,
// with the old file kept, when it cannot.
bool WriteMagnificationFile(const MagnificationTable& table, int index, const QString& path);

// The current magnification's resolution, times b / a when both are non-zero (a
// capture binned or zoomed against the calibrated image); 0 without a valid
// current entry.
double CurrentMagnificationResolution(int a, int b);
// The current resolution; false and 0 without a valid current entry.
bool GetCurrentMagnificationResolution(double& resolution);

// The targets of the astronomy edition when the user has no target file.
QStringList BuiltInTargets();
// Writes the names as a ".tgt" file, readable by the user alone; false, with the
// old file kept, when it cannot.
bool WriteTargetFile(const QString& path, const QStringList& names);
// True, with `names` replaced, only when the whole file was read and its format id
// and digest match; otherwise `names` is unchanged.
bool ReadTargetFile(const QString& path, QStringList& names);
