/*
 * Answers questions about a browse list by walking it afresh on each call: how many items are
 * selected, which one if it is single, and whether their sizes agree. The status pane texts are
 * built on these answers. The layout part is plain arithmetic: LayoutBrowseGrid yields the column
 * count that BrowseCellRect needs, and BrowseItemAt searches the cells that the caller has stored
 * in the items.
 */
#include "browse/BrowseSelection.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kStatusTextLimit = 259;

QString FileNameOf(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole text.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString Cut(QString text)
{
    text.truncate(kStatusTextLimit);
    return text;
}

} // namespace

void SelectBrowseItem(BrowseItem* item, std::int32_t& selections)
{
    // Calling this on an item that is already selected moves it to the end of the picking order.
    item->Selected.store(1);
    item->SelectionOrder = ++selections;
}

int CountSelectedBrowseItems(const BrowseItems& list)
{
    return int(std::count_if(list.begin(), list.end(),
                             [](const BrowseItem* item) { return item->Selected.load() != 0; }));
}

BrowseItem* FindSingleSelectedBrowseItem(const BrowseItems& list)
{
    BrowseItem* found = nullptr;
    for (BrowseItem* item : list) {
        if (!item->Selected.load())
            continue;
        if (found)
            return nullptr;
        found = item;
    }
    return found;
}

int GetBrowseSelectionSize(const BrowseItems& list, int& width, int& height)
{
    bool any = false;
    for (const BrowseItem* item : list) {
        if (!item->Selected.load())
            continue;
        // List order decides here: two loaded items of different size give 0 before a later
        // unloaded one is reached.
        if (!item->Loaded.load())
            return -1;
        if (!any) {
            any = true;
            width = item->SourceWidth;
            height = item->SourceHeight;
        } else if (item->SourceWidth != width || item->SourceHeight != height) {
            return 0;
        }
    }
    return any ? 1 : 0;
}

QString BrowseCountText(const BrowseItems& list)
{
    if (const BrowseItem* single = FindSingleSelectedBrowseItem(list)) {
        // The third of 40 items gives "3/40"; with none or several selected the text below is like
        // "0, 40".
        const auto position = std::find(list.begin(), list.end(), single) - list.begin();
        return Cut(QStringLiteral("%1/%2").arg(position + 1).arg(list.size()));
    }
    return Cut(QStringLiteral("%1, %2").arg(CountSelectedBrowseItems(list)).arg(list.size()));
}

QString GetBrowseFocusText(const BrowseItems& list)
{
    const BrowseItem* item = FindSingleSelectedBrowseItem(list);
    if (!item)
        return QString();
    QString text = FileNameOf(item->FilePath);
    if (!item->TargetPath.isEmpty()) {
        // A link /a/x to /a/y.jpg reads "x --> y.jpg"; a target in another folder is shown with
        // its full path.
        const QString linkFolder = QFileInfo(item->FilePath).path();
        const QString targetFolder = QFileInfo(item->TargetPath).path();
        text += QStringLiteral(" --> ");
        text += linkFolder.compare(targetFolder, Qt::CaseInsensitive) == 0 ? FileNameOf(item->TargetPath)
                                                                           : item->TargetPath;
    }
    return Cut(text);
}

QString BrowseSizeText(const BrowseItems& list, const QString& mul, const QString& waiting)
{
    int width = 0;
    int height = 0;
    switch (GetBrowseSelectionSize(list, width, height)) {
    case -1:
        return waiting;
    case 1:
        return Cut(QStringLiteral("%1 %2 %3").arg(width).arg(mul).arg(height));
    default:
        return QString();
    }
}

int BrowseRescanPeriod(int count)
{
    // The integer division makes steps: 999 items give 2000 ms, 1000 give 3000, and from 2000 on
    // the cap of 4000 holds.
    return std::min(4000, 2000 + 1000 * (count / 1000));
}

BrowseGrid LayoutBrowseGrid(int count, int clientWidth, int clientHeight, bool vScrollShown, bool hScrollShown,
                            int barWidth, int cellWidth, int cellHeight)
{
    BrowseGrid grid;
    if (count <= 0 || cellWidth <= 0 || cellHeight <= 0)
        return grid;
    // The width without the bars: whether they stay is decided here.
    const int available = clientWidth + (vScrollShown ? barWidth : 0) + (hScrollShown ? barWidth : 0);
    // Ten cells of 112 x 136 in a 460 x 300 area without bars first give 4 columns and 3 rows.
    // Those are 408 high, so a bar of 16 is taken off: 444 / 112 gives 3 columns, and 4 rows.
    grid.columns = std::max(1, available / cellWidth);
    grid.rows = (count + grid.columns - 1) / grid.columns;
    if (std::int64_t(grid.rows) * cellHeight > clientHeight) {
        grid.columns = std::max(1, (available - barWidth) / cellWidth);
        grid.rows = (count + grid.columns - 1) / grid.columns;
    }
    grid.totalWidth = grid.columns * cellWidth;
    grid.totalHeight = grid.rows * cellHeight;
    return grid;
}

BrowseRect BrowseCellRect(int index, int columns, int cellWidth, int cellHeight)
{
    // Right and bottom are exclusive: index 5 in 3 columns of 112 x 136 gives {224, 136, 336,
    // 272}.
    const int column = columns > 0 ? index % columns : 0;
    const int row = columns > 0 ? index / columns : 0;
    return {column * cellWidth, row * cellHeight, (column + 1) * cellWidth, (row + 1) * cellHeight};
}

int BrowseItemAt(const BrowseItems& list, int x, int y, bool large, int margin)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        const BrowseRect& c = large ? list[i]->LargeCell : list[i]->SmallCell;
        if (x >= c.left + margin && x < c.right - margin && y >= c.top + margin && y < c.bottom - margin)
            return int(i);
    }
    return -1;
}
