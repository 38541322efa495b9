#pragma once
// Menus, accelerators and toolbars made from the program's resource tables
// (CommandTable.h). Their items are the application's command actions
// (AppCommands()), so a command's text, icon, shortcut and state are shared by
// every menu and toolbar that shows it.
//
// A command that no part of the program handles yet (HasCommandHandler) is not
// shown: its items and buttons are hidden, its shortcuts do nothing, and a
// drop-down left without items is hidden too.

#include "ui/CommandTable.h"

#include <QIcon>
#include <QString>

#include <memory>
#include <vector>

class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

// Reads a menu resource's table (res/menus/<id>.txt); false when there is none or
// a line of it cannot be read.
bool LoadMenuTable(UINT resourceId, std::vector<MenuTableRow>& rows);

// Adds the table's drop-downs and items to the menu bar, in table order. Shortcuts
// go on the command actions; those of accelerators without an item are added to
// `acceleratorOwner` so that they work anywhere in its window. Drop-downs carry
// their MenuObjectName, items their command id (QAction::data), which is what the
// translation library goes by.
void BuildMenuBar(QMenuBar* bar, const std::vector<MenuTableRow>& rows, QWidget* acceleratorOwner);

// A popup menu: the first drop-down of a menu table, with its items and submenus.
// Its items stand for the commands of their ids (QAction::data) but are its own,
// so their texts do not change the menu bar's. Null when the table does not exist
// or has no drop-down.
std::unique_ptr<QMenu> BuildPopupMenu(UINT resourceId, QWidget* parent = nullptr);
std::unique_ptr<QMenu> BuildPopupMenu(const std::vector<MenuTableRow>& rows, QWidget* parent = nullptr);

// The drop-down of the menu bar (at any depth) with that object name, or null.
QMenu* FindDropDown(QMenuBar* bar, const QString& objectName);

// Reads a toolbar resource's table (res/toolbars/<id>.txt), registers its buttons
// (RegisterToolbarResource) and gives each command its icon. False when there is
// no table or a line of it cannot be read.
bool LoadToolbarTable(UINT resourceId);

// The icon of a toolbar table's icon name (res/icons/<name>.svg), and its path.
QIcon ToolbarIcon(const QString& name);
QString ToolbarIconPath(const QString& name);

// Shows exactly the items of the commands that something handles, recursively,
// hiding drop-downs without a shown item. Call again after more commands were
// declared.
void ShowHandledCommands(QMenuBar* bar);
void ShowHandledCommands(QMenu* menu);
// The same for a toolbar's buttons; a separator shows only between shown buttons.
void ShowHandledCommands(QToolBar* toolBar);
