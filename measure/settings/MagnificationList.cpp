/*
 * Reads and writes the fixed-size text fields of magnification entries and keeps the used entries
 * of a table in one run from index 0. Adding, deleting and swapping take the used count first and
 * leave the table alone when there is no room or an index lies outside the run.
 */
#include "measure/settings/MagnificationList.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace {

template <std::size_t N>
QString FieldText(const char16_t (&field)[N])
{
    // A field filled to its last character has no terminator; the search then stops at the end of
    // the array.
    const auto end = std::find(std::begin(field), std::end(field), u'\0');
    return QString::fromUtf16(field, end - std::begin(field));
}

template <std::size_t N>
void SetField(char16_t (&field)[N], const QString& text)
{
    // Clearing the whole field first and copying at most N - 1 characters leaves a terminator:
    // with N = 4, "abcde" is stored as "abc".
    std::fill(std::begin(field), std::end(field), u'\0');
    const qsizetype count = std::min<qsizetype>(text.size(), N - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), count, field);
}

} // namespace

QString MagnificationName(const MagEntry& entry) { return FieldText(entry.name); }
QString MagnificationUnit(const MagEntry& entry) { return FieldText(entry.unit); }
void SetMagnificationName(MagEntry& entry, const QString& name) { SetField(entry.name, name); }
void SetMagnificationUnit(MagEntry& entry, const QString& unit) { SetField(entry.unit, unit); }

int FindMagnificationName(const MagnificationTable& table, const QString& name, int skip)
{
    const int used = UsedMagnificationCount(table);
    for (int i = 0; i < used; ++i)
        if (i != skip && MagnificationName(table[i]).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int AppendMagnification(MagnificationTable& table, const QString& name, const QString& unit, double resolution)
{
    const int used = UsedMagnificationCount(table);
    if (used >= kMagEntryCount)
        return -1;
    MagEntry& entry = table[used];
    SetMagnificationName(entry, name);
    SetMagnificationUnit(entry, unit);
    entry.resolution = resolution;
    return used;
}

void DeleteMagnification(MagnificationTable& table, int index)
{
    const int used = UsedMagnificationCount(table);
    if (index < 0 || index >= used)
        return;
    // With five used entries, deleting index 1 moves 2, 3 and 4 to 1, 2 and 3, and slot 4 is then
    // blanked. For the last entry the range is empty and nothing moves.
    std::move(table.begin() + index + 1, table.begin() + used, table.begin() + index);
    SetMagnificationName(table[used - 1], QString());
    SetMagnificationUnit(table[used - 1], QString());
}

bool SwapMagnifications(MagnificationTable& table, int first, int second)
{
    const int used = UsedMagnificationCount(table);
    if (first < 0 || second < 0 || first >= used || second >= used)
        return false;
    std::swap(table[first], table[second]);
    return true;
}
