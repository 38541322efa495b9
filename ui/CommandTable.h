#pragma once
// The tables that describe the program's menus, accelerators and toolbars
// (res/menus/<id>.txt, res/toolbars/<id>.txt). Reading them needs no window; the
// builders in MenuResource.h turn them into menus and toolbars.
//
// A menu table has one row a line, its columns separated by '|':
//
//   <command id> <name> | <path> | <shortcuts>
//
// - The name is the command's constant in the code (res/CommandIds.h, which the
//   build writes from these tables): "ID_" and capitals, digits or '_'.
// - The path names the drop-downs from the menu bar down, separated by " > ", and
//   ends with the item's text; "&" marks the access key ("&&" is a plain "&").
// - "-" in place of the id is a separator at the end of the drop-down the path
//   names.
// - A row without a path is an accelerator that no menu item shows.
// - A row without an id names a drop-down before any of its items, fixing its
//   place in the order.
// - Shortcuts are key sequences in Qt's portable form ("Ctrl+O", "Ctrl+Num+0"),
//   several separated by ';'.
// Drop-downs and items appear in the order of their first row.
//
// A toolbar table has one button a line, "<command id> <name> | <icon>", the icon being
// the name of an SVG file under res/icons without its extension; "-" alone is a
// separator.
//
// Blank lines and lines whose first non-blank character is '#' are skipped.

#include "platform/WinTypes.h"

#include <QString>
#include <QStringList>

#include <vector>

struct MenuTableRow
{
    enum class Kind { Item, Separator, Accelerator, DropDown };
    Kind kind = Kind::Item;
    UINT commandId = 0;    // items and accelerators
    QString commandName;   // the id's constant, "ID_FILE_OPEN"
    QStringList path;      // drop-downs from the menu bar down
    QString text;          // an item's text
    QStringList shortcuts; // portable key sequences of items and accelerators
};

struct ToolbarTableRow
{
    UINT commandId = 0; // 0 for a separator
    QString commandName;
    QString icon;       // name under res/icons, without ".svg"
};

// Parse a table; every line that cannot be read is left out and reported in
// `problems` as "line <n>: <what>". True when no line had a problem.
bool ParseMenuTable(const QString& text, std::vector<MenuTableRow>& rows, QStringList* problems = nullptr);
bool ParseToolbarTable(const QString& text, std::vector<ToolbarTableRow>& rows, QStringList* problems = nullptr);

// The object name of a drop-down, by which the translation library finds its title:
// "menu_" and the lower-case letters and digits of each level, levels joined by '_'
// ("&View > &Grids" gives "menu_view_grids").
QString MenuObjectName(const QStringList& path);
