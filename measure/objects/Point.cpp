/*
 * Draws, edits and measures a single image position shown as a cross. The position lives in the
 * bounds, whose two corners coincide, and PlaceAt is the step through which dragging and typed
 * coordinates both move it. When it reports a change, the caller tells the layer first and then
 * invalidates the results. Drawing and the label anchor scale image coordinates by the current
 * zoom, while handles and hit tests stay in image pixels.
 */
#include "measure/objects/Point.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/HitGeometry.h"
#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/ShapeLabels.h"
#include "measure/objects/ShapeRows.h"
#include "platform/WinTypes.h"

#include <QPainter>

#include <algorithm>

namespace {

// GDI's LineTo leaves out its last pixel; a one-pixel pen here does the same.
void DrawGdiLine(QPainter* dc, const QPoint& from, const QPoint& to, bool cosmetic)
{
    if (!cosmetic) {
        dc->drawLine(from, to);
        return;
    }
    // One pixel back along the direction of travel: a line from (5, 0) to (5, 16) has step (0, 1)
    // and ends at (5, 15). A zero-length line has no pixel left and draws nothing.
    const QPoint step((to.x() > from.x()) - (to.x() < from.x()), (to.y() > from.y()) - (to.y() < from.y()));
    if (from == to)
        return;
    dc->drawLine(from, to - step);
}

} // namespace

Point::Point(const QPoint& at, int len_) : Shape(ShapeTypeId::Point, {at.x(), at.y(), at.x(), at.y()}), len(len_) {}

int Point::GetKind() const { return ShapeKind::Point; }

void Point::GetGeometry(ShapeGeometry* geometry) const
{
    if (!geometry)
        return;
    // The base fills the record first; the fields set after it must not be moved ahead, or it
    // could overwrite them.
    Shape::GetGeometry(geometry);
    geometry->typeId = ShapeTypeId::Point;
    geometry->bounds = bounds;
    geometry->points = {QPointF(bounds.left, bounds.top)};
}

bool Point::DrawGdi(QPainter* dc, bool plain)
{
    if (!dc)
        return false;
    const int num = ZoomNum();
    const int den = ZoomDen();
    // The arm length is in image pixels, so the cross grows with the zoom: a point at 100 with len
    // 8 at zoom 2:1 runs from 184 to 216, and its centre is 200. The centre is taken from the
    // scaled ends, not scaled on its own, so that rounding cannot push it off the middle by more
    // than the halving does.
    const int x0 = MulDiv(bounds.left - len, num, den);
    const int x1 = MulDiv(bounds.right + len, num, den);
    const int y0 = MulDiv(bounds.top - len, num, den);
    const int y1 = MulDiv(bounds.bottom + len, num, den);
    const int cx = x0 + (x1 - x0) / 2;
    const int cy = y0 + (y1 - y0) / 2;
    const QPen pen = CreateZoomedPen();
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    dc->setPen(pen);
    DrawGdiLine(dc, QPoint(cx, y0), QPoint(cx, y1), pen.isCosmetic());
    DrawGdiLine(dc, QPoint(x0, cy), QPoint(x1, cy), pen.isCosmetic());
    // The pen and render hint are undone before the label is drawn, so the label starts from the
    // painter state the caller passed in.
    dc->restore();
    DrawLabelGdi(dc, plain);
    return true;
}

void Point::DrawD2D(QPainter* target, QBrush*, bool plain)
{
    DrawGdi(target, plain);
}

int Point::GetHandleCount() const { return 1; }

void Point::GetHandleRect(QRectF& out, int) const
{
    // A square of side 2 * len around the point; the handle index is ignored because there is only
    // one.
    out = QRectF(QPointF(bounds.left - len, bounds.top - len), QPointF(bounds.left + len, bounds.top + len));
}

bool Point::HitTest(const QPoint& p) const
{
    // Both edges count: with len 8 a point at 100 is hit from 92 to 108. The min and max keep the
    // test working if the two corners ever differ or are swapped.
    return p.x() >= std::min(bounds.left, bounds.right) - len && p.x() <= std::max(bounds.left, bounds.right) + len
           && p.y() >= std::min(bounds.top, bounds.bottom) - len
           && p.y() <= std::max(bounds.top, bounds.bottom) + len;
}

bool Point::IsInsideRect(const ShapeRect& rect) const
{
    const ShapeRect r = rect.Normalized();
    // The whole cross has to fit, not just its centre. A point at (5, 5) with len 8 reaches back
    // to -3 and so is not inside a rectangle starting at 0.
    const ShapeRect box{std::min(bounds.left, bounds.right) - len, std::min(bounds.top, bounds.bottom) - len,
                        std::max(bounds.left, bounds.right) + len, std::max(bounds.top, bounds.bottom) + len};
    return box.left >= r.left && box.right <= r.right && box.top >= r.top && box.bottom <= r.bottom;
}

bool Point::PlaceAt(const QPoint& at)
{
    // False lets callers skip the notices when nothing moved.
    if (at.x() == bounds.left && at.y() == bounds.top)
        return false;
    bounds = {at.x(), at.y(), at.x(), at.y()};
    return true;
}

void Point::DragHandle(int, int x, int y, unsigned flags)
{
    if (const LayerSet* set = Set()) {
        const ShapeRect& image = set->imageRect;
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // does not allow. The image's right and bottom values themselves can be reached.
        x = std::clamp(x, image.left, std::max(image.left, image.right));
        y = std::clamp(y, image.top, std::max(image.top, image.bottom));
    }
    if (!PlaceAt(QPoint(x, y)))
        return;
    if (layer)
        layer->OnShapeChanged(this);
    // Caches are kept during a plain mouse drag and dropped for forced or keyboard changes.
    InvalidateResults((flags & (kShapeFlagForce | kShapeFlagKeyboard)) == 0, true);
}

QCursor Point::GetHandleCursor(int, const QCursor&) const { return SizeAllCursor(); }

Shape* Point::Clone(CLayer* target) const
{
    auto* copy = new Point;
    copy->CopyFrom(*this);
    // Set apart from CopyFrom; another field added to Point needs its own line here. With no
    // target, the caller receives a copy that is in no layer.
    copy->len = len;
    if (target)
        target->AddShape(copy);
    return copy;
}

std::uint32_t Point::GetSerializedSize() const { return kPointRecordSize; }

int Point::GetPoints(std::vector<double>& out) const
{
    // Pixels become units by division: 200 pixels at 4 pixels per unit give 50. Earlier contents
    // of the vector are replaced.
    const double p = GetPixelsPerUnit();
    out = {bounds.left / p, bounds.top / p};
    return 1;
}

bool Point::GetCenter(double& x, double& y) const
{
    const double p = GetPixelsPerUnit();
    x = bounds.left / p;
    y = bounds.top / p;
    return true;
}

bool Point::GetDetails(ShapeDetails* details, bool useCache)
{
    if (!details)
        return false;
    // Each section is built only when the request asks for it, and the base adds its part last.
    if (details->WantsProperties()) {
        QString shortName;
        ShortenForDisplay(shortName, name, false);
        ShapeDetailsAddText(details, PropertyId::Name, shortName);
        AddLabelItemsProperty(*this, details);
        details->AddProperty4(PropertyId::MarkerSize, len, 2, 16);
        details->AddProperty3(PropertyId::PenColor, int(logpen.color), int(Context().defaults.point.logpen.color));
    }
    if (details->WantsRows())
        AddPointRow(*this, details, parlo_string(QStringLiteral("ids_position")), Position());
    if (details->WantsPoints())
        details->AddPoint(QString(), Position());
    return Shape::GetDetails(details, useCache);
}

bool Point::SetPoint(int, const PointItem* item, char)
{
    // Index and tag are ignored, since one item replaces the whole position. False covers a
    // missing item as well as an unchanged position.
    if (!item || !PlaceAt(item->point))
        return false;
    if (layer)
        layer->OnShapeChanged(this);
    InvalidateResults(false, true);
    return true;
}

bool Point::ApplyProperty(PropertyItem* item)
{
    if (!item)
        return false;
    // A value that is already set returns true without notices; a break leads to the notices
    // below. False means a null item, a property a point does not have, or label data of another
    // type.
    switch (item->id) {
    case PropertyId::LabelItems: {
        const auto* items = std::get_if<PropertyLabelItems>(&item->data);
        if (!items)
            return false;
        if (items->labelMix == labelMix)
            return true;
        labelMix = items->labelMix;
        break;
    }
    case PropertyId::MarkerSize:
        if (item->Value() == len)
            return true;
        len = item->Value();
        break;
    case PropertyId::PenColor:
        if (COLORREF(item->Value()) == logpen.color)
            return true;
        logpen.color = COLORREF(item->Value());
        break;
    default:
        return false;
    }
    if (layer)
        layer->OnShapeChanged(this);
    NotifyChange(MC_PROPERTY);
    return true;
}

int Point::GetLabelAnchor(QPoint& out) const
{
    // The anchor is the top end of the vertical arm plus the label offset, both in image pixels
    // before scaling. A point at (100, 100) with len 8, no offset and zoom 2:1 gives (200, 184).
    out = QPoint(MulDiv(labelOffset.x() + bounds.left, ZoomNum(), ZoomDen()),
                 MulDiv(labelOffset.y() + bounds.top - len, ZoomNum(), ZoomDen()));
    return kLabelBottomLeft;
}

bool Point::FormatLabelText(QString& out) const
{
    QString centre;
    // The position is the one item a point's label can show; when it is switched off or cannot be
    // formatted, the output stays untouched.
    if (!HasLabelItem(1, labelMix) || !FormatCenter(centre))
        return false;
    AppendLengthUnit(centre, IsCalibrated());
    AppendLabelValue(*this, out, centre, nullptr);
    return true;
}

bool Point::IsMeasurable() const { return true; }
