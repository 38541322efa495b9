#pragma once
// What the browse view and other windows ask of the browse list's selection, the
// texts of the browse status panes, and the grid the view lays the cells out in.
// Plain logic over the browse view's list, run on the UI thread.

#include "browse/BrowseItem.h"

#include <QString>

#include <cstdint>
#include <vector>

using BrowseItems = std::vector<BrowseItem*>;

// Marks the item selected with the next SelectionOrder. `selections` counts every
// selection made in the list, so that consumers can sort by the order of picking.
void SelectBrowseItem(BrowseItem* item, std::int32_t& selections);

int CountSelectedBrowseItems(const BrowseItems& list);
// The only selected item; null when none or several are selected.
BrowseItem* FindSingleSelectedBrowseItem(const BrowseItems& list);
// -1 at the first selected item not yet loaded; 0 when the selected items differ in
// size or none is selected; 1 with their common size.
int GetBrowseSelectionSize(const BrowseItems& list, int& width, int& height);

// Texts of the status panes 142 (count), 141 (focus) and 144 (size); `mul` is the
// text put between width and height. Each is cut at 259 characters.
QString BrowseCountText(const BrowseItems& list);
QString GetBrowseFocusText(const BrowseItems& list);
QString BrowseSizeText(const BrowseItems& list, const QString& mul, const QString& waiting);

// The rescan period in ms for a list of `count` items.
int BrowseRescanPeriod(int count);

// Where the cells go: item i is at column i mod columns, row i div columns.
struct BrowseGrid
{
    int columns = 0;
    int rows = 0;
    int totalWidth = 0;  // the scrollable area
    int totalHeight = 0;
};
// The grid for a client area of the given size. `vScrollShown` and `hScrollShown`
// say which bars take room from it now; `barWidth` is a scroll bar's thickness.
BrowseGrid LayoutBrowseGrid(int count, int clientWidth, int clientHeight, bool vScrollShown, bool hScrollShown,
                            int barWidth, int cellWidth, int cellHeight);
// The cell of item `index` in the grid.
BrowseRect BrowseCellRect(int index, int columns, int cellWidth, int cellHeight);
// The index of the first item whose hit area (its cell shrunk by `margin`) holds
// the point; -1 for none.
int BrowseItemAt(const BrowseItems& list, int x, int y, bool large, int margin);
