/*
 * Builds the popup menu of the list's header and carries out its commands. The menu comes from a
 * resource; its items are cut off from their general command handling and connected to the given
 * list. Hiding a column and applying a preset change the column table in the list's context and
 * then rebuild the list from it. Adding a preset goes the other way and copies that table into the
 * shared preset table, which is then saved.
 */
#include "measure/settings/ColumnHeaderMenu.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/panes/MeasureList.h"
#include "measure/settings/ColumnPresetDlgs.h"
#include "measure/settings/ColumnPresets.h"
#include "measure/settings/MeasureTableFiles.h"
#include "platform/CommandRouter.h"
#include "measure/settings/DefOptionSheet.h"
#include "res/CommandIds.h"
#include "ui/MenuResource.h"
#include "ui/Texts.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>

namespace {

constexpr unsigned kColumnMenu = 1603;

// Brings the list back in line with its column table; whatever changes that table here must end
// with this call.
void RebuildColumns(CMeasureList& list)
{
    list.CreateColumns();
    list.RebuildRows();
}

// The "Prese&t" submenu: one item per preset (at most as many as have commands),
// or one greyed "ids_none".
void FillPresetMenu(QMenu* presets, CMeasureList& list)
{
    // Items the resource put in the submenu are dropped, so it holds nothing but the current
    // presets.
    presets->clear();
    const std::vector<Colpreset>* table = list.Context().tables.ColpresetTable;
    if (!table || table->empty()) {
        QAction* none = presets->addAction(Text(u"ids_none"));
        none->setData(ID_COLUMN_PRESET_FIRST);
        none->setEnabled(false);
        return;
    }
    // Keeps the ids inside the range set aside for presets; later presets stay in the table but
    // get no item.
    const int count = std::min(int(table->size()), kMenuPresetCount);
    for (int i = 0; i < count; ++i) {
        QAction* action = presets->addAction((*table)[std::size_t(i)].name);
        action->setData(ID_COLUMN_PRESET_FIRST + i);
        // The item remembers the preset's index, not its contents; ApplyColumnPreset checks the
        // index again. With the list as context object, the connection ends when the list is
        // destroyed.
        QObject::connect(action, &QAction::triggered, &list, [&list, i] { ApplyColumnPreset(list, i); });
    }
}

} // namespace

void ShowColumnHeaderMenu(CMeasureList& list, int column, const QPoint& screenPos)
{
    // exec() returns once the menu has closed, so the menu outlives the command it triggers and is
    // deleted here, ahead of its parent list.
    if (std::unique_ptr<QMenu> menu = BuildColumnHeaderMenu(list, column))
        menu->exec(screenPos);
}

std::unique_ptr<QMenu> BuildColumnHeaderMenu(CMeasureList& list, int column)
{
    std::unique_ptr<QMenu> menu = BuildPopupMenu(kColumnMenu, &list);
    if (!menu)
        return nullptr;
    parlo_menu(menu.get());
    // The states are this list's, set here; the application's command states would
    // grey every item as it opens.
    QObject::disconnect(menu.get(), &QMenu::aboutToShow, &AppCommands(), nullptr);
    // A submenu is taken for the preset one whatever its title, so a second submenu in the
    // resource would be filled with presets too.
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            FillPresetMenu(sub, list);
            continue;
        }
        if (action->isSeparator() || !action->data().isValid())
            continue;
        const unsigned id = action->data().toUInt();
        // Earlier connections go first, so a click runs just the handler bound below.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        switch (id) {
        case ID_DBCOLUMN_HIDE:
            // Greyed over the header's empty part, where the column is -1.
            action->setEnabled(column >= 0 && column < list.header()->count());
            QObject::connect(action, &QAction::triggered, &list, [&list, column] { HideListColumn(list, column); });
            break;
        case ID_DBCOLUMN_SELECT:
            QObject::connect(action, &QAction::triggered, &list,
                             [&list] { ShowMeasurementOptions(list.Context(), CDefOptionSheet::kListPage); });
            break;
        case ID_COLUMN_ADD_PRESET:
            QObject::connect(action, &QAction::triggered, &list, [&list] { AddColumnPreset(list); });
            break;
        case ID_COLUMN_PRESET_MANAGEMENT:
            QObject::connect(action, &QAction::triggered, &list,
                             [&list] { ManageColumnPresets(list.Context().tables); });
            break;
        default:
            break;
        }
    }
    return menu;
}

void HideListColumn(CMeasureList& list, int column)
{
    MeasureColumnTable& table = list.Context().columns;
    // Header columns and table slots are numbered differently because hidden slots have no column;
    // a negative slot means nothing is shown there.
    const int slot = SlotShownAt(table, column);
    if (slot < 0)
        return;
    // Must come before the flag changes: clearing it shifts which slot each later column stands
    // for, and the rebuild would lose widths the user has dragged.
    list.StoreColumnWidths();
    table.visible[std::size_t(slot)] = 0;
    RebuildColumns(list);
}

void AddColumnPreset(CMeasureList& list)
{
    MeasureTableSet& tables = list.Context().tables;
    CColumnPresetNameDlg dialog(tables, &list);
    if (dialog.DoModal() != IDOK)
        return;
    // Done after OK, so cancelling changes nothing, and before the copy, so the preset is made
    // from the current widths.
    list.StoreColumnWidths();
    if (!tables.ColpresetTable)
        tables.ColpresetTable = new std::vector<Colpreset>;
    tables.ColpresetTable->push_back(MakeColumnPreset(tables, dialog.Name(), list.Context().columns));
    SaveColumnPresets(tables);
}

bool ApplyColumnPreset(CMeasureList& list, int index)
{
    const MeasureTableSet& tables = list.Context().tables;
    if (!tables.ColpresetTable || index < 0 || index >= int(tables.ColpresetTable->size()))
        return false;
    // A copy, so that nothing done to it below reaches the stored preset.
    Colpreset preset = (*tables.ColpresetTable)[std::size_t(index)];
    if (!ValidateColumnPreset(tables, preset)) {
        AfxMessageBox(Text(u"ids_inputv"), MB_ICONEXCLAMATION);
        return false;
    }
    FillColumnsFromPreset(tables, preset, list.Context().columns);
    RebuildColumns(list);
    return true;
}

void ManageColumnPresets(MeasureTableSet& tables)
{
    CColpresetManDlg dialog(tables);
    dialog.DoModal();
}
