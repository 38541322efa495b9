#pragma once
// The tables the measurement list is laid out by: the 128 column slots, the row
// types (the built-in statistic rows first), the measurement types that typed
// object groups name, and the column presets. The row, measurement-type and
// preset tables are absent (null) until something fills them; readers treat an
// absent table and an empty one alike.

#include <QString>

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

inline constexpr int kColumnSlots = 128;

// Kinds 0-25 are the built-in columns; a kind above 128 is a user column.
struct MeasureColumnTable
{
    std::array<std::int32_t, kColumnSlots> width{};
    std::array<std::int32_t, kColumnSlots> visible{};
    std::array<QString, kColumnSlots> title;
    std::array<std::int32_t, kColumnSlots> kind{};
};

// The live layout of the measurement list; built with the factory layout on first
// use.
MeasureColumnTable& MeasureColumns();
// Slots 0-25 hold kinds 0-25 titled by ColumnKindName, 0-12 shown, 13-25 hidden,
// each 96 pixels wide; the other slots empty.
void SetFactoryColumnLayout(MeasureColumnTable& table);

// A summary row of the measurement list.
struct Rowtype
{
    std::string guid;
    QString name;
};
extern std::list<Rowtype>* RowTypeList;

// The six built-in statistic rows, in the order the list shows them.
enum class StatisticRow
{
    Count,
    Mean,
    Max,
    Min,
    Deviation,
    SampleDeviation,
};
inline constexpr int kStatisticRowCount = 6;
const char* StatisticRowGuid(StatisticRow row);
// The statistic row of a GUID text (exact, lower case); false for any other text.
bool StatisticRowOfGuid(const std::string& guid, StatisticRow& row);
bool IsStatisticRowGuid(const std::string& guid);

// Puts the statistic rows whose flags (MeasureOptions) are set at the front of a
// list, in the list's order.
void AddStatisticRows(std::list<Rowtype>& rows);
// Brings RowTypeList in line with the six flags: their rows are dropped and added
// again; the table is made or deleted as it gains or loses its last row.
void RebuildStatisticRows();

// A composite measurement: the object kinds drawn one after the other.
struct Meatype
{
    std::string guid;
    QString name;
    std::vector<int> steps;
};
extern std::list<Meatype>* MeatypeList;
// The definition whose GUID a group's id names, or null.
const Meatype* FindMeatype(const char* id);

struct ColpresetItem
{
    std::int32_t mtype = 0;
    std::int32_t width = 0;
    std::int32_t visible = 0;
    std::string guid;
};
struct Colpreset
{
    QString name;
    std::vector<ColpresetItem> items;
};
extern std::vector<Colpreset>* ColumnPresetList;
// The preset at an index, or an empty one for an index outside the list.
Colpreset GetColumnPresetAt(int index);
