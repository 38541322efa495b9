/*
 * Keeps the tables behind the measurement list consistent: it builds the factory column layout,
 * inserts the statistic rows, looks up records and filters out unusable ones. The functions work
 * on a MeasureTableSet passed in, whose pointers may be null, so the lookups test the table before
 * reading it. User columns are tied together by two keys: a run-time kind above 128 for lookups
 * during the run, and a GUID for column presets. Statistic rows are recognised by fixed GUIDs and
 * follow the flags in MeasureOptions(), so RebuildStatisticRows has to be called for a changed
 * flag to reach the table.
 */
#include "measure/objects/MeasureTables.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/ScriptDefinitions.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr int kFactoryShownSlots = 13;
constexpr int kBuiltInKinds = 26;
constexpr int kFactoryWidth = 96;

// Ties a statistic row to its title key and, through a member pointer, to the option that switches
// it on. The array below is indexed by StatisticRow, so its order must match that enum.
struct StatisticRowInfo
{
    const char* guid;
    const char* nameKey;
    bool MeasureSettings::*flag;
};

// In the list's order.
constexpr StatisticRowInfo kStatisticRows[kStatisticRowCount] = {
    {"d03e285c-b110-44b0-b434-d05b24832546", "ids_count", &MeasureSettings::staCount},
    {"90b9e544-33fa-4be6-9a79-63098687fa88", "ids_mean", &MeasureSettings::staMean},
    {"cdf723dc-2708-47a8-8984-bbbefc1d9f22", "ids_max", &MeasureSettings::staMax},
    {"7b6ece56-a36c-405a-8187-4b28217d3969", "ids_min", &MeasureSettings::staMin},
    {"33b6c512-a57c-4175-832f-992eb2e25234", "ids_starddev", &MeasureSettings::staPopulation},
    {"d310811c-a204-46aa-bfa1-ad206415bd74", "ids_samstarddev", &MeasureSettings::staSample},
};

} // namespace

// Starts from an empty table, so user columns and changed widths are lost. Slots from 26 on are
// left with kind 0, the same number as slot 0, and with width and visibility 0.
void SetFactoryColumnLayout(MeasureColumnTable& table)
{
    table = MeasureColumnTable{};
    for (int slot = 0; slot < kBuiltInKinds; ++slot) {
        table.kind[slot] = slot;
        table.visible[slot] = slot < kFactoryShownSlots ? 1 : 0;
        table.width[slot] = kFactoryWidth;
        table.title[slot] = parlo_string(ColumnKindName(slot));
    }
}

const char* StatisticRowGuid(StatisticRow row)
{
    return kStatisticRows[int(row)].guid;
}

// `row` is written only on a match; after false it still holds what the caller put there.
bool StatisticRowOfGuid(const std::string& guid, StatisticRow& row)
{
    for (int i = 0; i < kStatisticRowCount; ++i)
        if (guid == kStatisticRows[i].guid) {
            row = StatisticRow(i);
            return true;
        }
    return false;
}

bool IsStatisticRowGuid(const std::string& guid)
{
    StatisticRow row;
    return StatisticRowOfGuid(guid, row);
}

// Does not look for rows already present, so calling it twice would double them;
// RebuildStatisticRows removes the old ones first. With only the count and maximum flags set,
// maximum is pushed first and count second, giving count, maximum, then the existing rows.
void AddStatisticRows(std::list<Rowtype>& rows)
{
    // From the last to the first, each in front of the ones before.
    for (int i = kStatisticRowCount - 1; i >= 0; --i) {
        const StatisticRowInfo& info = kStatisticRows[i];
        if (MeasureOptions().*info.flag)
            rows.push_front({info.guid, parlo_string(QLatin1String(info.nameKey))});
    }
}

void RebuildStatisticRows(MeasureTableSet& tables)
{
    if (tables.RowtypeTable) {
        tables.RowtypeTable->remove_if([](const Rowtype& row) { return IsStatisticRowGuid(row.guid); });
        if (tables.RowtypeTable->empty()) {
            // The pointer must become null along with the deletion, as the code below tests it to
            // decide whether a new list is needed.
            delete tables.RowtypeTable;
            tables.RowtypeTable = nullptr;
        }
    }
    bool any = false;
    for (const StatisticRowInfo& info : kStatisticRows)
        any = any || MeasureOptions().*info.flag;
    // Leaving here keeps an empty list from being created when no flag is set.
    if (!any)
        return;
    if (!tables.RowtypeTable)
        tables.RowtypeTable = new std::list<Rowtype>;
    AddStatisticRows(*tables.RowtypeTable);
}

const Meatype* FindMeatype(const MeasureTableSet& tables, const char* id)
{
    if (!id || !tables.MeatypeTable)
        return nullptr;
    // The address comparison settles at once the case where the id is the record's own GUID text;
    // otherwise the characters are compared.
    for (const Meatype& type : *tables.MeatypeTable)
        if (type.guid.c_str() == id || type.guid == id)
            return &type;
    return nullptr;
}

// Returns a copy, so changing the result leaves the stored preset as it was.
Colpreset GetColumnPresetAt(const MeasureTableSet& tables, int index)
{
    if (!tables.ColpresetTable || index < 0 || index >= int(tables.ColpresetTable->size()))
        return {};
    return (*tables.ColpresetTable)[std::size_t(index)];
}

// Runs as the default initializer of Coltype::kind, so a newly made record draws 129, 130 and so
// on, while a copied record keeps the number of its source.
int Coltype::NewColumnKind()
{
    // Above the preset's user-column marker 128; never handed out twice in a run.
    static int next = 129;
    return next++;
}

// Kinds up to 128 are turned away early because no user column has one: numbering starts at 129.
const Coltype* FindColtypeByKind(const MeasureTableSet& tables, int kind)
{
    if (!tables.ColtypeTable || kind <= 128)
        return nullptr;
    for (const Coltype& type : *tables.ColtypeTable)
        if (type.kind == kind)
            return &type;
    return nullptr;
}

int ColtypeIndexOfKind(const MeasureTableSet& tables, int kind)
{
    if (!tables.ColtypeTable || kind <= 128)
        return -1;
    int index = 0;
    for (const Coltype& type : *tables.ColtypeTable) {
        if (type.kind == kind)
            return index;
        ++index;
    }
    return -1;
}

const Coltype* ColtypeAt(const MeasureTableSet& tables, int index)
{
    if (!tables.ColtypeTable || index < 0 || index >= int(tables.ColtypeTable->size()))
        return nullptr;
    return &*std::next(tables.ColtypeTable->begin(), index);
}

bool IsCompleteMeatype(const Meatype& type)
{
    return !type.guid.empty() && !type.name.isEmpty() && !type.steps.empty();
}

bool IsCompleteColtype(const Coltype& type)
{
    return !type.guid.empty() && !type.name.isEmpty();
}

bool IsCompleteRowtype(const Rowtype& type)
{
    return !type.guid.empty() && !type.name.isEmpty();
}

// A script needs a valid column and a valid target. Column 0 and object kinds 42 and 0 are not
// looked up in the lists but need their pointer set. Column 3 with object kind 5 passes without
// pointers, column 7 fails because it is not listed, and column 0 without a columnType fails too.
bool IsCompleteLuaobj(const Luaobj& object)
{
    if (object.guid.empty() || object.code.empty())
        return false;
    const bool column = object.column == 0 ? object.columnType != nullptr
                                           : std::ranges::find(kLuaobjColumnKinds, object.column)
                                                 != std::end(kLuaobjColumnKinds);
    if (!column)
        return false;
    if (object.objectKind == 42)
        return object.measurementType != nullptr;
    if (object.objectKind == 0)
        return object.rowType != nullptr;
    return std::ranges::find(kLuaobjObjectKinds, object.objectKind) != std::end(kLuaobjObjectKinds);
}

bool IsValidColpresetItem(const ColpresetItem& item)
{
    return item.width >= 0 && (item.mtype <= 128 || !item.guid.empty());
}

void RemoveInvalidLuaobjs(std::list<Luaobj>& objects)
{
    objects.remove_if([](const Luaobj& object) { return !IsCompleteLuaobj(object); });
}

// Kinds 26 to 127 are dropped outright, and from 128 on the GUID decides. Of the items 3, 40 and
// 128 with a known GUID, the first and third remain and the returned iterator stands behind two
// items; what lies beyond it has unspecified contents until erased.
std::vector<ColpresetItem>::iterator PruneColumnEntries(const MeasureTableSet& tables,
                                                        std::vector<ColpresetItem>::iterator first,
                                                        std::vector<ColpresetItem>::iterator last)
{
    return std::remove_if(first, last, [&tables](const ColpresetItem& item) {
        if (item.mtype <= 25)
            return false;
        if (item.mtype <= 127 || !tables.ColtypeTable)
            return true;
        return std::ranges::none_of(*tables.ColtypeTable, [&](const Coltype& type) { return type.guid == item.guid; });
    });
}

namespace {
// Swapping exchanges whole containers without moving records, so a pointer to a record stays valid
// but now refers into the other container and lives only as long as that one. Without a table,
// `other` keeps its contents.
template <typename Container>
void SwapTable(Container* table, Container& other)
{
    if (table && table != &other)
        table->swap(other);
}
} // namespace

void SwapMeatypeTable(MeasureTableSet& tables, std::list<Meatype>& other)
{
    SwapTable(tables.MeatypeTable, other);
}

void SwapColtypeTable(MeasureTableSet& tables, std::list<Coltype>& other)
{
    SwapTable(tables.ColtypeTable, other);
}

void SwapRowtypeTable(MeasureTableSet& tables, std::list<Rowtype>& other)
{
    SwapTable(tables.RowtypeTable, other);
}

void SwapLuaobjTable(MeasureTableSet& tables, std::list<Luaobj>& other)
{
    SwapTable(tables.LuaobjTable, other);
}

void SwapColpresetTable(MeasureTableSet& tables, std::vector<Colpreset>& other)
{
    SwapTable(tables.ColpresetTable, other);
}

// The pointer comes by value, so the caller's own copy still holds the old address and must be
// reset if it is used again. Null is accepted, which lets the destructor pass absent tables.
void DeleteMeatypeList(std::list<Meatype>* table)
{
    delete table;
}

void DeleteColtypeList(std::list<Coltype>* table)
{
    delete table;
}

void DeleteRowtypeList(std::list<Rowtype>* table)
{
    delete table;
}

void DeleteLuaobjList(std::list<Luaobj>* table)
{
    delete table;
}

MeasureTableSet::~MeasureTableSet()
{
    // The scripts first: they point at records of the others.
    DeleteLuaobjList(LuaobjTable);
    DeleteMeatypeList(MeatypeTable);
    DeleteColtypeList(ColtypeTable);
    DeleteRowtypeList(RowtypeTable);
    delete ColpresetTable;
}

void FreeColumnPresets(std::vector<Colpreset>& presets)
{
    presets.clear();
}
