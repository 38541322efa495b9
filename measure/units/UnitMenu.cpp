/*
 * Maps unit slots to command ids and back, and rebuilds the unit menu from the table whenever it
 * is filled. Apart from the separators, the items are the command router's shared actions, one per
 * id, so a fill also changes the text and mark of that action wherever else it is shown.
 */
#include "measure/units/UnitMenu.h"

#include "libs/parlo/parlo.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/CommandRouter.h"
#include "res/CommandIds.h"

#include <QAction>
#include <QMenu>

namespace {

constexpr int kFirstUnitOfSecondRange = 12;

QAction* AddItem(QMenu* menu, UINT id, const QString& text, bool checked)
{
    QAction* action = AppCommands().Action(id);
    action->setText(text);
    // Only the current unit shows a mark; the others are plain items.
    action->setCheckable(checked);
    action->setChecked(checked);
    menu->addAction(action);
    return action;
}

} // namespace

UINT UnitCommandId(int n)
{
    if (n < 0 || n >= kLengthUnitSlots)
        return 0;
    if (n < kFirstUnitOfSecondRange)
        return ID_UNITX1 + UINT(n);
    // Unit 15 gets ID_UNITX13 + 3, which UnitOfCommand() turns back into 12 + 3 = 15.
    return ID_UNITX13 + UINT(n - kFirstUnitOfSecondRange);
}

int UnitOfCommand(UINT id)
{
    if (id >= ID_UNITX1 && id <= ID_UNITX12)
        return int(id - ID_UNITX1);
    if (id >= ID_UNITX13 && id <= ID_UNITX24)
        return kFirstUnitOfSecondRange + int(id - ID_UNITX13);
    return -1;
}

void FillUnitMenu(QMenu* menu)
{
    // The router owns the command actions, so clearing only takes them off the menu; the
    // separators belong to the menu and are deleted.
    menu->clear();
    AddItem(menu, UnitCommandId(0), LengthUnitTable[0].name, CurrentLengthUnit == 0);
    menu->addSeparator();
    const int count = DefinedUnitCount();
    for (int i = 1; i < count; ++i) {
        const LengthUnit& unit = LengthUnitTable[std::size_t(i)];
        // A '&' of the user's name is shown, not taken as the item's access key.
        QString text = unit.name + QStringLiteral(" (") + unit.abbreviation + u')';
        text.replace(u'&', QStringLiteral("&&"));
        AddItem(menu, UnitCommandId(i), text, i == CurrentLengthUnit);
    }
    menu->addSeparator();
    AddItem(menu, ID_UINT_CUSTOMIZE, parlo_string(QStringLiteral("ids_toolbarcustomize")), false);
    menu->addSeparator();
    AddItem(menu, ID_ANGLE_UNIT, parlo_string(QStringLiteral("ids_angleunitmenu")), false);
}
