#pragma once
// The context menu of the measurement list's header and its commands: hiding a
// column, choosing the columns in the measurement options, and adding, applying
// and managing column presets.

#include <memory>

class CMeasureList;
struct MeasureTableSet;
class QMenu;
class QPoint;

// The measurement list's header menu at a screen point: what a right click on
// the column (-1: the header's empty part) shows.
void ShowColumnHeaderMenu(CMeasureList& list, int column, const QPoint& screenPos);

// The menu for a list column (-1: the header's empty part), its commands bound to
// the list.
std::unique_ptr<QMenu> BuildColumnHeaderMenu(CMeasureList& list, int column);

// The slot shown as that column loses its visible flag; the list is rebuilt.
void HideListColumn(CMeasureList& list, int column);
// Asks for a name and stores the list's columns under it.
void AddColumnPreset(CMeasureList& list);
// Puts preset `index` in place of the columns; "ids_inputv" when it cannot be
// applied. False when nothing changed.
bool ApplyColumnPreset(CMeasureList& list, int index);
void ManageColumnPresets(MeasureTableSet& tables);
