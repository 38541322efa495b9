/*
 * Shows the files of one folder as a scrollable grid of thumbnails and carries out selection,
 * clipboard, drag and drop, and delete on them. A posted folder change leads to Refresh, which
 * scans, sorts, lays out the cells and then lets the thumbnail worker run from the first visible
 * item. The worker reports back through InvalidateItem and PassDone, which post messages so that
 * the view is touched on its own thread. View and worker share the item list, so code that adds or
 * frees items suspends the worker first and resumes it after the layout. Painting and hit testing
 * read the cells that LayoutItems stored in the items.
 */
#include "browse/BrowseView.h"

#include "browse/ScrollKeys.h"
#include "browse/BrowseFileOps.h"
#include "browse/BrowseFrame.h"
#include "browse/BrowseHost.h"
#include "browse/BrowseList.h"
#include "browse/BrowsePropertiesBox.h"
#include "browse/BrowseSelection.h"
#include "browse/BrowseStore.h"
#include "browse/FoldersPane.h"
#include "browse/ThumbnailCache.h"
#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "platform/MessageBox.h"
#include "ui/UiStyle.h"
#include "res/CommandIds.h"
#include "ui/MenuResource.h"
#include "ui/VisualManager.h"
#include "view/WindowHost.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProgressDialog>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>

#include <algorithm>

namespace {

// The period for a list below 1000 items; LayoutItems adapts it to the list's length.
constexpr int kRescanTimerStart = 2000;
// Five minutes, in milliseconds.
constexpr int kCleanupPeriod = 300000;
// Ids of the context menus that OnRightButtonUp hands to BuildPopupMenu.
constexpr int kOrdinaryMenu = 428;
constexpr int kAstronomyMenu = 469;
constexpr int kRedrawAll = -1;

QString Tr(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

QString FileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// Matches one effect exactly; a combination such as copy with link falls to IgnoreAction, so
// callers pass the effect already chosen.
Qt::DropAction ToDropAction(std::uint32_t effect)
{
    switch (effect) {
    case kDropEffectCopy:
        return Qt::CopyAction;
    case kDropEffectMove:
        return Qt::MoveAction;
    case kDropEffectLink:
        return Qt::LinkAction;
    default:
        return Qt::IgnoreAction;
    }
}

// The result is in list order, not in the order of picking. The pointers still belong to the list
// and are good until an item is freed by a refresh, rescan or delete.
std::vector<BrowseItem*> SelectedItems(const BrowseItems& list)
{
    std::vector<BrowseItem*> items;
    for (BrowseItem* item : list)
        if (item->Selected.load())
            items.push_back(item);
    return items;
}

// The paths are copies, so they can be used after the items have been freed.
QStringList SelectedPaths(const BrowseItems& list)
{
    QStringList paths;
    for (const BrowseItem* item : SelectedItems(list))
        paths << item->FilePath;
    return paths;
}

// exists() follows a link and is false when its target is missing; the second test keeps such a
// link counted as present.
bool PathStillThere(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

void DeclareBrowseViewCommands()
{
    for (UINT id : {ID_BROWSE_OPEN, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_PASTE_SHORTCUT, ID_EDIT_DELETE,
                    ID_EDIT_SELECT_ALL, ID_EDIT_SELECT_NONE, ID_BROWSE_LARGE_ICONS, ID_BROWSE_SMALL_ICONS,
                    ID_BROWSE_REFRESH, ID_BROWSE_PROPERTIES, ID_BROWSE_CLEAR_CACHE})
        DeclareCommandHandlers(id, id);
    // One range covers the sort keys and the sort orders, so their ids must stay within these two
    // ends.
    DeclareCommandHandlers(ID_BROWSE_SORT_NAME, ID_BROWSE_SORT_DESCENDING);
}

CBrowseView::CBrowseView(bool telescopeFiles, BrowseState& browsing, QWidget* parent)
    : MessageReceiver<QAbstractScrollArea>(parent),
      m_browsing(browsing),
      m_cache(ThumbnailCache::MakeRoot(), browsing.metrics.LargeThumbSize, browsing.metrics.SmallThumbSize),
      m_thumbnails(telescopeFiles, m_cache, *this)
{
    setObjectName(QStringLiteral("59648")); // AFX_IDW_PANE_FIRST
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Qt then no longer clears the viewport before painting, so paintEvent has to fill the whole
    // exposed area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    RegisterCommands();

    // First update: both timers, then the folder of the folders pane.
    m_rescanTimer.setInterval(kRescanTimerStart);
    connect(&m_rescanTimer, &QTimer::timeout, this, &CBrowseView::OnTimer1);
    m_rescanTimer.start();
    m_cleanupTimer.setInterval(kCleanupPeriod);
    connect(&m_cleanupTimer, &QTimer::timeout, this, [this] { m_cache.CleanRandomSubfolder(); });
    m_cleanupTimer.start();
    m_scanned = true;
    // Posted and not called, so that the folder is read and scanned once the constructor is done
    // and messages are being handled.
    PostMessage(this, wm::ChangeCurrentFolder);
}

CBrowseView::~CBrowseView()
{
    m_rescanTimer.stop();
    m_cleanupTimer.stop();
    // The worker reports to this view: its thread ends here, after the file at
    // hand, while the view is still whole.
    m_thumbnails.Stop();
}

// The thread is ended before the items are cleared, so nothing else reads the list by then.
// Refresh, where the worker may still be running, takes the lock for the same step.
void CBrowseView::StopThumbnails()
{
    m_thumbnails.Stop();
    m_thumbnails.ClearItems();
}

// Binds each command to its action and to the rule that enables or checks it. The rules are
// evaluated anew at each update from the current selection, clipboard and settings, so no state
// has to be kept in step.
void CBrowseView::RegisterCommands()
{
    auto anySelected = [this](CommandUi& ui) { ui.Enable(CountSelectedBrowseItems(Items()) > 0); };
    OnCommand(ID_BROWSE_OPEN, [this] { OpenItems(false); });
    OnUpdateCommand(ID_BROWSE_OPEN, anySelected);
    OnCommand(ID_EDIT_CUT, [this] { CopySelectionToClipboard(kDropEffectMove); });
    OnUpdateCommand(ID_EDIT_CUT, anySelected);
    // The link flag is what enables the paste as a shortcut below. A cut carries move alone, so
    // that command stays disabled after it.
    OnCommand(ID_EDIT_COPY, [this] { CopySelectionToClipboard(kDropEffectCopy | kDropEffectLink); });
    OnUpdateCommand(ID_EDIT_COPY, anySelected);
    OnCommand(ID_EDIT_PASTE, [this] { OnPaste(); });
    OnUpdateCommand(ID_EDIT_PASTE, [this](CommandUi& ui) {
        QStringList files;
        const QMimeData* data = QApplication::clipboard()->mimeData();
        // The list read here is thrown away; what counts is whether the clipboard holds files at
        // all.
        ui.Enable(!m_folder.isEmpty() && data && ReadBrowseFileList(*data, files));
    });
    OnCommand(ID_EDIT_PASTE_SHORTCUT, [this] { OnPasteShortcut(); });
    OnUpdateCommand(ID_EDIT_PASTE_SHORTCUT, [this](CommandUi& ui) {
        QStringList files;
        const QMimeData* data = QApplication::clipboard()->mimeData();
        // Without clipboard data there is no effect either, and the chain below stops before it
        // would dereference either of them.
        const auto effect = data ? PreferredDropEffect(*data) : std::nullopt;
        ui.Enable(!m_folder.isEmpty() && data && ReadBrowseFileList(*data, files) && effect &&
                  (*effect & kDropEffectLink));
    });
    // Shift is read when the command runs, so the menu entry deletes permanently too if the key is
    // down then.
    OnCommand(ID_EDIT_DELETE, [this] { DeleteSelectedFiles(QApplication::keyboardModifiers() & Qt::ShiftModifier); });
    OnUpdateCommand(ID_EDIT_DELETE, anySelected);
    OnCommand(ID_EDIT_SELECT_ALL, [this] { OnSelectAll(); });
    OnCommand(ID_EDIT_SELECT_NONE, [this] { OnSelectNone(); });
    OnUpdateCommand(ID_EDIT_SELECT_NONE, anySelected);
    // The key is the distance from the first id: the command three ids after ID_BROWSE_SORT_NAME
    // sorts by key 3. The ids must therefore stay consecutive and in the order of the keys.
    OnCommandRange(ID_BROWSE_SORT_NAME, ID_BROWSE_SORT_HEIGHT,
                   [this](UINT id) { OnSortKey(int(id - ID_BROWSE_SORT_NAME)); });
    OnUpdateCommandRange(ID_BROWSE_SORT_NAME, ID_BROWSE_SORT_HEIGHT, [this](CommandUi& ui) {
        // The sort handlers reorder the list without suspending the worker, so they are offered
        // once its pass is done.
        ui.Enable(m_thumbnails.PassDone());
        ui.SetCheck(m_browsing.settings.SortBy == int(ui.Id() - ID_BROWSE_SORT_NAME) ? 1 : 0);
    });
    OnCommandRange(ID_BROWSE_SORT_ASCENDING, ID_BROWSE_SORT_DESCENDING,
                   [this](UINT id) { OnSortOrder(int(id - ID_BROWSE_SORT_ASCENDING)); });
    OnUpdateCommandRange(ID_BROWSE_SORT_ASCENDING, ID_BROWSE_SORT_DESCENDING, [this](CommandUi& ui) {
        ui.Enable(m_thumbnails.PassDone());
        ui.SetCheck(m_browsing.settings.SortMode == int(ui.Id() - ID_BROWSE_SORT_ASCENDING) ? 1 : 0);
    });
    OnCommand(ID_BROWSE_LARGE_ICONS, [this] { OnLargeIcons(); });
    OnUpdateCommand(ID_BROWSE_LARGE_ICONS,
                    [this](CommandUi& ui) { ui.SetCheck(m_browsing.settings.LargeMode == 1 ? 1 : 0); });
    OnCommand(ID_BROWSE_SMALL_ICONS, [this] { OnSmallIcons(); });
    OnUpdateCommand(ID_BROWSE_SMALL_ICONS,
                    [this](CommandUi& ui) { ui.SetCheck(m_browsing.settings.LargeMode == 0 ? 1 : 0); });
    OnCommand(ID_BROWSE_REFRESH, [this] { Refresh(); });
    OnCommand(ID_BROWSE_PROPERTIES, [this] { OnProperties(); });
    OnUpdateCommand(ID_BROWSE_PROPERTIES,
                    [this](CommandUi& ui) { ui.Enable(FindSingleSelectedBrowseItem(Items()) != nullptr); });
    OnCommand(ID_BROWSE_CLEAR_CACHE, [this] { m_cache.Clear(); });
    // The composition commands are handled elsewhere; here they are only enabled
    // by the list: two or more selected, or none selected and two or more listed.
    auto twoOrMore = [this](CommandUi& ui) {
        const int selected = CountSelectedBrowseItems(Items());
        ui.Enable(selected >= 2 || (selected == 0 && Items().size() >= 2));
    };
    for (UINT id : {ID_PROCESS_STITCH, ID_PROCESS_HDR})
        OnUpdateCommand(id, twoOrMore);
    // Focus stacking and the colour composite have rules of their own, which the
    // application answers with the commands.
    for (UINT id : {ID_PROCESS_COLOR_COMPOSITE, ID_PROCESS_EDF})
        OnUpdateCommand(id, [id](CommandUi& ui) {
            // Looked up at each update; without a registered host the command is disabled.
            BrowseHost* host = RegisteredBrowseHost();
            ui.Enable(host && host->CompositionEnabled(id));
        });
    for (UINT id : {ID_PROCESS_STITCH, ID_PROCESS_HDR, ID_PROCESS_COLOR_COMPOSITE, ID_PROCESS_EDF})
        OnCommand(id, [id] {
            if (BrowseHost* host = RegisteredBrowseHost())
                emit host->Events().compositionRequested(id);
        });
    // The status panes of the browse layout.
    OnUpdateCommand(142, [this](CommandUi& ui) { ui.SetText(CountText()); });
    OnUpdateCommand(141, [this](CommandUi& ui) { ui.SetText(FocusText()); });
    OnUpdateCommand(144, [this](CommandUi& ui) { ui.SetText(SizeText()); });
}

LRESULT CBrowseView::OnMessage(Message& m)
{
    switch (m.id) {
    case wm::ChangeCurrentFolder:
        OnChangeCurrentFolder();
        return 0;
    case wm::BrowsePassDone:
        OnPassDone();
        return 0;
    case wm::BrowseInvalidateItem: {
        // The pointer may be stale, so it is just compared with the list's entries and not
        // followed. The rectangle is then taken through the index found.
        const auto* item = reinterpret_cast<const BrowseItem*>(m.lParam);
        const BrowseItems& list = Items();
        // The item may have left the list since the worker asked.
        const auto it = std::find(list.begin(), list.end(), item);
        if (it != list.end())
            viewport()->update(CellRectInClient(int(it - list.begin())));
        return 0;
    }
    case wm::BrowseDropFiles:
        OnDropFiles(m);
        return 0;
    case WM_COMMAND:
        // The low word of wParam is the command id, as in Win32.
        RunCommand(LOWORD(m.wParam));
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// The list: folder change, refresh, rescan, sorting

void CBrowseView::OnChangeCurrentFolder()
{
    QString folder;
    CFoldersPane* pane = CurrentFoldersPane();
    if (pane && pane->GetSelectedFolder(folder)) {
        // This changes the working directory of the whole process, not just of the view.
        QDir::setCurrent(folder);
        m_folder = folder;
    } else {
        // An empty m_folder means that no folder is open: Refresh then empties the list, and paste
        // and drop are refused.
        m_folder.clear();
    }
    Refresh();
}

// Rebuilds the list from the folder. The order matters: the worker rests before the items are
// replaced, and it resumes after the layout because the first visible index depends on the new
// columns.
void CBrowseView::Refresh()
{
    if (m_folder.isEmpty()) {
        m_thumbnails.RequestStop();
        // The stop is just a request, so the lock keeps the worker away from the items while they
        // are cleared.
        std::lock_guard lock(m_thumbnails.Lock());
        m_thumbnails.ClearItems();
        LayoutItems();
        // With the flag down, OnTimer1 returns early and does not look for new files in an empty
        // folder name.
        m_thumbnails.ClearPassDone();
        return;
    }
    // The worker's thread starts with the first folder, so that what it is told
    // before (its priority) holds from its start. Without a cache folder there is
    // none: the list still shows, without thumbnails.
    if (!m_thumbnails.Started() && !m_cache.Root().isEmpty())
        m_thumbnails.Start();
    m_thumbnails.Suspend();
    ScanBrowseFolder(m_thumbnails.Items(), m_folder);
    const int sortBy = m_browsing.settings.SortBy;
    // Keys 2 to 4 wait for the worker's pass and are sorted in OnPassDone. Key 1, for instance, is
    // sorted right here.
    if (sortBy < 2 || sortBy > 4)
        SortBrowseItems(m_thumbnails.Items(), m_browsing.settings);
    LayoutItems();
    m_thumbnails.Resume(GetFirstVisibleIndex());
    m_scanned = true;
}

// Brings the list in line with the folder without a full scan, so that the items that stay keep
// their selection and thumbnails. Nothing happens while a pass is running; the next tick tries
// again.
void CBrowseView::OnTimer1()
{
    if (!m_scanned || !m_thumbnails.PassDone())
        return;
    QElapsedTimer clock;
    clock.start();
    // Items may be freed below, and the worker must not hold one of them then.
    m_thumbnails.Suspend();
    std::vector<BrowseItem*>& list = m_thumbnails.Items();
    bool removed = false;
    bool changed = false;
    for (BrowseItem*& item : list) {
        switch (CheckBrowseItemChanged(item, m_cache)) {
        case 1:
            FreeBrowseItem(item);
            // The slot is set to null and removed after the loop, since erasing here would shift
            // the entries being walked.
            item = nullptr;
            removed = true;
            break;
        case 2:
            changed = true;
            break;
        default:
            break;
        }
    }
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    // If checking the known items took two seconds or more, the search for new files is left out
    // of this tick, so that the UI thread is not held up longer.
    const bool added = clock.elapsed() < 2000 && AddNewBrowseFiles(list, m_folder);
    if (added || removed) {
        LayoutItems();
        // The list may no longer follow the sort key. The flag lets OnSortKey sort again even when
        // the user picks the key already set.
        m_unsorted = true;
    } else if (changed) {
        // No cell moved, so a repaint is enough.
        viewport()->update();
    }
    // Reached on every path past the suspend, also when nothing changed; otherwise the worker
    // would stay suspended.
    m_thumbnails.Resume(GetFirstVisibleIndex());
}

void CBrowseView::OnSortKey(int key)
{
    if (!m_thumbnails.PassDone())
        return;
    BrowseSettings& settings = m_browsing.settings;
    // Picking the current key again does nothing unless a rescan has changed the list since the
    // last sort.
    if (settings.SortBy != key || m_unsorted) {
        settings.SortBy = key;
        SortBrowseItems(m_thumbnails.Items(), m_browsing.settings);
        LayoutItems();
    }
    m_unsorted = false;
}

// Unlike the key, an unchanged order is never sorted again here. The layout is redone just when
// the sort reports true.
void CBrowseView::OnSortOrder(int order)
{
    BrowseSettings& settings = m_browsing.settings;
    if (!m_thumbnails.PassDone() || settings.SortMode == order)
        return;
    settings.SortMode = order;
    if (SortBrowseItems(m_thumbnails.Items(), m_browsing.settings))
        LayoutItems();
}

// The counterpart of the test in Refresh: keys 2 to 4 are sorted now that the pass is over. A
// result of false leaves the layout as it is.
void CBrowseView::OnPassDone()
{
    const int sortBy = m_browsing.settings.SortBy;
    if (m_scanned && sortBy >= 2 && sortBy <= 4 && SortBrowseItems(m_thumbnails.Items(), m_browsing.settings))
        LayoutItems();
}

// Called on behalf of the worker, so it must not touch the widget directly. The pointer travels as
// a plain value, and OnMessage checks that it is still in the list.
void CBrowseView::InvalidateItem(BrowseItem* item)
{
    PostMessage(this, wm::BrowseInvalidateItem, 0, reinterpret_cast<LPARAM>(item));
}

void CBrowseView::PassDone()
{
    PostMessage(this, wm::BrowsePassDone);
}

// ---------------------------------------------------------------------------
// Layout and drawing

int CBrowseView::CellWidth() const
{
    // Cell sizes are in scaled pixels and include the margins on both sides.
    const BrowseMetrics& m = m_browsing.metrics;
    return m_browsing.settings.LargeMode ? m.LargeCellWidth : m.SmallCellWidth;
}

int CBrowseView::CellHeight() const
{
    const BrowseMetrics& m = m_browsing.metrics;
    return m_browsing.settings.LargeMode ? m.LargeCellHeight : m.SmallCellHeight;
}

int CBrowseView::Margin() const
{
    const BrowseMetrics& m = m_browsing.metrics;
    return m_browsing.settings.LargeMode ? m.LargeMargin : m.SmallMargin;
}

// Computes the grid, stores each item's cell and sets the scroll bars. It must run after any
// change to the list's length or order, the icon mode or the viewport, because painting and hit
// testing rely on the stored cells.
void CBrowseView::LayoutItems()
{
    const BrowseItems& list = Items();
    // Setting the interval of a running timer restarts its countdown. It is therefore set on a
    // real change alone, or a series of resizes would keep putting off the rescan.
    const int period = BrowseRescanPeriod(int(list.size()));
    if (period != m_rescanTimer.interval())
        m_rescanTimer.setInterval(period);
    if (list.empty()) {
        // Zero columns make GetFirstVisibleIndex return 0, and the empty ranges let the bars
        // disappear.
        m_columns = 0;
        m_rows = 0;
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        viewport()->update();
        return;
    }
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int cellWidth = CellWidth();
    const int cellHeight = CellHeight();
    const BrowseGrid grid =
        LayoutBrowseGrid(int(list.size()), viewport()->width(), viewport()->height(), verticalScrollBar()->isVisible(),
                         horizontalScrollBar()->isVisible(), bar, cellWidth, cellHeight);
    m_columns = grid.columns;
    m_rows = grid.rows;
    // Just the cells of the current mode are written. Those of the other mode may be out of date,
    // which is why switching the mode lays out again.
    const bool large = m_browsing.settings.LargeMode != 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const BrowseRect cell = BrowseCellRect(int(i), m_columns, cellWidth, cellHeight);
        (large ? list[i]->LargeCell : list[i]->SmallCell) = cell;
    }
    // Whether a bar shows follows from the area left once the other one is in.
    const int width = viewport()->width() + (verticalScrollBar()->isVisible() ? bar : 0);
    const int height = viewport()->height() + (horizontalScrollBar()->isVisible() ? bar : 0);
    // For a 460 x 300 viewport without bars, a bar of 16 and a grid of 336 x 544, the vertical bar
    // is needed. The width left is 444, so no horizontal one is, and the vertical range ends at
    // 544 - 300 = 244.
    const bool needV = grid.totalHeight > height;
    const bool needH = grid.totalWidth > width - (needV ? bar : 0);
    const int clientWidth = width - (needV ? bar : 0);
    const int clientHeight = height - (needH ? bar : 0);
    // A new range can show or hide a bar. That resizes the viewport and comes back here through
    // resizeEvent, so the ranges are worked out for the area left after the bars have settled.
    horizontalScrollBar()->setRange(0, std::max(0, grid.totalWidth - clientWidth));
    horizontalScrollBar()->setPageStep(cellWidth);
    // A tenth of a cell, 11 pixels for a width of 112; the minimum of 1 keeps the arrows working
    // for very small cells.
    horizontalScrollBar()->setSingleStep(std::max(1, cellWidth / 10));
    verticalScrollBar()->setRange(0, std::max(0, grid.totalHeight - clientHeight));
    verticalScrollBar()->setPageStep(cellHeight);
    verticalScrollBar()->setSingleStep(std::max(1, cellHeight / 10));
    viewport()->update();
}

// The first item of the topmost row that is at least partly in view: scrolled by 300 with cells
// 136 high and 3 columns, row 2 gives index 6. It uses the columns of the last layout.
int CBrowseView::GetFirstVisibleIndex() const
{
    const int height = CellHeight();
    return height > 0 ? m_columns * (verticalScrollBar()->value() / height) : 0;
}

// From viewport to list coordinates, in which the cells and the rubber band are kept; they stay
// valid while the view scrolls.
QPoint CBrowseView::ViewPoint(const QPoint& clientPoint) const
{
    return clientPoint + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// Gives -1 in the margins around an item as well as beyond the last cell.
int CBrowseView::ItemAt(const QPoint& viewPoint) const
{
    return BrowseItemAt(Items(), viewPoint.x(), viewPoint.y(), m_browsing.settings.LargeMode != 0, Margin());
}

// The index must be valid; it is not checked. Cells exclude their right and bottom edge while a
// QRect made of two points includes them, hence the -1: a cell from 224 to 336 covers pixels 224
// to 335.
QRect CBrowseView::CellRectInClient(int index) const
{
    const BrowseItem* item = Items()[std::size_t(index)];
    const BrowseRect& c = m_browsing.settings.LargeMode ? item->LargeCell : item->SmallCell;
    return QRect(QPoint(c.left, c.top), QPoint(c.right - 1, c.bottom - 1))
        .translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

bool CBrowseView::IsActiveTab() const
{
    // A view outside an MDI area (tests, a floating window) is always shown.
    const QWidget* frame = parentWidget();
    // The view sits in a frame and the frame in the MDI subwindow, so the subwindow is two parents
    // up.
    const auto* sub = frame ? qobject_cast<const QMdiSubWindow*>(frame->parentWidget()) : nullptr;
    if (!sub || !sub->mdiArea())
        return true;
    return sub->mdiArea()->activeSubWindow() == sub;
}

void CBrowseView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // A new width can change the number of columns, and with it every cell.
    LayoutItems();
}

void CBrowseView::scrollContentsBy(int, int)
{
    // The pixels are not shifted; the viewport is painted again at the new offset.
    viewport()->update();
    const int first = GetFirstVisibleIndex();
    // The worker is sent to the visible items just while it still has work and when another row
    // has come to the top. Scrolling from 0 to 100 with cells 136 high stays in row 0 and does not
    // disturb it.
    if (!m_thumbnails.PassDone() && first != m_lastFirstVisible)
        m_thumbnails.RestartAt(first);
    m_lastFirstVisible = first;
}

// Draws the background, the items that meet the exposed area and, while one is being pulled, the
// rubber band on top.
void CBrowseView::paintEvent(QPaintEvent* e)
{
    QPainter painter(viewport());
    const VisualColors& colors = InstalledVisualManager().Colors();
    // The background takes the theme's colour (the workspace colour of the Office
    // styles).
    if (!e->rect().isEmpty())
        painter.fillRect(e->rect(), ToQColor(GetThemeBackColor()));
    // Behind another tab the background is all that is drawn, since the viewport has to be filled
    // in any case.
    if (!IsActiveTab())
        return;
    const BrowseItems& list = Items();
    const bool large = m_browsing.settings.LargeMode != 0;
    const BrowseMetrics& m = m_browsing.metrics;
    const QRect clip = e->rect();
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.setFont(QApplication::font());
    for (std::size_t i = 0; i < list.size(); ++i) {
        BrowseItem* item = list[i];
        const QRect cell = CellRectInClient(int(i));
        if (!cell.intersects(clip))
            continue;
        const int margin = large ? m.LargeMargin : m.SmallMargin;
        QColor text = colors.windowText;
        if (item->Selected.load()) {
            painter.fillRect(cell.adjusted(margin, margin, -margin, -margin), colors.highlight);
            text = colors.highlightText;
        }
        // Null until the thumbnail exists. The acquire load comes before the sizes are read, so
        // that sizes written ahead of a release store of the block are seen together with it.
        const ThumbBlock block = (large ? item->LargeThumb : item->SmallThumb).load(std::memory_order_acquire);
        const int thumbSize = large ? m.LargeThumbSize : m.SmallThumbSize;
        if (block) {
            const int w = large ? item->LargeWidth : item->SmallWidth;
            const int h = large ? item->LargeHeight : item->SmallHeight;
            // The size of a block of one row is the length of a row in bytes, which QImage needs
            // to step through the data.
            const int stride = int(ThumbBlockSize(w, 1));
            // Rows are bottom-up: the image is built upside down and drawn mirrored.
            const QImage rows(block, w, h, stride, QImage::Format_BGR888);
            // Centres the thumbnail in its square: one of 96 x 64 in a square of 96 starts 0
            // pixels to the right and 16 down.
            const QPoint at(cell.left() + margin + (thumbSize - w) / 2, cell.top() + margin + (thumbSize - h) / 2);
            // mirrored() returns a flipped copy; the shared block itself is left as it is.
            painter.drawImage(at, rows.mirrored());
        }
        QRect textRect;
        int align = Qt::AlignVCenter | Qt::TextSingleLine;
        if (large) {
            // The caption takes the strip under the thumbnail: in a cell 136 high with margin 8
            // and text height 24 it covers rows 104 to 127, right below the thumbnail's rows 8 to
            // 103.
            textRect = QRect(QPoint(cell.left() + margin, cell.bottom() + 1 - m.LargeTextHeight - margin),
                             QPoint(cell.right() - margin, cell.bottom() - margin));
            align |= Qt::AlignHCenter;
        } else {
            // The text starts one margin to the right of the thumbnail: 2 * 6 + 32 = 44 with the
            // base sizes.
            textRect = QRect(QPoint(cell.left() + 2 * margin + m.SmallThumbSize, cell.top() + margin),
                             QPoint(cell.right() - margin, cell.bottom() - margin));
            align |= Qt::AlignLeft;
        }
        painter.setPen(text);
        const QString name = painter.fontMetrics().elidedText(FileNameOf(item->FilePath), Qt::ElideRight,
                                                               textRect.width());
        painter.drawText(textRect, align, name);
    }
    if (m_banding) {
        const QRect viewRect = viewport()->rect();
        // The band is kept in list coordinates and brought back to the viewport here.
        QPoint current = m_bandCurrent - offset;
        // Scrolling can carry the corner out of view, so it is clamped again. The inner max keeps
        // the upper bound at 1 or more, since std::clamp needs its bounds in order.
        current.setX(std::clamp(current.x(), 1, std::max(1, viewRect.width() - 1)));
        current.setY(std::clamp(current.y(), 1, std::max(1, viewRect.height() - 1)));
        QPen pen(colors.windowText, 1, Qt::DotLine, Qt::FlatCap);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Normalized because the band may be pulled up or to the left of its anchor.
        painter.drawRect(QRect(m_bandAnchor - offset, current).normalized());
    }
}

// The indices must belong to the current list. An entry of kRedrawAll repaints the whole viewport
// and makes the others needless.
void CBrowseView::RedrawItems(const std::vector<int>& changed)
{
    for (int index : changed) {
        if (index == kRedrawAll) {
            viewport()->update();
            return;
        }
        viewport()->update(CellRectInClient(index));
    }
}

// ---------------------------------------------------------------------------
// Selection by mouse

void CBrowseView::mousePressEvent(QMouseEvent* e)
{
    // The keyboard commands of keyPressEvent need the focus.
    setFocus();
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    const QPoint point = ViewPoint(e->position().toPoint());
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const int index = ItemAt(point);
    std::vector<BrowseItem*>& list = m_thumbnails.Items();
    // A press on a selected item leaves the selection alone, so that several items can be dragged
    // together; with Ctrl it takes the item out instead. In neither case does a band start.
    if (index >= 0 && list[std::size_t(index)]->Selected.load()) {
        if (ctrl) {
            list[std::size_t(index)]->Selected.store(0);
            RedrawItems({index});
        } else {
            m_dragArmed = true;
            m_pressPoint = e->position().toPoint();
        }
        return;
    }
    std::vector<int> changed;
    if (index >= 0) {
        // Without Ctrl the new item replaces the selection. Each item that changes is noted, so
        // that just those cells are repainted.
        if (!ctrl) {
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (int(i) != index && list[i]->Selected.load()) {
                    list[i]->Selected.store(0);
                    changed.push_back(int(i));
                }
            }
        }
        SelectBrowseItem(list[std::size_t(index)], m_selections);
        changed.push_back(index);
        RedrawItems(changed);
    }
    // A band starts on an item as well as on empty ground. After a press on empty ground the old
    // selection is still there; the band or the release decides what becomes of it.
    m_banding = true;
    m_bandAnchor = m_bandCurrent = point;
}

// Makes the selection follow the band. An item is written just when its state changes, so one that
// stays inside keeps the SelectionOrder it got when the band first met it.
void CBrowseView::UpdateBand(const QPoint& clientPoint, bool ctrl)
{
    // The band's corner stays inside the client area.
    QPoint client = clientPoint;
    client.setX(std::clamp(client.x(), 1, std::max(1, viewport()->width() - 1)));
    client.setY(std::clamp(client.y(), 1, std::max(1, viewport()->height() - 1)));
    m_bandCurrent = ViewPoint(client);
    const QRect band = QRect(m_bandAnchor, m_bandCurrent).normalized();
    // A band that is a mere line has no area and meets nothing.
    const bool hasArea = m_bandAnchor.x() != m_bandCurrent.x() && m_bandAnchor.y() != m_bandCurrent.y();
    const bool large = m_browsing.settings.LargeMode != 0;
    const int margin = Margin();
    std::vector<BrowseItem*>& list = m_thumbnails.Items();
    std::vector<int> changed;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const BrowseRect& c = large ? list[i]->LargeCell : list[i]->SmallCell;
        // The same hit area as in BrowseItemAt, with inclusive corners for QRect.
        const QRect hit(QPoint(c.left + margin, c.top + margin), QPoint(c.right - margin - 1, c.bottom - margin - 1));
        const bool meets = hasArea ? hit.intersects(QRect(band.topLeft(), band.size())) : false;
        // As long as the band has no area, the item under the anchor keeps the selection that the
        // press gave it.
        const bool keepAnchor = !hasArea && hit.contains(m_bandAnchor);
        const bool selected = list[i]->Selected.load() != 0;
        if (meets && !selected) {
            SelectBrowseItem(list[i], m_selections);
            changed.push_back(int(i));
        } else if (!meets && !keepAnchor && selected && !ctrl) {
            // Without Ctrl, items outside the band lose their selection, including those it has
            // left again. With Ctrl they all keep it.
            list[i]->Selected.store(0);
            changed.push_back(int(i));
        }
    }
    RedrawItems(changed);
    // The band's old outline has to go too, and it may lie outside the changed cells.
    viewport()->update();
}

void CBrowseView::mouseMoveEvent(QMouseEvent* e)
{
    if (m_dragArmed) {
        // Smaller movements count as an unsteady click and not as a drag.
        if ((e->position().toPoint() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            // Disarmed first, because the drag runs its own event loop and further moves must not
            // start a second one.
            m_dragArmed = false;
            StartDrag();
        }
        return;
    }
    if (m_banding)
        UpdateBand(e->position().toPoint(), e->modifiers() & Qt::ControlModifier);
}

void CBrowseView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        OnRightButtonUp(e->position().toPoint(), e->modifiers() & Qt::ControlModifier);
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    // A press on a selected item that did not become a drag ends here, with the whole selection
    // kept.
    m_dragArmed = false;
    if (!m_banding)
        return;
    // Cleared before the repaints below, so that they no longer draw the band.
    m_banding = false;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    QPoint client = e->position().toPoint();
    // Clamped as in UpdateBand, so that both judge the band by the same corner.
    client.setX(std::clamp(client.x(), 1, std::max(1, viewport()->width() - 1)));
    client.setY(std::clamp(client.y(), 1, std::max(1, viewport()->height() - 1)));
    const QPoint current = ViewPoint(client);
    const bool hasArea = m_bandAnchor.x() != current.x() && m_bandAnchor.y() != current.y();
    if (hasArea) {
        UpdateBand(e->position().toPoint(), ctrl);
        return;
    }
    m_bandCurrent = current;
    if (ctrl) {
        // The press has already selected the item; just the band's traces are left to repaint.
        viewport()->update();
        return;
    }
    // A click: only the item under the point stays selected.
    std::vector<BrowseItem*>& list = m_thumbnails.Items();
    // On empty ground the index is -1, so the loop below clears the whole selection.
    const int index = ItemAt(m_bandAnchor);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (int(i) != index)
            list[i]->Selected.store(0);
    // Usually the press has selected the item already; the test avoids giving it a second order
    // number.
    if (index >= 0 && !list[std::size_t(index)]->Selected.load())
        SelectBrowseItem(list[std::size_t(index)], m_selections);
    viewport()->update();
}

void CBrowseView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The first click has normally left one item selected. If several are, nothing is opened.
    if (e->button() == Qt::LeftButton)
        OpenItems(true);
}

void CBrowseView::OnRightButtonUp(const QPoint& clientPoint, bool ctrl)
{
    const QPoint point = ViewPoint(clientPoint);
    std::vector<BrowseItem*>& list = m_thumbnails.Items();
    const int index = ItemAt(point);
    // A click on a selected item keeps the selection, so that the menu applies to all of it.
    // Elsewhere the item clicked becomes the selection, or is added to it with Ctrl.
    if (index < 0 || !list[std::size_t(index)]->Selected.load()) {
        if (!ctrl)
            for (std::size_t i = 0; i < list.size(); ++i)
                if (int(i) != index)
                    list[i]->Selected.store(0);
        if (index >= 0)
            SelectBrowseItem(list[std::size_t(index)], m_selections);
        viewport()->update();
    }
    // The pointer owns the menu, and exec returns when the menu is closed, so it lives just long
    // enough.
    std::unique_ptr<QMenu> menu = BuildPopupMenu(BrowseMenusAreTelescopes() ? kAstronomyMenu : kOrdinaryMenu,
                                                 HostMainWindow());
    if (!menu)
        return;
    parlo_menu(menu.get());
    menu->exec(viewport()->mapToGlobal(clientPoint));
}

// ---------------------------------------------------------------------------
// Commands of the view

void CBrowseView::OpenItems(bool onlySingle)
{
    // Each file is posted to the main window as a message of its own, in list order. The message
    // carries the path and not the item, which may be freed before the message is handled.
    QWidget* main = HostMainWindow();
    if (onlySingle) {
        if (const BrowseItem* item = FindSingleSelectedBrowseItem(Items()))
            PostMessage(main, wm::OpenPath, 0, 0, MakeBlock(item->SourcePath()));
        return;
    }
    for (const BrowseItem* item : SelectedItems(Items()))
        PostMessage(main, wm::OpenPath, 0, 0, MakeBlock(item->SourcePath()));
}

void CBrowseView::OnOpen()
{
    OpenItems(false);
}

void CBrowseView::OnSelectAll()
{
    // Every item gets a new order number, also those selected before, so the picking order becomes
    // the list order.
    for (BrowseItem* item : Items())
        SelectBrowseItem(item, m_selections);
    viewport()->update();
}

void CBrowseView::OnSelectNone()
{
    // The order numbers stay as they are; the counter goes on rising, so later picks still sort
    // after earlier ones.
    for (BrowseItem* item : Items())
        item->Selected.store(0);
    viewport()->update();
}

void CBrowseView::OnLargeIcons()
{
    if (m_browsing.settings.LargeMode == 0) {
        m_browsing.settings.LargeMode = 1;
        // The cells and scroll ranges of the two modes differ, so the grid is worked out again.
        LayoutItems();
    }
}

void CBrowseView::OnSmallIcons()
{
    if (m_browsing.settings.LargeMode == 1) {
        m_browsing.settings.LargeMode = 0;
        LayoutItems();
    }
}

void CBrowseView::OnProperties()
{
    const BrowseItem* item = FindSingleSelectedBrowseItem(Items());
    if (!item)
        return;
    // Copied, so that the path does not depend on the item while a properties window is being
    // opened.
    const QString path = item->FilePath;
    // A function set in showShellProperties takes the place of the file manager call; when the one
    // used returns false, the view's own box is shown.
    const bool shown = showShellProperties ? showShellProperties(path) : ShowFileManagerProperties(path);
    if (!shown)
        ShowPropertiesBox(path);
}

void CBrowseView::ShowPropertiesBox(const QString& path)
{
    // There is one box at a time; deleting null does nothing.
    delete m_propertiesBox;
    const BrowseItem* item = FindSingleSelectedBrowseItem(Items());
    auto* box = new CBrowsePropertiesBox(path, item, this);
    m_propertiesBox = box;
    connect(box, &QObject::destroyed, this, [this, box] {
        // Forgets the box when it goes, but leaves the member alone if it already points to
        // another one.
        if (m_propertiesBox == box)
            m_propertiesBox = nullptr;
    });
    // The box is not modal and deletes itself on closing, which brings the handler above into
    // play.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

QString CBrowseView::CountText() const
{
    return BrowseCountText(Items());
}

QString CBrowseView::FocusText() const
{
    return GetBrowseFocusText(Items());
}

QString CBrowseView::SizeText() const
{
    // The waiting text shows while a selected item that decides the size is not loaded yet.
    return BrowseSizeText(Items(), Tr("ids_mul"), QStringLiteral("Waiting..."));
}

void CBrowseView::keyPressEvent(QKeyEvent* e)
{
    // Other modifiers, such as the one for the keypad, are masked out so that the exact comparison
    // with Ctrl below still holds.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    // Scroll keys come first; a key used for scrolling is not looked at further.
    if (ScrollForKey(this, e->key()))
        return;
    switch (e->key()) {
    case Qt::Key_Delete:
        DeleteSelectedFiles(mods & Qt::ShiftModifier);
        return;
    case Qt::Key_F5:
        Refresh();
        return;
    default:
        break;
    }
    // The accelerators of the browse commands while the view has the focus.
    if (mods == Qt::ControlModifier) {
        UINT id = 0;
        switch (e->key()) {
        case Qt::Key_X: id = ID_EDIT_CUT; break;
        case Qt::Key_C: id = ID_EDIT_COPY; break;
        case Qt::Key_V: id = ID_EDIT_PASTE; break;
        case Qt::Key_A: id = ID_EDIT_SELECT_ALL; break;
        case Qt::Key_D: id = ID_EDIT_SELECT_NONE; break;
        default: break;
        }
        if (id != 0) {
            CommandUi ui(id);
            // The update rule is asked first, so Ctrl+X without a selection does nothing. A
            // command for which RunUpdate returns false is run anyway.
            if (!RunUpdate(ui) || ui.IsEnabled())
                RunCommand(id);
            // The key counts as used even if the command was disabled, and is not passed on to the
            // base class.
            return;
        }
    }
    QAbstractScrollArea::keyPressEvent(e);
}

// ---------------------------------------------------------------------------
// Clipboard, drag and drop, delete

void CBrowseView::CopySelectionToClipboard(std::uint32_t effect)
{
    const QStringList paths = SelectedPaths(Items());
    // With nothing selected the clipboard keeps what it holds.
    if (paths.isEmpty())
        return;
    auto* data = new QMimeData;
    PutBrowseFileList(*data, paths, effect);
    // The clipboard takes ownership of the data.
    QApplication::clipboard()->setMimeData(data);
}

void CBrowseView::OnPaste()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QStringList files;
    if (!data || !ReadBrowseFileList(*data, files))
        return;
    // Read before the transfer, whose progress dialog handles events during which the clipboard
    // could change. Without a stated preference the files are copied.
    const auto preferred = PreferredDropEffect(*data);
    const bool move = preferred && (*preferred & kDropEffectMove);
    // After a successful move the sources are gone from their old place, so the list is dropped
    // from the clipboard. After a failure it stays for another try.
    if (PasteFiles(files, move ? kDropEffectMove : kDropEffectCopy, m_folder) && move)
        QApplication::clipboard()->clear();
}

void CBrowseView::OnPasteShortcut()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QStringList files;
    if (!data || !ReadBrowseFileList(*data, files))
        return;
    const auto preferred = PreferredDropEffect(*data);
    // Copied files carry copy with link and pass; cut files carry move alone and are refused.
    if (preferred && (*preferred & kDropEffectCopy))
        PasteFiles(files, kDropEffectLink, m_folder);
}

// Carries out one effect for paste and drop alike. True means for a link that the loop has ended,
// also after a cancel, and for copy and move that the transfer succeeded.
bool CBrowseView::PasteFiles(const QStringList& files, std::uint32_t effect, const QString& folder)
{
    if (folder.isEmpty() || files.isEmpty())
        return false;
    if (effect == kDropEffectLink) {
        const ShortcutQuestion ask = [this](const QString& name) {
            const QString text = Tr("ids_browseshutcut").replace(QStringLiteral("%s"), name);
            const QString caption = QApplication::applicationDisplayName();
            switch (ShowMessageBox(this, text, caption, MB_YESNOCANCEL | MB_ICONQUESTION)) {
            case IDYES:
                return ShortcutAnswer::Yes;
            case IDNO:
                return ShortcutAnswer::No;
            // Closing the box without a choice counts as a cancel.
            default:
                return ShortcutAnswer::Cancel;
            }
        };
        for (const QString& file : files)
            if (CreateShortcutInFolder(m_folder, file, ask) == 0)
                break;
        return true;
    }
    // Just one plain effect is accepted; a combination of flags is refused before the dialog is
    // made.
    if (effect != kDropEffectCopy && effect != kDropEffectMove)
        return false;
    QProgressDialog progress(this);
    progress.setWindowModality(Qt::WindowModal);
    // The dialog appears only for transfers expected to take longer than a second.
    progress.setMinimumDuration(1000);
    // Otherwise the dialog would reset and hide itself as soon as the value reached the maximum.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    const auto step = [&progress](int done, int total) {
        progress.setMaximum(total);
        // For a modal dialog setValue also handles pending events, which is how a click on Cancel
        // gets through to the next line.
        progress.setValue(done);
        return !progress.wasCanceled();
    };
    QString failed;
    const bool ok = TransferBrowseFiles(files, folder, effect == kDropEffectMove, step, &failed);
    progress.close();
    // A failure without a file name is passed over in silence and shows in the return value alone.
    if (!ok && !failed.isEmpty())
        ShowMessageBox(this, Tr("ids_browsefilefailed").replace(QStringLiteral("%s"), failed),
                       QApplication::applicationDisplayName(), MB_OK | MB_ICONEXCLAMATION);
    return ok;
}

void CBrowseView::DeleteSelectedFiles(bool permanent)
{
    const QStringList paths = SelectedPaths(Items());
    if (paths.isEmpty())
        return;
    // Only the permanent delete asks here; the other way goes ahead at once.
    if (permanent) {
        const QString text = paths.size() == 1
                                 ? Tr("ids_deleteitem")
                                 : Tr("ids_deleteitems").replace(QStringLiteral("%d"), QString::number(paths.size()));
        if (ShowMessageBox(this, text, QApplication::applicationDisplayName(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    QString failed;
    const bool ok = DeleteBrowseFiles(paths, permanent, &failed);
    // The items whose file went leave the list, also when another failed.
    m_thumbnails.Suspend();
    std::vector<BrowseItem*>& list = m_thumbnails.Items();
    for (BrowseItem*& item : list) {
        // Just the selected items are checked, and a file that is still there keeps its item.
        // Files that vanished otherwise are left to the rescan.
        if (item->Selected.load() && !PathStillThere(item->FilePath)) {
            FreeBrowseItem(item);
            item = nullptr;
        }
    }
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    LayoutItems();
    m_thumbnails.Resume(GetFirstVisibleIndex());
    // Shown last, so that the list is right and the worker runs again while the box is open.
    if (!ok)
        ShowMessageBox(this, Tr("ids_browsefilefailed").replace(QStringLiteral("%s"), failed),
                       QApplication::applicationDisplayName(), MB_OK | MB_ICONEXCLAMATION);
}

void CBrowseView::StartDrag()
{
    const QStringList paths = SelectedPaths(Items());
    if (paths.isEmpty())
        return;
    auto* data = new QMimeData;
    // All three effects are offered; the target picks one.
    PutBrowseFileList(*data, paths, kDropEffectCopy | kDropEffectMove | kDropEffectLink);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Set for as long as exec blocks, so that DropEffectFor can tell a drag from this view from
    // one that came from elsewhere.
    m_dragSourceActive = true;
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    m_dragSourceActive = false;
}

// Gathers what the choice depends on: an open folder, files in the data, the drag's origin and the
// modifier keys. The choice itself is made in BrowseDropEffect.
std::uint32_t CBrowseView::DropEffectFor(const QMimeData* data, Qt::KeyboardModifiers keys) const
{
    QStringList files;
    const bool haveFiles = data && ReadBrowseFileList(*data, files);
    return BrowseDropEffect(!m_folder.isEmpty(), haveFiles, m_dragSourceActive, keys & Qt::ControlModifier,
                            keys & Qt::ShiftModifier, keys & Qt::AltModifier);
}

bool CBrowseView::DropData(const QMimeData* data, std::uint32_t effect)
{
    QStringList files;
    if (m_folder.isEmpty() || !data || !ReadBrowseFileList(*data, files))
        return false;
    // The folder of this moment goes into the block, so a copy or move still lands there if the
    // view changes folder before the message is handled.
    const QByteArray block = BuildBrowseDropBlock(m_folder, BuildDropFilesBlock(files));
    // Posted so that the drop event can end first; the transfer with its dialogs would otherwise
    // keep the drag's source waiting.
    return PostMessage(this, wm::BrowseDropFiles, 0, LPARAM(effect), MakeBlock(block));
}

void CBrowseView::dragEnterEvent(QDragEnterEvent* e)
{
    const std::uint32_t effect = DropEffectFor(e->mimeData(), e->modifiers());
    if (effect == kDropEffectNone) {
        e->ignore();
        return;
    }
    // The action is set before accept(), which then confirms this one and not the action the
    // source proposed.
    e->setDropAction(ToDropAction(effect));
    e->accept();
}

void CBrowseView::dragMoveEvent(QDragMoveEvent* e)
{
    // Worked out again at each move, since the modifier keys may change during the drag.
    const std::uint32_t effect = DropEffectFor(e->mimeData(), e->modifiers());
    if (effect == kDropEffectNone) {
        e->ignore();
        return;
    }
    e->setDropAction(ToDropAction(effect));
    e->accept();
}

void CBrowseView::dropEvent(QDropEvent* e)
{
    const std::uint32_t effect = DropEffectFor(e->mimeData(), e->modifiers());
    // The data is posted just when there is an effect; if that fails, the drop is refused.
    if (effect == kDropEffectNone || !DropData(e->mimeData(), effect)) {
        e->ignore();
        return;
    }
    // The source is told of a copy: the files are moved here, and a source told of
    // a move might delete them.
    e->setDropAction(Qt::CopyAction);
    e->accept();
}

void CBrowseView::OnDropFiles(Message& m)
{
    QByteArray block;
    // The message must bring its block along; without one there is nothing to drop.
    if (!m.TakeValue(block))
        return;
    QString folder;
    QByteArray dropFiles;
    QStringList files;
    // Undoes the two layers of DropData: first the folder with the inner block, then the file list
    // in it. If either does not parse, the drop is abandoned.
    if (!ParseBrowseDropBlock(block, folder, dropFiles) || !ParseDropFilesBlock(dropFiles, files))
        return;
    // The effect chosen at the drop travels in lParam; the keys are not asked again.
    const auto effect = std::uint32_t(m.lParam);
    if (effect == kDropEffectCopy || effect == kDropEffectMove)
        PasteFiles(files, effect, folder);
    else if (effect == kDropEffectLink)
        PasteFiles(files, effect, m_folder);
}
