#pragma once
// The stored forms of the measurement list's column layout: three arrays of 128
// int32 (order, widths, visible flags). In the order a built-in column is its
// kind and a user column its position in ColtypeTable with bit 31 set.

#include "measure/objects/MeasureTables.h"

#include <array>
#include <cstdint>

class RegistryFile;
class QString;

using ColumnLayoutArray = std::array<std::int32_t, kColumnSlots>;

inline constexpr std::uint32_t kUserColumnBit = 0x80000000u;

// The stored order entry of a slot's kind: a built-in kind as itself, a user
// column as its ColtypeTable position with bit 31 set, 0 when its type is gone.
std::int32_t StoredColumnOrder(const MeasureTableSet& tables, int kind);

// Checks a layout and, when valid, writes it into the table: slot 0 first and 1
// second, no entry twice, nothing after the first 0, known kinds only, and every
// column type placed. The table may be partly written when it is refused: callers
// pass a copy. Widths: 0 gives 96 px, below 16 gives 16, above 512 gives 512 (96
// and 512 scaled with the horizontal DPI).
bool ApplyColumnLayout(const MeasureTableSet& tables, MeasureColumnTable& table, const ColumnLayoutArray& order,
                       const ColumnLayoutArray& width,
                       const ColumnLayoutArray& visible);

// Reads "MeasureListOrder", "MeasureListVisible" and "MeasureListWidth" from the
// key (older, shorter values included) and applies them to the table.
bool LoadColumnLayout(const MeasureTableSet& tables, const RegistryFile& store, const QString& key,
                      MeasureColumnTable& table);

// Every slot's title from its kind; a user column's visible flag goes to its type.
void RefreshColumnTitles(MeasureTableSet& tables, MeasureColumnTable& table);

// Start-up's layout: the factory slots, then from slot 26 the column types whose
// visible flag is set (96 px at 96 dpi, shown).
void AppendVisibleColumnTypes(const MeasureTableSet& tables, MeasureColumnTable& table);

// 128 int32 as 512 little-endian bytes and back.
QByteArray ColumnLayoutBytes(const ColumnLayoutArray& values);
