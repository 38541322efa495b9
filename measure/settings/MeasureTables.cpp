/*
 * Keeps the process-wide tables of the measurement list and builds their built-in content. The
 * lists are raw pointers created and deleted by hand, without locking, so a pointer into the row
 * list is good only until the next rebuild. Statistic rows live among the other rows and are told
 * apart by their fixed GUIDs alone: a rebuild strips them by GUID, then adds those whose option is
 * set.
 */
#include "measure/settings/MeasureTables.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/ScriptDefinitions.h"
#include "measure/settings/MeasureSettings.h"

#include <cstring>

std::list<Rowtype>* RowTypeList = nullptr;
std::list<Meatype>* MeatypeList = nullptr;
std::vector<Colpreset>* ColumnPresetList = nullptr;

namespace {

constexpr int kFactoryShownSlots = 13;
constexpr int kBuiltInKinds = 26;
constexpr int kFactoryWidth = 96;

struct StatisticRowInfo
{
    const char* guid;
    const char* nameKey;
    // A pointer to member, so the table stays constant while the option is looked up afresh on
    // each use.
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

MeasureColumnTable& MeasureColumns()
{
    // Never deleted, so the reference stays valid even during shutdown.
    static MeasureColumnTable* table = [] {
        auto* t = new MeasureColumnTable;
        SetFactoryColumnLayout(*t);
        return t;
    }();
    return *table;
}

void SetFactoryColumnLayout(MeasureColumnTable& table)
{
    // Resets slots 26 to 127 as well, which the loop does not touch.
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
    // On no match, row is left unset; callers must check the result first.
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

// Does not look for rows already present, so a second call would double them. With only Count and
// Max set, Max is pushed first and Count before it: Count, Max, then the old rows.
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
    if (RowTypeList) {
        // Tests the GUID and not the flag, so a row whose option was just switched off goes too.
        RowTypeList->remove_if([](const Rowtype& row) { return IsStatisticRowGuid(row.guid); });
        if (RowTypeList->empty()) {
            delete RowTypeList;
            RowTypeList = nullptr;
        }
    }
    bool any = false;
    for (const StatisticRowInfo& info : kStatisticRows)
        any = any || MeasureOptions().*info.flag;
    // Leaves before the list is made, so no empty one remains.
    if (!any)
        return;
    if (!RowTypeList)
        RowTypeList = new std::list<Rowtype>;
    AddStatisticRows(*RowTypeList);
}

const Meatype* FindMeatype(const char* id)
{
    if (!id || !MeatypeList)
        return nullptr;
    // The address test is a shortcut for an id that is the record's own string; otherwise the
    // texts must match exactly, including case.
    for (const Meatype& type : *MeatypeList)
        if (type.guid.c_str() == id || type.guid == id)
            return &type;
    return nullptr;
}

Colpreset GetColumnPresetAt(int index)
{
    if (!ColumnPresetList || index < 0 || index >= int(ColumnPresetList->size()))
        return {};
    // Returned as a copy, which stays valid when the list changes.
    return (*ColumnPresetList)[std::size_t(index)];
}
