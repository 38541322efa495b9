/*
 * Shows the open views as a scrolling grid of thumbnails and turns mouse and keys into selection
 * and commands. m_strip holds the entries, their selection and the cell layout in content
 * coordinates; the widget adds or subtracts the scroll position and repaints what has changed.
 * Entries are bare view pointers, so RemoveView must be called before a view goes away. Pictures
 * of high colour depth are drawn from small copies in m_copies, which are made while painting and
 * dropped when the picture changes.
 */
#include "browse/strip/ThumbnailView.h"

#include "core/LiveFrameSlot.h"
#include "browse/BrowseHost.h"
#include "browse/ScrollKeys.h"
#include "core/LiveGeometry.h"
#include "imaging/DibConvert.h"
#include "libs/ostimar/ostimar.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "res/CommandIds.h"
#include "res/OtherCommandIds.h"
#include "ui/DrawDib.h"
#include "ui/MenuResource.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"
#include "view/LiveViewPart.h"
#include "view/OpenViews.h"
#include "view/ReportCommands.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/VideoFrame.h"
#include "view/WindowHost.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>


namespace {

constexpr UINT kOrdinaryMenu = 405;
constexpr UINT kAstronomyMenu = 513;

bool IsLiveView(const CScopeView* view)
{
    return view && IsVideoViewKind(view->Kind());
}

QSize ImageSize(const PackedDib* dib)
{
    return dib ? QSize(dib->biWidth, std::abs(dib->biHeight)) : QSize();
}

QString FileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// "<Video> [source]": a video file by its file name, other sources by their name.
QString LiveCaption(const CScopeView* view)
{
    // Without a frame the source stays empty and the caption ends in "[]".
    const CScopeFrame* frame = view->Frame();
    QString source;
    if (frame)
        source = frame->SourceKind() == 4 ? FileNameOf(frame->SourcePath()) : frame->SourceDisplayName();
    return QStringLiteral("%1 [%2]").arg(parlo_string(QStringLiteral("ids_video")), source);
}

StripMetrics MetricsFor(const QWidget* widget)
{
    // Comes first so that the resolution is set up before ScreenDpiX is read.
    EnsureScreenDpi();
    return StripMetrics::ForDpi(ScreenDpiX(), widget->fontMetrics().height());
}

} // namespace

// Empty for a null view and for a document without a file extension; callers take empty to mean
// that the window has no file.
QString ViewFilePath(const CScopeView* view)
{
    return view && view->Document()->HasFileExtension() ? view->Document()->Path() : QString();
}

CThumbnailView::CThumbnailView(ColorComposites& composites, CScopeFrame* live, QWidget* parent)
    : MessageReceiver<QAbstractScrollArea>(parent), m_composites(composites)
{
    setObjectName(QStringLiteral("59648")); // AFX_IDW_PANE_FIRST
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Qt no longer clears the viewport before painting, so paintEvent has to fill the whole
    // exposed area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    m_strip.SetMetrics(MetricsFor(this));

    // Added before the open views, so the live window heads the strip.
    if (live)
        if (CScopeView* view = live->View())
            m_strip.Add(view);
    if (const ScopeViewList* views = AttachedOpenViewList()) {
        for (CScopeView* view : *views) {
            const int kind = view->Kind();
            // Windows still without a picture are left out here; UpdateThumbnail adds them later.
            if ((kind == ViewKindImage || kind == ViewKindLiveStitch || kind == ViewKindLiveEdf) && view->HasImage())
                m_strip.Add(view);
        }
    }
    RegisterCommands();
    RecalcLayout();
}

CThumbnailView::~CThumbnailView() = default;

CScopeView* CThumbnailView::ViewAt(int index) const
{
    // The strip stores views as untyped pointers. The cast is valid because Add is given
    // CScopeView pointers only, never a pointer to a base or derived type. The index must lie
    // within 0 and Count() - 1.
    return static_cast<CScopeView*>(const_cast<void*>(m_strip.Entries()[std::size_t(index)].view));
}

std::vector<CScopeView*> CThumbnailView::AllViews() const
{
    std::vector<CScopeView*> views;
    for (int i = 0; i < m_strip.Count(); ++i)
        views.push_back(ViewAt(i));
    return views;
}

std::vector<CScopeView*> CThumbnailView::SelectedViews() const
{
    std::vector<CScopeView*> views;
    for (int i = 0; i < m_strip.Count(); ++i)
        if (m_strip.Entries()[std::size_t(i)].selected)
            views.push_back(ViewAt(i));
    return views;
}

// Sorts indices, not views, because the order is kept in the entries. Selection orders 3, 1, 2
// give the entries 1, 2, 0. The stable sort leaves equal values in strip order.
std::vector<CScopeView*> CThumbnailView::SelectedViewsBySelectionOrder() const
{
    std::vector<int> indices;
    for (int i = 0; i < m_strip.Count(); ++i)
        if (m_strip.Entries()[std::size_t(i)].selected)
            indices.push_back(i);
    std::stable_sort(indices.begin(), indices.end(), [this](int a, int b) {
        return m_strip.Entries()[std::size_t(a)].selectionOrder < m_strip.Entries()[std::size_t(b)].selectionOrder;
    });
    std::vector<CScopeView*> views;
    for (int i : indices)
        views.push_back(ViewAt(i));
    return views;
}

QPoint CThumbnailView::ScrollPosition() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// From viewport to content coordinates: the point (10, 20) in a strip scrolled down by 100 becomes
// (10, 120).
QPoint CThumbnailView::ViewPoint(const QPoint& clientPoint) const
{
    return clientPoint + ScrollPosition();
}

// Keeps a point one pixel inside the viewport: at a width of 200, x ends up in 1 to 199. The inner
// max keeps the upper bound from falling below 1, since std::clamp requires ordered bounds.
QPoint CThumbnailView::ClampToClient(const QPoint& clientPoint) const
{
    return QPoint(std::clamp(clientPoint.x(), 1, std::max(1, viewport()->width() - 1)),
                  std::clamp(clientPoint.y(), 1, std::max(1, viewport()->height() - 1)));
}

// The strip lays cells out in content coordinates; the result is in viewport coordinates and may
// lie outside the visible area.
QRect CThumbnailView::GetCellRect(int index) const
{
    return m_strip.CellRect(index, viewport()->width()).translated(-ScrollPosition());
}

bool CThumbnailView::IsActiveTab() const
{
    // A strip outside an MDI area (tests) counts as shown.
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (const auto* sub = qobject_cast<const QMdiSubWindow*>(w))
            return !sub->mdiArea() || sub->mdiArea()->activeSubWindow() == sub;
    return true;
}

// Has to run after each change of the entries or of the viewport size. Content 1000 high in a
// viewport of 600 gives a range of 0 to 400, and content that fits gives 0. A page is one cell, a
// single step a tenth of a cell but at least 1.
void CThumbnailView::RecalcLayout()
{
    const QSize total = m_strip.TotalSize(viewport()->width());
    const StripMetrics& metrics = m_strip.Metrics();
    horizontalScrollBar()->setRange(0, std::max(0, total.width() - viewport()->width()));
    horizontalScrollBar()->setPageStep(metrics.CellWidth());
    horizontalScrollBar()->setSingleStep(std::max(1, metrics.CellWidth() / 10));
    verticalScrollBar()->setRange(0, std::max(0, total.height() - viewport()->height()));
    verticalScrollBar()->setPageStep(metrics.CellHeight());
    verticalScrollBar()->setSingleStep(std::max(1, metrics.CellHeight() / 10));
    viewport()->update();
}

// Adds a view the strip does not know yet, or refreshes the cell of one it does. The small copy is
// dropped before the repaint, otherwise the old picture would be drawn again.
void CThumbnailView::UpdateThumbnail(CScopeView* view)
{
    const int index = m_strip.IndexOf(view);
    if (index < 0) {
        if (m_strip.Add(view))
            RecalcLayout();
        return;
    }
    m_copies.erase(view);
    const QRect cell = GetCellRect(index);
    if (cell.intersects(viewport()->rect()))
        viewport()->update(cell);
}

void CThumbnailView::RemoveView(CScopeView* view)
{
    // Copies are keyed by address, so one left behind could show up for a later view created at
    // the same address.
    m_copies.erase(view);
    if (m_strip.Remove(view))
        RecalcLayout();
}

void CThumbnailView::RefreshLiveCells()
{
    // Live pictures pause while the strip is not the active tab, while the viewport holds the
    // mouse and while a selection band is drawn.
    if (!IsActiveTab() || QWidget::mouseGrabber() == viewport() || m_banding)
        return;
    for (int i = 0; i < m_strip.Count(); ++i) {
        if (!IsLiveView(ViewAt(i)))
            continue;
        const QRect cell = GetCellRect(i);
        if (cell.intersects(viewport()->rect()))
            viewport()->update(cell);
    }
}

// An empty rectangle from the strip means no cell changed. Others come in content coordinates and
// are shifted for the viewport.
void CThumbnailView::RepaintViewRect(const QRect& viewRect)
{
    if (!viewRect.isEmpty())
        viewport()->update(viewRect.translated(-ScrollPosition()));
}

void CThumbnailView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    RecalcLayout();
}

// No pixels are shifted; everything is redrawn at the new scroll position.
void CThumbnailView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void CThumbnailView::paintEvent(QPaintEvent* e)
{
    QPainter painter(viewport());
    painter.fillRect(e->rect(), InstalledVisualManager().Colors().window);
    // A strip behind another window shows only its background; CThumbnailFrame asks for a repaint
    // when it becomes active.
    if (!IsActiveTab())
        return;
    DrawItems(painter, e->rect(), false);
    if (m_banding) {
        // The band's current corner stays inside the client area; its anchor does not.
        QPen pen(Qt::black, 0, Qt::DotLine, Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QPoint anchor = m_bandAnchor - ScrollPosition();
        const QPoint current = ClampToClient(m_bandCurrent - ScrollPosition());
        painter.drawRect(QRect(anchor, current).normalized());
    }
}

// fontSet lives for one pass, so the font is set at the first caption only. Saving and restoring
// the painter keeps fonts and pens from reaching the band drawn afterwards.
void CThumbnailView::DrawItems(QPainter& painter, const QRect& clip, bool videoOnly)
{
    if (clip.isEmpty())
        return;
    painter.save();
    bool fontSet = false;
    for (int i = 0; i < m_strip.Count(); ++i) {
        const QRect cell = GetCellRect(i);
        if (cell.intersects(clip))
            DrawCell(painter, i, cell, videoOnly, fontSet);
    }
    painter.restore();
}

// Draws background, picture and caption in this order. With videoOnly set, image cells are skipped
// and the background of live cells is left as it is.
void CThumbnailView::DrawCell(QPainter& painter, int index, const QRect& cell, bool videoOnly, bool& fontSet)
{
    CScopeView* view = ViewAt(index);
    const bool live = IsLiveView(view);
    if (!live && videoOnly)
        return;
    const StripMetrics& metrics = m_strip.Metrics();
    const VisualColors& colors = InstalledVisualManager().Colors();
    const bool selected = m_strip.Entries()[std::size_t(index)].selected;
    if (!videoOnly) {
        if (selected)
            painter.fillRect(cell.adjusted(metrics.margin, metrics.margin, -metrics.margin, -metrics.margin),
                             QApplication::palette().color(QPalette::Highlight));
        else
            painter.fillRect(cell, colors.window);
    }

    QSize size;
    QString caption;
    const PackedDib* image = nullptr;
    if (live) {
        size = QSize(GeometryOf(view).ImageWidth(), GeometryOf(view).ImageHeight());
    } else if (view->HasImage()) {
        image = view->Document()->Image();
        const auto copy = m_copies.find(view);
        // A small copy already has the picture's size in the cell, so its own size is used once it
        // exists.
        size = ImageSize(copy != m_copies.end() ? copy->second.get() : image);
        caption = FileNameOf(ViewFilePath(view));
    }
    // Without a picture size the cell keeps its background and gets no caption either.
    if (size.width() <= 0)
        return;
    const QRect destination = StripPictureRect(cell, size, metrics);

    if (live) {
        const auto* frame = qobject_cast<const CVideoFrame*>(view->Frame());
        if (HVELCOR handle = frame ? frame->CaptureHandle() : nullptr) {
            // Right and bottom are computed because QRect::right() is one less than left plus
            // width: left 10 and width 100 give 110 here, not 109.
            const VelcorRect target{destination.left(), destination.top(), destination.left() + destination.width(),
                                    destination.top() + destination.height()};
            const VelcorDrawRecord record{&target, &target, nullptr, size.width(), size.height(),
                                          destination.width(), size.width(), 0};
            velcor_draw_gdi(handle, &painter, &record);
        }
        caption = LiveCaption(view);
    } else if (image) {
        // Null for pictures that need no copy and for a copy that could not be made; both are
        // drawn from the view's image.
        const PackedDib* source = SmallCopyFor(view, destination);
        if (!source)
            source = image;
        DrawDib(source, painter, destination, QRect(QPoint(0, 0), ImageSize(source)));
    }

    // An image without a file has no caption, since ViewFilePath is empty for it.
    if (caption.isEmpty())
        return;
    if (!fontSet) {
        painter.setFont(font());
        fontSet = true;
    }
    painter.setPen(selected ? QApplication::palette().color(QPalette::HighlightedText) : colors.windowText);
    const QRect textRect = StripCaptionRect(cell, metrics);
    const QString shown = painter.fontMetrics().elidedText(caption, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

// Converts a high-depth picture to 24 bits, scales it to the cell and keeps the result for this
// view. A stored copy is returned whatever the destination, so it keeps its first size until
// UpdateThumbnail or RemoveView drops it. The pointer belongs to m_copies and must not be kept
// past that.
const PackedDib* CThumbnailView::SmallCopyFor(CScopeView* view, const QRect& destination)
{
    if (const auto found = m_copies.find(view); found != m_copies.end())
        return found->second.get();
    const PackedDib* image = view->Document()->Image();
    if (!IsHighDepthRgb(image))
        return nullptr;
    // A copy that cannot be made is tried again at the next paint; meanwhile the
    // picture is drawn from the view's image.
    DibHandle converted(HighDepthTo24Bit(image));
    if (!converted)
        return nullptr;
    DibHandle copy(DibCreate(destination.width(), destination.height(), 24));
    if (!copy)
        return nullptr;
    copy->biXPelsPerMeter = converted->biXPelsPerMeter;
    copy->biYPelsPerMeter = converted->biYPelsPerMeter;
    // Nothing has been stored yet, so a failed resize leaves no half-made copy, and both bitmaps
    // are freed by their handles.
    if (ostimar_resize(converted.get(), copy.get(), 0) < 0)
        return nullptr;
    ++m_copiesMade;
    return (m_copies[view] = std::move(copy)).get();
}

// ---------------------------------------------------------------------------
// Mouse and keys

void CThumbnailView::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    const QPoint point = ViewPoint(e->position().toPoint());
    bool startsBand = true;
    // The strip changes the selection, returns the area to repaint and says through startsBand
    // whether this press may begin a band.
    RepaintViewRect(m_strip.ClickSelect(e->modifiers() & Qt::ControlModifier, point, viewport()->width(), &startsBand));
    if (!startsBand)
        return;
    m_banding = true;
    // Kept in content coordinates, so the anchor stays on the same cell when the strip scrolls
    // during the drag.
    m_bandAnchor = m_bandCurrent = point;
}

void CThumbnailView::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_banding)
        return;
    // Clamped before the scroll position is added, so the band's moving corner stays in the
    // visible part.
    m_bandCurrent = ViewPoint(ClampToClient(e->position().toPoint()));
    m_strip.BandSelect(e->modifiers() & Qt::ControlModifier, m_bandAnchor, m_bandCurrent, false, viewport()->width());
    // The band itself moves too: the whole client area is redrawn.
    viewport()->update();
}

void CThumbnailView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        OnRightButtonUp(e->position().toPoint());
        return;
    }
    if (e->button() != Qt::LeftButton || !m_banding)
        return;
    m_banding = false;
    m_bandCurrent = ViewPoint(ClampToClient(e->position().toPoint()));
    // Passes true as the drag ends, where each mouse move passed false.
    m_strip.BandSelect(e->modifiers() & Qt::ControlModifier, m_bandAnchor, m_bandCurrent, true, viewport()->width());
    viewport()->update();
}

void CThumbnailView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int hit = m_strip.FirstHit(ViewPoint(e->position().toPoint()), viewport()->width());
    if (hit < 0)
        return;
    // Climbs from the view to the MDI sub window around it and activates that, so a double click
    // brings the thumbnail's window to the front.
    for (QWidget* w = ViewAt(hit); w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            if (sub->mdiArea())
                sub->mdiArea()->setActiveSubWindow(sub);
            return;
        }
    }
}

// Finds the popup that holds the first template's item and fills it with the driver's template
// names. Their enabled state comes from the same update handler the command uses.
void CThumbnailView::FillReportMenu(QMenu* menu)
{
    const IReportDriver* driver = ReportDriver();
    if (!driver)
        return;
    const auto isFirstTemplate = [](const QAction* item) { return item->data().toUInt() == ID_FILE_REPORT_FIRST; };
    for (QAction* action : menu->actions()) {
        QMenu* popup = action->menu();
        if (popup && std::any_of(popup->actions().cbegin(), popup->actions().cend(), isFirstTemplate)) {
            CommandUi ui(ID_FILE_REPORT_FIRST);
            FillReportPopup(popup, driver->TemplateNames(), RunUpdate(ui) && ui.IsEnabled());
        }
    }
}

void CThumbnailView::OnRightButtonUp(const QPoint& clientPoint)
{
    // The selection is updated before the menu is built, so the menu states and the chosen command
    // apply to what was clicked.
    RepaintViewRect(m_strip.RightClickSelect(ViewPoint(clientPoint), viewport()->width()));
    std::unique_ptr<QMenu> menu =
        BuildPopupMenu(BrowseMenusAreTelescopes() ? kAstronomyMenu : kOrdinaryMenu, HostMainWindow());
    if (!menu)
        return;
    // Runs before the report templates are filled in, so their names do not pass through it.
    parlo_menu(menu.get());
    FillReportMenu(menu.get());
    const QPoint global = viewport()->mapToGlobal(clientPoint);
    // A function set in showContextMenu replaces the blocking exec. The menu is destroyed when
    // this method returns.
    if (showContextMenu)
        showContextMenu(menu.get(), global);
    else
        menu->exec(global);
}

void CThumbnailView::keyPressEvent(QKeyEvent* e)
{
    if (ScrollForKey(this, e->key()))
        return;
    // Other modifier bits, such as the keypad's, are masked out. Control must be the only one
    // left, so Ctrl+Shift+A goes on to the base class.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (mods == Qt::ControlModifier && (e->key() == Qt::Key_A || e->key() == Qt::Key_D)) {
        const UINT id = e->key() == Qt::Key_A ? ID_EDIT_SELECT_ALL : ID_EDIT_SELECT_NONE;
        CommandUi ui(id);
        // Runs the command when no update handler answers or when it leaves the command enabled.
        // The key counts as handled either way.
        if (!RunUpdate(ui) || ui.IsEnabled())
            RunCommand(id);
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

// Files and images dropped on the strip open as when dropped on the main window.
void CThumbnailView::dragEnterEvent(QDragEnterEvent* e)
{
    // The same event object is passed on, so what the main window accepts or refuses is the answer
    // the drag source gets.
    if (QWidget* main = HostMainWindow())
        QCoreApplication::sendEvent(main, e);
}

void CThumbnailView::dragMoveEvent(QDragMoveEvent* e)
{
    if (QWidget* main = HostMainWindow())
        QCoreApplication::sendEvent(main, e);
}

void CThumbnailView::dropEvent(QDropEvent* e)
{
    if (QWidget* main = HostMainWindow())
        QCoreApplication::sendEvent(main, e);
}

// ---------------------------------------------------------------------------
// Selection commands

void CThumbnailView::OnSelectAll()
{
    // The strip returns whether anything changed, which saves a repaint when all were selected
    // already.
    if (m_strip.SelectAll())
        viewport()->update();
}

void CThumbnailView::OnSelectNone()
{
    if (m_strip.SelectNone())
        viewport()->update();
}

LRESULT CThumbnailView::OnMessage(Message&)
{
    return 0;
}
