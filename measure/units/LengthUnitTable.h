#pragma once
// The length units in which calibrated values are shown, and the angle unit.
//
// Slot 0 is the pixel, slots 1-9 the program's own units, slots 10-23 the user's.
// Used slots always form a run from slot 0, so the first free slot ends the list.
// A unit's factor says how many of it make one metre (the millimetre has 1000).
// The user's units, the current unit and the angle unit are kept in the ".unit"
// file of the user data folder: read at start-up, written at exit (ordinary
// edition).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>

struct LengthUnit
{
    std::int32_t system = 0; // 1 for the program's own units (slots 0-9)
    std::int32_t used = 0;   // 1 when the slot holds a unit
    double factor = -1.0;    // units per metre; the pixel and free slots have none
    QString name;            // at most kUnitNameLength characters
    QString abbreviation;    // the symbol shown behind values, at most kUnitAbbreviationLength
    // The untranslated symbol: for the program's units the base of the symbol's text
    // key and the symbol used when that text is empty; for user units the same as
    // the abbreviation.
    QString key;
};

inline constexpr int kLengthUnitSlots = 24;
inline constexpr int kBuiltInUnitCount = 10;
inline constexpr int kUnitNameLength = 63;
inline constexpr int kUnitAbbreviationLength = 15;

using LengthUnitSlots = std::array<LengthUnit, kLengthUnitSlots>;

// The process-wide table, the current unit (0, the pixel: uncalibrated display) and
// the angle unit (0 radians, 1 degrees, 2 multiples of pi).
extern LengthUnitSlots LengthUnitTable;
extern int CurrentLengthUnit;
extern int AngleUnit;

// The number of defined units: the index of the first free slot, or 24.
int DefinedUnitCount();

// Builds the table: the program's units with their translated names and symbols,
// every other slot free; then the user's units from the ".unit" file. A missing
// file leaves the current and angle units as they are; a damaged one (wrong id,
// short, digest mismatch) drops every user unit and resets them to the pixel and
// degrees.
void LoadLengthUnits();
// The same with the unit file at `path`.
void LoadLengthUnits(const QString& path);

// The unit file of the current table, angle unit and current unit: 5262 bytes.
QByteArray UnitFileBytes();
// Writes it to `path` as a whole, readable by the user alone; false (and the old
// file kept) when it cannot.
bool WriteUnitFileTo(const QString& path);
