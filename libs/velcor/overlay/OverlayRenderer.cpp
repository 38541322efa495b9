/*
 * Draws the overlays of a snapshot onto an image through a QPainter, and separately rates how
 * sharp a frame is. DrawOverlays paints the watermark first, then the marker, then the text block,
 * so later ones cover earlier ones. Each works in image pixels and scales with the image size, and
 * marker and text records are clamped before use. The one state kept between calls is the last
 * stroked watermark drawing, guarded by its own mutex.
 */
#include "libs/velcor/overlay/OverlayRenderer.h"

#include "libs/velcor/core/PixelOps.h"
#include "libs/velcor/core/Picture.h"
#include "libs/velcor/overlay/MarkerSettings.h"

#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QMutex>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velcor {

namespace {

// The lowest byte is red and the third is blue, so 0x0000FF is pure red and 0xFF0000 pure blue.
QColor FromColorref(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Text heights of the seven sizes, for a 1080-line image.
constexpr double kTextPixels[7] = {14, 18, 22, 28, 36, 46, 58};

QPen WaterPen()
{
    QPen pen(QColor(255, 255, 255, 200));
    // A cosmetic pen ignores the painter's scale, so lines stay 1.5 pixels wide however much the
    // drawing is enlarged.
    pen.setCosmetic(true);
    pen.setWidthF(1.5);
    return pen;
}

// A drawing is stroked once into a picture at its scale, which every later frame
// only copies: stroking a drawing of many entities costs far more than a frame
// may take. Larger than this on a side, it is drawn as before.
constexpr int kMaxDrawnWaterSide = 8192;

// Returns the drawing stroked at the given scale, from a cache of one entry that is replaced when
// the drawing or scale differs. A null image means it is too large or could not be allocated; the
// cache then keeps its earlier entry and the caller strokes the path directly. The lock is held
// while stroking, so a second thread waits for the picture.
QImage DrawnWater(const QPainterPath& drawing, double scale)
{
    struct Drawn
    {
        QPainterPath drawing;
        double scale = 0;
        QImage picture;
    };
    static QMutex mutex;
    static Drawn last;
    const QMutexLocker lock(&mutex);
    if (last.scale == scale && last.drawing == drawing)
        return last.picture;
    const QRectF box = drawing.boundingRect();
    // The 4 extra pixels leave 2 on each side for the pen, which reaches beyond the bounding box:
    // a box 100 wide at scale 2 gives 204.
    const double width = std::ceil(box.width() * scale) + 4;
    const double height = std::ceil(box.height() * scale) + 4;
    if (width > kMaxDrawnWaterSide || height > kMaxDrawnWaterSide)
        return {};
    QImage picture(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return {};
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is shared with the cache.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // Transforms apply to points in reverse order: the box's centre moves to the origin, then
        // is scaled and flipped, then lands in the middle of the picture.
        painter.translate(width / 2.0, height / 2.0);
        painter.scale(scale, -scale); // DXF's y points up
        painter.translate(-box.center());
        painter.setPen(WaterPen());
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(drawing);
    }
    last = Drawn{drawing, scale, picture};
    return picture;
}

void DrawWater(QPainter& p, const WaterMark& w, int imageWidth, int imageHeight)
{
    if (!w.IsSet())
        return;
    p.save();
    // Moving before rotating keeps the offset along the image's own axes and turns the watermark
    // about its own centre; the angle is in thousandths of a degree.
    p.translate(imageWidth / 2.0 + w.offset.x(), imageHeight / 2.0 + w.offset.y());
    p.rotate(w.angle / 1000.0);
    if (!w.picture.isNull()) {
        p.drawImage(QPointF(-w.picture.width() / 2.0, -w.picture.height() / 2.0), w.picture);
    } else {
        const QRectF box = w.drawing->boundingRect();
        // Millimetres at the calibration when it is known, else half the image.
        double scale = w.pixelsPerMetre > 0 ? w.pixelsPerMetre / 1000.0 : 0;
        // The tighter side decides: a 100 x 50 drawing on a 1920 x 1080 image gives min(19.2,
        // 21.6) / 2 = 9.6, so it spans 960 pixels, half the width. A drawing without width or
        // height cannot be fitted this way and falls to scale 1 below.
        if (scale <= 0 && box.width() > 0 && box.height() > 0)
            scale = std::min(imageWidth / box.width(), imageHeight / box.height()) / 2;
        if (scale <= 0)
            scale = 1;
        const QImage drawn = DrawnWater(*w.drawing, scale);
        if (!drawn.isNull()) {
            p.drawImage(QPointF(-drawn.width() / 2.0, -drawn.height() / 2.0), drawn);
        } else {
            p.scale(scale, -scale); // DXF's y points up
            p.translate(-box.center());
            p.setPen(WaterPen());
            p.setBrush(Qt::NoBrush);
            p.drawPath(*w.drawing);
        }
    }
    p.restore();
}

// Ticks run outwards from the middle of the line in both directions, so one always sits at the
// centre. A tick reaches length to either side of the line, and each fifth one twice that: with
// every = 10 on a 100 pixel line, those at 0 and 50 are the long ones.
void DrawTicks(QPainter& p, QPointF from, QPointF to, double every, double length)
{
    const QLineF line(from, to);
    // Spacing under 2 pixels would merge into a solid band. As every is at least 2 past this test,
    // the line is also long enough to divide by its length.
    if (every < 2 || line.length() < every)
        return;
    const QPointF dir = (to - from) / line.length();
    const QPointF normal(-dir.y() * length, dir.x() * length);
    for (double d = 0; d <= line.length() / 2; d += every) {
        for (double side : {1.0, -1.0}) {
            const QPointF at = (from + to) / 2 + dir * d * side;
            const double scale = (int(std::lround(d / every)) % 5 == 0) ? 2.0 : 1.0;
            p.drawLine(at - normal * scale, at + normal * scale);
        }
    }
}

// The types are 1 cross, 2 rectangle, 3 circle, 4 cross with rectangle and 5 cross with circle; 0
// draws nothing. All shapes are laid out around the origin, which is moved to the marker's centre
// first.
void DrawMarker(QPainter& p, const OverlaySnapshot& s, int w, int h)
{
    const MarkerGeo g = MarkerSettings::Clamped(s.geo);
    if (g.type == 0)
        return;
    p.save();
    const QPointF centre = MarkerCentre(s, w, h);
    p.translate(centre);
    if (g.type != 3)
        p.rotate(g.rotation / 1000.0);
    QPen pen(FromColorref(g.colour));
    pen.setWidthF(std::max(1.0, h / 540.0));
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const bool cross = g.type == 1 || g.type == 4 || g.type == 5;
    // size1 and size2 are full extents in percent of the width and the height, hence the halving
    // when drawing.
    const double crossW = g.size1 * w / 100.0, crossH = g.size2 * h / 100.0;
    if (cross) {
        p.drawLine(QPointF(-crossW / 2, 0), QPointF(crossW / 2, 0));
        p.drawLine(QPointF(0, -crossH / 2), QPointF(0, crossH / 2));
    }
    if (g.type == 2)
        p.drawRect(QRectF(-crossW / 2, -crossH / 2, crossW, crossH));
    if (g.type == 4) {
        const double rw = g.size3 * w / 100.0, rh = g.size4 * h / 100.0;
        p.drawRect(QRectF(-rw / 2, -rh / 2, rw, rh));
    }
    // The size is a diameter in percent of the shorter side, so 200 yields the radius: 20 on a
    // 1920 x 1080 image gives 108 pixels.
    const double radius = (g.type == 3 ? g.size1 : g.size3) * std::min(w, h) / 200.0;
    if (g.type == 3 || g.type == 5)
        p.drawEllipse(QPointF(0, 0), radius, radius);
    if (g.flags & 1) {
        // The graduation: a tick every tick distance along the horizontal and
        // vertical axes through the centre.
        const double tickLength = std::max(3.0, h / 200.0);
        // The ticks end where the shape does: at the cross's arms, the circle's edge or the
        // rectangle's sides.
        const double halfW = cross ? crossW / 2 : (g.type == 3 ? radius : crossW / 2);
        const double halfH = cross ? crossH / 2 : (g.type == 3 ? radius : crossH / 2);
        DrawTicks(p, QPointF(-halfW, 0), QPointF(halfW, 0), s.tickPixels, tickLength);
        DrawTicks(p, QPointF(0, -halfH), QPointF(0, halfH), s.tickPixels, tickLength);
    }
    p.restore();
}

// The clock is read at each call, so the text follows the time of drawing. Formats 1 and 2 follow
// the system's locale, 3 is the same everywhere.
QString DateText(int format)
{
    const QDateTime now = QDateTime::currentDateTime();
    switch (format) {
    case 1: return QLocale::system().toString(now, QLocale::ShortFormat);
    case 2: return QLocale::system().toString(now, QLocale::LongFormat);
    case 3: return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default: return {};
    }
}

// Collects the lines to show, measures them as one block, then places the block in a corner and
// paints it from the top down. Measuring must come first, because the right and bottom corners are
// reached by subtracting the block's size.
void DrawTextBlock(QPainter& p, const OverlaySnapshot& s, int w, int h)
{
    const MarkerText t = MarkerSettings::Clamped(s.text);
    struct Line
    {
        QString text;
        QColor colour;
        double bar = 0; // a scale bar of that length above the text
    };
    std::vector<Line> lines;
    if (t.dateFormat != 0)
        lines.push_back({DateText(t.dateFormat), FromColorref(t.dateColour)});
    // With a scale bar the magnification joins the bar's label on one line; without one it gets a
    // line of its own.
    if (t.showScale != 0 && s.videoBarPixels > 0) {
        QString label = s.videoBarText;
        if (t.showMagnification != 0 && !s.magnification.isEmpty())
            label = s.magnification + QStringLiteral("  ") + label;
        lines.push_back({label, FromColorref(t.scaleColour), s.videoBarPixels});
    } else if (t.showMagnification != 0 && !s.magnification.isEmpty()) {
        lines.push_back({s.magnification, FromColorref(t.scaleColour)});
    }
    // A negative clarity shows no line, even when the setting is on.
    if (t.showClarity != 0 && s.clarity >= 0)
        lines.push_back({QString::number(s.clarity, 'f', 1), FromColorref(t.clarityColour)});
    if (lines.empty())
        return;

    // Sizes are relative to 1080 lines: at 2160 the factor is 2 and the 28 pixel size becomes 56.
    // Below 270 lines the factor stays at 0.25, and the font never goes under 6 pixels.
    const double scale = std::max(0.25, h / 1080.0);
    QFont font;
    font.setPixelSize(std::max(6, int(kTextPixels[t.fontSize] * scale)));
    font.setWeight(t.fontWeight == 0 ? QFont::Normal : t.fontWeight == 1 ? QFont::Bold : QFont::Black);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const double margin = 8 * scale, barHeight = std::max(2.0, kTextPixels[t.scaleSize] * scale / 4);
    double blockW = 0, blockH = 0;
    for (const Line& l : lines) {
        blockW = std::max({blockW, metrics.horizontalAdvance(l.text), l.bar});
        // This height must match what the drawing loop adds to y for each line, or the background
        // and bottom placement would no longer fit the text.
        blockH += metrics.height() + (l.bar > 0 ? barHeight + 2 * scale : 0);
    }
    // Positions 1 to 4 are top left, top right, bottom left and bottom right. Lines start at the
    // block's left edge in all of them.
    const bool right = t.position == 2 || t.position == 4;
    const bool bottom = t.position == 3 || t.position == 4;
    const double x0 = right ? w - margin - blockW : margin;
    double y = bottom ? h - margin - blockH : margin;
    if (t.background != 0) {
        p.fillRect(QRectF(x0 - margin / 2, y - margin / 2, blockW + margin, blockH + margin),
                   t.background == 1 ? Qt::black : Qt::white);
    }
    for (const Line& l : lines) {
        if (l.bar > 0) {
            p.fillRect(QRectF(x0, y, l.bar, barHeight), l.colour);
            y += barHeight + 2 * scale;
        }
        p.setPen(l.colour);
        // drawText takes the baseline, so the ascent is added to the line's top.
        p.drawText(QPointF(x0, y + metrics.ascent()), l.text);
        y += metrics.height();
    }
}

} // namespace

void DrawOverlays(QPainter& painter, const OverlaySnapshot& overlays, int imageWidth, int imageHeight, bool antialias)
{
    if (imageWidth <= 0 || imageHeight <= 0 || !overlays.IsActive())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, antialias);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    DrawWater(painter, overlays.water, imageWidth, imageHeight);
    DrawMarker(painter, overlays, imageWidth, imageHeight);
    DrawTextBlock(painter, overlays, imageWidth, imageHeight);
    painter.restore();
}

// Returns the mean squared brightness gradient over a grid of sample points; sharper edges give a
// higher value. Each gradient is the difference between the two direct neighbours, so border
// pixels are left out and a frame under 3 pixels on a side gives 0.
double MeasureClarity(const Picture& frame)
{
    const int w = frame.Width(), h = frame.Height();
    if (w < 3 || h < 3)
        return 0;
    // About 40 000 samples whatever the size.
    const int step = std::max(1, int(std::sqrt(double(w) * h / 40000.0)));
    const bool wide = frame.BitsPerChannel() == 16;
    auto grey = [&](int x, int y) -> double {
        const std::uint8_t* row = frame.Row(y);
        if (wide) {
            const auto* q = reinterpret_cast<const std::uint16_t*>(row) + x * 3;
            // 65535 / 257 is 255, which brings 16-bit frames to the 8-bit range so that both
            // depths give comparable results.
            return Luma(q[0], q[1], q[2]) / 257.0;
        }
        return Luma(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
    };
    double sum = 0;
    std::int64_t n = 0;
    for (int y = 1; y + 1 < h; y += step)
        for (int x = 1; x + 1 < w; x += step) {
            const double gx = grey(x + 1, y) - grey(x - 1, y);
            const double gy = grey(x, y + 1) - grey(x, y - 1);
            sum += gx * gx + gy * gy;
            ++n;
        }
    return n ? sum / n : 0;
}

} // namespace velcor
