#pragma once
// What the table editors do to the rest of the program once a user table has been
// replaced: new record ids, putting a working list in place of its table, and
// mending every reference to the records the old table held (script objects,
// column slots, object groups). References are found again by the text of the
// record's id.

#include "measure/objects/MeasureTables.h"

#include <list>
#include <string>

// A new record id: a random UUID in lower case, without braces.
std::string NewRecordGuid();

// Whether a working list would change its table: an absent table and a list with
// records, another count, or another id at some position.
template <class Record>
bool RecordListChanged(const std::list<Record>* table, const std::list<Record>& working)
{
    if (!table)
        return !working.empty();
    if (table->size() != working.size())
        return true;
    auto a = table->begin();
    for (auto b = working.begin(); b != working.end(); ++a, ++b)
        if (a->guid != b->guid)
            return true;
    return false;
}

// Makes the working list's records the table (made when absent, deleted when the
// list is empty) and returns the records the table held. They keep their
// addresses, so that references into them can be mended before they go.
template <class Record>
std::list<Record> InstallRecordList(std::list<Record>*& table, std::list<Record>& working)
{
    std::list<Record> retired;
    if (table)
        retired.swap(*table);
    if (working.empty()) {
        delete table;
        table = nullptr;
    } else {
        if (!table)
            table = new std::list<Record>;
        table->swap(working);
    }
    working.clear();
    return retired;
}

// Script objects that refer to a measurement type, column type or row type point
// to the record of `records` (null: none) with the same id; those whose record is
// gone are deleted (LuaobjTable itself when it loses its last one). True when a
// script object was deleted.
bool RepointScriptMeatypes(MeasureTableSet& tables, const std::list<Meatype>* records);
bool RepointScriptColtypes(MeasureTableSet& tables, const std::list<Coltype>* records);
bool RepointScriptRowtypes(MeasureTableSet& tables, const std::list<Rowtype>* records);

// Removes a slot: the later slots move down one place, the last slot is emptied.
void RemoveColumnSlot(MeasureColumnTable& table, int slot);
// User-column slots from the last to slot 1: a slot whose column type is still in
// ColtypeTable takes its name, the others are removed.
void RepairUserColumnSlots(const MeasureTableSet& tables, MeasureColumnTable& table);
// Every column type without a slot gets the first empty slot from 1 on, shown, 96
// pixels wide at 96 dpi; a type finds none when every slot is in use.
void PlaceNewColumnTypes(MeasureTableSet& tables, MeasureColumnTable& table);

// The object groups of every layer set that were built from a measurement type:
// those whose type is still in MeatypeTable point to it, the others are removed
// from their layer (their objects stay).
void RepairMeasurementTypeGroups(const MeasureTableSet& tables);

// The value type a script for a built-in column kind starts with; user columns
// (any kind above 127) start with real.
LuaValueType DefaultValueTypeOfColumn(int kind);
// The translation key of a value type's name.
const char16_t* LuaValueTypeKey(int type);

// Whether two script objects fill the same column for the same objects.
bool SameScriptTarget(const Luaobj& a, const Luaobj& b);
