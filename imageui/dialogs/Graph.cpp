/*
 * Draws red, green, blue and luma samples as curves over a labelled grid, and lets the user zoom,
 * pan and save the picture. CGraphBase holds the sample arrays, the visible ranges and the
 * drawing; CGraphImpl turns Qt events into calls on it, and CGraph feeds it profiles and writes
 * files. A size or layout change must refresh the plot rectangle first, then the tick steps, since
 * the steps depend on the rectangle. A range change needs new tick steps and a repaint. Screen and
 * saved picture go through the same Draw.
 */
#include "imageui/dialogs/Graph.h"

#include "core/ErrorBoxes.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/Dpi.h"
#include "ui/ScreenCapture.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace {

QColor ColorOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A pen of width 0: one device pixel whatever the transformation.
QPen CosmeticPen(QColor color, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(color, 0, style);
    pen.setCosmetic(true);
    return pen;
}

QString Unsigned(int v) { return QString::number(unsigned(v)); }
QString Fixed2(double v) { return QString::number(v, 'f', 2); }

} // namespace

CGraphBase::CGraphBase(bool showStats, QWidget* parent)
    : QWidget(parent), m_leftMargin(0), m_topMargin(0), m_rightMargin(0), m_bottomMargin(0), m_arrow(0),
      m_labelGap(0), m_showStats(showStats)
{
    // The scaled sizes are assigned after this call, in the body, and the initialiser list gives
    // them only a provisional zero.
    EnsureScreenDpi();
    m_leftMargin = m_topMargin = m_rightMargin = m_bottomMargin = DpiScaleX(2);
    m_arrow = DpiScaleX(5);
    m_labelGap = DpiScaleX(5);

    // The menu font at normal weight.
    m_font = QApplication::font("QMenu");
    m_font.setWeight(QFont::Normal);
    const QFontMetrics metrics(m_font);
    const int textWidth = metrics.horizontalAdvance(QStringLiteral("65535"));
    m_leftLabelWidth = textWidth > 0 ? textWidth + DpiScaleX(8) : 0;
    // Keeps room for about three characters even when the sample text measures as zero wide.
    m_leftLabelWidth = std::max(m_leftLabelWidth, 3 * metrics.averageCharWidth() + 2);
    m_lineHeight = metrics.height() + std::max(0, metrics.leading());
    // The band below the plot holds the tick labels and, if wanted, the statistics line. With a
    // line height of 15 and a scaled gap of 8 it is 19 pixels without statistics and 42 with them.
    // SetShowStats repeats this formula, so change both together.
    m_bottomBand = m_lineHeight + 4 + (m_showStats ? DpiScaleX(8) + m_lineHeight : 0);
    // Qt does not clear the background of an opaque widget, so paintEvent has to cover the whole
    // area itself. Draw starts with a full fill for this reason, and the fallback branch fills
    // too.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

// Puts the graph in the place of a placeholder widget, in its parent's layout if there is one. A
// null placeholder leaves the parent alone and just recomputes the geometry.
void CGraphBase::Attach(QWidget* placeholder)
{
    if (placeholder) {
        QWidget* host = placeholder->parentWidget();
        setParent(host);
        // The layout hands back the item that held the placeholder: it is ours to delete.
        if (host && host->layout())
            delete host->layout()->replaceWidget(placeholder, this);
        setGeometry(placeholder->geometry());
        placeholder->hide();
        // Needed because setParent hides a widget that it moves.
        show();
    }
    UpdatePlotRect();
    UpdateTickSteps();
}

// Draw derives its axes from the same margins independently. The two calculations must agree, or
// the curves would shift against the axes.
void CGraphBase::UpdatePlotRect()
{
    m_plot.left = m_leftMargin + m_leftLabelWidth;
    m_plot.top = m_topMargin + 2 * m_arrow;
    m_plot.right = width() - (2 * m_arrow + m_rightMargin);
    m_plot.bottom = height() - (m_bottomBand + m_bottomMargin);
}

// A step of -1 marks a plot that is too small or a range that is empty. Draw then leaves out the
// ticks, and the zoom queries answer false.
void CGraphBase::UpdateTickSteps()
{
    if (m_plot.Width() > 4 && m_plot.Height() > 4 && m_end > m_start && m_high > m_low) {
        m_tickX = ChooseTickStep(m_plot.Width(), m_end - m_start, ScreenDpiY());
        m_tickY = ChooseTickStep(m_plot.Height(), m_high - m_low, ScreenDpiY());
    } else {
        m_tickX = m_tickY = -1;
    }
}

void CGraphBase::Invalidate() { update(); }

// Returns true when the view was reset to the new data. False means either that the count was too
// large and nothing changed, or that the data was replaced while the current zoom was kept. A
// fullScale of 0 keeps the previous scale.
bool CGraphBase::SetData(const int* red, const int* green, const int* blue, const int* luma, unsigned count,
                         int fullScale)
{
    if (count > kMaxSamples)
        return false;
    // The previous view is compared in 16 bits, so counts above 65535 reset it on
    // every update.
    const unsigned previousCount = std::uint16_t(m_count);
    const int previousFullScale = std::uint16_t(m_fullScale);
    m_count = count;
    if (fullScale != 0)
        m_fullScale = fullScale;
    // A null series is stored as zeros. Entries from count onwards keep their old contents, so
    // readers must stay below m_count.
    const auto copy = [count](std::array<int, kMaxSamples>& to, const int* from) {
        if (from)
            std::copy_n(from, count, to.begin());
        else
            std::fill_n(to.begin(), count, 0);
    };
    copy(m_red, red);
    copy(m_green, green);
    copy(m_blue, blue);
    copy(m_luma, luma);
    if (m_count == previousCount && m_fullScale == previousFullScale) {
        update();
        return false;
    }
    m_start = 0;
    m_end = int(m_count);
    m_high = m_fullScale;
    UpdateTickSteps();
    update();
    return true;
}

void CGraphBase::SetRange(bool horizontal, AxisRange range)
{
    if (horizontal) {
        m_start = range.low;
        m_end = range.high;
    } else {
        m_low = range.low;
        m_high = range.high;
    }
    UpdateTickSteps();
    update();
}

// At the closest zoom ZoomInRange returns the range it was given, and nothing is repainted.
void CGraphBase::ZoomIn(bool horizontal)
{
    const AxisRange current = horizontal ? SampleRange() : ValueRange();
    const AxisRange next =
        horizontal ? ZoomInRange(current, 0, int(m_count)) : ZoomInRange(current, m_floor, m_fullScale);
    if (next != current)
        SetRange(horizontal, next);
}

void CGraphBase::ZoomOut(bool horizontal)
{
    SetRange(horizontal, horizontal ? ZoomOutSamples(SampleRange(), int(m_count))
                                    : ZoomOutValues(ValueRange(), m_floor, m_fullScale));
}

// Tries the same step as ZoomIn and compares the result, so the answer cannot drift from what
// ZoomIn would do.
bool CGraphBase::CanZoomIn(bool horizontal) const
{
    if (m_count == 0 || m_tickX <= 0 || m_tickY <= 0)
        return false;
    const AxisRange current = horizontal ? SampleRange() : ValueRange();
    return (horizontal ? ZoomInRange(current, 0, int(m_count)) : ZoomInRange(current, m_floor, m_fullScale)) !=
           current;
}

bool CGraphBase::CanZoomOut(bool horizontal) const
{
    if (m_tickX <= 0 || m_tickY <= 0)
        return false;
    return horizontal ? (m_start > 0 || m_end < int(m_count)) : (m_low > 0 || m_high < m_fullScale);
}

void CGraphBase::SetShowStats(bool show)
{
    m_showStats = show;
    m_bottomBand = m_lineHeight + 4 + (m_showStats ? DpiScaleX(8) + m_lineHeight : 0);
    UpdatePlotRect();
    UpdateTickSteps();
    update();
}

void CGraphBase::ResetZoom()
{
    m_start = 0;
    m_end = int(m_count);
    m_low = m_floor;
    m_high = m_fullScale;
    UpdateTickSteps();
    update();
}

// Appends to the caller's vector without clearing it, and narrows the values to 16 bits. fullScale
// may be null.
void CGraphBase::GetData(std::vector<COLORREF16>& samples, int* fullScale) const
{
    samples.reserve(samples.size() + m_count);
    for (unsigned i = 0; i < m_count; ++i)
        samples.push_back({std::uint16_t(m_red[i]), std::uint16_t(m_green[i]), std::uint16_t(m_blue[i])});
    if (fullScale)
        *fullScale = m_fullScale;
}

bool CGraphBase::FitsMargins() const
{
    return m_leftMargin + m_rightMargin < width() && m_topMargin + m_bottomMargin < height();
}

// The right and bottom edges are excluded, so a plot of zero width or height contains no point and
// no drag can begin in it.
bool CGraphBase::InPlot(QPoint p) const
{
    return p.x() >= m_plot.left && p.x() < m_plot.right && p.y() >= m_plot.top && p.y() < m_plot.bottom;
}

void CGraphBase::BeginDrag(QPoint point)
{
    if (!InPlot(point))
        return;
    // The ranges at the start of the drag are kept because PanTo works from the total distance to
    // the starting point. Rounding therefore does not add up over many small moves.
    m_savedSamples = SampleRange();
    m_savedValues = ValueRange();
    m_dragStart = m_dragCurrent = point;
    m_dragging = true;
}

void CGraphBase::DragTo(QPoint point)
{
    // The inner max keeps the upper bound from falling below the lower one when the plot has a
    // negative size; std::clamp requires that order.
    m_dragCurrent = QPoint(std::clamp(point.x(), m_plot.left, std::max(m_plot.left, m_plot.right)),
                           std::clamp(point.y(), m_plot.top, std::max(m_plot.top, m_plot.bottom)));
    if (m_dragging)
        PanTo();
}

void CGraphBase::EndDrag(QPoint point)
{
    if (!m_dragging)
        return;
    // With the flag already cleared, DragTo just clamps the point, and the single PanTo below does
    // the final move.
    m_dragging = false;
    DragTo(point);
    PanTo();
}

// Ends the drag but leaves the view where it has been panned to; the saved ranges are not
// restored.
void CGraphBase::CancelMode()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    update();
}

void CGraphBase::PanTo()
{
    if (m_dragCurrent == m_dragStart)
        return;
    // A plot without width or height cannot say how far a pixel goes: that axis stays.
    if (m_plot.Width() > 0) {
        // Converts pixels to samples in proportion to the visible range: 50 pixels on a plot 400
        // wide showing 200 samples give 25. The product is formed in 64 bits so that it cannot
        // overflow, and the division drops fractions, so one pixel in this example gives 0.
        const int dx = int(std::int64_t(m_dragCurrent.x() - m_dragStart.x()) *
                           (m_savedSamples.high - m_savedSamples.low) / m_plot.Width());
        const AxisRange r = PanSamples(m_savedSamples, SampleRange(), dx, int(m_count));
        m_start = r.low;
        m_end = r.high;
    }
    if (m_plot.Height() > 0) {
        const int dy = int(std::int64_t(m_dragCurrent.y() - m_dragStart.y()) *
                           (m_savedValues.high - m_savedValues.low) / m_plot.Height());
        const AxisRange r = PanValues(m_savedValues, ValueRange(), dy, m_floor, m_fullScale);
        m_low = r.low;
        m_high = r.high;
    }
    UpdateTickSteps();
    update();
}

// Moves only the value axis. False is returned for a delta of 0 alone, which lets the caller pass
// the event on.
bool CGraphBase::Wheel(int delta)
{
    if (delta == 0)
        return false;
    const AxisRange r = WheelValues(ValueRange(), delta, m_floor, m_fullScale);
    m_low = r.low;
    m_high = r.high;
    UpdateTickSteps();
    update();
    return true;
}

// The data counts as grey when the three channels are identical over the samples in use. With no
// samples nothing is compared and the answer is false.
bool CGraphBase::IsColorData() const
{
    const std::size_t bytes = std::size_t(m_count) * sizeof(int);
    return std::memcmp(m_red.data(), m_green.data(), bytes) != 0 ||
           std::memcmp(m_red.data(), m_blue.data(), bytes) != 0;
}

QString CGraphBase::StatisticsText() const
{
    if (m_count == 0)
        return {};
    const QString max = parlo_string(QStringLiteral("ids_smax"));
    const QString min = parlo_string(QStringLiteral("ids_smin"));
    const QString avg = parlo_string(QStringLiteral("ids_savg"));
    const QString std = parlo_string(QStringLiteral("ids_sstd"));
    if (!IsColorData()) {
        const SeriesStats s = ComputeSeriesStats(m_luma.data(), m_count);
        // One arg call with all the strings replaces the markers in a single pass, so a percent
        // sign inside a translated name is not taken for another marker.
        return QStringLiteral("%1: %2; %3: %4; %5: %6; %7: %8")
            .arg(max, Unsigned(s.maximum), min, Unsigned(s.minimum), avg, Fixed2(s.mean), std, Fixed2(s.deviation));
    }
    // Colour data lists four numbers per statistic, in the order red, green, blue, luma; grey data
    // shows the luma figure alone.
    const SeriesStats s[4] = {ComputeSeriesStats(m_red.data(), m_count), ComputeSeriesStats(m_green.data(), m_count),
                              ComputeSeriesStats(m_blue.data(), m_count), ComputeSeriesStats(m_luma.data(), m_count)};
    const auto four = [&s](auto field) {
        QStringList parts;
        for (const SeriesStats& one : s)
            parts << field(one);
        return parts.join(QStringLiteral(", "));
    };
    return QStringLiteral("%1: %2; %3: %4; %5: %6; %7: %8")
        .arg(max, four([](const SeriesStats& x) { return Unsigned(x.maximum); }), min,
             four([](const SeriesStats& x) { return Unsigned(x.minimum); }), avg,
             four([](const SeriesStats& x) { return Fixed2(x.mean); }), std,
             four([](const SeriesStats& x) { return Fixed2(x.deviation); }));
}

// Fills the background, then draws axes, ticks and curves if there is room for them. Ticks and
// curves use m_plot rather than rect, so rect must start at 0,0 and have the widget's size, as
// both callers pass it.
void CGraphBase::Draw(QPainter& painter, const GraphRect& rect) const
{
    painter.fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), ColorOf(m_backColor));
    GraphRect inset = rect;
    inset.left += m_leftMargin;
    inset.top += m_topMargin + 2 * m_arrow;
    inset.right -= 2 * m_arrow + m_rightMargin;
    inset.bottom -= m_bottomMargin;
    const int x0 = inset.left + m_leftLabelWidth;
    const int y0 = inset.bottom - m_bottomBand;
    if (!(x0 < inset.right && inset.top < y0))
        return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setFont(m_font);

    painter.setPen(CosmeticPen(ColorOf(m_axisColor)));
    painter.drawLine(x0, y0, inset.right + m_arrow, y0);
    // Builds the arrowhead from vertical lines that shrink to the right. With m_arrow 5 they reach
    // 5, 4, 3, 2 and 1 pixels above and below the axis, inside the space that the inset leaves
    // free.
    for (int k = 0; k < m_arrow; ++k)
        painter.drawLine(inset.right + k, y0 - m_arrow + k, inset.right + k, y0 + m_arrow - k);
    painter.drawLine(x0, y0, x0, inset.top - m_arrow);
    // The upper arrowhead starts as a single point at its tip and widens downwards by one pixel on
    // either side per row.
    for (int n = 0; n < m_arrow; ++n)
        painter.drawLine(x0 - n, inset.top - m_arrow + n, x0 + n, inset.top - m_arrow + n);

    // DrawTicks relies on this test: it takes remainders by the steps and loops until a tick
    // passes the edge, so a step must be positive.
    if (m_tickX > 0 && m_tickY > 0)
        DrawTicks(painter);
    if (m_count > 0 && 0 <= m_start && m_start < m_end && m_low < m_high)
        DrawSeries(painter, inset, x0);
    painter.restore();
}

void CGraphBase::DrawTicks(QPainter& painter) const
{
    const QPen grid = CosmeticPen(ColorOf(m_gridColor), Qt::DotLine);
    const QPen text = CosmeticPen(Qt::black);
    const QFontMetrics metrics(m_font, painter.device());
    const int flags = Qt::TextSingleLine;
    const GraphRect& p = m_plot;
    if (m_start < m_end) {
        // Starts at the multiple of the step at or below the visible range. With a start of 130
        // and a step of 50 the first value is 100, which falls left of the plot and is skipped,
        // and 150 gets the first label.
        for (int v = m_start - m_start % m_tickX;; v += m_tickX) {
            const int px = MulDiv(v - m_start, p.Width(), m_end - m_start) + p.left;
            if (px > p.right)
                break;
            if (px < p.left)
                continue;
            const QString label = Unsigned(v);
            const QSize size = metrics.size(flags, label);
            // A label that cannot be measured gets neither text nor grid line.
            if (size.isEmpty())
                continue;
            const int top = p.bottom + m_labelGap;
            painter.setPen(text);
            painter.drawText(QRect(QPoint(px - size.width() / 2 - 2, top), QPoint(px + size.width() / 2, top + size.height())),
                             Qt::AlignCenter | flags, label);
            painter.setPen(grid);
            painter.drawLine(px, p.bottom, px, p.top);
        }
    }
    if (m_low < m_high) {
        for (int v = m_low - m_low % m_tickY;; v += m_tickY) {
            // Pixel rows grow downwards, so larger values are subtracted from the bottom and the
            // loop ends above the top edge.
            const int py = p.bottom - MulDiv(v - m_low, p.Height(), m_high - m_low);
            if (py < p.top)
                break;
            if (py > p.bottom)
                continue;
            const QString label = Unsigned(v);
            const QSize size = metrics.size(flags, label);
            if (size.isEmpty())
                continue;
            const int right = p.left - m_labelGap;
            painter.setPen(text);
            painter.drawText(QRect(QPoint(right - size.width(), py - size.height() / 2),
                                   QPoint(right, py + size.height() / 2)),
                             Qt::AlignRight | Qt::AlignVCenter | flags, label);
            painter.setPen(grid);
            painter.drawLine(p.left, py, p.right, py);
        }
    }
}

void CGraphBase::DrawSeries(QPainter& painter, const GraphRect& inset, int x0) const
{
    const bool color = IsColorData();
    if (m_showStats) {
        painter.setPen(CosmeticPen(Qt::black));
        // The text uses the part of the bottom band that is reserved when statistics are on. It
        // has to be drawn before the clip is set, because it lies below the plot.
        const int top = inset.bottom - (m_lineHeight + DpiScaleX(8));
        painter.drawText(QRect(QPoint(x0, top), QPoint(inset.right - 1, inset.bottom - 1)),
                         Qt::AlignBottom | Qt::AlignHCenter | Qt::TextSingleLine, StatisticsText());
    }
    // The extra pixel keeps points that map exactly onto the right or bottom edge visible.
    painter.setClipRect(QRect(m_plot.left, m_plot.top, m_plot.Width() + 1, m_plot.Height() + 1));
    if (color) {
        painter.setPen(CosmeticPen(QColor(255, 0, 0)));
        DrawCurve(painter, m_red.data());
        painter.setPen(CosmeticPen(QColor(0, 255, 0)));
        DrawCurve(painter, m_green.data());
        painter.setPen(CosmeticPen(QColor(0, 0, 255)));
        DrawCurve(painter, m_blue.data());
    }
    // Luma comes last and lies on top of the colour curves. For grey data it is the one curve
    // drawn, as the other three would carry the same shape.
    painter.setPen(CosmeticPen(QColor(0, 0, 0)));
    DrawCurve(painter, m_luma.data());
    painter.setClipping(false);
}

// Maps m_start to the left edge and m_low to the bottom. Both ranges must be non-empty, which Draw
// checks, or the divisions would be by zero. With 100 to 200 visible on a height of 400, a value
// of 150 lands 200 pixels above the bottom.
QPoint CGraphBase::MapPoint(int index, int value) const
{
    const GraphRect& p = m_plot;
    const std::int64_t x = p.left + std::int64_t(p.Width()) * (index - m_start) / (m_end - m_start);
    const std::int64_t y = p.bottom - std::int64_t(p.Height()) * (std::int64_t(value) - m_low) / (m_high - m_low);
    // A narrow view can push values far outside the plot: 65535 in a view of 0 to 1 on a height of
    // 1000 lies over 65 million pixels up. The limit keeps the coordinate well within int while
    // still off the plot.
    return QPoint(int(x), int(std::clamp<std::int64_t>(y, -(1 << 24), 1 << 24)));
}

// Shortens a polyline in which many samples share a pixel column. A run of more than four points
// becomes its first, lowest, highest and last y, which covers the same stretch of the column and
// joins the neighbours at the same places. For y values 5, 9, 2, 7, 6 the result is 5, 2, 9, 6.
void CollapseColumnRuns(QPolygon& points)
{
    qsizetype out = 0;
    for (qsizetype begin = 0; begin < points.size();) {
        qsizetype end = begin + 1;
        int low = points[begin].y();
        int high = low;
        while (end < points.size() && points[end].x() == points[begin].x()) {
            low = std::min(low, points[end].y());
            high = std::max(high, points[end].y());
            ++end;
        }
        // Both ends are copied out first because the output overwrites the same array. A run never
        // writes more points than it read, so out cannot overtake begin.
        const QPoint first = points[begin];
        const QPoint last = points[end - 1];
        if (end - begin <= 4) {
            for (qsizetype k = begin; k < end; ++k)
                points[out++] = points[k];
        } else {
            points[out++] = first;
            points[out++] = QPoint(first.x(), low);
            points[out++] = QPoint(first.x(), high);
            points[out++] = last;
        }
        begin = end;
    }
    points.resize(out);
}

void CGraphBase::DrawCurve(QPainter& painter, const int* values) const
{
    QPolygon points;
    points.reserve(m_end - m_start);
    // The second bound stops the curve at the last sample should the visible range reach beyond
    // the data.
    for (int i = m_start; i < m_end && i < int(m_count); ++i) {
        const QPoint point = MapPoint(i, values[i]);
        points << point;
        if (i > m_start && point.x() > m_plot.right)
            break;
    }
    CollapseColumnRuns(points);
    // A polyline of one point draws nothing, so a single visible sample is drawn as a dot.
    if (points.size() == 1)
        painter.drawPoint(points.front());
    else
        painter.drawPolyline(points);
}

// Renders the current view, zoom included, at the widget's logical size. Null means that the
// widget has no area or the picture could not be allocated.
PackedDib* CGraphBase::RenderToDib()
{
    if (width() <= 0 || height() <= 0)
        return nullptr;
    QImage bitmap(size(), QImage::Format_RGB32);
    if (bitmap.isNull())
        return nullptr;
    {
        // The inner scope ends the painter before the image is converted.
        QPainter painter(&bitmap);
        Draw(painter, {0, 0, width(), height()});
    }
    return DibFromBitmap(bitmap);
}

CGraphImpl::CGraphImpl(bool showStats, QWidget* parent) : CGraphBase(showStats, parent)
{
    setMouseTracking(true);
}

void CGraphImpl::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    // The picture is allocated in device pixels but drawn in logical coordinates, which keeps
    // lines and text sharp on scaled screens. A widget too small for its margins gets just the
    // background colour.
    if (FitsMargins()) {
        // One off-screen picture per paint: the graph never flickers.
        QImage bitmap(size() * devicePixelRatio(), QImage::Format_RGB32);
        bitmap.setDevicePixelRatio(devicePixelRatio());
        {
            QPainter painter(&bitmap);
            Draw(painter, {0, 0, width(), height()});
        }
        target.drawImage(0, 0, bitmap);
    } else {
        target.fillRect(rect(), QColor(GetRValue(GetBackColor()), GetGValue(GetBackColor()), GetBValue(GetBackColor())));
    }
}

void CGraphImpl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdatePlotRect();
    UpdateTickSteps();
    update();
}

// During a drag the closed hand stays even when the pointer leaves the plot, because panning goes
// on there.
void CGraphImpl::UpdateCursor(QPoint point)
{
    if (InPlot(point) || IsDragging())
        setCursor(IsDragging() ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void CGraphImpl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        BeginDrag(event->position().toPoint());
        UpdateCursor(event->position().toPoint());
        setFocus(Qt::MouseFocusReason);
    }
    event->accept();
}

void CGraphImpl::mouseMoveEvent(QMouseEvent* event)
{
    if (IsDragging())
        DragTo(event->position().toPoint());
    UpdateCursor(event->position().toPoint());
    event->accept();
}

void CGraphImpl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && IsDragging()) {
        EndDrag(event->position().toPoint());
        setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void CGraphImpl::wheelEvent(QWheelEvent* event)
{
    // A wheel event without vertical movement is ignored, so Qt can offer it to the parent.
    if (Wheel(event->angleDelta().y()))
        event->accept();
    else
        event->ignore();
}

void CGraphImpl::changeEvent(QEvent* event)
{
    // Losing the window's activation ends a drag the way a cancelled mode does.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        CancelMode();
    QWidget::changeEvent(event);
}

void CGraphImpl::hideEvent(QHideEvent* event)
{
    // Keeps a drag from still being active when the widget is shown again.
    CancelMode();
    QWidget::hideEvent(event);
}

// Splits the samples into four separate series and adds the luma. False can mean too many samples,
// no memory, or data accepted with the view kept, so it does not by itself signal failure.
bool CGraph::SetProfile(const COLORREF16* samples, unsigned count, std::uint16_t fullScale)
{
    if (count > CGraphBase::kMaxSamples)
        return false;
    constexpr unsigned kOnStack = 8192;
    int stackBlock[4 * kOnStack];
    std::unique_ptr<int[]> heapBlock;
    int* block = stackBlock;
    // Up to 8192 samples fit in the stack block; larger profiles go to the heap, where a failed
    // allocation leaves the graph as it was.
    if (count > kOnStack) {
        heapBlock.reset(new (std::nothrow) int[std::size_t(4) * count]);
        if (!heapBlock)
            return false;
        block = heapBlock.get();
    }
    int* red = block;
    // The series lie one after another in the block: for 1000 samples green starts at 1000, blue
    // at 2000 and luma at 3000.
    int* green = block + count;
    int* blue = block + 2 * std::size_t(count);
    int* luma = block + 3 * std::size_t(count);
    for (unsigned i = 0; i < count; ++i) {
        red[i] = samples[i].red;
        green[i] = samples[i].green;
        blue[i] = samples[i].blue;
        luma[i] = SampleLuma(samples[i].red, samples[i].green, samples[i].blue);
    }
    // SetData copies the values into its own arrays, so the temporary block may go when this
    // returns.
    return m_graph->SetData(red, green, blue, luma, count, fullScale);
}

void CGraph::SaveAs(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("PNG Files (*.png)"), QStringLiteral("Bitmap Files (*.bmp)")});
    dialog.setDefaultSuffix(QStringLiteral("png"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The result can be dropped here, because SaveTo reports a failed write to the user itself.
    SaveTo(dialog.selectedFiles().front());
}

// The handle owns the rendered picture and releases it on each return path. A failed rendering
// returns false without a message, a failed write shows the error box first.
bool CGraph::SaveTo(const QString& path)
{
    DibHandle image(m_graph->RenderToDib());
    if (!image)
        return false;
    ImageFileInfo info;
    ClearImageFileInfo(info);
    // Cleared so that a value found in errno after the save was set during it and is not left over
    // from an earlier call.
    errno = 0;
    if (!Tessaro_Save(path, image.get(), &info)) {
        ShowLastErrorBox();
        return false;
    }
    return true;
}
