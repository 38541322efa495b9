#pragma once
// The tables the measurement list is laid out by: the 128 column slots, and the
// user's five tables: measurement types (the composite objects that typed groups
// name), column types (user columns), row types (the built-in statistic rows
// first), script objects and column presets, which a MeasureTableSet holds. Each
// table is absent (null) until it gets a record; readers treat an absent table and
// an empty one alike. The four lists keep every record at its address for its
// whole life: script objects point at records of the others.

#include <QString>

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

struct MeasureTableSet;

inline constexpr int kColumnSlots = 128;

// Kinds 0-25 are the built-in columns; a kind above 128 is a user column, the
// `kind` of its Coltype.
struct MeasureColumnTable
{
    std::array<std::int32_t, kColumnSlots> width{};
    std::array<std::int32_t, kColumnSlots> visible{};
    std::array<QString, kColumnSlots> title;
    std::array<std::int32_t, kColumnSlots> kind{};
};

// Slots 0-25 hold kinds 0-25 titled by ColumnKindName, 0-12 shown, 13-25 hidden,
// each 96 pixels wide; the other slots empty.
void SetFactoryColumnLayout(MeasureColumnTable& table);

// A summary row of the measurement list.
struct Rowtype
{
    std::string guid;
    QString name;
};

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
// Brings the row types in line with the six flags: their rows are dropped and
// added again; the table is made or deleted as it gains or loses its last row.
void RebuildStatisticRows(MeasureTableSet& tables);

// A composite measurement: the object kinds drawn one after the other.
struct Meatype
{
    std::string guid;
    QString name;
    std::vector<std::int32_t> steps;
};
// The definition whose GUID a group's id names, or null.
const Meatype* FindMeatype(const MeasureTableSet& tables, const char* id);

// A user column of the measurement list. `kind` is its kind in the
// MeasureColumnTable and its key in the result caches: a number above 128 given
// when the record is made (NewColumnKind) and never reused in the run. `visible`
// is not stored with the record: it mirrors the column's slot. A record just read
// is visible, so that start-up shows a new column until a stored layout says
// otherwise.
struct Coltype
{
    std::string guid;
    QString name;
    bool visible = true;
    int kind = NewColumnKind();

    static int NewColumnKind();
};
// The column type of a user column kind, or null when its record is gone.
const Coltype* FindColtypeByKind(const MeasureTableSet& tables, int kind);
// The 0-based position of the column type of a kind in ColtypeTable; -1 when gone.
int ColtypeIndexOfKind(const MeasureTableSet& tables, int kind);
// The column type at a position of ColtypeTable, or null.
const Coltype* ColtypeAt(const MeasureTableSet& tables, int index);

// How a script's result is taken and formatted.
enum LuaValueType : std::uint8_t
{
    LuaReal = 0,
    LuaLength = 1,
    LuaAngle = 2,
    LuaArea = 3,
    LuaPercent = 4,
    LuaBool = 5,
    LuaString = 6,
};

// A measurement script: the value of one column for one object kind, one
// measurement type (objectKind 42) or one row type (objectKind 0).
struct Luaobj
{
    std::uint8_t valueType = LuaReal;
    std::string guid;
    std::string code;                        // UTF-8
    std::int32_t column = 0;                 // built-in column kind; 0: columnType
    const Coltype* columnType = nullptr;
    std::int32_t objectKind = 0;             // ShapeKind; 42 measurementType; 0 rowType
    const Meatype* measurementType = nullptr;
    const Rowtype* rowType = nullptr;
};

// The built-in column kinds a script may fill, and the object kinds it may apply
// to (the order in which the dialogs offer them).
inline constexpr std::int32_t kLuaobjColumnKinds[17] = {3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
inline constexpr std::int32_t kLuaobjObjectKinds[36] = {2,  3,  4,  5,  19, 20, 27, 28, 29, 30, 6,  33,
                                                        7,  31, 32, 8,  34, 40, 10, 23, 11, 18, 12, 13,
                                                        14, 15, 16, 17, 21, 22, 24, 25, 35, 36, 37, 38};

struct ColpresetItem
{
    std::int32_t mtype = 0;  // built-in kind 0-25, or 128 for the user column `guid`
    std::int32_t width = 0;
    std::int32_t visible = 0;
    std::string guid;
};
struct Colpreset
{
    QString name;
    std::vector<ColpresetItem> items;
};

// The five tables of a run, each owned here.
struct MeasureTableSet
{
    std::list<Rowtype>* RowtypeTable = nullptr;
    std::list<Meatype>* MeatypeTable = nullptr;
    std::list<Coltype>* ColtypeTable = nullptr;
    std::list<Luaobj>* LuaobjTable = nullptr;
    std::vector<Colpreset>* ColpresetTable = nullptr;

    MeasureTableSet() = default;
    ~MeasureTableSet();
    MeasureTableSet(const MeasureTableSet&) = delete;
    MeasureTableSet& operator=(const MeasureTableSet&) = delete;
    // A move takes the tables along; the moved-from set is left empty.
    MeasureTableSet(MeasureTableSet&& other) noexcept { Swap(other); }
    MeasureTableSet& operator=(MeasureTableSet&& other) noexcept
    {
        MeasureTableSet gone(std::move(other));
        Swap(gone);
        return *this;
    }
    void Swap(MeasureTableSet& other) noexcept
    {
        std::swap(RowtypeTable, other.RowtypeTable);
        std::swap(MeatypeTable, other.MeatypeTable);
        std::swap(ColtypeTable, other.ColtypeTable);
        std::swap(LuaobjTable, other.LuaobjTable);
        std::swap(ColpresetTable, other.ColpresetTable);
    }
};
// The preset at an index, or an empty one for an index outside the list.
Colpreset GetColumnPresetAt(const MeasureTableSet& tables, int index);

// The record of the table with this GUID, or null (also without a table).
template <class Record>
const Record* FindByGuid(const std::list<Record>* table, const std::string& guid)
{
    if (!table)
        return nullptr;
    for (const Record& record : *table)
        if (record.guid == guid)
            return &record;
    return nullptr;
}

// Completeness: the loaders drop records that break these rules.
bool IsCompleteMeatype(const Meatype& type);
bool IsCompleteColtype(const Coltype& type);
bool IsCompleteRowtype(const Rowtype& type);
bool IsCompleteLuaobj(const Luaobj& object);
bool IsValidColpresetItem(const ColpresetItem& item);
// Drops the incomplete script objects of a list.
void RemoveInvalidLuaobjs(std::list<Luaobj>& objects);
// Keeps the items of a preset that name a built-in column (25 or less) or an
// existing column type; returns the new end (stable), the caller erases the rest.
std::vector<ColpresetItem>::iterator PruneColumnEntries(const MeasureTableSet& tables,
                                                        std::vector<ColpresetItem>::iterator first,
                                                        std::vector<ColpresetItem>::iterator last);

// The editing dialogs exchange their working copy with a table that exists;
// nothing happens when the copy is the table itself.
void SwapMeatypeTable(MeasureTableSet& tables, std::list<Meatype>& other);
void SwapColtypeTable(MeasureTableSet& tables, std::list<Coltype>& other);
void SwapRowtypeTable(MeasureTableSet& tables, std::list<Rowtype>& other);
void SwapLuaobjTable(MeasureTableSet& tables, std::list<Luaobj>& other);
void SwapColpresetTable(MeasureTableSet& tables, std::vector<Colpreset>& other);
// Destroys a heap table with its records.
void DeleteMeatypeList(std::list<Meatype>* table);
void DeleteColtypeList(std::list<Coltype>* table);
void DeleteRowtypeList(std::list<Rowtype>* table);
void DeleteLuaobjList(std::list<Luaobj>* table);
void FreeColumnPresets(std::vector<Colpreset>& presets);
