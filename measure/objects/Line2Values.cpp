// What the parallel and perpendicular line objects measure: lengths, distances,
// the centre lines of the four-line form, the list distances, the result rows and
// the label texts.

#include "measure/objects/Line2.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/HitGeometry.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/ShapeLabels.h"
#include "measure/objects/ShapeRows.h"
#include "platform/WinTypes.h"

#include <cmath>

namespace {

double Line2ValuesLength(const QPoint& a, const QPoint& b)
{
    return std::hypot(double(b.x()) - a.x(), double(b.y()) - a.y());
}

QPointF Line2ValuesMid(const QPointF& a, const QPointF& b)
{
    return (a + b) / 2.0;
}

QString T(const char* key)
{
    return parlo_string(QLatin1String(key));
}

// Whether one end of the second line lies on the same side of the line through
// the two first points as the far ends do (see PairFirstLines).
bool PairLines(const QPoint& p0, const QPoint& p1, const QPoint& p2, const QPoint& p3)
{
    double c = 0.0;
    if (p0.x() == p2.x()) {
        c = double(p1.x() - p0.x()) * double(p3.x() - p0.x());
    } else if (p0.y() == p2.y()) {
        c = double(p1.y() - p0.y()) * double(p3.y() - p0.y());
    } else {
        const double f = double(p2.y() - p0.y()) / double(p2.x() - p0.x());
        const double g = p0.y() - p0.x() * f;
        c = (p3.y() - (p3.x() * f + g)) * (p1.y() - (p1.x() * f + g));
    }
    return c >= 0.0;
}

} // namespace

bool Line2::PairFirstLines() const
{
    return PairLines(pt[0], pt[1], pt[2], pt[3]);
}

bool Line2::PairSecondLines() const
{
    return PairLines(pt2[0], pt2[1], pt2[2], pt2[3]);
}

void Line2::CentreLine(int pair, QPointF& from, QPointF& to) const
{
    const int base = pair == 0 ? 0 : 4;
    const bool straight = pair == 0 ? PairFirstLines() : PairSecondLines();
    const QPointF a0(P(base)), a1(P(base + 1)), b0(P(base + 2)), b1(P(base + 3));
    from = Line2ValuesMid(a0, straight ? b0 : b1);
    to = Line2ValuesMid(a1, straight ? b1 : b0);
}

bool Line2::GetVertical4Foot(QPointF& out) const
{
    if (subKind != Line2SubKind::Vertical4 || pointCount != 4)
        return false;
    out = FootOfPerpendicularD(QPointF(pt[2]), QPointF(pt[0]), QPointF(pt[1]));
    return true;
}

// --- Values ----------------------------------------------------------------------------

int Line2::GetPoints(std::vector<double>& out) const
{
    out.clear();
    const double s = GetPixelsPerUnit();
    switch (subKind) {
    case Line2SubKind::Parallel2:
    case Line2SubKind::Vertical4:
    case Line2SubKind::Vertical3:
        for (int i = 0; i < std::min(pointCount, 4); ++i) {
            out.push_back(pt[i].x() / s);
            out.push_back(pt[i].y() / s);
        }
        return std::min(pointCount, 4);
    case Line2SubKind::Parallel4: {
        if (pointCount != 8)
            return 0;
        for (int pair = 0; pair < 2; ++pair) {
            QPointF a, b;
            CentreLine(pair, a, b);
            for (const QPointF& p : {a, b}) {
                out.push_back(p.x() / s);
                out.push_back(p.y() / s);
            }
        }
        return 4;
    }
    default: return 0;
    }
}

bool Line2::GetLength(double& out) const
{
    const double s = GetPixelsPerUnit();
    switch (subKind) {
    case Line2SubKind::Parallel2:
    case Line2SubKind::Vertical4:
    case Line2SubKind::ProfileDegree:
    case Line2SubKind::FlatnessRatio:
        if (pointCount < 2)
            return false;
        out = Line2ValuesLength(pt[0], pt[1]) / s;
        return true;
    case Line2SubKind::Vertical3:
        if (pointCount < 3 || (pointCount == 3 && pt[2] == pt[3]))
            return false;
        out = Line2ValuesLength(pt[2], pt[3]) / s;
        return true;
    case Line2SubKind::VerticalAny:
        if (pointList.size() < 2)
            return false;
        out = Line2ValuesLength(pointList[0], pointList[1]) / s;
        return true;
    default: return false;
    }
}

bool Line2::GetSecondLength(double& out) const
{
    switch (subKind) {
    case Line2SubKind::Parallel2:
    case Line2SubKind::Vertical4:
    case Line2SubKind::ProfileDegree:
    case Line2SubKind::FlatnessRatio:
        if (pointCount != 4)
            return false;
        out = Line2ValuesLength(pt[2], pt[3]) / GetPixelsPerUnit();
        return true;
    default: return false;
    }
}

bool Line2::GetAngle(double& radians) const
{
    if (IsListKind()) {
        if (pointList.size() < 2)
            return false;
        radians = LineAngle(pointList[0], pointList[1]);
        return true;
    }
    if (subKind == Line2SubKind::ProfileDegree || subKind == Line2SubKind::FlatnessRatio || pointCount < 2)
        return false;
    radians = LineAngle(pt[0], pt[1]);
    return true;
}

bool Line2::GetSecondAngle(double& radians) const
{
    if ((subKind != Line2SubKind::Vertical4 && subKind != Line2SubKind::Vertical3) || pointCount != 4)
        return false;
    radians = LineAngle(pt[2], pt[3]);
    return true;
}

bool Line2::GetEndPointA(double& x, double& y) const
{
    if (subKind != Line2SubKind::Vertical3 || pointCount != 4)
        return false;
    const double s = GetPixelsPerUnit();
    x = pt[2].x() / s;
    y = pt[2].y() / s;
    return true;
}

bool Line2::GetEndPointB(double& x, double& y) const
{
    if (subKind != Line2SubKind::Vertical3 || pointCount != 4)
        return false;
    const double s = GetPixelsPerUnit();
    x = pt[3].x() / s;
    y = pt[3].y() / s;
    return true;
}

bool Line2::ListDistancePixels(unsigned index, double& out) const
{
    if (!IsListKind() || std::size_t(index) + 2 >= pointList.size())
        return false;
    const QPointF a(pointList[0]), b(pointList[1]);
    const QPointF v(pointList[index + 2]);
    if (subKind == Line2SubKind::VerticalAny || index == 0 || (lineFlags & kLine2Cumulative)) {
        out = PointLineDistance(v, a, b);
        return true;
    }
    const QPointF shift = QPointF(pointList[index + 1]) - Line2ValuesMid(a, b);
    out = PointLineDistance(v, a + shift, b + shift);
    return true;
}

bool Line2::GetListDimension(unsigned index, QPointF& from, QPointF& to, QPointF& ref0, QPointF& ref1) const
{
    double d = 0.0;
    if (!ListDistancePixels(index, d))
        return false;
    ref0 = QPointF(pointList[0]);
    ref1 = QPointF(pointList[1]);
    if (subKind == Line2SubKind::ParallelAny && index > 0 && !(lineFlags & kLine2Cumulative)) {
        const QPointF shift = QPointF(pointList[index + 1]) - Line2ValuesMid(ref0, ref1);
        ref0 += shift;
        ref1 += shift;
    }
    from = QPointF(pointList[index + 2]);
    to = FootOfPerpendicularD(from, ref0, ref1);
    return true;
}

bool Line2::GetDistance(double& out) const
{
    const double s = GetPixelsPerUnit();
    switch (subKind) {
    case Line2SubKind::Parallel2:
        if (pointCount != 4 || pt[0] == pt[1] || pt[2] == pt[3])
            return false;
        out = ParallelLineDistance(pt[0], pt[1], pt[2], pt[3]) / s;
        return true;
    case Line2SubKind::Parallel4: {
        if (pointCount != 8)
            return false;
        QPointF a0, a1, b0, b1;
        CentreLine(0, a0, a1);
        CentreLine(1, b0, b1);
        // Doubled coordinates (end-point sums) are whole numbers.
        const auto twice = [](const QPointF& p) { return QPoint(int(std::lround(2 * p.x())), int(std::lround(2 * p.y()))); };
        if (twice(a0) == twice(a1) || twice(b0) == twice(b1))
            return false;
        out = ParallelLineDistance(twice(a0), twice(a1), twice(b0), twice(b1)) / 2.0 / s;
        return true;
    }
    case Line2SubKind::Parallel3:
        if (pointCount != 3)
            return false;
        out = PointLineDistance(QPointF(pt[2]), QPointF(pt[0]), QPointF(pt[1])) / s;
        return true;
    case Line2SubKind::ParallelAny:
        if (pointList.size() < 3)
            return false;
        out = PointLineDistance(QPointF(pointList.back()), QPointF(pointList[0]), QPointF(pointList[1])) / s;
        return true;
    case Line2SubKind::VerticalAny: {
        if (pointList.size() < 4)
            return false;
        double sum = 0.0;
        for (unsigned i = 0; i + 2 < pointList.size(); ++i) {
            double d = 0.0;
            ListDistancePixels(i, d);
            sum += d;
        }
        out = sum / s;
        return true;
    }
    default: return false;
    }
}

unsigned Line2::GetSegmentCount() const
{
    return IsListKind() && pointList.size() >= 3 ? unsigned(pointList.size() - 2) : 0;
}

bool Line2::GetSegmentLength(unsigned index, double& out) const
{
    const unsigned n = GetSegmentCount();
    if (n == 0)
        return false;
    if (index == unsigned(-1))
        index = n - 1;
    double d = 0.0;
    if (!ListDistancePixels(index, d))
        return false;
    out = d / GetPixelsPerUnit();
    return true;
}

bool Line2::GetMeanSegmentLength(double& out) const
{
    if (IsListKind()) {
        const unsigned n = GetSegmentCount();
        if (n < 2)
            return false;
        double sum = 0.0;
        for (unsigned i = 0; i < n; ++i) {
            double d = 0.0;
            GetSegmentLength(i, d);
            sum += d;
        }
        out = sum / n;
        return true;
    }
    double first = 0.0;
    double second = 0.0;
    if (!GetLength(first) || !GetSecondLength(second))
        return false;
    out = (first + second) / 2.0;
    return true;
}

// --- Labels ----------------------------------------------------------------------------------

bool Line2::FormatLabelText(QString& out) const
{
    out.clear();
    const bool calibrated = IsCalibrated();
    if (subKind == Line2SubKind::ProfileDegree) {
        if (HasLabelItem(16, labelMix) && FormatLengthDifference(out) && MeasureOptions().showUnit)
            out += u'%';
    } else if (subKind == Line2SubKind::FlatnessRatio) {
        if (HasLabelItem(18, labelMix))
            FormatLengthRatio(out);
    } else if (IsListKind()) {
        QString value;
        if (HasLabelItem(2, labelMix) && FormatLength(value)) {
            AppendLengthUnit(value, calibrated);
            AppendLabelValue(*this, out, value, "ids_sheet5");
        }
        if (HasLabelItem(21, labelMix) && FormatDistance(value)) {
            AppendLengthUnit(value, calibrated);
            AppendLabelValue(*this, out, value, "ids_ttldistance");
        }
        if (HasLabelItem(22, labelMix) && FormatMeanSegmentLength(value)) {
            AppendLengthUnit(value, calibrated);
            AppendLabelValue(*this, out, value, "ids_avgdistance");
        }
    }
    return !out.isEmpty();
}

int Line2::GetLabelAnchor(QPoint& out) const
{
    QPoint at;
    if (subKind == Line2SubKind::ProfileDegree || subKind == Line2SubKind::FlatnessRatio) {
        if (pointCount < 1)
            return kLabelNone;
        at = pt[0];
    } else if (IsListKind()) {
        if (pointList.empty())
            return kLabelNone;
        at = pointList[0];
    } else {
        return kLabelNone;
    }
    at += labelOffset;
    out = QPoint(MulDiv(at.x(), ZoomNum(), ZoomDen()), MulDiv(at.y(), ZoomNum(), ZoomDen()));
    return kLabelBottomLeft;
}

// --- Details ---------------------------------------------------------------------------------

namespace {

QString SlopeText(const QPoint& a, const QPoint& b, bool listed)
{
    if (a.x() == b.x())
        return listed ? QStringLiteral("NA, ") : T("ids_na");
    const double slope = -(double(a.y()) - b.y()) / (double(a.x()) - b.x());
    return listed ? FormatLeadingItem(slope) : FormatSingle(slope);
}

} // namespace

bool Line2::GetDetails(ShapeDetails* details, bool useCache)
{
    if (!details)
        return false;
    const bool list = IsListKind();
    if (details->WantsProperties()) {
        QString shortName;
        ShortenForDisplay(shortName, name, false);
        ShapeDetailsAddText(details, PropertyId::Name, shortName);
        AddLabelItemsProperty(*this, details);
        AddPenProperties(*this, details, Line2DefaultsFor(Context().defaults, subKind).logpen.color);
        const bool aux = subKind != Line2SubKind::ProfileDegree && subKind != Line2SubKind::FlatnessRatio &&
                         subKind != Line2SubKind::Parallel3;
        if (aux) {
            details->AddProperty(kLine2AuxShownProperty, auxShown);
            details->AddProperty4(kLine2AuxWidthProperty, auxPen.width.x(), 0, 8);
            details->AddProperty3(kLine2AuxColorProperty, int(auxPen.color),
                                  int(Line2DefaultsFor(Context().defaults, subKind).logpenx.color));
            details->AddProperty4(kLine2AuxStyleProperty, int(auxPen.style), 0, 4);
        }
        if (subKind == Line2SubKind::ParallelAny)
            details->AddProperty(kLine2CumulativeProperty, (lineFlags & kLine2Cumulative) ? 1 : 0);
    }
    if (details->WantsRows()) {
        switch (subKind) {
        case Line2SubKind::Vertical4: {
            AddLengthRow(*this, details, T("ids_sheet5"));
            QPointF foot;
            if (GetVertical4Foot(foot)) {
                const double s = GetPixelsPerUnit();
                AddPointRowD(*this, details, T("ids_foot"), foot / s);
            }
            break;
        }
        case Line2SubKind::Parallel4: break;
        case Line2SubKind::Parallel3: AddDistanceRow(*this, details, T("ids_sheet9")); break;
        case Line2SubKind::VerticalAny:
            AddLengthRow(*this, details, T("ids_sheet5"));
            AddDistanceRow(*this, details, T("ids_ttldistance"));
            break;
        case Line2SubKind::ParallelAny: AddDistanceRow(*this, details, T("ids_ttldistance")); break;
        default: AddLengthRow(*this, details, T("ids_sheet5")); break;
        }
        if (subKind == Line2SubKind::FlatnessRatio) {
            QString text;
            details->AddRow(T("ids_fratio"), FormatLengthRatio(text) ? text : T("ids_na"), RowKind::FlatnessRatio);
        } else if (subKind == Line2SubKind::ProfileDegree) {
            QString text;
            details->AddRow(T("ids_pdegree"), FormatLengthDifference(text) ? text : T("ids_na"),
                            RowKind::ProfileDegree);
        }
        if (subKind == Line2SubKind::Parallel2 || subKind == Line2SubKind::Parallel4)
            AddDistanceRow(*this, details, T("ids_sheet9"));
        if (list) {
            AddMeanSegmentLengthRow(*this, details, T("ids_avgdistance"));
            AddSegmentLengthDeviationRow(*this, details);
            details->AddObjectRow(this, T("ids_segdistance"), RowKind::SegmentLengths);
        }
        if (subKind != Line2SubKind::ProfileDegree && subKind != Line2SubKind::FlatnessRatio) {
            AddAngleRows(*this, details);
            if ((subKind == Line2SubKind::Vertical4 || subKind == Line2SubKind::Vertical3) && pointCount == 4) {
                const QString text = SlopeText(pt[0], pt[1], true) + SlopeText(pt[2], pt[3], false);
                details->AddRow(T("ids_slope"), text, RowKind::Slope);
            } else if (list ? pointList.size() >= 2 : pointCount >= 2) {
                const QPoint a = list ? pointList[0] : pt[0];
                const QPoint b = list ? pointList[1] : pt[1];
                AddSlopeRow(details, QPointF(b - a));
            }
        }
    }
    if (details->WantsPoints()) {
        if (list) {
            const QString format = T("ids_pointname");
            for (std::size_t i = 0; i < pointList.size(); ++i)
                details->AddPoint(QString(format).replace(QLatin1String("%d"), QString::number(i + 1)), pointList[i]);
        } else {
            const int n = subKind == Line2SubKind::Parallel4 ? std::min(pointCount, 8) : std::min(pointCount, 4);
            for (int i = 0; i < n; ++i) {
                const bool foot = subKind == Line2SubKind::Vertical3 && i == 3;
                const QString label = foot ? T("ids_foot")
                                           : IndexedName(T(i % 2 == 0 ? "ids_sheet7" : "ids_sheet8"), i / 2 + 1);
                details->AddPoint(label, P(i));
            }
        }
    }
    return Shape::GetDetails(details, useCache);
}
