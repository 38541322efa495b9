/*
 * Draws level histograms that come either from a still image on the UI thread or from the camera's
 * thread. Live counts go from HistogramFrameCallback through PushLiveBins into a free buffer and
 * on to the filled queue; a posted message then causes a paint, in which TakeFilledBuffer makes
 * the oldest filled buffer current. SetFormat has to make the buffers before counts are accepted,
 * and it raises a generation number by which a copy still running learns that its buffer is
 * outdated. m_lock guards the queues and that number, while zoom, scroll and mouse state belong to
 * the UI thread.
 */
#include "histogram/HistogramCtrl.h"

#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "ui/SvgResource.h"
#include "ui/UiStyle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The program's hand cursors: 145 open, 143 grabbing.
QCursor HandCursor(int id, Qt::CursorShape fallback)
{
    constexpr int kSize = 32;
    const int size = DpiScaleX(kSize);
    const QImage picture = RenderSvgFile(QStringLiteral(":/cursors/%1.svg").arg(id), size, size);
    if (picture.isNull())
        return QCursor(fallback);
    // The hot spot is the centre of the scaled picture, 16,16 at a size of 32.
    return QCursor(QPixmap::fromImage(picture), size / 2, size / 2);
}

} // namespace

CHistogramCtrl::CHistogramCtrl(QWidget* parent) : MessageReceiver<QWidget>(parent)
{
    setObjectName(QStringLiteral("1"));
    setMouseTracking(true);
    // Each paint covers the whole widget from m_canvas, so Qt need not erase the background first,
    // which would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_linear = AppProfile().GetInt(QStringLiteral("Histogram"), QStringLiteral("Linear"), 0) != 0;
    m_showStats = AppProfile().GetInt(QStringLiteral("Histogram"), QStringLiteral("Var"), 0) != 0;
    EnsureScreenDpi();
    m_labelFont = QApplication::font("QMenu");
    m_labelFont.setPixelSize(PointsToPixelsY(7));
    // The height of one text band: the axis below the plot takes one, and the statistics line
    // above takes another when shown.
    m_textHeight = QFontMetrics(m_labelFont).height() + 4;
}

CHistogramCtrl::~CHistogramCtrl()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_freeBuffers.clear();
    m_filledBuffers.clear();
    delete m_current;
    m_current = nullptr;
}

void CHistogramCtrl::SetFormat(int bits, bool mono, bool live)
{
    // Only the low byte counts, so 0x108 is taken as 8 bits.
    bits &= 0xFF;
    // A count of bits beyond what a level index can sensibly have clears the control.
    if (!histogram::AcceptedBits(bits))
        bits = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A buffer that PushLiveBins is filling right now is in neither queue and escapes the
        // clearing below; the new number is what marks it as outdated.
        ++m_generation;
        m_bits = bits;
        m_mono = mono;
        m_live = live;
        m_freeBuffers.clear();
        m_filledBuffers.clear();
        delete m_current;
        m_current = nullptr;
        m_points.clear();
        m_logValues.clear();
        // With 0 bits nothing is allocated: HasData turns false, Levels gives 0 and a paint shows
        // just the background and the frame.
        if (bits) {
            // One count per level and plane: 8 bits give 256 for one plane and 3 << 8 = 768 for
            // three.
            const std::size_t size = std::size_t(mono ? 1 : 3) << bits;
            m_points.assign(size, {});
            m_logValues.assign(size, 0.0);
            m_polyline.resize(1 << bits);
            const auto make = [&] { return new CountBuffer{std::vector<std::uint32_t>(size, 0), m_generation, bits, mono}; };
            if (live)
                for (int i = 0; i < 3; ++i)
                    m_freeBuffers.push(make());
            else
                m_current = make();
        }
    }
    // Zoom and scroll were chosen for the old levels, so they start afresh.
    ResetView();
    update();
}

// Copies as many values as the current buffer holds, so data must have the full planes * levels.
// Neither path asks for a repaint.
void CHistogramCtrl::PushBins(const std::uint32_t* data)
{
    if (!data)
        return;
    if (m_live) {
        PushLiveBins(data, m_bits, m_mono);
        return;
    }
    if (m_current)
        std::memcpy(m_current->counts.data(), data, m_current->counts.size() * sizeof(std::uint32_t));
}

bool CHistogramCtrl::PushLiveBins(const std::uint32_t* data, int bits, bool mono)
{
    if (!data)
        return false;
    CountBuffer* buffer = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_freeBuffers.empty())
            return false; // every buffer is in use: this histogram is dropped
        // From here until it is queued the buffer belongs to this call alone, so SetFormat cannot
        // free it under the copy.
        buffer = m_freeBuffers.pop();
        // Bits and planes fix the buffer's size, so this check also keeps the copy below within
        // both arrays. The buffer goes back before the lock is released, so the pool does not
        // shrink.
        if (buffer->bits != bits || buffer->mono != mono) {
            m_freeBuffers.push(buffer); // counts of another format than the buffers'
            return false;
        }
    }
    // The copy runs outside the lock; SetFormat may retire the buffer meanwhile.
    std::memcpy(buffer->counts.data(), data, buffer->counts.size() * sizeof(std::uint32_t));
    std::lock_guard<std::mutex> guard(m_lock);
    // The format changed during the copy. The buffer is in no queue any more, so it is deleted
    // here instead of being returned to the new pool.
    if (buffer->generation != m_generation) {
        delete buffer;
        return false;
    }
    m_filledBuffers.push(buffer);
    return true;
}

// Runs for each histogram the camera delivers; format 0x8008, for example, means 8 bits and one
// plane.
void HistogramFrameCallback(const unsigned* data, unsigned format, void* context)
{
    auto* control = static_cast<CHistogramCtrl*>(context);
    if (!control)
        return;
    const int bits = int(format & 0xFF);
    const bool mono = (format & 0x8000) != 0;
    if (bits == control->Bits() && mono == control->Mono()) {
        control->PushLiveBins(data, bits, mono);
        PostMessage(control, wm::HistogramData, 0, 0);
    } else {
        // The buffers do not fit these counts, so only the format is passed on. The UI thread then
        // makes matching buffers, and a later histogram fills them.
        PostMessage(control, wm::HistogramData, WPARAM(bits), LPARAM(mono ? 1 : 0));
    }
}

LRESULT CHistogramCtrl::OnMessage(Message& m)
{
    if (m.id != wm::HistogramData)
        return 0;
    // wParam carries the bits of a new camera format; 0 only asks for a repaint.
    if (m.wParam != 0)
        SetFormat(int(m.wParam), m.lParam != 0, true);
    else
        update();
    return 0;
}

void CHistogramCtrl::ResetView()
{
    m_zoomX = m_zoomY = 100;
    m_scrollX = m_scrollY = 0;
    UpdateCursor();
}

histogram::PlotRect CHistogramCtrl::GetPlotRect() const
{
    // The plot spans the full width. In a widget 200 high with a text height of 17 it runs from 0
    // to 183, or from 17 to 183 with the statistics line.
    histogram::PlotRect plot{0, 0, width(), height()};
    if (m_showStats)
        plot.top += m_textHeight;
    plot.bottom -= m_textHeight;
    return plot;
}

histogram::View CHistogramCtrl::CurrentView() const { return {m_zoomX, m_zoomY, m_scrollX, m_scrollY}; }

void CHistogramCtrl::ClampScroll()
{
    const histogram::PlotRect plot = GetPlotRect();
    m_scrollX = histogram::ClampScroll(m_scrollX, plot.Width(), m_zoomX);
    m_scrollY = histogram::ClampScroll(m_scrollY, plot.Height(), m_zoomY);
}

void CHistogramCtrl::ZoomIn(bool horizontal)
{
    ZoomBy(horizontal, &histogram::ZoomInStep);
}

void CHistogramCtrl::ZoomOut(bool horizontal)
{
    ZoomBy(horizontal, &histogram::ZoomOutStep);
}

void CHistogramCtrl::ZoomBy(bool horizontal, int (*step)(int zoom))
{
    // Without counts there is no curve to zoom, so the view stays as it is.
    if (!m_current)
        return;
    int& zoom = horizontal ? m_zoomX : m_zoomY;
    int& scroll = horizontal ? m_scrollX : m_scrollY;
    const int next = step(zoom);
    // The step function returned the same factor, so there is nothing to change or repaint.
    if (next == zoom)
        return;
    const histogram::PlotRect plot = GetPlotRect();
    // Needs both the old and the new factor, so it has to run before zoom is overwritten.
    scroll = histogram::ScrollKeepingCentre(scroll, horizontal ? plot.Width() : plot.Height(), zoom, next);
    zoom = next;
    // Reads the new zoom factor through the member, so it has to follow the assignment.
    ClampScroll();
    UpdateCursor();
    update();
}

// Takes at most one buffer per paint and gives the one shown so far back to the camera's thread.
// With nothing queued the current buffer stays, so repaints for zoom or mouse moves, and those of
// a still image, draw the same counts again.
void CHistogramCtrl::TakeFilledBuffer()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_filledBuffers.empty())
        return;
    if (m_current)
        m_freeBuffers.push(m_current);
    m_current = m_filledBuffers.pop();
}

void CHistogramCtrl::paintEvent(QPaintEvent*)
{
    // One off-screen picture per paint, copied in one go.
    if (m_canvas.size() != size() * devicePixelRatio()) {
        // The canvas is sized in device pixels but drawn on in logical ones: at a ratio of 2, a
        // 300 by 200 widget gets a 600 by 400 image.
        m_canvas = QImage(size() * devicePixelRatio(), QImage::Format_RGB32);
        m_canvas.setDevicePixelRatio(devicePixelRatio());
    }
    {
        // The inner scope ends this painter before the canvas is copied to the widget.
        QPainter painter(&m_canvas);
        DrawHistogram(painter);
    }
    QPainter(this).drawImage(0, 0, m_canvas);
}

void CHistogramCtrl::DrawHistogram(QPainter& painter)
{
    painter.fillRect(rect(), ToQColor(GetThemeBackColor()));
    TakeFilledBuffer();
    // Refilled only by DrawStatistics, so a paint without statistics leaves it empty.
    m_statisticsLine.clear();

    const histogram::PlotRect plot = GetPlotRect();
    const QColor textColour = ToQColor(GetThemeTextColor());
    const int levels = Levels();
    if (m_current && levels && plot.Width() >= DpiScaleX(16)) {
        const int planes = Planes();
        const histogram::View view = CurrentView();
        const std::uint32_t* counts = m_current->counts.data();
        const bool drawn = m_linear
                               ? histogram::LinearVertices(counts, planes, levels, plot, view, m_points.data())
                               : histogram::LogVertices(counts, planes, levels, plot, view, m_logValues.data(),
                                                        m_points.data());
        if (drawn) {
            // A COLORREF holds red in its low byte, so 0x0000FF is red; the planes follow in the
            // order red, green, blue.
            const QColor colours[3] = {m_mono ? textColour : ToQColor(0x0000FF), ToQColor(0x00FF00),
                                       ToQColor(0xFF0000)};
            // A zoomed or scrolled curve can reach beyond the plot, and the clip keeps it off the
            // text bands.
            painter.setClipRect(QRect(plot.left, plot.top, plot.Width(), plot.Height()));
            for (int p = 0; p < planes; ++p) {
                // The vertices lie plane after plane: with 256 levels, those of the third plane
                // start at index 512.
                const histogram::Point* points = m_points.data() + std::size_t(p) * std::size_t(levels);
                for (int i = 0; i < levels; ++i)
                    m_polyline.setPoint(i, points[i].x, points[i].y);
                painter.setPen(QPen(colours[p], 1));
                painter.drawPolyline(m_polyline);
            }
            painter.setClipping(false);
        }
        if (plot.Width() > DpiScaleX(100)) {
            painter.setFont(m_labelFont);
            painter.setPen(textColour);
            DrawAxis(painter, plot, levels);
            if (drawn && m_showStats)
                DrawStatistics(painter, plot, levels);
        }
    }
    // The frame, in the text colour.
    painter.setPen(textColour);
    painter.setBrush(Qt::NoBrush);
    // A one pixel pen draws a rectangle one pixel wider and higher than given, hence the - 1 to
    // stay inside the plot.
    painter.drawRect(QRect(plot.left, plot.top, plot.Width() - 1, plot.Height() - 1));
}

void CHistogramCtrl::DrawAxis(QPainter& painter, const histogram::PlotRect& plot, int levels)
{
    const QFontMetrics metrics(m_labelFont);
    const int step = histogram::AxisStep(
        histogram::HundredLevelsWidth(plot.Width(), m_zoomX, levels, ScreenDpiY()));
    const histogram::AxisLayout layout = histogram::LayoutAxis(
        plot, CurrentView(), levels, step,
        [&](const std::string& text) { return metrics.horizontalAdvance(QString::fromStdString(text)); });
    const int band = plot.bottom + DpiScaleY(4);
    // What remains of the text band below the ticks: with a text height of 17 and ticks of 4, the
    // labels get 13 pixels.
    const int bandHeight = plot.bottom + m_textHeight - band;
    if (layout.zeroLabel)
        painter.drawText(QRect(plot.left + 2, band, plot.Width(), bandHeight), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("0"));
    if (layout.endLabel)
        painter.drawText(QRect(plot.left, band, plot.Width() - 2, bandHeight), Qt::AlignRight | Qt::AlignTop,
                         QString::number(unsigned(levels - 1)));
    for (const histogram::AxisTick& tick : layout.ticks) {
        painter.drawLine(tick.x, plot.bottom, tick.x, plot.bottom + DpiScaleY(4));
        // The box reaches 100 pixels to either side of the tick, so the centred number sits right
        // under it.
        if (tick.labelled)
            painter.drawText(QRect(tick.x - 100, band, 200, bandHeight), Qt::AlignHCenter | Qt::AlignTop,
                             QString::number(tick.level));
    }
}

void CHistogramCtrl::DrawStatistics(QPainter& painter, const histogram::PlotRect& plot, int levels)
{
    const int hover = histogram::HoverLevel(m_mousePos.x(), m_mousePos.y(), plot, CurrentView(), levels);
    const histogram::StatLabels labels{
        parlo_string(QStringLiteral("ids_smax")).toStdString(), parlo_string(QStringLiteral("ids_smin")).toStdString(),
        parlo_string(QStringLiteral("ids_savg")).toStdString(), parlo_string(QStringLiteral("ids_sstd")).toStdString()};
    m_statisticsLine = QString::fromStdString(
        histogram::StatisticsText(m_current->counts.data(), Planes(), levels, hover, m_linear, labels));
    painter.drawText(QRect(0, 0, width(), m_textHeight), Qt::AlignCenter | Qt::TextSingleLine, m_statisticsLine);
}

void CHistogramCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The scroll limits depend on the plot's size, so an offset valid before may now be too large.
    ClampScroll();
    update();
}

void CHistogramCtrl::UpdateCursor()
{
    if (m_zoomX <= 100 && m_zoomY <= 100) {
        unsetCursor();
        return;
    }
    // Static, so the pictures are rendered once, the first time a zoomed view needs a hand.
    static const QCursor openHand = HandCursor(145, Qt::OpenHandCursor);
    static const QCursor grabbing = HandCursor(143, Qt::ClosedHandCursor);
    setCursor(m_panning ? grabbing : openHand);
}

void CHistogramCtrl::mousePressEvent(QMouseEvent* event)
{
    // At 100 percent on both axes there is nothing to pan, so the press goes to the base class.
    if (event->button() != Qt::LeftButton || (m_zoomX <= 100 && m_zoomY <= 100)) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Puts the hover position far outside the widget until the next mouse move.
    m_mousePos = QPoint(INT_MIN, INT_MIN);
    const QPoint pos = event->position().toPoint();
    const histogram::PlotRect plot = GetPlotRect();
    if (pos.x() >= plot.left && pos.x() < plot.right && pos.y() >= plot.top && pos.y() < plot.bottom) {
        m_dragStart = pos;
        // The scroll at the press is kept, because FollowDrag works from it and not from the last
        // move.
        m_dragScroll = QPoint(m_scrollX, m_scrollY);
        m_panning = true;
        grabMouse();
        UpdateCursor();
    }
    update();
}

// Moving 10 pixels right lowers the horizontal scroll by 10, and 10 down raises the vertical one
// by 10. As the sum starts from the press each time, clamping at an edge adds up no error: coming
// back to the start point restores the old scroll.
void CHistogramCtrl::FollowDrag(const QPoint& pos)
{
    // The curves follow the mouse on both axes.
    m_scrollX = m_dragScroll.x() + m_dragStart.x() - pos.x();
    m_scrollY = m_dragScroll.y() + pos.y() - m_dragStart.y();
    ClampScroll();
}

void CHistogramCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_panning)
        FollowDrag(pos);
    else
        m_tracking = true;
    m_mousePos = pos;
    update();
}

void CHistogramCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_panning || event->button() != Qt::LeftButton)
        return;
    // Cleared before UpdateCursor, which picks the open or the grabbing hand by it.
    m_panning = false;
    releaseMouse();
    UpdateCursor();
    const QPoint pos = event->position().toPoint();
    // Takes in any movement since the last move event.
    FollowDrag(pos);
    m_mousePos = pos;
    update();
}

void CHistogramCtrl::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_mousePos = QPoint(INT_MIN, INT_MIN);
    // Set by moves outside a drag, so leaving repaints once to take the hover position out of the
    // statistics line.
    if (m_tracking) {
        m_tracking = false;
        update();
    }
}
