/*
 * Paints the tick scale along the top or left side of a scope view and lets the user drag grid
 * lines out of it. Zoom, resolution, origin and cursor setters store their values and request a
 * repaint; paintEvent then rebuilds the ticks from that state, so no tick list is kept between
 * paints. Positions inside are widget coordinates along the ruler, while the view's grid works in
 * screen coordinates, so values are converted on the way in and out. A drag starts in
 * mousePressEvent, is tracked by mouseMoveEvent and ends in EndDrag.
 */
#include "view/ScopeRuler.h"

#include "core/BrandInfo.h"
#include "core/LiveGeometry.h"
#include "measure/objects/MeasureSettings.h"
#include "libs/parlo/parlo.h"
#include "measure/units/LengthUnitTable.h"
#include "measure/units/UnitMenu.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "ui/MenuResource.h"
#include "ui/Texts.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"
#include "view/LiveScale.h"
#include "view/LiveViewPart.h"
#include "view/RulerSteps.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ViewPicture.h"
#include "view/ViewGrid.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>

#include <memory>

#include <QPainter>
#include <QPaintEvent>

// The view may be null, and its users test for that. The frame is dereferenced by ShowRulerMenu
// without a test, so it must be valid. Both are held as plain pointers and must outlive their use
// here.
CScopeRuler::CScopeRuler(Orientation orientation, ViewKind kind, CScopeFrame* frame, CScopeView* view)
    : m_orientation(orientation)
    , m_kind(kind)
    , m_frame(frame)
    , m_view(view)
{
    setCursor(Qt::ArrowCursor);
    // Hover events arrive with no button pressed, which lets event() switch the cursor shape over
    // a grid line.
    setAttribute(Qt::WA_Hover);
}

// The zoom is kept as a fraction and, like the resolution, goes into the image plan in DrawTicks.
// A view that follows the live scale takes its plan from the geometry instead.
void CScopeRuler::SetZoom(int num, int den)
{
    m_zoomNum = num;
    m_zoomDen = den;
    update();
}

void CScopeRuler::SetResolution(double resolution)
{
    m_resolution = resolution;
    update();
}

// Both messages pack x into wParam and y into lParam. The result is 0 for unknown ids too.
LRESULT CScopeRuler::OnMessage(Message& m)
{
    switch (m.id) {
    case wm::RulerOrigin:
        SetOrigin(int(m.wParam), int(m.lParam));
        break;
    case wm::RulerCursor:
        SetCursorMarker(int(m.wParam), int(m.lParam));
        break;
    default:
        break;
    }
    return 0;
}

void CScopeRuler::SetOrigin(int x, int y)
{
    // Only the coordinate along the ruler moves its ticks.
    const bool moved = m_orientation == Horizontal ? x != m_originX : y != m_originY;
    m_originX = x;
    m_originY = y;
    if (moved)
        update();
}

// One pixel is added on each side of the dotted line: a cursor at x = 100 gives columns 99 to 101.
// The band is derived from m_cursor, so it describes the old place until that is overwritten.
QRect CScopeRuler::CursorBand() const
{
    return m_orientation == Horizontal ? QRect(m_cursor.x() - 1, 0, 3, height())
                                       : QRect(0, m_cursor.y() - 1, width(), 3);
}

void CScopeRuler::SetCursorMarker(int screenX, int screenY)
{
    // (0, y) and (x, <= 0) hide the marker: the cursor left the image.
    if (screenX != 0 && screenY > 0) {
        // The old band has to be invalidated before m_cursor changes, or the previous line would
        // stay on screen.
        if (m_cursorShown)
            update(CursorBand());
        m_cursor = mapFromGlobal(QPoint(screenX, screenY));
        m_cursorShown = true;
        update(CursorBand());
    } else if (m_cursorShown) {
        m_cursorShown = false;
        update(CursorBand());
    }
}


// --- Drawing -------------------------------------------------------------------

namespace {

// The label fonts shared by every ruler: 12 px at 96 dpi; the vertical one is
// drawn rotated so that its text runs downwards.
const QFont& LabelFont()
{
    // Built once on the first call, so the QApplication must already exist. A later change of the
    // application font does not reach it.
    static const QFont font = [] {
        QFont f = QApplication::font();
        f.setPixelSize(DpiScaleY(12));
        return f;
    }();
    return font;
}

const QFont& ExponentFont()
{
    static const QFont font = [] {
        QFont f = QApplication::font();
        f.setPixelSize(DpiScaleY(7));
        return f;
    }();
    return font;
}

const QIcon& MarkerIcon(bool horizontal)
{
    static const QIcon h(QStringLiteral(":/svg/215.svg"));
    static const QIcon v(QStringLiteral(":/svg/216.svg"));
    return horizontal ? h : v;
}

// Gives 0.0 for unit 0 and for numbers beyond the table, so callers get a factor without a range
// check of their own.
double ScopeRulerCurrentUnitFactor()
{
    const int unit = CurrentLengthUnit;
    return unit > 0 && unit < kLengthUnitSlots ? LengthUnitTable[std::size_t(unit)].factor : 0.0;
}

int Dpi()
{
    const int dpi = ScreenDpiY();
    return dpi > 0 ? dpi : 96;
}

} // namespace

// Where the origin falls on this widget. The horizontal ruler also spans the corner square of
// width R, so an origin of 40 with R = 20 gives 60; the vertical one needs no shift. An origin not
// yet known counts as 0.
int CScopeRuler::Base() const
{
    const int R = CScopeFrame::RulerThickness();
    if (m_orientation == Horizontal)
        return (m_originX == kUnknownOrigin ? 0 : m_originX) + R;
    return m_originY == kUnknownOrigin ? 0 : m_originY;
}

void CScopeRuler::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect clip = event->rect();
    if (clip.isEmpty())
        return;
    // The background: the Office 2007 scheme's colour, else the face colour.
    const VisualManager& manager = InstalledVisualManager();
    QColor background = palette().button().color();
    if (manager.IsOffice2007()) {
        static const COLORREF schemes[] = {0xFFDBBF, 0x535353, 0xD9CAC4, 0xDDD4D0};
        // The cast is valid only because IsOffice2007 was tested first. A scheme number outside
        // the table keeps the face colour.
        const int scheme = int(static_cast<const CMFCVisualManagerOffice2007Ex&>(manager).OfficeScheme());
        if (scheme >= 0 && scheme < 4)
            background = ToQColor(schemes[scheme]);
    }
    painter.fillRect(clip, background);
    painter.setPen(QPen(palette().windowText().color(), 1));
    DrawTicks(painter, clip);
    DrawMarkers(painter);
    const int R = CScopeFrame::RulerThickness();
    painter.setPen(QPen(palette().windowText().color(), 1));
    // The edge line starts at R - 1 along the top, leaving the corner square free, and runs the
    // full height on the left.
    if (m_orientation == Horizontal)
        painter.drawLine(R - 1, height() - 1, width(), height() - 1);
    else
        painter.drawLine(width() - 1, 0, width() - 1, height());
    // Drawn last so that it lies over ticks, labels and markers.
    if (m_cursorShown) {
        QPen red(QColor(255, 0, 0), 1, Qt::DotLine);
        painter.setPen(red);
        const int start = DpiScaleY(8);
        if (m_orientation == Horizontal)
            painter.drawLine(m_cursor.x(), start, m_cursor.x(), height());
        else
            painter.drawLine(start, m_cursor.y(), width(), m_cursor.y());
    }
}

void CScopeRuler::DrawTicks(QPainter& painter, const QRect& clip)
{
    const bool horizontal = m_orientation == Horizontal;
    const int R = CScopeFrame::RulerThickness();
    const int length = horizontal ? width() : height();
    const int dpi = Dpi();
    RulerTickPlan plan;
    int base = Base();
    if (m_view && m_view->Picture().FollowsLiveScale()) {
        const LiveGeometry& geometry = GeometryOf(m_view);
        // Without a usable image size there is no scale to show, so the ruler stays without ticks
        // and labels.
        if (geometry.ImageWidth() <= 0 || geometry.ImageHeight() <= 0 || geometry.videoWidth <= 0)
            return;
        const double factor = ScopeRulerCurrentUnitFactor();
        plan = LiveRulerPlan(geometry, factor, IsLiveUncalibrated(geometry, factor, !m_view->Measures()), horizontal, dpi);
    } else {
        // The pixel unit shows image pixels even on a calibrated image.
        plan = ImageRulerPlan(m_zoomNum, m_zoomDen, m_resolution, ScopeRulerCurrentUnitFactor(), dpi);
    }
    // Ticks grow outwards from the edge next to the image. At 96 dpi with R = 20, a horizontal
    // minor tick runs from 19 to 15 and a major one from 19 to 1.
    const int minorEnd = R - DpiScaleY(5);
    for (const RulerTick& tick : RulerTicks(plan, base, length, horizontal ? R : INT_MIN)) {
        int p = tick.position;
        // A tick exactly on R moves one pixel left to meet the start of the edge line. Its label
        // moves with it.
        if (horizontal && p == R)
            p = R - 1;
        const int end = tick.major ? 1 : minorEnd;
        if (horizontal) {
            if (p >= clip.left() - 1 && p <= clip.right() + 1)
                painter.drawLine(p, R - 1, p, end);
        } else if (p >= clip.top() - 1 && p <= clip.bottom() + 1) {
            painter.drawLine(R, p, end, p);
        }
        // Called even when the tick itself is outside the clip, because the label extends past its
        // tick and may still need painting. DrawLabel does its own clip test.
        if (tick.major)
            DrawLabel(painter, clip, p, RulerLabelText(tick.value, plan.exponent, MeasureOptions().decimalSeparator),
                      plan.exponent, tick.value == 0);
    }
}

void CScopeRuler::DrawLabel(QPainter& painter, const QRect& clip, int position, const QString& text, int exponent,
                            bool zero)
{
    const int offset = DpiScaleY(5);
    painter.setFont(LabelFont());
    const QFontMetrics metrics(LabelFont());
    if (m_orientation == Horizontal) {
        // At 96 dpi, position 100 and a text 30 px wide give a box from 105 to 135, and the suffix
        // then starts at 137. The box covers the number alone, so the suffix is drawn without the
        // clip test.
        QRect box(position + offset, 1, metrics.horizontalAdvance(text) + 1, metrics.height());
        QString tail;
        // The zero label alone carries the note, once per ruler, and exponents from -3 to 3 get
        // none.
        if (zero && std::abs(exponent) >= 4) {
            // The decade the labels leave out: "(x10" with a raised exponent and ")".
            const QString head = QStringLiteral("(%1").arg(Text(u"ids_mul")) + QStringLiteral("10");
            const QString power = QString::number(exponent);
            const int x0 = box.right() + 2;
            painter.drawText(QPoint(x0, 1 + metrics.ascent()), head);
            const int x1 = x0 + metrics.horizontalAdvance(head);
            painter.setFont(ExponentFont());
            const QFontMetrics small(ExponentFont());
            // The small font's shorter ascent puts this baseline above that of the "10", which
            // raises the exponent.
            painter.drawText(QPoint(x1, small.ascent()), power);
            painter.setFont(LabelFont());
            painter.drawText(QPoint(x1 + small.horizontalAdvance(power), 1 + metrics.ascent()), QStringLiteral(")"));
        }
        if (box.intersects(clip.adjusted(-1, -1, 1, 1)))
            painter.drawText(QPoint(box.left(), 1 + metrics.ascent()), text);
        return;
    }
    // Running downwards, starting 5 px below the tick.
    const QRect box(1, position + offset, metrics.height(), metrics.horizontalAdvance(text) + 1);
    if (!box.intersects(clip))
        return;
    // Qt turns clockwise, so the text runs down with its tops to the right. The baseline is set in
    // by the descent to keep descenders inside the box, and restore() returns the following ticks
    // to unrotated coordinates.
    painter.save();
    painter.translate(box.left() + metrics.descent(), box.top());
    painter.rotate(90);
    painter.drawText(QPoint(0, 0), text);
    painter.restore();
}

// The top ruler carries the vertical lines and the left one the horizontal lines. The grid's order
// is kept, since HitTest returns indices into this list. Empty without a view or when the grid
// reports no lines.
std::vector<int> CScopeRuler::GridLinePositions() const
{
    std::vector<int> positions;
    if (!m_view)
        return positions;
    std::vector<int> screen;
    if (m_orientation == Horizontal ? m_view->Grid().GetVerticalGridLines(screen) : m_view->Grid().GetHorizontalGridLines(screen))
        for (int s : screen)
            positions.push_back(FromScreen(s));
    return positions;
}

// Converts a position along the ruler to the matching screen coordinate; FromScreen is the
// inverse. The other axis does not affect the result, so 0 is passed for it.
int CScopeRuler::ToScreen(int along) const
{
    return m_orientation == Horizontal ? mapToGlobal(QPoint(along, 0)).x() : mapToGlobal(QPoint(0, along)).y();
}

int CScopeRuler::FromScreen(int screen) const
{
    return m_orientation == Horizontal ? mapFromGlobal(QPoint(screen, 0)).x() : mapFromGlobal(QPoint(0, screen)).y();
}

// Covers the marker plus one pixel on each side: at 96 dpi, position 100 gives 91 to 108 around an
// icon at 92 to 107.
QRect CScopeRuler::MarkerBand(int position) const
{
    const int size = DpiScaleY(16);
    return m_orientation == Horizontal ? QRect(position - size / 2 - 1, 0, size + 2, height())
                                       : QRect(0, position - size / 2 - 1, width(), size + 2);
}

void CScopeRuler::DrawMarker(QPainter& painter, int position)
{
    const int size = DpiScaleY(16);
    const QPixmap pixmap = MarkerIcon(m_orientation == Horizontal).pixmap(size, size);
    if (m_orientation == Horizontal)
        painter.drawPixmap(position - size / 2, height() - size, pixmap);
    else
        painter.drawPixmap(width() - size, position - size / 2, pixmap);
}

void CScopeRuler::DrawMarkers(QPainter& painter)
{
    if (!GridMouseActive())
        return;
    const int R = CScopeFrame::RulerThickness();
    const bool horizontal = m_orientation == Horizontal;
    // The inner start: centred on R along the top, hanging from y = -4 down the left.
    DrawMarker(painter, horizontal ? R : -4 + DpiScaleY(16) / 2);
    if (m_dragging)
        DrawMarker(painter, m_dragPosition);
    for (int p : GridLinePositions())
        if (!horizontal || p >= R)
            DrawMarker(painter, p);
}

// --- Mouse ---------------------------------------------------------------------

bool CScopeRuler::GridMouseActive() const
{
    return m_view && m_view->Grid().GridStyle() == 2;
}

// Returns -1 for the start marker, -2 for nothing, else an index into GridLinePositions. The start
// marker is tested first and wins over a line beneath it; among close lines the first in the list
// wins. At 96 dpi a line at 100 is caught from 96 to 104.
int CScopeRuler::HitTest(const QPoint& point) const
{
    const int grab = DpiScaleY(4);
    const int R = CScopeFrame::RulerThickness();
    const bool horizontal = m_orientation == Horizontal;
    const int along = Along(point);
    const int across = horizontal ? point.y() : point.x();
    // The outer edge is the top of the horizontal ruler and the left of the vertical.
    const int start = horizontal ? R : 0;
    if (std::abs(along - start) <= grab && across > grab && across <= R)
        return -1;
    const std::vector<int> lines = GridLinePositions();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (std::abs(along - lines[i]) <= grab)
            return int(i);
    return -2;
}

bool CScopeRuler::event(QEvent* e)
{
    // Another window taking the mouse ends a drag as its release would.
    if (m_dragging && (e->type() == QEvent::WindowDeactivate || e->type() == QEvent::UngrabMouse))
        EndDrag(true);
    if (e->type() == QEvent::HoverMove || e->type() == QEvent::MouseMove) {
        // Hover and mouse events share this base class, so one cast serves both. During a drag the
        // cursor shape is left alone.
        const auto* mouse = static_cast<QSinglePointEvent*>(e);
        if (!m_dragging) {
            const bool over = GridMouseActive() && HitTest(mouse->position().toPoint()) != -2;
            setCursor(over ? (m_orientation == Horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor) : Qt::ArrowCursor);
        }
    }
    return MessageReceiver<QWidget>::event(e);
}

void CScopeRuler::mousePressEvent(QMouseEvent* event)
{
    // The view becomes the frame's active view with a press on either ruler.
    if (m_view && !m_view->hasFocus())
        m_view->setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::RightButton) {
        ShowRulerMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton || !GridMouseActive())
        return;
    const int hit = HitTest(event->position().toPoint());
    if (hit == -2)
        return;
    // Lines run across the ruler they are dragged from, so the horizontal ruler handles vertical
    // ones.
    const bool vertical = m_orientation == Horizontal;
    const int R = CScopeFrame::RulerThickness();
    m_dragging = true;
    if (hit == -1) {
        // Index -1 tells PlaceGridLine at the end of the drag that no existing line was picked up.
        m_dragIndex = -1;
        m_dragPosition = m_orientation == Horizontal ? R : 0;
        m_view->Grid().BeginGridLineDrag(ToScreen(m_dragPosition), vertical);
    } else {
        // The hit counts within the list shown on this ruler, so the grid translates it to its own
        // index. The drag starts from the line's exact position, not from the mouse, which may be
        // a few pixels off.
        m_dragIndex = m_view->Grid().GridLineIndex(hit, vertical);
        m_dragPosition = GridLinePositions().at(std::size_t(hit));
        m_view->Grid().BeginGridLineDrag(ToScreen(m_dragPosition), vertical);
    }
    // The press grabs the mouse for this ruler until the release.
    update();
}

void CScopeRuler::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const int along = Along(event->position().toPoint());
    const int R = CScopeFrame::RulerThickness();
    // Moves into the corner or before the ruler's start are ignored, so the line waits at its last
    // accepted position.
    if ((m_orientation == Horizontal && along < R) || along < 0)
        return;
    update(MarkerBand(m_dragPosition));
    // The grid receives the new and the previous position, so m_dragPosition may be overwritten
    // only after this call. The band before it clears the old marker, the one after it paints the
    // new.
    m_view->Grid().TrackGridLine(ToScreen(along), ToScreen(m_dragPosition), m_orientation == Horizontal);
    m_dragPosition = along;
    update(MarkerBand(m_dragPosition));
}

void CScopeRuler::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    EndDrag(true);
}

void CScopeRuler::EndDrag(bool)
{
    // Cleared before the grid is called, so an event arriving meanwhile cannot end the same drag
    // again. m_view needs no test, as a drag starts only with a view present.
    m_dragging = false;
    m_view->Grid().PlaceGridLine(ToScreen(m_dragPosition), m_dragIndex, m_orientation == Horizontal);
    update();
}

void CScopeRuler::ShowRulerMenu(const QPoint& screen)
{
    // The menu is owned here and deleted on return; exec() blocks until it closes, so it lives
    // long enough.
    std::unique_ptr<QMenu> menu = BuildPopupMenu(m_frame->Offers().telescopeMenus ? 461 : 221, this);
    if (!menu)
        return;
    if (m_frame->Offers().measures) {
        // The first submenu lists the length units.
        for (QAction* action : menu->actions()) {
            if (QMenu* units = action->menu()) {
                FillUnitMenu(units);
                // Stops at the first submenu, so later ones keep their own entries.
                break;
            }
        }
    }
    parlo_menu(menu.get());
    menu->exec(screen);
}
