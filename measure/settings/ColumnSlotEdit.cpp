/*
 * Edits a column table in memory, whose four parallel arrays must stay in step: a column is the
 * same slot in each.
 */
#include "measure/settings/ColumnSlotEdit.h"

#include <utility>

// The indexes are not checked; both must be from 0 to kColumnSlots - 1.
void SwapColumnSlots(MeasureColumnTable& table, int a, int b)
{
    std::swap(table.width[std::size_t(a)], table.width[std::size_t(b)]);
    std::swap(table.visible[std::size_t(a)], table.visible[std::size_t(b)]);
    std::swap(table.title[std::size_t(a)], table.title[std::size_t(b)]);
    std::swap(table.kind[std::size_t(a)], table.kind[std::size_t(b)]);
}

void SetDefaultColumnOrder(MeasureTableSet& tables, MeasureColumnTable& table)
{
    // Set aside so that the factory layout cannot replace the user's widths.
    const auto widths = table.width;
    SetFactoryColumnLayout(table);
    table.width = widths;
    if (!tables.ColtypeTable)
        return;
    // Slots 26 to 127 take 102 types; further ones get no slot and keep their visible flag.
    std::size_t slot = 26;
    for (Coltype& type : *tables.ColtypeTable) {
        if (slot >= std::size_t(kColumnSlots))
            break;
        table.kind[slot] = type.kind;
        table.title[slot] = type.name;
        table.visible[slot] = 1;
        type.visible = true;
        ++slot;
    }
}

bool SameColumnTables(const MeasureColumnTable& a, const MeasureColumnTable& b)
{
    return a.width == b.width && a.visible == b.visible && a.title == b.title && a.kind == b.kind;
}
