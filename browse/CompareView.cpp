/*
 * Shows the images of several views side by side under one zoom and one scroll position, so that
 * the same part of each is seen. SetViews takes the cells and the common size from the first of
 * them; cells whose size differs are painted empty. Zoom changes run through SetZoom, which drops
 * the copies, refits the scroll bars and keeps the centre in place. Painting builds a cell's
 * display copy when it is first needed, and signals from the documents drop it again. Live cells
 * are drawn straight from their capture handle and can be repainted alone. m_scroll, in zoomed
 * pixels, is the position used for drawing; the bars are kept in step with it.
 */
#include "browse/CompareView.h"

#include "browse/BrowseHost.h"
#include "core/LiveGeometry.h"
#include "core/ProgramSettings.h"
#include "imaging/DibConvert.h"
#include "libs/ostimar/ostimar.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "res/CommandIds.h"
#include "ui/DrawDib.h"
#include "view/ImageDocument.h"
#include "view/LiveViewPart.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/VideoFrame.h"
#include "view/ViewEvents.h"
#include "view/ViewGrid.h"
#include "view/ViewMetrics.h"
#include "view/ZoomSteps.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <cstring>


namespace {

// The end of the image in any direction, for Home and End.
constexpr int kScrollToEnd = 1048576;

// A null view counts as not live, so the cells that RemoveView has emptied can be passed as they
// are.
bool IsLiveView(const CScopeView* view)
{
    return view && IsVideoViewKind(view->Kind());
}

QSize ImageSize(const PackedDib* dib)
{
    // A DIB with its rows stored from the top has a negative height. A null image gives an invalid
    // size, which does not match the size of a real image.
    return dib ? QSize(dib->biWidth, std::abs(dib->biHeight)) : QSize();
}

QMdiSubWindow* SubWindowOf(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    return nullptr;
}

// Whether the widget's MDI window is the active tab of its area (a widget outside
// an MDI area counts as active).
bool IsActiveTab(const QWidget* widget)
{
    const QMdiSubWindow* sub = SubWindowOf(widget);
    if (!sub || !sub->mdiArea())
        return true;
    return sub->mdiArea()->activeSubWindow() == sub;
}

int BarExtent(const QWidget* widget)
{
    return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
}

} // namespace

// The list is returned as a copy, so a view that registers or leaves while a caller walks it does
// not upset the walk. The pointers in it are not kept alive by that.
std::vector<CCompareView*> CompareViews()
{
    const BrowseWindows* windows = RegisteredBrowseWindows();
    return windows ? windows->compareViews : std::vector<CCompareView*>();
}

CCompareView* LiveCompareView()
{
    const BrowseWindows* windows = RegisteredBrowseWindows();
    return windows ? windows->liveCompare : nullptr;
}

bool LiveCompareHasVideo()
{
    CCompareView* live = LiveCompareView();
    if (!live)
        return false;
    // The registered pointer alone does not tell: SetViews sets it for a live cell but leaves it
    // as it is for cells without one, so the cells themselves are looked at.
    for (const CompareCell& cell : live->Cells())
        if (IsLiveView(cell.view))
            return true;
    return false;
}

CCompareView::CCompareView(const ProgramSettings& settings, QWidget* parent)
    : MessageReceiver<QAbstractScrollArea>(parent), m_settings(settings)
{
    setFrameShape(QFrame::NoFrame);
    // From here on the policy doubles as the record of whether a bar is shown: AlwaysOn or
    // AlwaysOff, set in UpdateScrollBars and read by the scroll, key and wheel code.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive without a pressed button too, as mouseMoveEvent picks the cursor from
    // them.
    viewport()->setMouseTracking(true);
    // Qt no longer clears the viewport before a paint, so the paint code has to cover each pixel
    // of the region it is asked for.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    RegisterCommands();
    if (BrowseWindows* windows = RegisteredBrowseWindows())
        windows->compareViews.push_back(this);
}

// The registry holds bare pointers, so the view has to take itself out of both entries before it
// is gone.
CCompareView::~CCompareView()
{
    m_cells.clear();
    if (BrowseWindows* windows = RegisteredBrowseWindows()) {
        if (windows->liveCompare == this)
            windows->liveCompare = nullptr;
        std::erase(windows->compareViews, this);
    }
}

void CCompareView::RegisterCommands()
{
    // The inner handler holds the percentage by value because it outlives this function.
    const auto zoomTo = [this](int percent) { return [this, percent] { SetZoom(percent, 100); }; };
    for (UINT id : {ID_VIEW_ACTUAL_SIZE, ID_ZOOM_100, ID_ZOOM_KEY_100})
        OnCommand(id, zoomTo(100));
    for (UINT id : {ID_VIEW_BEST_FIT, ID_ZOOM_FIT_WINDOW, ID_ZOOM_KEY_FIT})
        OnCommand(id, [this] { ZoomFit(-3); });
    OnCommand(ID_ZOOM_FIT_WIDTH, [this] { ZoomFit(-1); });
    OnCommand(ID_ZOOM_FIT_HEIGHT, [this] { ZoomFit(-2); });
    OnCommand(ID_ZOOM_10, zoomTo(10));
    OnCommand(ID_ZOOM_20, zoomTo(20));
    OnCommand(ID_ZOOM_KEY_20, zoomTo(20));
    OnCommand(ID_ZOOM_25, zoomTo(25));
    OnCommand(ID_ZOOM_KEY_25, zoomTo(25));
    OnCommand(ID_ZOOM_KEY_33, zoomTo(33));
    OnCommand(ID_ZOOM_50, zoomTo(50));
    OnCommand(ID_ZOOM_KEY_50, zoomTo(50));
    OnCommand(ID_ZOOM_75, zoomTo(75));
    OnCommand(ID_ZOOM_150, zoomTo(150));
    OnCommand(ID_ZOOM_200, zoomTo(200));
    OnCommand(ID_ZOOM_300, zoomTo(300));
    OnCommand(ID_ZOOM_400, zoomTo(400));
    OnCommand(ID_VIEW_ZOOM_IN, [this] { ZoomIn(); });
    OnCommand(ID_VIEW_ZOOM_OUT, [this] { ZoomOut(); });
    // The command does nothing and its item stays enabled and checked: this view offers no way to
    // switch it off.
    OnCommand(ID_VIEW_TRACK, [] {});
    OnUpdateCommand(ID_VIEW_TRACK, [](CommandUi& ui) {
        ui.Enable(true);
        ui.SetCheck(1);
    });
    // The ratio is not reduced, so 100/100 and 1000/1000 both count as actual size; the two
    // numbers are compared rather than tested against 1.
    OnUpdateCommand(ID_VIEW_ACTUAL_SIZE, [this](CommandUi& ui) { ui.Enable(m_zoom.num != m_zoom.den); });
    OnUpdateCommand(ID_INDICATOR_ZOOM, [this](CommandUi& ui) { ui.SetText(ZoomPaneText()); });
    OnUpdateCommand(ID_INDICATOR_IMAGE_SIZE, [this](CommandUi& ui) { ui.SetText(SizePaneText()); });
}

QString CCompareView::ZoomPaneText() const
{
    // The pane shows whole percents: a zoom of 333/1000 appears as 33.
    return QStringLiteral("%1: %2%").arg(parlo_string(QStringLiteral("ids_zoom"))).arg(CompareMulDiv(m_zoom.num, 100, m_zoom.den));
}

QString CCompareView::SizePaneText() const
{
    return QStringLiteral("%1 %2 %3").arg(m_common.width()).arg(parlo_string(QStringLiteral("ids_mul"))).arg(m_common.height());
}

int CCompareView::SplitterWidth() const
{
    // The window frame's width of the system, 4 pixels at 96 dpi.
    return DpiScaleX(4);
}

CompareGrid CCompareView::Grid() const
{
    // The viewport excludes the bars that are shown, so the grid changes when a bar comes or goes.
    // Take a new one after UpdateScrollBars instead of keeping an old one.
    return CompareGrid{viewport()->rect(), SplitterWidth(), int(m_cells.size()) == 2 ? 2 : 4};
}

// The size applies to all cells, as they share m_common and m_zoom. Each side is rounded: 1001
// pixels at 50/100 give 501.
QSize CCompareView::ZoomedSize() const
{
    return QSize(CompareMulDiv(m_common.width(), m_zoom.num, m_zoom.den),
                 CompareMulDiv(m_common.height(), m_zoom.num, m_zoom.den));
}

// Decides whether the images can be dragged: the hand cursor and the start of a drag depend on it.
// It measures the viewport as it is now, with the shown bars already taken off.
bool CCompareView::ImagesFit() const
{
    const QSize zoomed = ZoomedSize();
    const int s = SplitterWidth();
    const QSize client = viewport()->size();
    const int neededHeight = m_cells.size() == 2 ? zoomed.height() : s + 2 * zoomed.height();
    return client.width() >= s + 2 * zoomed.width() && client.height() >= neededHeight;
}

void CCompareView::SetViews(CompareCells& cells)
{
    // The caller's vector receives the former cells, and their copies are released at once.
    std::swap(m_cells, cells);
    for (CompareCell& cell : cells)
        cell.copy.reset();
    CScopeView* first = m_cells.empty() ? nullptr : m_cells.front().view;
    // A live view has its size from the live geometry, other views from the document's image. With
    // no first view the former common size stays.
    if (IsLiveView(first))
        m_common = QSize(GeometryOf(first).ImageWidth(), GeometryOf(first).ImageHeight());
    else if (first)
        m_common = ImageSize(first->Document()->Image());
    for (const CompareCell& cell : m_cells)
        if (BrowseWindows* windows = RegisteredBrowseWindows(); windows && IsLiveView(cell.view))
            windows->liveCompare = this;
    FollowDocuments();
    // The fit needs m_common, so it comes after it. Mode -4 only fits images that need at most 100
    // percent; otherwise it returns without touching the bars, which is why they are updated
    // separately below.
    ZoomFit(-4);
    UpdateScrollBars();
    viewport()->update();
}

void CCompareView::DropCopies()
{
    for (CompareCell& cell : m_cells)
        cell.copy.reset();
}

// The cell stays in the list with a null view, so the others keep their index and with it their
// place in the grid. The view must still be alive here, as its kind is asked for.
void CCompareView::RemoveView(CScopeView* view)
{
    const auto it = std::find_if(m_cells.begin(), m_cells.end(), [view](const CompareCell& c) { return c.view == view; });
    if (it == m_cells.end())
        return;
    it->view = nullptr;
    if (BrowseWindows* windows = RegisteredBrowseWindows(); windows && IsLiveView(view) && windows->liveCompare == this)
        windows->liveCompare = nullptr;
    // Once this is no longer the live compare, ChooseCompareCopy may allow a resampled copy that
    // it refused before, so the choice is made anew at the next paint.
    DropCopies();
    const auto remaining = std::count_if(m_cells.begin(), m_cells.end(), [](const CompareCell& c) { return c.view; });
    // With fewer than two views left there is nothing to compare.
    if (remaining < 2)
        CloseFrame();
    else
        viewport()->update();
}

void CCompareView::FollowDocuments()
{
    // The links to the former documents go first; otherwise a document that is no longer shown
    // would still drop copies or empty cells here.
    for (const QMetaObject::Connection& link : m_documentLinks)
        disconnect(link);
    m_documentLinks.clear();
    for (const CompareCell& cell : m_cells) {
        if (!cell.view)
            continue;
        ImageDocument* document = cell.view->Document().get();
        // The captured document pointer serves only to be compared with those of the cells.
        const auto changed = [this, document] { DocumentChanged(document); };
        m_documentLinks.push_back(connect(document, &ImageDocument::imageChanged, this, changed));
        m_documentLinks.push_back(connect(document, &ImageDocument::pixelsChanged, this, changed));
        m_documentLinks.push_back(
            connect(document, &ImageDocument::closing, this, [this, view = cell.view] { RemoveView(view); }));
    }
}

// Two cells may show the same document, so the loop goes on after a match. m_common is not taken
// anew: if the new image has another size, DrawImageCell fills the cell instead of drawing it.
void CCompareView::DocumentChanged(const ImageDocument* document)
{
    bool dropped = false;
    for (CompareCell& cell : m_cells) {
        if (cell.view && cell.view->Document().get() == document) {
            cell.copy.reset();
            dropped = true;
        }
    }
    if (dropped)
        viewport()->update();
}

void CCompareView::CloseFrame()
{
    // Posted: the view that left may be in the middle of its window's destruction,
    // when the MDI area must not switch windows yet.
    if (QWidget* frame = parentWidget(); frame && frame->inherits("CCompareFrame"))
        PostMessage(frame, WM_CLOSE);
}

// Negative values are the fit modes of CompareFitPercent. 0 goes on to SetZoom, which turns it
// into 1/1000.
void CCompareView::SetZoomPercent(int percent)
{
    if (percent < 0)
        ZoomFit(percent);
    else
        SetZoom(percent, 100);
}

void CCompareView::SetZoomValue(double percent)
{
    // One decimal of the percentage is kept: 33.3 becomes 333/1000, and 12.34 becomes 123/1000.
    SetZoom(int(std::lround(percent * 10.0)), 1000);
}

void CCompareView::SetZoom(int num, int den)
{
    // A ratio of 0 would divide every source rectangle by zero: 1/1000 is the least.
    if (den <= 0)
        return;
    if (num <= 0) {
        num = 1;
        den = 1000;
    }
    // Multiplying crosswise compares the ratios without division: 50/100 and 1/2 are equal, so
    // nothing is dropped or repainted. 64 bits keep the products from overflowing.
    if (std::int64_t(num) * m_zoom.den == std::int64_t(den) * m_zoom.num)
        return;
    // Before the zoom changes, the middle of the visible part of cell 0 is noted in image pixels.
    // At 50/100, with a rectangle 400 wide and scroll 100, this is (200 + 100) * 2 = 600.
    const QSize zoomed = ZoomedSize();
    const QRect before = Grid().ImageRect(0, zoomed);
    const int centreX = CompareMulDiv(before.width() / 2 + m_scroll.x(), m_zoom.den, m_zoom.num);
    const int centreY = CompareMulDiv(before.height() / 2 + m_scroll.y(), m_zoom.den, m_zoom.num);
    m_zoom = {num, den};
    // A resampled copy has the size of the old zoom and would be drawn wrongly at the new one.
    DropCopies();
    // The bars come before the new rectangle is taken, because showing or hiding one changes the
    // viewport and so the cells.
    UpdateScrollBars();
    const QRect after = Grid().ImageRect(0, ZoomedSize());
    // The noted centre is put back in the middle: 600 at 100/100 in a rectangle still 400 wide
    // gives scroll 600 - 200 = 400. Near an edge the centre cannot be kept, and ClampScroll gives
    // way.
    m_scroll.setX(std::max(0, CompareMulDiv(centreX, num, den) - after.width() / 2));
    m_scroll.setY(std::max(0, CompareMulDiv(centreY, num, den) - after.height() / 2));
    ClampScroll();
    SetBarPositions();
    ShowZoom();
    viewport()->update();
}

void CCompareView::ShowZoom() const
{
    // SetZoom lets only positive numbers into the ratio, so the casts keep their values.
    emit ViewEvents::Instance().zoomShown(unsigned(m_zoom.num), unsigned(m_zoom.den));
}

void CCompareView::ZoomFit(int mode)
{
    // The fit is measured in the present viewport, so a bar that is shown now makes the result
    // smaller.
    const int percent = CompareFitPercent(mode, Grid(), m_common);
    // In mode -4 a result of 0 means leave the zoom alone. In the other modes it goes on and ends
    // as 1/1000.
    if (mode == -4 && percent == 0)
        return;
    SetZoom(percent, 100);
}

void CCompareView::ZoomIn()
{
    // The step is taken on a copy, and m_zoom changes only through SetZoom, which needs the old
    // ratio to find the centre.
    ZoomRatio ratio{m_zoom.num, m_zoom.den};
    if (ZoomStepUp(ratio))
        SetZoom(ratio.num, ratio.den);
}

void CCompareView::ZoomOut()
{
    ZoomRatio ratio{m_zoom.num, m_zoom.den};
    if (ZoomStepDown(ratio))
        SetZoom(ratio.num, ratio.den);
}

void CCompareView::UpdateScrollBars()
{
    // Changing a policy below can resize the viewport and bring resizeEvent, which calls this
    // method again; a call made while the flag is set turns back.
    if (m_settingBars)
        return;
    m_settingBars = true;
    const int bar = BarExtent(this);
    QSize full = viewport()->size();
    // The size without bars is restored first, so the answer does not depend on which bars happen
    // to be shown: a viewport 783 wide beside a bar of 17 counts as 800.
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        full.rwidth() += bar;
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        full.rheight() += bar;
    const QSize zoomed = ZoomedSize();
    const CompareScrollNeed need =
            CompareScrollBars(full, zoomed, SplitterWidth(), m_cells.size() == 2 ? 2 : 4, bar, bar);
    const auto setBar = [](QScrollBar* scrollBar, bool shown, int extent, int page) {
        if (!shown) {
            scrollBar->setValue(0);
            return;
        }
        // The last position shows the end of the image: 1000 zoomed pixels with a page of 390 give
        // a maximum of 610. The page can be 0 or less in a tiny window, hence the lower limit of
        // 1.
        const int maximum = std::max(0, extent - std::max(page, 1));
        scrollBar->setPageStep(std::max(page, 1));
        scrollBar->setSingleStep(std::max(page / 20, 1));
        scrollBar->setRange(0, maximum);
    };
    setHorizontalScrollBarPolicy(need.horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(need.vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setBar(horizontalScrollBar(), need.horizontal, zoomed.width(), need.hPage);
    setBar(verticalScrollBar(), need.vertical, zoomed.height(), need.vPage);
    // A direction without a bar has nothing to scroll, and an old offset there would shift the
    // drawn part.
    if (!need.horizontal)
        m_scroll.setX(0);
    if (!need.vertical)
        m_scroll.setY(0);
    m_settingBars = false;
}

// The limit is the part of the zoomed image that its rectangle cannot show. Where the image fits,
// ImageRect is as wide as the image, so the limit is 0. Cell 0 stands for all cells.
void CCompareView::ClampScroll()
{
    const QSize zoomed = ZoomedSize();
    const QRect image = Grid().ImageRect(0, zoomed);
    if (m_scroll.x() > zoomed.width() - image.width())
        m_scroll.setX(std::max(0, zoomed.width() - image.width()));
    if (m_scroll.y() > zoomed.height() - image.height())
        m_scroll.setY(std::max(0, zoomed.height() - image.height()));
}

void CCompareView::SetBarPositions()
{
    // Setting one bar makes Qt call scrollContentsBy. Without the flag, the horizontal bar's
    // change would read back the old vertical value and overwrite m_scroll before the vertical bar
    // is set.
    m_settingBars = true;
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        horizontalScrollBar()->setValue(m_scroll.x());
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        verticalScrollBar()->setValue(m_scroll.y());
    m_settingBars = false;
}

// Positive deltas move toward the left and top, as when the image is pulled right or down. Deltas
// may be far too large, as for Home and End: the maximum with 0 and ClampScroll stop them at the
// edges.
void CCompareView::ScrollByDelta(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    const QPoint before = m_scroll;
    m_scroll = QPoint(std::max(0, m_scroll.x() - dx), std::max(0, m_scroll.y() - dy));
    ClampScroll();
    // At an edge nothing has moved, so no repaint is asked for.
    if (m_scroll == before)
        return;
    SetBarPositions();
    viewport()->update();
}

void CCompareView::scrollContentsBy(int, int)
{
    if (m_settingBars)
        return;
    // The bars moved (line, page, drag of the thumb): take their positions.
    m_scroll = QPoint(horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? horizontalScrollBar()->value() : 0,
                      verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? verticalScrollBar()->value() : 0);
    viewport()->update();
}

void CCompareView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The order matters: the bars settle the viewport, the position is then limited to the new
    // cells, and only then do the bars receive it.
    UpdateScrollBars();
    ClampScroll();
    SetBarPositions();
}

// The page steps come from UpdateScrollBars. With a vertical page of 400, PageDown moves half a
// page, 200, and an arrow key a twentieth, 20. Keys not used here go to the base class, the others
// are accepted at the end.
void CCompareView::keyPressEvent(QKeyEvent* event)
{
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    const bool vertical = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    const bool horizontal = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    const int vPage = verticalScrollBar()->pageStep();
    const int hPage = horizontalScrollBar()->pageStep();
    switch (event->key()) {
    case Qt::Key_PageUp:
        if (vertical)
            ScrollByDelta(0, vPage / 2);
        break;
    case Qt::Key_PageDown:
        if (vertical)
            ScrollByDelta(0, -vPage / 2);
        break;
    case Qt::Key_Up:
        if (vertical)
            ScrollByDelta(0, vPage / 20);
        break;
    case Qt::Key_Down:
        if (vertical)
            ScrollByDelta(0, -vPage / 20);
        break;
    case Qt::Key_Left:
        if (horizontal)
            ScrollByDelta(hPage / 20, 0);
        break;
    case Qt::Key_Right:
        if (horizontal)
            ScrollByDelta(-hPage / 20, 0);
        break;
    // Home and End move sideways only. No test for a bar is needed, since without one ClampScroll
    // brings the position back to 0.
    case Qt::Key_Home:
        ScrollByDelta(kScrollToEnd, 0);
        break;
    case Qt::Key_End:
        ScrollByDelta(-kScrollToEnd, 0);
        break;
    case Qt::Key_0:
        ZoomFit(-3);
        break;
    // Only the asterisk of the keypad fits the images; the one on the main keys is passed on. The
    // slash below works the same way.
    case Qt::Key_Asterisk:
        if (!keypad)
            return QAbstractScrollArea::keyPressEvent(event);
        ZoomFit(-3);
        break;
    case Qt::Key_1:
        SetZoom(100, 100);
        break;
    case Qt::Key_Slash:
        if (!keypad)
            return QAbstractScrollArea::keyPressEvent(event);
        SetZoom(100, 100);
        break;
    case Qt::Key_2:
        SetZoom(50, 100);
        break;
    case Qt::Key_3:
        SetZoom(33, 100);
        break;
    case Qt::Key_4:
        SetZoom(25, 100);
        break;
    case Qt::Key_5:
        SetZoom(20, 100);
        break;
    case Qt::Key_Plus:
    // On many keyboards the plus shares its key with the equals sign, so zooming in works without
    // Shift.
    case Qt::Key_Equal:
        ZoomIn();
        break;
    case Qt::Key_Minus:
        ZoomOut();
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CCompareView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return QAbstractScrollArea::wheelEvent(event);
    // With ctrlZoom off the wheel zooms, with or without Ctrl; with it on, the wheel zooms only
    // while Ctrl is held and scrolls otherwise.
    const bool zooms = !m_settings.startup.ctrlZoom || event->modifiers().testFlag(Qt::ControlModifier);
    if (zooms) {
        if (delta > 0)
            ZoomIn();
        else
            ZoomOut();
        event->accept();
        return;
    }
    const bool vertical = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    const bool horizontal = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    if (!vertical && !horizontal)
        return QAbstractScrollArea::wheelEvent(event);
    // The wheel moves the images sideways only when there is no vertical bar.
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    const int page = bar->pageStep();
    const int lines = QApplication::wheelScrollLines();
    // Qt reports 120 for one notch of a common wheel. Finer devices send less, and that counts as
    // one notch.
    const int notches = std::max(1, std::abs(delta) / 120);
    int step;
    if (lines < 0) {
        step = page;
    } else {
        // A line is as high as a scroll bar is thick: 3 lines with a bar of 17 give 51 pixels a
        // notch, so a delta of -240 gives -102.
        step = lines * BarExtent(this);
        // Toward the bottom or right a notch moves at most one page.
        if (delta < 0)
            step = std::min(step, page);
    }
    const int amount = (delta > 0 ? step : -step) * notches;
    if (vertical)
        ScrollByDelta(0, amount);
    else
        ScrollByDelta(amount, 0);
    event->accept();
}

void CCompareView::mouseMoveEvent(QMouseEvent* event)
{
    // During a drag the moves belong to the tracker, and the grab cursor set by the press stays.
    if (m_tracker.IsTracking()) {
        m_tracker.Track(event->position().toPoint());
        return;
    }
    viewport()->setCursor(ImagesFit() ? ViewCursors()[CursorArrow] : ViewCursors()[CursorHand]);
}

void CCompareView::mousePressEvent(QMouseEvent* event)
{
    // When the images fit there is nothing to drag, so the press is passed on like that of another
    // button.
    if (event->button() != Qt::LeftButton || ImagesFit())
        return QAbstractScrollArea::mousePressEvent(event);
    viewport()->setCursor(ViewCursors()[CursorGrab]);
    m_tracker.Begin(event->position().toPoint());
}

void CCompareView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tracker.IsTracking())
        return QAbstractScrollArea::mouseReleaseEvent(event);
    m_tracker.End();
    // The cursor is chosen anew because the zoom may have changed during the drag, by the wheel
    // for example.
    viewport()->setCursor(ImagesFit() ? ViewCursors()[CursorArrow] : ViewCursors()[CursorHand]);
}

// Brings the window of the view under the mouse to the front. A double click on the splitter or on
// an emptied cell finds no view and goes to the base class.
void CCompareView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const CompareGrid grid = Grid();
    for (int i = 0; i < int(m_cells.size()); ++i) {
        CScopeView* view = m_cells[std::size_t(i)].view;
        if (!view || !grid.CellRect(i).contains(event->position().toPoint()))
            continue;
        if (QMdiSubWindow* sub = SubWindowOf(view); sub && sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
        return;
    }
    QAbstractScrollArea::mouseDoubleClickEvent(event);
}

LRESULT CCompareView::OnMessage(Message& m)
{
    // The private message WM_USER+1000 (and anything else) is answered with 0.
    Q_UNUSED(m);
    return 0;
}

QColor CCompareView::BackgroundColor() const
{
    return palette().color(QPalette::Dark);
}

void CCompareView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setClipRegion(event->region());
    // A background window keeps its picture until it is the active tab again.
    if (!IsActiveTab(this)) {
        painter.fillRect(event->rect(), BackgroundColor());
        return;
    }
    // A paint of the live cells alone (a new live frame) leaves the splitters and
    // the image cells as they are.
    const QRegion live = LiveCellRegion();
    // The paint counts as video only when the region to paint lies wholly within the live cells.
    const bool videoOnly = !live.isEmpty() && (event->region() - live).isEmpty();
    DrawImages(painter, videoOnly);
}

// The whole cells are taken, margins included, so DrawLiveCell has to fill the margins as well.
QRegion CCompareView::LiveCellRegion() const
{
    const CompareGrid grid = Grid();
    QRegion live;
    for (int i = 0; i < int(m_cells.size()); ++i)
        if (IsLiveView(m_cells[std::size_t(i)].view))
            live += grid.CellRect(i);
    return live;
}

// Asks for just the live cells, which paintEvent then recognises as a paint for video only, so the
// still images are not drawn for each frame.
void CCompareView::RefreshLiveCells()
{
    const QRegion live = LiveCellRegion();
    if (!live.isEmpty())
        viewport()->update(live);
}

void CCompareView::FillCellMargins(QPainter& painter, const QRect& cellRect, const QRect& imageRect) const
{
    // What is left of the cell around the image falls into separate bands. The image area is not
    // painted beneath, so it does not flash before the image is drawn.
    QRegion bands(cellRect);
    bands -= imageRect;
    for (const QRect& r : bands)
        painter.fillRect(r, BackgroundColor());
}

void CCompareView::DrawImages(QPainter& painter, bool videoOnly)
{
    const QRect client = viewport()->rect();
    const int s = SplitterWidth();
    // Without room beyond the splitter the halves would be empty or negative.
    if (m_cells.empty() || client.width() <= s || client.height() <= s) {
        painter.fillRect(client, BackgroundColor());
        return;
    }
    const CompareGrid grid = Grid();
    if (!videoOnly) {
        const QColor face = palette().color(QPalette::Button);
        // The splitter begins where the left cell ends, and the right cell begins right after it,
        // as in CellRect.
        const QRect vertical(client.left() + grid.HalfWidth(), client.top(), s, client.height());
        painter.fillRect(vertical, face);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(vertical.topLeft(), vertical.bottomLeft());
        painter.drawLine(vertical.topRight(), vertical.bottomRight());
        if (grid.cellCount != 2) {
            const QRect horizontal(client.left(), client.top() + grid.HalfHeight(), client.width(), s);
            painter.fillRect(horizontal, face);
            painter.drawLine(horizontal.topLeft(), horizontal.topRight());
            painter.drawLine(horizontal.bottomLeft(), horizontal.bottomRight());
        }
    }
    const QSize zoomed = ZoomedSize();
    for (int i = 0; i < int(m_cells.size()); ++i) {
        CompareCell& cell = m_cells[std::size_t(i)];
        const QRect cellRect = grid.CellRect(i);
        const QRect imageRect = grid.ImageRect(i, zoomed);
        // This also runs in a paint for video only; the painter's clip keeps it from touching
        // pixels outside the region.
        if (!cell.view)
            painter.fillRect(cellRect, BackgroundColor());
        else if (IsLiveView(cell.view))
            DrawLiveCell(painter, cell.view, cellRect, imageRect);
        else if (!videoOnly)
            DrawImageCell(painter, cell, cellRect, imageRect);
    }
}

void CCompareView::DrawLiveCell(QPainter& painter, CScopeView* view, const QRect& cellRect, const QRect& imageRect)
{
    const QSize live(GeometryOf(view).ImageWidth(), GeometryOf(view).ImageHeight());
    const auto* frame = qobject_cast<const CVideoFrame*>(view->Frame());
    HVELCOR handle = frame ? frame->CaptureHandle() : nullptr;
    // Live video of another size than the common one cannot share the zoom and scroll, so its cell
    // stays empty, as it does without a capture handle.
    if (live != m_common || !handle) {
        painter.fillRect(cellRect, BackgroundColor());
        return;
    }
    FillCellMargins(painter, cellRect, imageRect);
    const QRect source = CompareSourceRect(imageRect, m_scroll, m_zoom, live, false);
    // Unlike a QRect's own right and bottom, these edges lie one past the last pixel.
    const VelcorRect destination{imageRect.left(), imageRect.top(), imageRect.left() + imageRect.width(),
                                 imageRect.top() + imageRect.height()};
    // The library counts the source's rows from the bottom of the frame.
    const VelcorRect part{source.left(), live.height() - (source.top() + source.height()),
                          source.left() + source.width(), live.height() - source.top()};
    const VelcorDrawRecord record{&destination, &destination, &part, live.width(), live.height(),
                                  m_zoom.num, m_zoom.den, 0};
    // A result of 1 gets a black image area instead of a picture.
    if (velcor_draw_gdi(handle, &painter, &record) == 1)
        painter.fillRect(imageRect, Qt::black);
}

void CCompareView::DrawImageCell(QPainter& painter, CompareCell& cell, const QRect& cellRect, const QRect& imageRect)
{
    const PackedDib* image = cell.view->Document()->Image();
    // An image that was replaced by one of another size ends here too, since m_common is set only
    // in SetViews.
    if (!image || ImageSize(image) != m_common) {
        painter.fillRect(cellRect, GetWorkspaceColor(this));
        return;
    }
    FillCellMargins(painter, cellRect, imageRect);
    // The copy is made at the first paint that needs it and kept until the zoom or the document
    // changes. If none is made, the image itself is drawn and the choice is repeated at the next
    // paint.
    if (!cell.copy)
        MakeCopy(cell);
    const PackedDib* drawn = cell.copy ? cell.copy.get() : image;
    const QSize zoomed = ZoomedSize();
    // A copy of the zoomed size already contains the zoom, so the scroll position counts its
    // pixels directly. A converted copy has the image's size and is still zoomed while drawing.
    const bool oneToOne = drawn != image && ImageSize(drawn) == zoomed;
    const QRect source = CompareSourceRect(imageRect, m_scroll, m_zoom, ImageSize(drawn), oneToOne);
    DrawDib(drawn, painter, imageRect, source);
}

// The caller has made sure that there is an image. On each way out without a copy, cell.copy stays
// null and DrawImageCell falls back to the image.
void CCompareView::MakeCopy(CompareCell& cell)
{
    const PackedDib* image = cell.view->Document()->Image();
    const bool highDepth = IsHighDepthRgb(image);
    const QSize zoomed = ZoomedSize();
    switch (ChooseCompareCopy(image->biBitCount, highDepth, ImageSize(image), zoomed, m_zoom,
                              LiveCompareView() == this, m_settings.displayCopyBudget)) {
    case CompareCopyKind::None:
        return;
    case CompareCopyKind::Converted:
        cell.copy.reset(HighDepthTo24Bit(image));
        return;
    case CompareCopyKind::Resampled: {
        // The converted image is only a step on the way and is freed on return. An image that is
        // not deep is read in place and stays with its document.
        DibHandle converted(highDepth ? HighDepthTo24Bit(image) : nullptr);
        const PackedDib* source = highDepth ? converted.get() : image;
        if (!source)
            return;
        DibHandle copy(DibCreate(zoomed.width(), zoomed.height(), 24));
        if (!copy)
            return;
        copy->biXPelsPerMeter = image->biXPelsPerMeter;
        copy->biYPelsPerMeter = image->biYPelsPerMeter;
        // A copy that cannot be resampled is not made; the image is stretched instead.
        if (ostimar_resize(source, copy.get(), 0) < 0)
            return;
        // The cell takes the copy only once it is filled, so a failed resize leaves nothing half
        // done to be drawn.
        cell.copy = std::move(copy);
        return;
    }
    }
}
