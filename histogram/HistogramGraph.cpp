/*
 * Draws the curves of a four-plane histogram with low and high range markers that the mouse can
 * drag. SetBins supplies the planes and Render composes axis, curves, markers and frame into an
 * image that paintEvent copies. The ranges stay with the Owner: they are read through GetRange for
 * each drawing or hit test and written back through SetRange only when a marker is dropped. During
 * a drag the DraggingLow or DraggingHigh flag makes Render place that marker at DragPoint instead.
 */
#include "histogram/HistogramGraph.h"

#include "platform/Dpi.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using namespace histogram_graph;

namespace {

// COLORREF values hold blue, green and red from the high byte to the low one, so pure red is
// 0x0000FF.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kMarker = 0xFF00FF;

COLORREF ChannelColor(int channel)
{
    switch (channel) {
    case 0: return kBlue;
    case 1: return kGreen;
    case 2: return kRed;
    default: return GetThemeTextColor();
    }
}

} // namespace

// For 8 bits, Levels is 256 and MaxLevel 255; each plane gets one value per level from the start,
// so drawing before SetBins finds zeros.
CHistogramGraph::CHistogramGraph(int bits, IHistogramGraph* owner, QWidget* parent)
    : QWidget(parent), Bits(bits), MaxLevel((1 << bits) - 1), Levels(1 << bits), Owner(owner)
{
    EnsureScreenDpi();
    for (auto& plane : Planes)
        plane.assign(std::size_t(Levels), 0.0f);
    TextHeight = QFontMetrics(LabelFont()).height() + DpiScaleX(4);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QFont CHistogramGraph::LabelFont() const
{
    QFont font = QApplication::font();
    font.setPixelSize(PointsToPixelsY(7));
    return font;
}

void CHistogramGraph::Clear(bool mono)
{
    Mono = mono ? 1 : 0;
    // Channels 0 to 2 are blue, green and red, 3 is luminance, and 4 stands for the three colours
    // together.
    Channel = mono ? 3 : 4;
    for (auto& plane : Planes)
        std::fill(plane.begin(), plane.end(), 0.0f);
}

// Expects four planes of Levels values in a row, luminance first: with 256 levels, plane 2 is read
// from 512 to 767.
void CHistogramGraph::SetBins(const float* planes)
{
    for (int p = 0; p < 4; ++p)
        std::copy(planes + std::size_t(p) * Levels, planes + std::size_t(p + 1) * Levels, Planes[p].begin());
    update();
}

PlotRect CHistogramGraph::Plot() const
{
    return {0, 0, width(), height(), TextHeight};
}

const std::vector<float>& CHistogramGraph::PlaneOf(int channel) const
{
    // The planes run luminance, red, green, blue; channels blue, green, red, luminance.
    static constexpr int kPlaneOfChannel[4] = {3, 2, 1, 0};
    // Clamping keeps the index in range: the combined channel 4 ends up at luminance.
    return Planes[kPlaneOfChannel[std::clamp(channel, 0, 3)]];
}

bool CHistogramGraph::HoldsData(int channel) const
{
    const auto& plane = PlaneOf(channel);
    return std::any_of(plane.begin(), plane.end(), [](float v) { return v > 0.0f; });
}

QImage CHistogramGraph::Render() const
{
    const PlotRect rect = Plot();
    // At least one pixel each way, because a QImage without area could not be painted on.
    QImage image(std::max(rect.right, 1), std::max(rect.bottom, 1), QImage::Format_RGB32);
    image.fill(ToQColor(GetThemeBackColor()));
    QPainter painter(&image);
    const QColor text = ToQColor(GetThemeTextColor());
    const int w = rect.Width();
    const int pb = rect.PlotBottom();

    if (w > DpiScaleX(100)) {
        painter.setFont(LabelFont());
        painter.setPen(text);
        const int bandTop = pb + DpiScaleX(4);
        const int bandBottom = pb + TextHeight;
        for (unsigned tick : TickValues(Bits)) {
            const int x = LevelToX(rect, MaxLevel, int(tick));
            // Both end points of a line are drawn, so the - 1 makes the tick exactly DpiScaleX(4)
            // pixels long.
            painter.drawLine(x, pb, x, pb + DpiScaleX(4) - 1);
            // A QRect made from two points includes both corners, hence the - 1 on the right and
            // bottom edges.
            painter.drawText(QRect(QPoint(x - 100, bandTop), QPoint(x + 100 - 1, bandBottom - 1)),
                Qt::AlignHCenter | Qt::AlignTop, QString::number(tick));
        }
        painter.drawText(QRect(QPoint(rect.left + 2, bandTop), QPoint(rect.right - 1, bandBottom - 1)),
            Qt::AlignLeft | Qt::AlignTop, QStringLiteral("0"));
        painter.drawText(QRect(QPoint(rect.left, bandTop), QPoint(rect.right - 2 - 1, bandBottom - 1)),
            Qt::AlignRight | Qt::AlignTop, QString::number(MaxLevel));
    }

    if (ShowCurves && w >= 16) {
        const auto drawCurve = [&](int channel) {
            const auto values = CurveValues(PlaneOf(channel).data(), Levels, Linear != 0);
            const auto points = CurvePoints(rect, MaxLevel, values, CurvePeak(values));
            // Tells the caller that no curve was drawn, so a single channel then shows no markers
            // either.
            if (points.empty())
                return false;
            std::vector<QPoint> line;
            line.reserve(points.size());
            for (const auto& p : points)
                line.emplace_back(p.x, p.y);
            painter.setPen(QPen(ToQColor(ChannelColor(channel)), 1));
            painter.drawPolyline(line.data(), int(line.size()));
            return true;
        };
        // Without an Owner the range stays at its widest, 0 to MaxLevel, so the markers are still
        // defined.
        const auto range = [&](Range& lows, Range& highs) {
            lows.fill(0);
            highs.fill(std::uint16_t(MaxLevel));
            if (Owner)
                Owner->GetRange(lows.data(), highs.data());
        };
        // A marker being dragged follows the mouse; the other one stays at its level's position.
        const auto markerLines = [&](int low, int high) {
            const int lowX = DraggingLow ? DragPoint.x() : LowMarkerX(rect, MaxLevel, low);
            const int highX = DraggingHigh ? DragPoint.x() : HighMarkerX(rect, MaxLevel, high);
            // From the plot's bottom up to, not onto, its top row.
            painter.drawLine(lowX, pb, lowX, rect.top + 1);
            painter.drawLine(highX, pb, highX, rect.top + 1);
        };

        if (!ShowAll && Channel <= 3) {
            if (drawCurve(Channel)) {
                Range lows, highs;
                range(lows, highs);
                int low = lows[Channel];
                int high = highs[Channel];
                DrawnRange(MaxLevel, low, high);
                painter.setPen(QPen(ToQColor(kMarker), 1));
                markerLines(low, high);
            }
        } else {
            for (int c : {0, 1, 2})
                drawCurve(c);
            // The markers of three curves invert what lies under them, so that
            // they stay visible on any of the curves' colours.
            painter.setCompositionMode(QPainter::RasterOp_NotDestination);
            painter.setPen(QPen(Qt::white, 1));
            for (int c : {0, 1, 2}) {
                // With ShowAll set and channel 1 chosen, all three curves appear but only green's
                // markers; channel 4 marks each colour that has a value above zero.
                if (!HoldsData(c) || (Channel != 4 && Channel != c))
                    continue;
                Range lows, highs;
                range(lows, highs);
                markerLines(lows[c], highs[c]);
            }
            // Back to normal drawing, or the frame below would be inverted as well.
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }

    painter.setPen(QPen(text, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.left, rect.top, w - 1, pb - rect.top - 1);
    return image;
}

void CHistogramGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

// Gives 0 when no marker can be taken, 1 for the low marker and another value for the high one. A
// graph that is not editable or is narrower than 16 pixels has none to take.
int CHistogramGraph::HitTest(QPoint point) const
{
    if (!Editable || width() < 16)
        return 0;
    Range lows{}, highs{};
    if (Owner)
        Owner->GetRange(lows.data(), highs.data());
    return histogram_graph::HitTest(Plot(), MaxLevel, Channel, lows, highs, DpiScaleX(2), point.x(), point.y());
}

void CHistogramGraph::UpdateCursor(QPoint point)
{
    const int hit = HitTest(point);
    if (hit == 0)
        setCursor(Qt::ArrowCursor);
    else if (CanDragChannel(Mono != 0, Channel))
        setCursor(Qt::SizeHorCursor);
}

void CHistogramGraph::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    const int hit = HitTest(point);
    if (hit == 0 || !CanDragChannel(Mono != 0, Channel))
        return;
    (hit == 1 ? DraggingLow : DraggingHigh) = 1;
    DragPoint = point;
    // Tells later moves and the release that a drag is running; without it, moves only update the
    // cursor.
    m_captured = true;
    grabMouse();
}

void CHistogramGraph::mouseMoveEvent(QMouseEvent* event)
{
    QPoint point = event->position().toPoint();
    if (!m_captured) {
        UpdateCursor(point);
        return;
    }
    // The grab stands in for confining the cursor: positions stay in the client.
    point.setX(std::clamp(point.x(), 0, width()));
    point.setY(std::clamp(point.y(), 0, height()));
    if (!Editable || (!DraggingLow && !DraggingHigh))
        return;
    DragPoint = point;
    update();
}

void CHistogramGraph::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_captured || event->button() != Qt::LeftButton)
        return;
    // The grab ends on every path from here, whatever becomes of the marker, so the mouse does not
    // stay captured.
    m_captured = false;
    releaseMouse();
    if (!Editable) {
        // A drag cut short by a locked graph leaves no marker following the mouse.
        DraggingLow = 0;
        DraggingHigh = 0;
        update();
        return;
    }
    // A release outside the widget counts as one at its nearest edge, as in the moves.
    const int x = std::clamp(event->position().toPoint().x(), 0, width());
    const int level = XToLevel(Plot(), MaxLevel, x);
    const bool low = DraggingLow != 0;
    if (!low && !DraggingHigh)
        return;
    // Both arrays are read in full first, as SetRange hands all channels back, not just the
    // dragged one.
    Range lows{}, highs{};
    if (Owner)
        Owner->GetRange(lows.data(), highs.data());
    DropMarker(low, Channel, MaxLevel, level, lows, highs);
    // Cleared before SetRange, so that a repaint made from within that call already draws the
    // marker at its range and not at the mouse.
    DraggingLow = 0;
    DraggingHigh = 0;
    if (Owner)
        Owner->SetRange(lows.data(), highs.data());
    update();
}
