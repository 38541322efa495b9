#pragma once
// Editing a working copy of the length-unit table: checking a new user unit,
// adding and deleting user units, and telling whether a copy differs from the
// shared table.

#include "measure/units/LengthUnitTable.h"

#include <QString>

// What is wrong with a new unit: the text key of the message and the control that
// gets the focus; an empty key when the unit can be added.
struct UnitCheck
{
    QString key;
    int control = 0;
    bool ok() const { return key.isEmpty(); }
};

// The controls of the add dialog that a failed check points at.
inline constexpr int kUnitNameEdit = 1039;
inline constexpr int kUnitRatioEdit = 1041;
inline constexpr int kUnitSymbolEdit = 1050;

// A unit's factor must lie strictly between these.
inline constexpr double kMinUnitRatio = 1e-36;
inline constexpr double kMaxUnitRatio = 1e36;

// Checks name, symbol and ratio text (each trimmed) in the order the user meets
// the messages; the comparison with the defined units only when `compareDefined`.
// `ratio` receives the parsed factor.
UnitCheck CheckNewUnit(const QString& name, const QString& symbol, const QString& ratioText,
                       const LengthUnitSlots& table, bool compareDefined, double* ratio = nullptr);

// Puts a user unit into the first free slot; false (the table unchanged) when every
// slot is used.
bool AddUserUnit(LengthUnitSlots& table, const QString& name, const QString& symbol, double ratio);

// Deletes the user unit in `slot`: later units move up one place and `current`
// keeps pointing at the same unit (the pixel when it was the one deleted). False
// for a built-in or free slot.
bool DeleteUserUnit(LengthUnitSlots& table, int& current, int slot);

// Whether two tables hold the same slots, field by field, factors by their bits.
bool SameUnitTables(const LengthUnitSlots& a, const LengthUnitSlots& b);
