#include "measure/objects/Shape.h"

#include "measure/layers/LayerSet.h"
#include "measure/settings/MeasureSettings.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

double PickTolerance = 3.2;
int AngleMarkerRadius = 13;

namespace {

// Mean and sample deviation of the values of a counted getter.
template <typename Get>
bool Mean(unsigned n, Get get, double& out)
{
    if (n == 0)
        return false;
    double sum = 0.0;
    for (unsigned i = 0; i < n; ++i) {
        double v = 0.0;
        get(i, v);
        sum += v;
    }
    out = sum / n;
    return true;
}

template <typename Get>
bool Deviation(unsigned n, Get get, double& out)
{
    if (n < 2)
        return false;
    double mean = 0.0;
    Mean(n, get, mean);
    double squares = 0.0;
    for (unsigned i = 0; i < n; ++i) {
        double v = 0.0;
        get(i, v);
        squares += (mean - v) * (mean - v);
    }
    out = std::sqrt(squares / (n - 1));
    return true;
}

} // namespace

Shape::Shape(int typeId_) : typeId(typeId_) {}

Shape::Shape(int typeId_, const ShapeRect& bounds_) : bounds(bounds_), typeId(typeId_) {}

Shape::~Shape() = default;

// --- Slots ---------------------------------------------------------------------

int Shape::GetTypeId() const { return typeId; }
void Shape::ResetData() {}

void Shape::GetGeometry(ShapeGeometry* geometry) const
{
    if (!geometry)
        return;
    QString text;
    GetName(text);
    geometry->name = text.left(kShapeNameMax);
}

void Shape::DrawHandlesD2D(QPainter*, QBrush*) {}
void Shape::DrawHandlesGdi(QPainter*) {}
int Shape::GetHandleCount() const { return 8; }

void Shape::GetHandlePos(QPointF& out, int handle) const
{
    const double midX = (bounds.left + bounds.right) / 2.0;
    const double midY = (bounds.top + bounds.bottom) / 2.0;
    switch (handle) {
    case 1: out = QPointF(bounds.left, bounds.top); break;
    case 2: out = QPointF(midX, bounds.top); break;
    case 3: out = QPointF(bounds.right, bounds.top); break;
    case 4: out = QPointF(bounds.right, midY); break;
    case 5: out = QPointF(bounds.right, bounds.bottom); break;
    case 6: out = QPointF(midX, bounds.bottom); break;
    case 7: out = QPointF(bounds.left, bounds.bottom); break;
    case 8: out = QPointF(bounds.left, midY); break;
    default: break;
    }
}

void Shape::GetHandleRect(QRectF& out, int) const { out = QRectF(); }

bool Shape::HitTest(const QPoint& p) const
{
    // The box of bounds widened by the pick tolerance in image pixels.
    double zoom = 1.0;
    if (const LayerSet* set = Set(); set && set->selection && set->selection->zoomDen != 0)
        zoom = double(set->selection->zoomNum) / set->selection->zoomDen;
    const double tolerance = zoom > 0 ? PickTolerance / zoom : PickTolerance;
    const ShapeRect r = bounds.Normalized();
    return p.x() >= r.left - tolerance && p.x() <= r.right + tolerance && p.y() >= r.top - tolerance
           && p.y() <= r.bottom + tolerance;
}

bool Shape::IsInsideRect(const ShapeRect& rect) const
{
    const ShapeRect outer = rect.Normalized();
    const ShapeRect inner = bounds.Normalized();
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top
           && inner.bottom <= outer.bottom;
}

bool Shape::HitTestLabel(const QPoint& p, int* part) const
{
    if (labelRect.IsEmpty())
        return false;
    // The label rectangle's right and bottom edges lie outside it, as the system's.
    if (p.x() < labelRect.left || p.x() >= labelRect.right || p.y() < labelRect.top || p.y() >= labelRect.bottom)
        return false;
    if (part)
        *part = 0;
    return true;
}

int Shape::HitTestPart(const QPoint&) const { return -1; }

bool Shape::ClampOffset(int& dx, int& dy) const
{
    const LayerSet* set = Set();
    if (!set || set->imageRect.IsEmpty())
        return true;
    const ShapeRect r = bounds.Normalized();
    const ShapeRect& image = set->imageRect;
    dx = std::clamp(dx, image.left - r.left, std::max(image.left - r.left, image.right - r.right));
    dy = std::clamp(dy, image.top - r.top, std::max(image.top - r.top, image.bottom - r.bottom));
    return true;
}

int Shape::HitTestHandle(const QPoint&, bool) const { return 0; }
void Shape::BeginHandleDrag(int, unsigned) {}

void Shape::DragHandle(int handle, int x, int y, unsigned flags)
{
    // Each handle owns the edges it lies on.
    if (handle == 1 || handle == 7 || handle == 8)
        bounds.left = x;
    if (handle == 3 || handle == 4 || handle == 5)
        bounds.right = x;
    if (handle == 1 || handle == 2 || handle == 3)
        bounds.top = y;
    if (handle == 5 || handle == 6 || handle == 7)
        bounds.bottom = y;
    if (layer)
        layer->OnShapeChanged(this);
    InvalidateResults((flags & (kShapeFlagForce | kShapeFlagKeyboard)) == 0, layer != nullptr);
}

void Shape::TrackCreation(const QPoint&, unsigned) {}
bool Shape::AddCreationPoint(const QPoint&, unsigned) { return false; }

void Shape::Move(int dx, int dy, unsigned flags)
{
    ClampOffset(dx, dy);
    bounds.left += dx;
    bounds.right += dx;
    bounds.top += dy;
    bounds.bottom += dy;
    if (layer)
        layer->OnShapeChanged(this);
    // A drag step keeps the cached results; the end of a move drops them.
    InvalidateResults((flags & (kShapeFlagForce | kShapeFlagKeyboard)) == 0, layer != nullptr);
}

void Shape::MovePart(int, int, int, unsigned) {}

void Shape::MoveLabel(int dx, int dy, int)
{
    labelOffset += QPoint(dx, dy);
    if (layer)
        layer->OnShapeChanged(this);
}

QCursor Shape::GetHandleCursor(int handle) const
{
    switch (handle) {
    case 1:
    case 5: return QCursor(Qt::SizeFDiagCursor);
    case 2:
    case 6: return QCursor(Qt::SizeVerCursor);
    case 3:
    case 7: return QCursor(Qt::SizeBDiagCursor);
    case 4:
    case 8: return QCursor(Qt::SizeHorCursor);
    default: return QCursor(Qt::ArrowCursor);
    }
}

void Shape::ShiftOrigin(int dx, int dy)
{
    bounds.left -= dx;
    bounds.right -= dx;
    bounds.top -= dy;
    bounds.bottom -= dy;
}

// The records are written and read with the measurement block.
bool Shape::Write(std::uint8_t*&, int, int) const { return false; }
bool Shape::Read(const std::uint8_t*&, std::uint32_t, int) { return false; }

bool Shape::EditWithDialog() { return false; }
int Shape::GetPoints(std::vector<double>&) const { return 0; }
bool Shape::GetPartAreas(double&, double&) const { return false; }
bool Shape::GetArea(double&) const { return false; }
bool Shape::GetLength(double&) const { return false; }
bool Shape::GetAngle(double&) const { return false; }
bool Shape::GetEndPointA(double&, double&) const { return false; }
bool Shape::GetEndPointB(double&, double&) const { return false; }
bool Shape::GetCenter(double&, double&) const { return false; }
bool Shape::GetCenters(QPointF&, QPointF&) const { return false; }
bool Shape::GetRadius(double&) const { return false; }
bool Shape::GetRadii(double&, double&) const { return false; }
bool Shape::GetSecondLength(double&) const { return false; }
bool Shape::GetSecondAngle(double&) const { return false; }
bool Shape::GetDistance(double&) const { return false; }
bool Shape::GetWidth(double&) const { return false; }
bool Shape::GetHeight(double&) const { return false; }
bool Shape::GetEccentricity(double&) const { return false; }
unsigned Shape::GetSegmentCount() const { return 0; }
bool Shape::GetSegmentLength(unsigned, double&) const { return false; }
unsigned Shape::GetVertexAngleCount() const { return 0; }
bool Shape::GetVertexAngle(unsigned, double&) const { return false; }

bool Shape::GetMeanSegmentLength(double& out) const
{
    return Mean(GetSegmentCount(), [this](unsigned i, double& v) { return GetSegmentLength(i, v); }, out);
}

bool Shape::GetMeanVertexAngle(double& out) const
{
    return Mean(GetVertexAngleCount(), [this](unsigned i, double& v) { return GetVertexAngle(i, v); }, out);
}

bool Shape::GetSegmentLengthDeviation(double& out) const
{
    return Deviation(GetSegmentCount(), [this](unsigned i, double& v) { return GetSegmentLength(i, v); }, out);
}

bool Shape::GetVertexAngleDeviation(double& out) const
{
    return Deviation(GetVertexAngleCount(), [this](unsigned i, double& v) { return GetVertexAngle(i, v); }, out);
}

bool Shape::GetIntensityStats(IntensityStats&) const { return false; }


bool Shape::SetPoint(int index, const PointItem* item, char tag)
{
    if (!item || (index != 0 && index != 1))
        return false;
    int& x = index == 0 ? bounds.left : bounds.right;
    int& y = index == 0 ? bounds.top : bounds.bottom;
    const int newX = tag == 'Y' ? x : item->point.x();
    const int newY = tag == 'X' ? y : item->point.y();
    if (newX == x && newY == y)
        return false;
    x = newX;
    y = newY;
    if (layer)
        layer->OnShapeChanged(this);
    InvalidateResults(false, layer != nullptr);
    return true;
}

bool Shape::ApplyProperty(PropertyItem*) { return false; }
bool Shape::PushLua(lua_State*) { return false; }
bool Shape::DrawLabelD2D(QPainter*, QBrush*, bool) { return false; }
bool Shape::DrawLabelGdi(QPainter*, bool) { return false; }
int Shape::GetLabelAnchor(QPoint&) const { return 0; }
bool Shape::FormatLabelText(QString&) const { return false; }
bool Shape::IsMeasurable() const { return false; }
bool Shape::UsesCombinedLabel() const { return true; }
void Shape::DrawPartLabelsD2D(QPainter*, QBrush*, int, bool) {}
void Shape::DrawPartLabelsGdi(QPainter*, int, bool) {}
void Shape::ResetPartLabelRects() {}
void Shape::ReservedHook1(void*) {}
void Shape::ReservedHook2(void*) {}

float Shape::GetZoomedPenWidth() const
{
    double zoom = 1.0;
    if (const LayerSet* set = Set(); set && set->selection && set->selection->zoomDen != 0)
        zoom = double(set->selection->zoomNum) / set->selection->zoomDen;
    return float(std::max(1.0, logpen.width.x() * zoom));
}

QPen Shape::CreateZoomedPen() const
{
    const COLORREF c = logpen.color;
    QPen pen(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    pen.setWidthF(GetZoomedPenWidth());
    static constexpr Qt::PenStyle kStyles[5] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                                 Qt::DashDotDotLine};
    pen.setStyle(logpen.style < 5 ? kStyles[logpen.style] : Qt::SolidLine);
    return pen;
}

// --- Shared operations -----------------------------------------------------------

void Shape::CopyFrom(const Shape& other)
{
    ResetData();
    intensity = other.intensity;
    finished = other.finished;
    bounds = other.bounds;
    layer = other.layer;
    typeId = other.typeId;
    bPen = other.bPen;
    logpen = other.logpen;
    bBrush = other.bBrush;
    logbrush = other.logbrush;
    labelOffset = other.labelOffset;
    labelMix = other.labelMix;
    labelpos = other.labelpos;
    name = other.name;
    labelRect.SetEmpty();
}

bool Shape::GetName(QString& out) const
{
    out.clear();
    if (!name.isEmpty()) {
        out = name;
        return true;
    }
    if (!MeasureOptions().autoName || !layer)
        return false;
    const QString& prefix = GetObjectNamePrefix(NamePrefixSlot(GetKind()));
    if (prefix.isEmpty())
        return false;
    int counter = 1;
    for (const Shape* other : layer->shapes) {
        if (other == this) {
            out = prefix + QString::number(counter);
            return true;
        }
        // Objects named by the user still count.
        if (GetObjectNamePrefix(NamePrefixSlot(other->GetKind())) == prefix)
            ++counter;
    }
    return false;
}

void Shape::SetName(const QString& text)
{
    name = text.left(kShapeNameMax);
}

LayerSet* Shape::Set() const
{
    return layer ? layer->set : nullptr;
}

void Shape::Indices(int& layerIndex, int& shapeIndex) const
{
    layerIndex = -1;
    shapeIndex = -1;
    if (!layer)
        return;
    shapeIndex = layer->IndexOfShape(this);
    if (const LayerSet* set = layer->set) {
        const auto it = std::find(set->layers.begin(), set->layers.end(), layer);
        if (it != set->layers.end())
            layerIndex = int(it - set->layers.begin());
    }
}

void Shape::InvalidateResults(bool keepCaches, bool notify)
{
    if (!keepCaches) {
        resultCache.clear();
        intensity.count = -1;
        if (layer)
            if (ShapeGroup* group = layer->FindGroupOf(this))
                group->cache.clear();
    }
    if (notify && layer) {
        int layerIndex = -1;
        int shapeIndex = -1;
        Indices(layerIndex, shapeIndex);
        const MeasureChangeInfo info{keepCaches ? 1 : 0, 1, layerIndex, &shapeIndex};
        NotifyMeasurementChange(layer->set, MC_RESULTS, &info);
    }
}

void Shape::NotifyChange(int code)
{
    // An object outside any layer belongs to no set that could show the change.
    if (!layer)
        return;
    int layerIndex = -1;
    int shapeIndex = -1;
    Indices(layerIndex, shapeIndex);
    const MeasureChangeInfo info{0, 1, layerIndex, &shapeIndex};
    NotifyMeasurementChange(Set(), code, &info);
}

void Shape::FinishCreation(bool redraw)
{
    finished = true;
    if (redraw && layer)
        layer->OnShapeChanged(this);
    intensity.count = -1;
    resultCache.clear();
    NotifyChange(MC_VALUES);
}

void Shape::InvalidateView()
{
    if (LayerSet* set = Set())
        LayerSetInvalidate(set);
}

bool Shape::IsSelected() const
{
    const LayerSet* set = Set();
    if (!set || !set->currentLayer || !set->selection)
        return false;
    const auto& selected = set->selection->selected;
    return std::find(selected.begin(), selected.end(), this) != selected.end();
}
