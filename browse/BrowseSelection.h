#pragma once
// What the browse view and other windows ask of the browse list's selection, the
// texts of the browse status panes, and the grid the view lays the cells out in.
// Plain logic over BrowseList(), run on the UI thread.

#include "browse/BrowseItem.h"

#include <QString>

#include <cstdint>

// Counts every selection ever made: each item that becomes selected takes the next
// value as its SelectionOrder, so consumers can sort by the order of picking.
std::int32_t& SelectionCounter();
// Marks the item selected with a new SelectionOrder.
void SelectBrowseItem(BrowseItem* item);

int CountSelectedBrowseItems();
// The only selected item; null when none or several are selected.
BrowseItem* FindSingleSelectedBrowseItem();
// -1 at the first selected item not yet loaded; 0 when the selected items differ in
// size or none is selected; 1 with their common size.
int GetBrowseSelectionSize(int& width, int& height);

// Texts of the status panes 142 (count), 141 (focus) and 144 (size); `mul` is the
// text put between width and height. Each is cut at 259 characters.
QString BrowseCountText();
QString GetBrowseFocusText();
QString BrowseSizeText(const QString& mul, const QString& waiting);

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
int BrowseItemAt(int x, int y, bool large, int margin);
