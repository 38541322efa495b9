/*
 * Checks a proposed length unit, adds or deletes user units in a fixed array of slots, and
 * compares two such arrays. The used slots are expected to be packed at the front: the check stops
 * at the first free slot, adding fills it, and deleting closes the gap. AddUserUnit validates
 * nothing itself, so it relies on CheckNewUnit having accepted the same texts.
 */
#include "measure/settings/UnitTableEdit.h"

#include <cstring>

UnitCheck CheckNewUnit(const QString& nameText, const QString& symbolText, const QString& ratioText,
                       const LengthUnitSlots& table, bool compareDefined, double* ratio)
{
    const QString name = nameText.trimmed();
    const QString symbol = symbolText.trimmed();
    if (name.isEmpty())
        return {QStringLiteral("ids_errnullname"), kUnitNameEdit};
    if (name.size() > kUnitNameLength)
        return {QStringLiteral("ids_nametolong"), kUnitNameEdit};
    if (symbol.isEmpty())
        return {QStringLiteral("ids_unitsymbol"), kUnitSymbolEdit};
    if (symbol.size() > kUnitAbbreviationLength)
        return {QStringLiteral("ids_symboltolong"), kUnitSymbolEdit};

    bool parsed = false;
    const double value = ratioText.trimmed().toDouble(&parsed);
    // A NaN fails both comparisons as well.
    if (!parsed || !(value > kMinUnitRatio && value < kMaxUnitRatio))
        return {QStringLiteral("ids_invalidratio"), kUnitRatioEdit};
    // Written before the comparison with the defined units, so the caller may receive a factor
    // even when a duplicate name or symbol is then reported.
    if (ratio)
        *ratio = value;

    if (compareDefined) {
        for (const LengthUnit& unit : table) {
            if (!unit.used)
                break;
            if (name.compare(unit.name, Qt::CaseInsensitive) == 0)
                return {QStringLiteral("ids_sameunit"), kUnitNameEdit};
            if (symbol.compare(unit.abbreviation, Qt::CaseInsensitive) == 0)
                return {QStringLiteral("ids_samesymbol"), kUnitSymbolEdit};
        }
    }
    return {};
}

bool AddUserUnit(LengthUnitSlots& table, const QString& name, const QString& symbol, double ratio)
{
    for (LengthUnit& unit : table) {
        if (unit.used)
            continue;
        // One character more than CheckNewUnit accepts, so a checked name is never shortened.
        unit.name = name.trimmed().left(kUnitNameLength + 1);
        unit.used = 1;
        unit.factor = ratio;
        unit.system = 0;
        unit.abbreviation = symbol.trimmed().left(kUnitAbbreviationLength + 1);
        unit.key = unit.abbreviation;
        return true;
    }
    return false;
}

bool DeleteUserUnit(LengthUnitSlots& table, int& current, int slot)
{
    if (slot < 0 || slot >= kLengthUnitSlots || !table[std::size_t(slot)].used || table[std::size_t(slot)].system)
        return false;
    // Deleting slot 5 turns a current 7 into 6 and a current 5 into 0, while a current 3 stays.
    if (slot == current)
        current = 0;
    else if (slot < current)
        --current;
    for (int i = slot; i + 1 < kLengthUnitSlots; ++i)
        table[std::size_t(i)] = table[std::size_t(i + 1)];
    // The shift leaves the last slot equal to its neighbour, so it has to be marked free.
    table[kLengthUnitSlots - 1].used = 0;
    return true;
}

bool SameUnitTables(const LengthUnitSlots& a, const LengthUnitSlots& b)
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        const LengthUnit& x = a[i];
        const LengthUnit& y = b[i];
        if (x.system != y.system || x.used != y.used || std::memcmp(&x.factor, &y.factor, sizeof x.factor) != 0
            || x.name != y.name || x.abbreviation != y.abbreviation || x.key != y.key)
            return false;
    }
    return true;
}
