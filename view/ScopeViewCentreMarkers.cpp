// The centre markers of the astronomy live view: their commands, the marker's
// place and its drawing.

#include "view/ScopeView.h"

#include "app/LiveGeometry.h"
#include "app/ProcessState.h"
#include "platform/Dpi.h"
#include "res/CommandIds.h"
#include "view/CentreMarkers.h"
#include "view/MouseMode.h"
#include "view/ViewOverlays.h"

#include <QPainter>

namespace {

// DrawCentreMarker scales this gap to the screen's dpi; at 192 dpi it becomes 6 pixels.
constexpr int kMarkerGap = 3; // pixels at 96 dpi

// The style is what DrawCentreMarker passes to the geometry, and 0 is kept free to mean no marker.
// The mode is what the view compares for the check mark and for switching off.
struct MarkerCommand
{
    UINT id;
    int style;
    int mode;
};
constexpr MarkerCommand kMarkerCommands[] = {
    {ID_VIEW_CROSSHAIRS, 1, MouseModeCrossMarker},
    {ID_VIEW_CIRCLE, 2, MouseModeCircleMarker},
    {ID_VIEW_CIRCLE_HOLE, 3, MouseModeHoleMarker},
};

} // namespace

void CScopeView::RegisterCentreMarkerCommands()
{
    for (const MarkerCommand& c : kMarkerCommands) {
        // The entry is captured by value, so the handler does not refer to the loop variable after
        // registration.
        OnCommand(c.id, [this, c] { OnCentreMarker(c.style, c.mode); });
        OnUpdateCommand(c.id, [this, mode = c.mode](CommandUi& ui) {
            ui.Enable(m_kind == ViewKindLive);
            ui.SetCheck(m_mouseMode == mode ? 1 : 0);
        });
    }
    OnCommand(ID_VIEW_CENTER, [this] {
        // The handler tests the kind itself, so running the command in another kind of view leaves
        // the marker's place alone.
        if (m_kind == ViewKindLive)
            CentreMarkerToWindowCentre();
    });
    OnUpdateCommand(ID_VIEW_CENTER, [this](CommandUi& ui) { ui.Enable(m_kind == ViewKindLive); });
}

// --- Centre markers ------------------------------------------------------------

void CScopeView::OnCentreMarker(int style, int mode)
{
    if (m_kind != ViewKindLive)
        return;
    // The mode decides, not the style: a marker whose mode is no longer current is chosen anew
    // here instead of being removed.
    if (m_mouseMode == mode) {
        // The same marker again takes it away.
        m_centreMarkerStyle = 0;
        OnMouseModeNone();
        viewport()->update();
        return;
    }
    g_mouseMode = m_mouseMode = mode;
    ClearMouseModeState();
    // A marker keeps its place when its style changes, unless that place is outside the live
    // image. With a width of 1920, x = 1919 is kept and x = 1920 sends the marker to the window's
    // centre, which repaints by itself.
    if (m_centreMarkerStyle != style) {
        m_centreMarkerStyle = style;
        const QPoint p = m_centreMarkerPoint;
        const bool inside = p.x() >= 0 && p.y() >= 0 && p.x() < LiveImageWidth() && p.y() < LiveImageHeight();
        if (!inside) {
            CentreMarkerToWindowCentre();
            return;
        }
    }
    viewport()->update();
}

void CScopeView::CentreMarkerToWindowCentre()
{
    // Adding the scroll position and taking off the display corner turns the window's centre into
    // an offset within the zoomed image. The inverse zoom then gives image pixels: a client width
    // of 801 gives 400, and at zoom 1/2 with no scroll and a zero corner the marker gets x = 800.
    const QSize client = ClientSize();
    const QPoint centre = QPoint((client.width() - 1) / 2, (client.height() - 1) / 2) + ScrollPosition() -
                          GetImageDisplayRect().topLeft();
    const ZoomRatio zoom = DisplayZoom();
    m_centreMarkerPoint = QPoint(MulDiv(centre.x(), zoom.den, zoom.num), MulDiv(centre.y(), zoom.den, zoom.num));
    viewport()->update();
}

void CScopeView::DrawCentreMarker(QPainter& painter, const QRect& display)
{
    // Style 0 or a negative coordinate means there is nothing to draw.
    if (m_centreMarkerStyle == 0 || m_centreMarkerPoint.x() < 0 || m_centreMarkerPoint.y() < 0)
        return;
    const ZoomRatio zoom = DisplayZoom();
    // This is the reverse of CentreMarkerToWindowCentre, so the marker stays on its image pixel
    // when the zoom changes.
    const QPoint screen(display.left() + MulDiv(m_centreMarkerPoint.x(), zoom.num, zoom.den),
                        display.top() + MulDiv(m_centreMarkerPoint.y(), zoom.num, zoom.den));
    // A dpi of zero or less counts as 96, which leaves the gap unscaled.
    const int gapX = MulDiv(kMarkerGap, ScreenDpiX() > 0 ? ScreenDpiX() : 96, 96);
    const int gapY = MulDiv(kMarkerGap, ScreenDpiY() > 0 ? ScreenDpiY() : 96, 96);
    const CentreMarkerShape shape = CentreMarkerGeometry(m_centreMarkerStyle, display, screen, gapX, gapY);
    // Red is in the lowest byte, so 0x0000FF80 gives red 128, green 255 and blue 0.
    const std::uint32_t c = g_viewSettings.reticuleColor; // COLORREF: 0x00BBGGRR
    QPen pen(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    pen.setWidth(1);
    // A cosmetic pen stays one pixel wide under any painter scaling.
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const QLine& line : shape.lines)
        painter.drawLine(line);
    for (const CentreMarkerShape::Circle& circle : shape.circles)
        painter.drawEllipse(circle.centre, circle.radius, circle.radius);
}

void InstallCentreMarkerOverlay()
{
    // The first callback repeats the style and sign tests of DrawCentreMarker and adds the
    // live-view test, which DrawCentreMarker does not make itself.
    SetViewOverlay(ViewOverlaySlot::CentreMarker,
                   {[](const CScopeView& view) {
                        return view.Kind() == ViewKindLive && view.CentreMarkerStyle() != 0 &&
                               view.CentreMarkerPoint().x() >= 0 && view.CentreMarkerPoint().y() >= 0;
                    },
                    [](QPainter& painter, CScopeView& view, const QRect& display) {
                        view.DrawCentreMarker(painter, display);
                    }});
}
