#pragma once
// The operations on the browse list: filling it from a folder, noticing changes,
// sorting. The UI thread runs them on its thumbnail worker's list between the
// worker's Suspend and Resume (or with its Lock held).
//
// A shortcut here is a symbolic link whose name ends in ".lnk": it is listed when
// its target is a file of an enabled format, and its target is what is decoded,
// opened and typed. A regular file named ".lnk" is not a shortcut and not listed.

#include "browse/BrowseItem.h"
#include "browse/BrowseStore.h"

#include <QString>

class ThumbnailCache;

#include <vector>

// Frees one item with its thumbnails.
void FreeBrowseItem(BrowseItem* item);
// Frees every item and empties the list.
void FreeBrowseItems(std::vector<BrowseItem*>& list);

// The target of a ".lnk" symbolic link (a relative target is taken against the
// link's folder). False when the link cannot be read or names no existing file.
bool ResolveShortcut(const QString& shortcutPath, QString& target);

// 1 for a listed image, -1 for a shortcut to one (its target in `target`), 0 for a
// file that is not listed. A bare name is taken in `folder` (with its trailing slash).
int ClassifyBrowseFile(const QString& path, QString* target = nullptr, const QString& folder = QString());

// Rebuilds the list from the folder, in the order of the directory listing; an
// empty folder leaves it empty.
void ScanBrowseFolder(std::vector<BrowseItem*>& list, const QString& folder);
// Appends the listed files of the folder that have no item yet (names compared
// ignoring case); true when it appended any.
bool AddNewBrowseFiles(std::vector<BrowseItem*>& list, const QString& folder);
// 0 unchanged (or never loaded), 1 gone, 2 changed (its thumbnails and its file in
// `cache` are dropped).
int CheckBrowseItemChanged(BrowseItem* item, const ThumbnailCache& cache);
// Drops the item's thumbnails so that the worker builds them again.
void ResetBrowseItemThumbnails(BrowseItem* item);

// The position of the source's extension in the image-file library's extension
// list; -1 without an extension or a match.
int GetBrowseItemTypeIndex(const BrowseItem* item);
// The two orders of SortBy (0 name, 1 type, 2 size, 3 width, 4 height, else path).
bool BrowseItemBefore(const BrowseItem* a, const BrowseItem* b, int sortBy);
bool BrowseItemAfter(const BrowseItem* a, const BrowseItem* b, int sortBy);
// Sorts the list by the settings' SortBy and SortMode; true when the order changed.
bool SortBrowseItems(std::vector<BrowseItem*>& list, const BrowseSettings& settings);
