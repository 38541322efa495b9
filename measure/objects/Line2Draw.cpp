// Drawing of the parallel and perpendicular line objects: their lines, the centre
// lines of the four-line form, extension and dimension lines with the auxiliary
// pen, the list distances and the per-part labels.

#include "measure/objects/Line2.h"

#include "measure/objects/HitGeometry.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/ShapeLabels.h"
#include "platform/WinTypes.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr double kVerticalEpsilon = 2.220446049250313e-16; // 2^-52
constexpr double kTiny = 1.1920928955078125e-7;            // 2^-23

QPointF Mid(const QPointF& a, const QPointF& b)
{
    return (a + b) / 2.0;
}

double Line2DrawSquared(const QPointF& a, const QPointF& b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    return dx * dx + dy * dy;
}

// Whether p lies beyond the ends of segment a-b, tested on x, or on y for a
// vertical segment.
bool Outside(const QPointF& p, const QPointF& a, const QPointF& b)
{
    if (std::abs(b.x() - a.x()) < kVerticalEpsilon)
        return p.y() < std::min(a.y(), b.y()) || p.y() > std::max(a.y(), b.y());
    return p.x() < std::min(a.x(), b.x()) || p.x() > std::max(a.x(), b.x());
}

// The nearer end of a segment to p (the first end on a tie).
QPointF NearerEnd(const QPointF& p, const QPointF& a, const QPointF& b)
{
    return Line2DrawSquared(p, b) < Line2DrawSquared(p, a) ? b : a;
}

} // namespace

bool Line2::GetDimensionLine(QPointF& m, QPointF& f, QPointF& r0, QPointF& r1, QPointF& t0, QPointF& t1) const
{
    double distance = 0.0;
    if (!GetDistance(distance))
        return false;
    if (subKind == Line2SubKind::Parallel2) {
        r0 = QPointF(pt[0]);
        r1 = QPointF(pt[1]);
        t0 = QPointF(pt[2]);
        t1 = QPointF(pt[3]);
    } else if (subKind == Line2SubKind::Parallel4) {
        CentreLine(0, r0, r1);
        CentreLine(1, t0, t1);
    } else {
        return false;
    }
    m = Mid(r0, r1);
    if (!partLabelOffset.isNull()) {
        const double dx = r1.x() - r0.x();
        const double dy = r1.y() - r0.y();
        if (std::abs(dx) < kTiny) {
            m.ry() += partLabelOffset.y();
        } else if (std::abs(dy) < kTiny) {
            m.rx() += partLabelOffset.x();
        } else if (std::abs(dx) > std::abs(dy)) {
            m.rx() += partLabelOffset.x();
            m.ry() = r0.y() + (m.x() - r0.x()) * dy / dx;
        } else {
            m.ry() += partLabelOffset.y();
            m.rx() = r0.x() + (m.y() - r0.y()) * dx / dy;
        }
    }
    f = FootOfPerpendicularD(m, t0, t1);
    return true;
}

void Line2::DrawLines(QPainter* dc)
{
    const int num = ZoomNum();
    const int den = ZoomDen();
    const auto z = [&](const QPoint& p) { return QPointF(MulDiv(p.x(), num, den), MulDiv(p.y(), num, den)); };
    const auto zf = [&](const QPointF& p) { return QPointF(p.x() * num / den, p.y() * num / den); };
    if (IsListKind()) {
        // A list read from an old record may be empty: nothing to draw.
        if (pointList.size() < 2)
            return;
        const QPointF a(pointList[0]), b(pointList[1]);
        dc->drawLine(z(pointList[0]), z(pointList[1]));
        for (std::size_t k = 2; k < pointList.size(); ++k) {
            const QPoint& v = pointList[k];
            if (subKind == Line2SubKind::ParallelAny) {
                const QPointF shift = QPointF(v) - Mid(a, b);
                dc->drawLine(zf(a + shift), zf(b + shift));
            } else {
                dc->drawLine(z(v), z(FootOfPerpendicular(v, pointList[0], pointList[1])));
            }
        }
        return;
    }
    const int n = std::min(pointCount, 8);
    const bool twoLines = subKind == Line2SubKind::Parallel2 || subKind == Line2SubKind::Vertical4 ||
                          subKind == Line2SubKind::ProfileDegree || subKind == Line2SubKind::FlatnessRatio;
    dc->drawLine(z(pt[0]), z(pt[1]));
    if (subKind == Line2SubKind::Parallel3) {
        if (pointCount == 3) {
            const QPointF shift = QPointF(pt[2]) - Mid(QPointF(pt[0]), QPointF(pt[1]));
            dc->drawLine(zf(QPointF(pt[0]) + shift), zf(QPointF(pt[1]) + shift));
        }
        return;
    }
    if (twoLines && n == 3)
        return;
    if (subKind == Line2SubKind::Vertical3) {
        if (n >= 3 && pt[2] != pt[3])
            dc->drawLine(z(pt[2]), z(pt[3]));
        return;
    }
    for (int i = 2; i + 1 < n; i += 2)
        dc->drawLine(z(P(i)), z(P(i + 1)));
}

void Line2::DrawAuxiliary(QPainter* dc)
{
    const int num = ZoomNum();
    const int den = ZoomDen();
    const auto zf = [&](const QPointF& p) { return QPointF(p.x() * num / den, p.y() * num / den); };
    const QPen own = dc->pen();
    const QPen aux = CreateZoomedShapePen(auxPen, num, den);
    const auto auxLine = [&](const QPointF& a, const QPointF& b) {
        dc->setPen(aux);
        dc->drawLine(zf(a), zf(b));
    };
    const auto extend = [&](const QPointF& p, const QPointF& a, const QPointF& b) {
        if (Outside(p, a, b))
            auxLine(NearerEnd(p, a, b), p);
    };
    // Centre lines.
    if (subKind == Line2SubKind::Parallel4 && auxShown && pointCount >= 4) {
        QPointF a, b;
        CentreLine(0, a, b);
        auxLine(a, b);
        if (pointCount == 8) {
            CentreLine(1, a, b);
            auxLine(a, b);
        }
    }
    // Extension lines.
    if (auxShown && subKind == Line2SubKind::Vertical4 && pointCount == 4) {
        QPointF x;
        GetVertical4Foot(x);
        extend(x, QPointF(pt[0]), QPointF(pt[1]));
        extend(x, QPointF(pt[2]), QPointF(pt[3]));
    }
    if (auxShown && subKind == Line2SubKind::Vertical3 && pointCount >= 3 && !(pointCount == 3 && pt[2] == pt[3])) {
        const QPointF a(pt[0]), b(pt[1]), p2(pt[2]);
        extend(QPointF(pt[3]), a, b);
        // The parallel copy of line A through P2, half its length on either side.
        const QPointF half = (b - a) / 2.0;
        if (pt[0].x() == pt[1].x() || pt[0].y() == pt[1].y() || std::hypot(half.x(), half.y()) > 0.0) {
            auxLine(p2, p2 + half);
            auxLine(p2, p2 - half);
        }
    }
    // Dimension lines.
    if (auxShown && (subKind == Line2SubKind::Parallel2 || subKind == Line2SubKind::Parallel4)) {
        QPointF m, f, r0, r1, t0, t1;
        if (GetDimensionLine(m, f, r0, r1, t0, t1)) {
            auxLine(m, f);
            extend(f, t0, t1);
            if (!partLabelOffset.isNull())
                extend(m, r0, r1);
        }
    }
    if (subKind == Line2SubKind::Parallel3 && pointCount == 3) {
        const QPointF a(pt[0]), b(pt[1]);
        const QPoint foot = FootOfPerpendicular(pt[2], pt[0], pt[1]);
        dc->setPen(own);
        dc->drawLine(zf(QPointF(pt[2])), zf(QPointF(foot)));
        if (Outside(QPointF(foot), a, b)) {
            dc->setPen(CreateZoomedDotPen(logpen, num, den));
            dc->drawLine(zf(NearerEnd(QPointF(foot), a, b)), zf(QPointF(foot)));
        }
    }
    if (IsListKind() && (auxShown || HasLabelItem(20, labelMix))) {
        const bool calibrated = IsCalibrated();
        const double s = GetPixelsPerUnit();
        for (unsigned i = 0; i + 2 < pointList.size(); ++i) {
            QPointF from, to, ref0, ref1;
            if (!GetListDimension(i, from, to, ref0, ref1))
                continue;
            if (auxShown) {
                if (subKind == Line2SubKind::ParallelAny)
                    auxLine(from, to);
                extend(to, ref0, ref1);
            }
            if (HasLabelItem(20, labelMix)) {
                double d = 0.0;
                ListDistancePixels(i, d);
                QString text = FormatSingle(d / s);
                AppendLengthUnit(text, calibrated);
                const QPointF at = (subKind == Line2SubKind::ParallelAny ? Mid(from, to) : from) + QPointF(labelOffset);
                DrawLabelTextGdi(*this, dc, text, QPoint(int(at.x() * num / den), int(at.y() * num / den)), kLabelLeftMiddle,
                                 true);
            }
        }
    }
    dc->setPen(own);
}

bool Line2::DrawGdi(QPainter* dc, bool plain)
{
    if (!dc)
        return false;
    if (PlacedCount() >= 2) {
        dc->save();
        dc->setRenderHint(QPainter::Antialiasing, false);
        dc->setPen(CreateZoomedPen());
        dc->setBrush(Qt::NoBrush);
        DrawLines(dc);
        DrawAuxiliary(dc);
        dc->restore();
    }
    return DrawLabelGdi(dc, plain);
}

void Line2::DrawD2D(QPainter* target, QBrush*, bool plain)
{
    DrawGdi(target, plain);
}

void Line2::DrawPartLabelsD2D(QPainter* target, QBrush*, int part, bool plain)
{
    DrawPartLabelsGdi(target, part, plain);
}

void Line2::DrawPartLabelsGdi(QPainter* dc, int, bool plain)
{
    if (UsesCombinedLabel() || !IsMeasurable())
        return;
    const int num = ZoomNum();
    const int den = ZoomDen();
    const bool calibrated = IsCalibrated();
    const auto zoomed = [&](const QPointF& p) {
        const QPointF at = p + QPointF(labelOffset);
        return QPoint(int(at.x() * num / den + 0.5), int(at.y() * num / den + 0.5));
    };
    QString name;
    const bool named = HasLabelItem(kLabelItemName, labelMix) && GetName(name) && !name.isEmpty();
    const auto withName = [&](const QString& value) { return named ? QStringLiteral("%1=%2").arg(name, value) : value; };

    if (subKind == Line2SubKind::Parallel2 || subKind == Line2SubKind::Parallel4 || subKind == Line2SubKind::Parallel3) {
        QPointF a, b;
        if (subKind == Line2SubKind::Parallel3) {
            a = QPointF(pt[2]);
            b = QPointF(FootOfPerpendicular(pt[2], pt[0], pt[1]));
        } else {
            QPointF r0, r1, t0, t1;
            if (!GetDimensionLine(a, b, r0, r1, t0, t1)) {
                a = QPointF(pt[0]);
                b = a;
            }
        }
        QString text;
        double distance = 0.0;
        if (HasLabelItem(4, labelMix) && GetDistance(distance)) {
            text = FormatSingle(distance);
            AppendLengthUnit(text, calibrated);
            text = withName(text);
        } else if (named) {
            text = name;
        }
        if (!text.isEmpty())
            labelRect = DrawLabelTextGdi(*this, dc, text, zoomed(Mid(a, b)), kLabelLeftMiddle, plain);
        return;
    }
    // VERTICAL4 and VERTICAL3: the length, and the second line's length.
    const bool lengths = HasLabelItem(2, labelMix);
    double length = 0.0;
    QString text;
    if (lengths && GetLength(length)) {
        text = FormatSingle(length);
        AppendLengthUnit(text, calibrated);
        text = withName(text);
    } else if (named) {
        text = name;
    }
    if (!text.isEmpty()) {
        if (subKind == Line2SubKind::Vertical3)
            labelRect = DrawLabelTextGdi(*this, dc, text, zoomed(Mid(QPointF(pt[2]), QPointF(pt[3]))), kLabelLeftMiddle, plain);
        else
            labelRect = DrawLabelTextGdi(*this, dc, text, zoomed(QPointF(pt[0])), kLabelBottomLeft, plain);
    }
    double second = 0.0;
    if (lengths && GetSecondLength(second)) {
        QString value = FormatSingle(second);
        AppendLengthUnit(value, calibrated);
        const QPointF at = QPointF(pt[2] + partLabelOffset);
        partLabelRect = DrawLabelTextGdi(*this, dc, value, QPoint(int(at.x() * num / den + 0.5), int(at.y() * num / den + 0.5)),
                                         kLabelBottomLeft, plain);
    }
}
