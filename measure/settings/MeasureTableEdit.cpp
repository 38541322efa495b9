/*
 * Mends what refers to user-defined measurement, column and row types after their tables have been
 * replaced. Script objects hold pointers to records, object groups hold a pointer to the id text
 * and column slots hold a kind number, so each needs its own repair. The pointer repairs read the
 * id from the old record and look it up among the new ones, which means the old records must stay
 * alive until those repairs are done. The rest are helpers that make ids, choose a script's value
 * type and compare script targets.
 */
#include "measure/settings/MeasureTableEdit.h"

#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "platform/Dpi.h"
#include "platform/WinTypes.h"

#include <QUuid>

#include <algorithm>
#include <utility>

namespace {

// Re-points one reference of every script object; deletes those that lose it.
template <class Record>
bool RepointScripts(MeasureTableSet& tables, const Record* Luaobj::*reference, const std::list<Record>* table)
{
    // A null table means that there are no scripts, and the end of this function restores that
    // form when the last one goes.
    if (!tables.LuaobjTable)
        return false;
    bool dropped = false;
    for (auto it = tables.LuaobjTable->begin(); it != tables.LuaobjTable->end();) {
        // The old pointer is followed to read its id, so the records returned by InstallRecordList
        // may be destroyed only after this call. A null reference means the script does not use
        // this kind of record, and it is kept.
        const Record* old = (*it).*reference;
        if (!old) {
            ++it;
            continue;
        }
        if (const Record* current = FindByGuid(table, old->guid)) {
            (*it).*reference = current;
            ++it;
        } else {
            // erase returns the following element, so the loop must not advance the iterator as
            // well.
            it = tables.LuaobjTable->erase(it);
            dropped = true;
        }
    }
    if (tables.LuaobjTable->empty()) {
        delete tables.LuaobjTable;
        tables.LuaobjTable = nullptr;
    }
    return dropped;
}

bool IsUserColumnKind(int kind)
{
    return kind > 127;
}

} // namespace

std::string NewRecordGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

bool RepointScriptMeatypes(MeasureTableSet& tables, const std::list<Meatype>* records)
{
    return RepointScripts(tables, &Luaobj::measurementType, records);
}

bool RepointScriptColtypes(MeasureTableSet& tables, const std::list<Coltype>* records)
{
    return RepointScripts(tables, &Luaobj::columnType, records);
}

bool RepointScriptRowtypes(MeasureTableSet& tables, const std::list<Rowtype>* records)
{
    return RepointScripts(tables, &Luaobj::rowType, records);
}

// Width, visibility, title and kind are parallel arrays and must shift together. Removing slot 2
// from kinds 0, 5, 130, 7, 0 gives 0, 5, 7, 0, 0. An out-of-range slot is ignored.
void RemoveColumnSlot(MeasureColumnTable& table, int slot)
{
    if (slot < 0 || slot >= kColumnSlots)
        return;
    for (int s = slot; s + 1 < kColumnSlots; ++s) {
        const auto to = std::size_t(s), from = std::size_t(s + 1);
        table.width[to] = table.width[from];
        table.visible[to] = table.visible[from];
        table.title[to] = std::move(table.title[from]);
        table.kind[to] = table.kind[from];
    }
    const auto last = std::size_t(kColumnSlots - 1);
    // The last slot still holds its old values, and a moved-from title has no guaranteed content,
    // so it is emptied explicitly. Kind 0 marks it as free for PlaceNewColumnTypes.
    table.width[last] = 0;
    table.visible[last] = 0;
    table.title[last].clear();
    table.kind[last] = 0;
}

void RepairUserColumnSlots(const MeasureTableSet& tables, MeasureColumnTable& table)
{
    // A record keeps its column kind through the copies the editors work on, so a
    // kind found in the table is the record with the slot's id.
    for (int slot = kColumnSlots - 1; slot >= 1; --slot) {
        const int kind = table.kind[std::size_t(slot)];
        if (!IsUserColumnKind(kind))
            continue;
        if (const Coltype* type = FindColtypeByKind(tables, kind))
            table.title[std::size_t(slot)] = type->name;
        else
            RemoveColumnSlot(table, slot);
    }
}

void PlaceNewColumnTypes(MeasureTableSet& tables, MeasureColumnTable& table)
{
    if (!tables.ColtypeTable)
        return;
    for (Coltype& type : *tables.ColtypeTable) {
        // A type that already has a slot keeps that slot's title, width and visibility.
        if (std::find(table.kind.begin() + 1, table.kind.end(), type.kind) != table.kind.end())
            continue;
        const auto free = std::find(table.kind.begin() + 1, table.kind.end(), 0);
        if (free == table.kind.end())
            continue;
        const auto slot = std::size_t(free - table.kind.begin());
        table.kind[slot] = type.kind;
        table.title[slot] = type.name;
        table.visible[slot] = 1;
        // The width is stored in pixels of the current screen: 96 at 96 dpi, 144 at 144 dpi.
        table.width[slot] = MulDiv(96, ScreenDpiX(), 96);
        type.visible = true;
    }
}

// meaobjId points at the characters inside a record's id string, not at a copy. It has to be
// redirected even when the text is unchanged, and before the old record is destroyed.
void RepairMeasurementTypeGroups(const MeasureTableSet& tables)
{
    for (LayerSet* set : LayerSetList()) {
        for (CLayer* layer : set->layers) {
            for (auto it = layer->groups.begin(); it != layer->groups.end();) {
                if (!it->meaobjId) {
                    ++it;
                    continue;
                }
                if (const Meatype* type = FindMeatype(tables, it->meaobjId)) {
                    it->meaobjId = type->guid.c_str();
                    ++it;
                } else {
                    it = layer->groups.erase(it);
                }
            }
        }
    }
}

// For example, kind 9 gives length and kind 13 gives angle; a built-in kind that is not listed
// gives real, just as user kinds do.
LuaValueType DefaultValueTypeOfColumn(int kind)
{
    switch (kind) {
    case 3: case 5: case 9: case 10: case 11: case 14: case 16: case 20: case 21:
        return LuaLength;
    case 4:
        return LuaArea;
    case 6: case 13:
        return LuaAngle;
    case 17:
        return LuaPercent;
    default:
        return LuaReal;
    }
}

const char16_t* LuaValueTypeKey(int type)
{
    switch (type) {
    case LuaLength: return u"ids_sheet5";
    case LuaAngle: return u"ids_angle";
    case LuaArea: return u"ids_sheet4";
    case LuaPercent: return u"ids_perct";
    case LuaBool: return u"ids_bool";
    case LuaString: return u"ids_str";
    default: return u"ids_real";
    }
}

// Types are compared by address, not by id, so both scripts must point into the same tables. Two
// records with equal ids in different lists count as different targets.
bool SameScriptTarget(const Luaobj& a, const Luaobj& b)
{
    return a.column == b.column && a.columnType == b.columnType && a.objectKind == b.objectKind &&
           a.measurementType == b.measurementType && a.rowType == b.rowType;
}
