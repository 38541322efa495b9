// Drawing of the point-list objects and of the per-segment length labels.

#include "measure/objects/HitGeometry.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/Poly.h"
#include "measure/objects/Rect.h"
#include "measure/objects/ShapeLabels.h"
#include "platform/Dpi.h"
#include "platform/WinTypes.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

QColor PolyDrawColourOf(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// MulDiv rounds to the nearest pixel instead of truncating, so x = 5 at zoom 3/2 becomes 8.
std::vector<QPoint> PolyDrawZoomed(const std::vector<QPoint>& points, int num, int den)
{
    std::vector<QPoint> out;
    out.reserve(points.size());
    for (const QPoint& p : points)
        out.emplace_back(MulDiv(p.x(), num, den), MulDiv(p.y(), num, den));
    return out;
}

} // namespace

// Works on zoomed copies and leaves the stored vertices alone. The pen and brush must already be
// set on the painter, which DrawGdi does before calling.
void Poly::DrawShape(QPainter* dc)
{
    const int num = ZoomNum();
    const int den = ZoomDen();
    const std::vector<QPoint> outer = PolyDrawZoomed(vertices, num, den);
    const int n = int(outer.size());
    switch (typeId) {
    case PolyType::Polygon:
    case PolyType::FreePolygon:
        dc->drawPolygon(outer.data(), n, Qt::OddEvenFill);
        if (typeId == PolyType::Polygon && (polyFlags & kPolyCrosses))
            DrawVertexCrossesGdi(dc, outer.data(), n, logpen);
        break;
    case PolyType::Hollowness: {
        dc->drawPolygon(outer.data(), n, Qt::OddEvenFill);
        const std::vector<QPoint> inner = PolyDrawZoomed(vertices2, num, den);
        if (!inner.empty())
            dc->drawPolygon(inner.data(), int(inner.size()), Qt::OddEvenFill);
        break;
    }
    case PolyType::Rect3:
        if (n >= 3) {
            // The fourth corner completes the parallelogram: (0,0), (10,0), (10,5) give (0,5).
            // Taking it from the zoomed corners keeps opposite sides equal to the pixel.
            const QPoint corners[4] = {outer[0], outer[1], outer[2], outer[0] + outer[2] - outer[1]};
            dc->drawPolygon(corners, 4, Qt::OddEvenFill);
        } else if (n == 2) {
            dc->drawLine(outer[0], outer[1]);
        }
        break;
    case PolyType::Ellipse:
        // The clicked points get crosses whatever polyFlags holds, so they show even while there
        // is no valid fit and thus no curve.
        DrawVertexCrossesGdi(dc, outer.data(), n, logpen);
        if (fitValid) {
            const int a = int(semiMajor * num / den);
            const int b = int(semiMinor * num / den);
            dc->save();
            // The painter applies the last transform first: the ellipse turns about its own centre
            // and is then moved into place. Orientation is in radians, while rotate takes degrees.
            dc->translate(center.x() * num / den, center.y() * num / den);
            dc->rotate(orientation * 180.0 / std::numbers::pi);
            // The outline covers -A to one pixel short of A, as the system draws it.
            dc->drawEllipse(QRect(QPoint(-a, -b), QPoint(a - 1, b - 1)));
            dc->restore();
        }
        break;
    default:
        if (n >= 2)
            dc->drawPolyline(outer.data(), n);
        if (typeId == PolyType::LineMulti
            || ((typeId == PolyType::Curve || typeId == PolyType::CurveClicks) && (polyFlags & kPolyCrosses)))
            DrawVertexCrossesGdi(dc, outer.data(), n, logpen);
        break;
    }
}

// Returns false only when there is no painter or no vertex. Labels come after the restore, so the
// shape's pen, brush and antialiasing setting do not carry over to them, and they lie on top.
bool Poly::DrawGdi(QPainter* dc, bool plain)
{
    if (!dc || vertices.empty())
        return false;
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    dc->setPen(CreateZoomedPen());
    dc->setBrush(bBrush ? QBrush(PolyDrawColourOf(logbrush.color)) : QBrush(Qt::NoBrush));
    DrawShape(dc);
    dc->restore();
    DrawLabelGdi(dc, plain);
    return true;
}

void Poly::DrawD2D(QPainter* target, QBrush*, bool plain)
{
    DrawGdi(target, plain);
}

void Poly::DrawSegmentLabels(QPainter* dc, bool plain)
{
    if (typeId != PolyType::CurveClicks && typeId != PolyType::LineMulti)
        return;
    if (vertices.size() < 2 || !IsMeasurable() || !HasLabelItem(13, labelMix))
        return;
    const int num = ZoomNum();
    const int den = ZoomDen();
    const double s = GetPixelsPerUnit();
    const bool calibrated = IsCalibrated();
    for (std::size_t i = 0; i + 1 < vertices.size(); ++i) {
        const QPoint& a = vertices[i];
        const QPoint& b = vertices[i + 1];
        // Measured on the unzoomed vertices, so the value does not depend on the zoom: (0,0) to
        // (30,40) at 10 pixels per unit gives 5.
        QString text = FormatSingle(std::hypot(double(b.x()) - a.x(), double(b.y()) - a.y()) / s);
        AppendLengthUnit(text, calibrated);
        // The offset is added in image pixels before zooming, so it grows with the zoom.
        const QPoint at = (labelpos == 1 ? a : QPoint((a.x() + b.x()) / 2, (a.y() + b.y()) / 2)) + labelOffset;
        QPoint anchor(MulDiv(at.x(), num, den), MulDiv(at.y(), num, den));
        // This gap is added after zooming and depends on the screen alone: 4 pixels at 96 DPI, 8
        // at 192.
        if (labelpos != 1)
            anchor.rx() += MulDiv(4, ScreenDpiX(), 96);
        DrawLabelTextGdi(*this, dc, text, anchor, kLabelLeftMiddle, plain);
    }
}

// The segment labels do not affect the result, which is the base class's.
bool Poly::DrawLabelGdi(QPainter* dc, bool plain)
{
    if (dc)
        DrawSegmentLabels(dc, plain);
    return Shape::DrawLabelGdi(dc, plain);
}

bool Poly::DrawLabelD2D(QPainter* target, QBrush*, bool plain)
{
    return DrawLabelGdi(target, plain);
}
