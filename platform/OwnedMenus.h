#pragma once
// Popup menus whose items the widget that shows them answers itself (a button's
// menu of methods, a dialog's export menu). The application's command router
// neither routes their items nor greys them as they open: their owner decides.

#include "platform/WinTypes.h"

#include <functional>
#include <vector>

class CommandTarget;
class QAction;
class QMenu;

// Hands the menu's items to its owner: `handler` (when given) gets the command id
// of the item chosen, also in its submenus.
void LeaveMenuToOwner(QMenu* menu, std::function<void(UINT)> handler = {});
// True for a menu, or a submenu of one, left to its owner.
bool IsMenuLeftToOwner(const QMenu* menu);

// Whether choosing the action reaches a handler: its menu is left to its owner,
// or a target of the routing chain handles its command.
bool ActionReachesHandler(const QAction* action, const std::vector<CommandTarget*>& chain);
