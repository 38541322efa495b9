/*
 * Turns a column table into a named preset and back. MakeColumnPreset captures the slots,
 * ValidateColumnPreset fits a preset to the column types that exist now, and FillColumnsFromPreset
 * writes it over a table. Validation has to come before filling, which checks neither duplicates
 * nor the first two entries. User columns are stored by their type's guid, and the kind is looked
 * up again at each fill.
 */
#include "measure/settings/ColumnPresets.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/ScriptDefinitions.h"
#include "platform/Dpi.h"
#include "platform/WinTypes.h"

#include <algorithm>
#include <set>

namespace {

// The mtype shared by user columns in a preset; built-in kinds lie below it, so one comparison
// tells them apart.
constexpr int kUserColumnEntry = 128;

// An empty guid finds nothing, even if some type has an empty one too.
const Coltype* FindColtypeByGuid(const MeasureTableSet& tables, const std::string& guid)
{
    if (!tables.ColtypeTable || guid.empty())
        return nullptr;
    for (const Coltype& type : *tables.ColtypeTable)
        if (type.guid == guid)
            return &type;
    return nullptr;
}

} // namespace

Colpreset MakeColumnPreset(const MeasureTableSet& tables, const QString& name, const MeasureColumnTable& table)
{
    Colpreset preset{name, {}};
    const int widest = MulDiv(512, ScreenDpiX(), 96);
    for (int slot = 0; slot < kColumnSlots; ++slot) {
        const int kind = table.kind[std::size_t(slot)];
        ColpresetItem item;
        if (slot == 0) {
            item.mtype = 0;
        } else if (kind >= 1 && kind <= 127) {
            item.mtype = kind;
        } else {
            item.mtype = kUserColumnEntry;
            if (const Coltype* type = FindColtypeByKind(tables, kind))
                item.guid = type->guid;
            // An entry that gets no guid is skipped, so a preset can have fewer items than the
            // table has slots.
            if (item.guid.empty())
                continue;
        }
        // Only the upper limit follows the DPI: at 144 dpi it is 768, so 900 becomes 768, while 5
        // becomes 16.
        item.width = std::min(std::max(table.width[std::size_t(slot)], 16), widest);
        item.visible = table.visible[std::size_t(slot)];
        preset.items.push_back(item);
    }
    return preset;
}

bool ValidateColumnPreset(const MeasureTableSet& tables, Colpreset& preset)
{
    std::vector<ColpresetItem>& items = preset.items;
    // Pruned first, so that unknown entries count neither as duplicates nor as one of the first
    // two.
    items.erase(PruneColumnEntries(tables, items.begin(), items.end()), items.end());
    std::set<int> kinds;
    std::set<std::string> guids;
    for (const ColpresetItem& item : items) {
        // User columns all have the same mtype, so they are compared by guid.
        const bool fresh = item.mtype < kUserColumnEntry ? kinds.insert(item.mtype).second
                                                          : guids.insert(item.guid).second;
        if (!fresh)
            return false;
    }
    if (items.size() < 2 || items[0].mtype != 0 || items[1].mtype != 1)
        return false;
    if (tables.ColtypeTable)
        for (const Coltype& type : *tables.ColtypeTable)
            if (!guids.count(type.guid))
                items.push_back({kUserColumnEntry, MulDiv(96, ScreenDpiX(), 96), 0, type.guid});
    // The column table has no more slots than this.
    if (items.size() > std::size_t(kColumnSlots))
        items.resize(std::size_t(kColumnSlots));
    return true;
}

void FillColumnsFromPreset(const MeasureTableSet& tables, const Colpreset& preset, MeasureColumnTable& table)
{
    table = MeasureColumnTable{};
    const std::size_t count = std::min(preset.items.size(), std::size_t(kColumnSlots));
    for (std::size_t slot = 0; slot < count; ++slot) {
        const ColpresetItem& item = preset.items[slot];
        table.width[slot] = item.width;
        table.visible[slot] = item.visible;
        if (item.mtype < kUserColumnEntry) {
            table.kind[slot] = item.mtype;
            table.title[slot] = parlo_string(ColumnKindName(item.mtype));
        } else if (const Coltype* type = FindColtypeByGuid(tables, item.guid)) {
            table.kind[slot] = type->kind;
            table.title[slot] = type->name;
        }
    }
}

int SlotShownAt(const MeasureColumnTable& table, int index)
{
    if (index < 0)
        return -1;
    int shown = 0;
    for (int slot = 0; slot < kColumnSlots; ++slot) {
        const int kind = table.kind[std::size_t(slot)];
        // Kind 0 is a real column in slot 0 only; elsewhere it marks a free slot. With slots 0, 1
        // and 3 shown and 2 hidden, index 2 gives slot 3.
        if (!table.visible[std::size_t(slot)] || (kind == 0 && slot != 0))
            continue;
        if (shown++ == index)
            return slot;
    }
    return -1;
}

bool HasPresetNamed(const std::vector<Colpreset>* presets, const QString& name)
{
    return presets && std::any_of(presets->begin(), presets->end(),
                                  [&](const Colpreset& preset) { return preset.name == name; });
}
