#include "measure/objects/MeasureTables.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/ScriptDefinitions.h"

#include <algorithm>
#include <cstring>
#include <iterator>

std::list<Rowtype>* RowtypeTable = nullptr;
std::list<Meatype>* MeatypeTable = nullptr;
std::list<Coltype>* ColtypeTable = nullptr;
std::list<Luaobj>* LuaobjTable = nullptr;
std::vector<Colpreset>* ColpresetTable = nullptr;

namespace {

constexpr int kFactoryShownSlots = 13;
constexpr int kBuiltInKinds = 26;
constexpr int kFactoryWidth = 96;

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

void AddStatisticRows(std::list<Rowtype>& rows)
{
    // From the last to the first, each in front of the ones before.
    for (int i = kStatisticRowCount - 1; i >= 0; --i) {
        const StatisticRowInfo& info = kStatisticRows[i];
        if (MeasureOptions().*info.flag)
            rows.push_front({info.guid, parlo_string(QLatin1String(info.nameKey))});
    }
}

void RebuildStatisticRows()
{
    if (RowtypeTable) {
        RowtypeTable->remove_if([](const Rowtype& row) { return IsStatisticRowGuid(row.guid); });
        if (RowtypeTable->empty()) {
            delete RowtypeTable;
            RowtypeTable = nullptr;
        }
    }
    bool any = false;
    for (const StatisticRowInfo& info : kStatisticRows)
        any = any || MeasureOptions().*info.flag;
    if (!any)
        return;
    if (!RowtypeTable)
        RowtypeTable = new std::list<Rowtype>;
    AddStatisticRows(*RowtypeTable);
}

const Meatype* FindMeatype(const char* id)
{
    if (!id || !MeatypeTable)
        return nullptr;
    for (const Meatype& type : *MeatypeTable)
        if (type.guid.c_str() == id || type.guid == id)
            return &type;
    return nullptr;
}

Colpreset GetColumnPresetAt(int index)
{
    if (!ColpresetTable || index < 0 || index >= int(ColpresetTable->size()))
        return {};
    return (*ColpresetTable)[std::size_t(index)];
}

int Coltype::NewColumnKind()
{
    // Above the preset's user-column marker 128; never handed out twice in a run.
    static int next = 129;
    return next++;
}

const Coltype* FindColtypeByKind(int kind)
{
    if (!ColtypeTable || kind <= 128)
        return nullptr;
    for (const Coltype& type : *ColtypeTable)
        if (type.kind == kind)
            return &type;
    return nullptr;
}

int ColtypeIndexOfKind(int kind)
{
    if (!ColtypeTable || kind <= 128)
        return -1;
    int index = 0;
    for (const Coltype& type : *ColtypeTable) {
        if (type.kind == kind)
            return index;
        ++index;
    }
    return -1;
}

const Coltype* ColtypeAt(int index)
{
    if (!ColtypeTable || index < 0 || index >= int(ColtypeTable->size()))
        return nullptr;
    return &*std::next(ColtypeTable->begin(), index);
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

std::vector<ColpresetItem>::iterator PruneColumnEntries(std::vector<ColpresetItem>::iterator first,
                                                        std::vector<ColpresetItem>::iterator last)
{
    return std::remove_if(first, last, [](const ColpresetItem& item) {
        if (item.mtype <= 25)
            return false;
        if (item.mtype <= 127 || !ColtypeTable)
            return true;
        return std::ranges::none_of(*ColtypeTable, [&](const Coltype& type) { return type.guid == item.guid; });
    });
}

namespace {
template <typename Container>
void SwapTable(Container* table, Container& other)
{
    if (table && table != &other)
        table->swap(other);
}
} // namespace

void SwapMeatypeTable(std::list<Meatype>& other)
{
    SwapTable(MeatypeTable, other);
}

void SwapColtypeTable(std::list<Coltype>& other)
{
    SwapTable(ColtypeTable, other);
}

void SwapRowtypeTable(std::list<Rowtype>& other)
{
    SwapTable(RowtypeTable, other);
}

void SwapLuaobjTable(std::list<Luaobj>& other)
{
    SwapTable(LuaobjTable, other);
}

void SwapColpresetTable(std::vector<Colpreset>& other)
{
    SwapTable(ColpresetTable, other);
}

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

void FreeColumnPresets(std::vector<Colpreset>& presets)
{
    presets.clear();
}
