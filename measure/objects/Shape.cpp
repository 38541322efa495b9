/*
 * Holds what the objects of a measurement layer share: bounds with eight handles, a name, and the
 * notices that go out when something changes. The first group of methods gives plain answers based
 * on the bounds, or does nothing. The shared operations below work through the `layer` pointer,
 * from the object to its layer and on to the set, and most do nothing or return an empty answer
 * when it is null. Changes follow one order: the object's data first, then the layer, then the
 * cached results, and the notice last, so that a listener doesn't meet stale results.
 */
#include "measure/objects/Shape.h"

#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/MeasurementHooks.h"
#include "platform/Dpi.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// The drawing sizes of the objects at 96 dpi. They follow the screen rather than
// being kept scaled, so that nothing has to scale them before the first object
// is drawn.
constexpr double kPickTolerance96 = 3.2;
constexpr int kAngleMarkerRadius96 = 13;
constexpr int kHandleHalfSize96 = 3;
} // namespace

double ShapePickTolerance()
{
    // Stays fractional, unlike the two sizes below: at 144 dpi it is 3.2 * 144 / 96 = 4.8.
    return kPickTolerance96 * ScreenDpiX() / 96.0;
}

int ShapeAngleMarkerRadius()
{
    return DpiScaleX(kAngleMarkerRadius96);
}

int ShapeHandleHalfSize()
{
    return DpiScaleX(kHandleHalfSize96);
}


Shape::Shape(int typeId_) : typeId(typeId_) {}

Shape::Shape(int typeId_, const ShapeRect& bounds_) : bounds(bounds_), typeId(typeId_) {}

Shape::~Shape()
{
    // No tool may keep creating an object that is gone.
    ForgetToolShape(this);
}

// --- Slots ---------------------------------------------------------------------

int Shape::GetTypeId() const { return typeId; }
void Shape::ResetData() {}

void Shape::GetGeometry(ShapeGeometry* geometry) const
{
    if (!geometry)
        return;
    QString text;
    // Goes through GetName, so an automatic name is reported like one given by the user; without
    // either the field becomes empty.
    GetName(text);
    geometry->name = text.left(kShapeNameMax);
}

int Shape::GetHandleCount() const { return 8; }

void Shape::GetHandlePos(QPointF& out, int handle) const
{
    // Handles run clockwise from the top left corner, odd numbers on corners and even ones on
    // edges. The middles keep their halves: left 10 and right 31 give 20.5. The bounds are used as
    // stored, so after a drag across the opposite side handle 1 need not be the upper left one on
    // screen. Any other number leaves `out` untouched.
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

bool Shape::IsInsideRect(const ShapeRect& rect) const
{
    // Both rectangles are normalized first, since either may have been drawn from right to left or
    // upwards. Shared edges count as inside.
    const ShapeRect outer = rect.Normalized();
    const ShapeRect inner = bounds.Normalized();
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top
           && inner.bottom <= outer.bottom;
}

int Shape::HitTestPart(const QPoint&) const { return -1; }

void Shape::BeginHandleDrag(int, unsigned) {}

void Shape::TrackCreation(const QPoint&, unsigned) {}
bool Shape::AddCreationPoint(const QPoint&, unsigned) { return false; }

void Shape::MovePart(int, int, int, unsigned) {}

void Shape::ShiftOrigin(int dx, int dy)
{
    // The origin moves and the object stays put, so coordinates shrink by the shift: with dx 10, a
    // left edge of 50 becomes 40.
    bounds.left -= dx;
    bounds.right -= dx;
    bounds.top -= dy;
    bounds.bottom -= dy;
}

// The records are written and read with the measurement block.

bool Shape::EditWithDialog() { return false; }


bool Shape::SetPoint(int index, const PointItem* item, char tag)
{
    if (!item || (index != 0 && index != 1))
        return false;
    // Index 0 is the left/top point and index 1 the right/bottom one. The references write
    // straight into the bounds, which may end up with left greater than right.
    int& x = index == 0 ? bounds.left : bounds.right;
    int& y = index == 0 ? bounds.top : bounds.bottom;
    // A tag of 'X' or 'Y' takes over just that coordinate: with (10, 20) stored and an item at
    // (30, 40), 'X' gives (30, 20). Other tags take both.
    const int newX = tag == 'Y' ? x : item->point.x();
    const int newY = tag == 'X' ? y : item->point.y();
    // An unchanged point returns early, so the caches survive and no notice is sent.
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
int Shape::GetLabelAnchor(QPoint&) const { return 0; }
bool Shape::FormatLabelText(QString&) const { return false; }
bool Shape::IsMeasurable() const { return false; }
bool Shape::UsesCombinedLabel() const { return true; }
void Shape::DrawPartLabelsD2D(QPainter*, QBrush*, int, bool) {}
void Shape::DrawPartLabelsGdi(QPainter*, int, bool) {}
void Shape::ResetPartLabelRects() {}

// --- Shared operations -----------------------------------------------------------

void Shape::CopyFrom(const Shape& other)
{
    // Has to come first, or it could wipe what is copied below.
    ResetData();
    intensity = other.intensity;
    finished = other.finished;
    bounds = other.bounds;
    // The copy points to the same layer but is not entered in its list here. Until it is, GetName
    // finds no automatic name for it.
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
    const ObjectNamePrefixes& prefixes = Context().prefixes;
    const QString& prefix = prefixes.Get(NamePrefixSlot(GetKind()));
    if (prefix.isEmpty())
        return false;
    // The number is the object's place among those in the layer with the same prefix, so kinds
    // that share a prefix share one count. With prefixes L, C, L the third object is L2. Nothing
    // is stored: removing an earlier object renumbers the later ones.
    int counter = 1;
    for (const Shape* other : layer->shapes) {
        if (other == this) {
            out = prefix + QString::number(counter);
            return true;
        }
        // Objects named by the user still count.
        if (prefixes.Get(NamePrefixSlot(other->GetKind())) == prefix)
            ++counter;
    }
    return false;
}

void Shape::SetName(const QString& text)
{
    // An empty text gives the object back to automatic naming.
    name = text.left(kShapeNameMax);
}

LayerSet* Shape::Set() const
{
    return layer ? layer->set : nullptr;
}

const MeasurementContext& Shape::Context() const
{
    return ContextOf(Set());
}

void Shape::Indices(int& layerIndex, int& shapeIndex) const
{
    // Both stay -1 without a layer; the layer index also stays -1 when the layer has no set or is
    // not in its list.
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
    // The group's cache goes together with the object's own. With `keepCaches` nothing is dropped
    // and the notice merely carries that flag.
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
        // The info points to the local index, so it is valid only while the call lasts.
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
    // Looks up the current position in the lists; a caller that knows the indices already can use
    // NotifyChangeAt, which passes them on unchecked.
    Indices(layerIndex, shapeIndex);
    NotifyChangeAt(code, layerIndex, shapeIndex);
}

void Shape::NotifyChangeAt(int code, int layerIndex, int shapeIndex)
{
    if (!layer)
        return;
    const MeasureChangeInfo info{0, 1, layerIndex, &shapeIndex};
    NotifyMeasurementChange(Set(), code, &info);
}

void Shape::FinishCreation(bool redraw)
{
    finished = true;
    if (redraw && layer)
        layer->OnShapeChanged(this);
    // The results go whether or not a redraw was asked for, and before the notice, so that whoever
    // reacts to it computes them anew from the finished object.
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
    // Without a current layer nothing counts as selected, even if the selection still lists the
    // object.
    if (!set || !set->currentLayer || !set->selection)
        return false;
    const auto& selected = set->selection->selected;
    return std::find(selected.begin(), selected.end(), this) != selected.end();
}
