#pragma once
// The recent-file entries of the File menu. The menu tables hold one item for the
// first entry, which shows the placeholder text ("No Recent Files") while the list
// is empty; each time its menu opens, the entry items are made anew from the list.

#include <QString>

class CRecentFileListEx;
class QMenu;

// Watches every menu that holds the first entry's item; the list must outlive
// the menus.
void WatchRecentFilesMenu(const CRecentFileListEx* list);

// Replaces the entry items of `menu` with the list's entries, or shows the
// placeholder, disabled, when the list is empty.
void RefreshRecentFilesMenu(QMenu* menu, const CRecentFileListEx& list, const QString& placeholderText);
