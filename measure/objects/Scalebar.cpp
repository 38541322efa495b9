/*
 * Draws, hit-tests and edits a labelled bar centred on the anchor held in bounds.left and
 * bounds.top. A positive pixelLength decides the bar's size; otherwise it is length times the
 * resolution of the layer set. Pen and font sizes are derived from the image height on each call.
 * Drawing remembers the size of the label, and the hit tests rely on it, so they take no account
 * of the label until the bar has been drawn. Edits store the new value, then call Changed and send
 * a notification.
 */
#include "measure/objects/Scalebar.h"

#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureChange.h"
#include "measure/objects/AnnotationDialogs.h"
#include "measure/objects/HitGeometry.h"
#include "measure/units/LengthUnitTable.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasurementContext.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/LabelFonts.h"
#include "measure/objects/ShapeRows.h"
#include "platform/Dpi.h"
#include "platform/WinTypes.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr double kEpsilon = DBL_EPSILON;

// Drops trailing zeros and then a trailing separator of a fixed-point text.
QString TrimFraction(QString text)
{
    // Whole numbers must leave here untouched, or 100 would become 1. With a point, 2.50 becomes
    // 2.5 and 3.00 becomes 3.
    if (!text.contains(QLatin1Char('.')))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QColor ScalebarColorFromRef(COLORREF c)
{
    // A COLORREF keeps red in its lowest byte, so the channels are taken out one by one; 0x0000FF
    // is red.
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

double UnitFactor(int unit)
{
    // A negative index selects the current unit. A slot out of range or not in use yields -1,
    // which callers catch by testing for a positive factor.
    if (unit < 0)
        unit = CurrentLengthUnit;
    if (unit < 0 || unit >= kLengthUnitSlots || !LengthUnitTable[unit].used)
        return -1.0;
    return LengthUnitTable[unit].factor;
}

QRectF Grown(const QRectF& r, double dx, double dy)
{
    return r.adjusted(-dx, -dy, dx, dy);
}

// Turns a rectangle about a point by quarter turns clockwise (screen axes).
QRectF Turned(const QRectF& r, const QPointF& c, int rotation)
{
    // The y axis points down, so (dx, dy) becomes (-dy, dx) for one clockwise turn: a point 10 to
    // the right of the centre ends up 10 below it.
    const auto turn = [&](const QPointF& p) {
        const double dx = p.x() - c.x();
        const double dy = p.y() - c.y();
        switch (rotation) {
        case 1: return QPointF(c.x() - dy, c.y() + dx);
        case 2: return QPointF(c.x() - dx, c.y() - dy);
        case 3: return QPointF(c.x() + dy, c.y() - dx);
        default: return p;
        }
    };
    // Quarter turns keep the sides parallel to the axes, so two opposite corners are enough. They
    // may swap order, which normalized() puts right.
    return QRectF(turn(r.topLeft()), turn(r.bottomRight())).normalized();
}

bool Holds(const QRectF& outer, const QRectF& inner)
{
    return inner.left() >= outer.left() && inner.right() <= outer.right() && inner.top() >= outer.top()
        && inner.bottom() <= outer.bottom();
}

} // namespace

QString FormatScalebarLength(int unit, double length)
{
    const double factor = UnitFactor(unit);
    if (factor <= kEpsilon || length <= kEpsilon)
        return QString();
    double v = length * factor;
    int n = 0;
    // Scales the value up to its first significant digit and counts the steps in n: 0.0025 becomes
    // 2.5 with n = 3. The epsilon stops a value that rounding left a hair under 1 from being
    // scaled once more.
    while (v + kEpsilon < 1.0) {
        v *= 10.0;
        ++n;
    }
    v += kEpsilon;
    const int decimals = std::max(2, MeasureOptions().decimals);
    QString digits = TrimFraction(QString::number(v, 'f', decimals));
    // A value just below a power of ten may round up to the next one: 0.09999
    // reads 0.1, not 0.010.
    if (n > 0 && digits.toDouble() >= 10.0) {
        // For 0.09999, v is 9.999 with n = 2 and prints as 10. Stepping back gives v = 0.9999 and
        // n = 1, which prints as 1 and is assembled to 0.1.
        --n;
        v /= 10.0;
        digits = TrimFraction(QString::number(v, 'f', decimals));
    }
    QString text;
    if (n == 0) {
        text = digits;
    } else {
        // The digits follow n - 1 zeros: 2.5 with n = 3 gives "0." + "00" + "25", that is 0.0025.
        digits.remove(QLatin1Char('.'));
        text = QStringLiteral("0.") + QString(n - 1, QLatin1Char('0')) + digits;
    }
    text.replace(QLatin1Char('.'), MeasureOptions().decimalSeparator);
    return text;
}

Scalebar::Scalebar(const ObjectDefaultsRecord& defaults)
    : Shape(ShapeTypeId::Scalebar)
{
    const ScalebarDefaults& d = defaults.scalebar;
    // Values outside 0 to 3 are forced into the range of quarter turns that drawing and hit
    // testing handle.
    rotation = std::clamp(d.rotate, 0, 3);
    fontSize = d.fontsizePercent;
    textColor = d.color;
    backgroundColor = d.bkcolor;
    styleFlags = 0;
    if (d.bkmode != 0)
        styleFlags |= kScalebarNoBackground;
    // Exactly one of the three weight bits is set here; any weight other than 1 or 2 counts as
    // normal.
    styleFlags |= d.fnWeight == 1 ? kScalebarBold : d.fnWeight == 2 ? kScalebarHeavy : kScalebarNormal;
    // Ticks on both sides of the bar have no bit of their own: they are the state with neither
    // tick flag set.
    if (d.hstyle == 0)
        styleFlags |= kScalebarNoTicks;
    else if (d.hstyle == 2)
        styleFlags |= kScalebarTicksUp;
    logpen = d.logpen;
    logpen.style = 0;
}

Scalebar::~Scalebar() = default;

int Scalebar::GetKind() const { return ShapeKind::Scalebar; }
int Scalebar::GetHandleCount() const { return 0; }
std::uint32_t Scalebar::GetSerializedSize() const { return kScalebarRecordSize; }
int Scalebar::GetPoints(std::vector<double>&) const { return 0; }
int Scalebar::GetLabelAnchor(QPoint&) const { return 0; }
bool Scalebar::IsMeasurable() const { return false; }

int Scalebar::ImageHeight() const
{
    const LayerSet* set = Set();
    // Without a layer set the height is 0, so the pen width and font size become 0 too and the
    // label is left out.
    return set ? set->imageRect.bottom - set->imageRect.top : 0;
}

// The stored percentage is scaled by the image height: a width of 100 on an image 1280 high gives
// 800 * 1280 / 102400 = 10 pixels. A font size of 100 gives 20 points there.
int Scalebar::PenWidth() const { return MulDiv(logpen.width.x() * 8, ImageHeight(), 102400); }
int Scalebar::FontSize() const { return MulDiv(fontSize * 16, ImageHeight(), 102400); }

bool Scalebar::BarLength(int& out) const
{
    // The pixel count takes precedence over the real length. On failure out is left alone, so
    // callers that go on regardless set it to 0 first.
    if (pixelLength > 0) {
        out = pixelLength;
        return true;
    }
    const LayerSet* set = Set();
    const double resolution = set ? set->resolution : 0.0;
    if (length <= kEpsilon || resolution <= kEpsilon)
        return false;
    // Rounds to the nearest pixel: length 2.5 at resolution 10.3 is 25.75, giving 26.
    out = int(length * resolution + 0.5);
    return true;
}

QString Scalebar::FormatText() const
{
    const QString space = MeasureOptions().unitSpace ? QStringLiteral(" ") : QString();
    if (pixelLength > 0)
        return QString::number(unsigned(pixelLength)) + space + LengthUnitTable[0].abbreviation;
    const LayerSet* set = Set();
    // The UnitFactor test also ensures that CurrentLengthUnit is a valid index before the table is
    // read below.
    if (length <= kEpsilon || !set || set->resolution <= kEpsilon || UnitFactor(-1) <= 0.0)
        return QString();
    return FormatScalebarLength(-1, length) + space + LengthUnitTable[CurrentLengthUnit].abbreviation;
}

bool Scalebar::GetLength(double& out) const
{
    out = 0.0;
    if (pixelLength > 0) {
        // A bar given in pixels reports no length once the image is calibrated. The reverse case,
        // a real unit without calibration, is refused further down.
        if (IsCalibrated())
            return false;
        out = pixelLength;
        return true;
    }
    if (CurrentLengthUnit > 0) {
        if (!IsCalibrated())
            return false;
        out = length * UnitFactor(-1);
        return true;
    }
    int a = 0;
    // With unit 0 the result is the bar in pixels; a bar without any length still succeeds,
    // reporting 0.
    out = BarLength(a) ? a : 0;
    return true;
}

float Scalebar::GetZoomedPenWidth() const
{
    const int w = PenWidth();
    if (w <= 0)
        return 1.0f;
    // However far the view is zoomed out, the width stays at one view pixel or more.
    return std::max(1.0f, float(w) * ZoomNum() / ZoomDen());
}

QPen Scalebar::CreateZoomedPen() const
{
    LogPen pen = logpen;
    // The stored width is a percentage, so a copy of the pen receives the width in image pixels
    // before the zoom is applied.
    pen.width.setX(PenWidth());
    return CreateZoomedShapePen(pen, ZoomNum(), ZoomDen());
}

// --- Drawing -------------------------------------------------------------------

void Scalebar::DrawUnturned(QPainter* dc)
{
    const int num = ZoomNum();
    const int den = ZoomDen();
    int a = 0;
    BarLength(a);
    const int w = PenWidth();
    const int m = ShapeHandleHalfSize();
    const int x = bounds.left;
    const int y = bounds.top;
    const int zw = MulDiv(w, num, den);
    const auto Z = [&](int v) { return MulDiv(v, num, den); };

    // The text, measured first so the background can hold it.
    const QString text = FormatText();
    // Points become view pixels through dpi / 72 and the zoom in a single MulDiv, so rounding
    // happens once. 20 points at 96 dpi and zoom 1:2 come to 20 * 96 / 144, about 13 pixels.
    const int pixelHeight = MulDiv(FontSize() * ScreenDpiY(), num, 72 * den);
    QRect textRect;
    QFont font(LabelFaceName());
    if (!text.isEmpty() && pixelHeight >= 1) {
        font.setPixelSize(pixelHeight);
        font.setWeight((styleFlags & kScalebarBold) ? QFont::Bold
                       : (styleFlags & kScalebarHeavy) ? QFont::Black
                                                       : QFont::Normal);
        const bool background = (styleFlags & kScalebarNoBackground) == 0;
        font.setStyleStrategy(background ? QFont::PreferDefault : QFont::NoAntialias);
        const QFontMetrics metrics(font);
        const int tw = metrics.horizontalAdvance(text);
        const int th = metrics.height();
        // The label is centred on the anchor, and its bottom sits one pen width above the bar's
        // axis, level with the top of the ticks.
        textRect = QRect(Z(x) - tw / 2, Z(y - w) - th, tw, th);
        // Remembered in view pixels at the current zoom; TextRect divides the zoom out again.
        textWidth = tw;
        textHeight = th;
    } else {
        // Clearing the size keeps the hit tests from using a label that is no longer drawn.
        textWidth = textHeight = 0;
    }

    const QPen pen = CreateZoomedPen();
    const auto drawBar = [&]() {
        dc->setPen(pen);
        dc->setBrush(Qt::NoBrush);
        // Splitting the length this way keeps odd lengths exact: for a = 5 the bar runs from x - 2
        // to x + 3.
        const int left = x - a / 2;
        const int right = x + a - a / 2;
        dc->drawLine(QPoint(Z(left), Z(y)), QPoint(Z(right), Z(y)));
        if (styleFlags & kScalebarNoTicks)
            return;
        const int bottom = (styleFlags & kScalebarTicksUp) ? y : y + w;
        // Each tick's outer edge meets the bar's end.
        const int inset = zw / 2;
        dc->drawLine(QPoint(Z(left) + inset, Z(y - w)), QPoint(Z(left) + inset, Z(bottom)));
        dc->drawLine(QPoint(Z(right) - inset, Z(y - w)), QPoint(Z(right) - inset, Z(bottom)));
    };
    const auto drawText = [&]() {
        if (textRect.isEmpty())
            return;
        dc->setFont(font);
        dc->setPen(ScalebarColorFromRef(textColor));
        dc->drawText(textRect, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, text);
    };

    // The background is filled first, as it would cover everything else. With it the bar is drawn
    // over the text, without it the text over the bar.
    if ((styleFlags & kScalebarNoBackground) == 0) {
        QRect fill(QPoint(Z(x - a / 2 - w / 2 - m), Z(y - w - m)), QPoint(Z(x + a - a / 2 + w / 2 + m), Z(y + w + m)));
        if (!textRect.isEmpty()) {
            fill.adjust(-zw / 2, 0, zw / 2, 0);
            // The fill grows to take in the label, which may be wider than the bar, with the
            // margin m at its sides.
            fill = fill.united(textRect.adjusted(-Z(m), 0, Z(m), 0));
        }
        dc->fillRect(fill, ScalebarColorFromRef(backgroundColor));
        drawText();
        drawBar();
    } else {
        drawBar();
        drawText();
    }
}

bool Scalebar::DrawGdi(QPainter* dc, bool)
{
    int a = 0;
    // Leaving before save() keeps the painter's save and restore calls paired.
    if (!dc || !BarLength(a))
        return false;
    dc->save();
    if (rotation >= 1 && rotation <= 3) {
        // The whole drawing, text included, turns about the anchor.
        const QPointF c(double(bounds.left) * ZoomNum() / ZoomDen(), double(bounds.top) * ZoomNum() / ZoomDen());
        // Moving the anchor to the origin, rotating and moving back keeps the anchor in place.
        // Positive angles turn clockwise on screen, as in Turned, so the hit areas match the
        // drawing.
        dc->translate(c);
        dc->rotate(90.0 * rotation);
        dc->translate(-c);
    }
    DrawUnturned(dc);
    dc->restore();
    return true;
}

void Scalebar::DrawD2D(QPainter* target, QBrush*, bool plain) { DrawGdi(target, plain); }

// --- Hit tests -------------------------------------------------------------------

QRectF Scalebar::BarRect(double grow) const
{
    int a = 0;
    BarLength(a);
    const double b = PenWidth() / 2;
    const double x = bounds.left;
    const double y = bounds.top;
    QRectF r;
    // Turns 1 and 3 lay the bar along y, so length and thickness swap axes. Unturned at anchor
    // (200,50) with a = 100 and pen width 10, the box spans 145 to 255 by 45 to 55 before growing.
    if (rotation == 1 || rotation == 3)
        r = QRectF(QPointF(x - b, y - a / 2 - b), QPointF(x + b, y + a - a / 2 + b));
    else
        r = QRectF(QPointF(x - a / 2 - b, y - b), QPointF(x + a - a / 2 + b, y + b));
    return Grown(r, grow, grow);
}

QRectF Scalebar::TextRect() const
{
    if (textWidth <= 0 || textHeight <= 0)
        return QRectF();
    const double z = double(ZoomNum()) / ZoomDen();
    // Dividing by the zoom brings the remembered size back to image pixels: 120 view pixels at
    // zoom 2 are 60 here.
    const double tw = textWidth / z;
    const double th = textHeight / z;
    const double x = bounds.left;
    const double y = bounds.top;
    const int w = PenWidth();
    return QRectF(x - tw / 2, y - w - th, tw, th);
}

QRectF Scalebar::TurnedTextRect(double growAlong) const
{
    const QRectF r = TextRect();
    if (r.isEmpty())
        return r;
    // The growth is applied before turning, so it follows the text's direction and becomes
    // vertical for turns 1 and 3.
    return Turned(Grown(r, growAlong, 0), QPointF(bounds.left, bounds.top), rotation);
}

bool Scalebar::HitTest(const QPoint& p) const
{
    int a = 0;
    if (!BarLength(a))
        return false;
    const double t = PickToleranceInImage();
    const double b = PenWidth() / 2;
    const QRectF text = TurnedTextRect((styleFlags & kScalebarNoBackground) ? 0 : ShapeHandleHalfSize());
    if (styleFlags & kScalebarNoBackground) {
        // BarRect already includes half the pen width; growing by b again reaches about a full pen
        // width either side of the axis, which covers the ticks.
        const QRectF bar = BarRect(b);
        if (PointInTolerantBox(bar.topLeft(), bar.bottomRight(), p, t))
            return true;
        return !text.isEmpty() && PointInTolerantBox(text.topLeft(), text.bottomRight(), p, t);
    }
    // With a background the box around bar and label counts as one area, so the gap between them
    // is hit too. Without one, each is tested separately.
    QRectF all = BarRect(ShapeHandleHalfSize() + b);
    if (!text.isEmpty())
        all = all.united(text);
    return PointInTolerantBox(all.topLeft(), all.bottomRight(), p, t);
}

bool Scalebar::IsInsideRect(const ShapeRect& rect) const
{
    int a = 0;
    if (!BarLength(a))
        return false;
    // Normalizing lets the caller pass the corners in any order.
    const ShapeRect n = rect.Normalized();
    const QRectF outer(QPointF(n.left, n.top), QPointF(n.right, n.bottom));
    const bool background = (styleFlags & kScalebarNoBackground) == 0;
    const double b = PenWidth() / 2;
    if (!Holds(outer, BarRect(background ? b + ShapeHandleHalfSize() : b)))
        return false;
    // The label must fit as well as the bar; one that has no remembered size does not stand in the
    // way.
    const QRectF text = TurnedTextRect(background ? ShapeHandleHalfSize() : 0);
    return text.isEmpty() || Holds(outer, text);
}

// --- Editing -----------------------------------------------------------------------

void Scalebar::Changed()
{
    // A bar that is not in a layer has nobody to tell.
    if (layer)
        layer->OnShapeChanged(this);
}

Shape* Scalebar::Clone(CLayer* target) const
{
    // CopyFrom takes the Shape, and the fields declared in Scalebar are copied one by one. A new
    // field has to be added here, or clones would keep its default. The label size goes along so
    // that the clone can be hit on its label before it is drawn.
    auto* copy = new Scalebar;
    copy->CopyFrom(*this);
    copy->fontSize = fontSize;
    copy->textColor = textColor;
    copy->backgroundColor = backgroundColor;
    copy->length = length;
    copy->pixelLength = pixelLength;
    copy->rotation = rotation;
    copy->styleFlags = styleFlags;
    copy->textWidth = textWidth;
    copy->textHeight = textHeight;
    if (target)
        target->AddShape(copy);
    return copy;
}

bool Scalebar::EditWithDialog()
{
    QWidget* parent = Set() ? Set()->ownerWindow : nullptr;
    // Asks for whichever quantity BarLength uses. Cancelling or entering the same value returns
    // false and notifies nobody.
    if (pixelLength <= 0) {
        double value = length;
        if (!AskScalebarLength(parent, value) || value == length)
            return false;
        length = value;
    } else {
        int value = pixelLength;
        if (!AskScalebarPixels(parent, value) || value == pixelLength)
            return false;
        pixelLength = value;
    }
    Changed();
    NotifyChange(MC_PROPERTY);
    return true;
}

bool Scalebar::GetDetails(ShapeDetails* details, bool useCache)
{
    if (!details)
        return false;
    const ScalebarDefaults& d = Context().defaults.scalebar;
    if (details->WantsProperties()) {
        // Turns the flags back into the numbers that ApplyProperty accepts: weight 0 normal, 1
        // bold, 2 heavy; ticks 0 none, 1 both sides, 2 upwards.
        const int weight = (styleFlags & kScalebarBold) ? 1 : (styleFlags & kScalebarHeavy) ? 2 : 0;
        const int ticks = (styleFlags & kScalebarNoTicks) ? 0 : (styleFlags & kScalebarTicksUp) ? 2 : 1;
        details->AddProperty4(ScalebarPropertyId::PenWidth, logpen.width.x(), 25, 400);
        details->AddProperty3(ScalebarPropertyId::PenColor, int(logpen.color), int(d.logpen.color));
        details->AddProperty4(ScalebarPropertyId::FontSize, fontSize, 25, 400);
        details->AddProperty4(ScalebarPropertyId::Weight, weight, 0, 2);
        details->AddProperty3(ScalebarPropertyId::TextColor, int(textColor), int(d.color));
        details->AddProperty(ScalebarPropertyId::NoBackground, int(styleFlags & kScalebarNoBackground));
        details->AddProperty3(ScalebarPropertyId::BackgroundColor, int(backgroundColor), int(d.bkcolor));
        details->AddProperty4(ScalebarPropertyId::Rotation, rotation, 0, 3);
        details->AddProperty4(ScalebarPropertyId::Ticks, ticks, 0, 2);
        ShapeDetailsAddText(details, ScalebarPropertyId::Text, FormatText());
    }
    if (details->WantsPoints())
        details->AddPoint(parlo_string(QStringLiteral("ids_sheet7")), Anchor());
    (void)useCache;
    return true;
}

bool Scalebar::SetPoint(int index, const PointItem* item, char tag)
{
    // Index 0, the anchor, is the sole point. Tag 'X' changes its x, any other tag its y.
    if (index != 0 || !item)
        return false;
    int& coordinate = tag == 'X' ? bounds.left : bounds.top;
    const int value = tag == 'X' ? item->point.x() : item->point.y();
    if (coordinate == value)
        return false;
    coordinate = value;
    Changed();
    // The panes show the anchor: they hear of the move.
    InvalidateResults(false, true);
    return true;
}

bool Scalebar::ApplyProperty(PropertyItem* item)
{
    if (!item)
        return false;
    const int v = item->Value();
    // Writes the field just when the value differs and reports that, so entering the same value
    // triggers no notification.
    const auto set = [&](auto& field, auto value) {
        if (field == value)
            return false;
        field = value;
        return true;
    };
    bool changed = false;
    switch (item->id) {
    case ScalebarPropertyId::TextColor: changed = set(textColor, COLORREF(v)); break;
    case ScalebarPropertyId::FontSize: changed = set(fontSize, v); break;
    case ScalebarPropertyId::BackgroundColor: changed = set(backgroundColor, COLORREF(v)); break;
    case ScalebarPropertyId::Rotation: changed = set(rotation, v); break;
    case ScalebarPropertyId::PenWidth: {
        // set() needs a variable to write to, so the width passes through a local and is stored
        // back.
        int width = logpen.width.x();
        changed = set(width, v);
        logpen.width.setX(width);
        break;
    }
    case ScalebarPropertyId::NoBackground:
        // Any non-zero value sets the bit; the other style bits stay as they are.
        changed = set(styleFlags, v ? (styleFlags | kScalebarNoBackground) : (styleFlags & ~kScalebarNoBackground));
        break;
    case ScalebarPropertyId::Weight: {
        // All three weight bits are cleared first, so that one remains set afterwards.
        std::uint32_t flags = styleFlags & ~(kScalebarNormal | kScalebarBold | kScalebarHeavy);
        flags |= v == 1 ? kScalebarBold : v == 2 ? kScalebarHeavy : kScalebarNormal;
        changed = set(styleFlags, flags);
        break;
    }
    case ScalebarPropertyId::Ticks: {
        // The value 1 leaves both bits clear, which draws the ticks on both sides.
        std::uint32_t flags = styleFlags & ~(kScalebarNoTicks | kScalebarTicksUp);
        if (v == 0)
            flags |= kScalebarNoTicks;
        else if (v == 2)
            flags |= kScalebarTicksUp;
        changed = set(styleFlags, flags);
        break;
    }
    case ScalebarPropertyId::PenColor:
        // The grid offers the bar's colour, so it must take it back.
        return ApplyPenProperty(*this, item);
    default:
        // Other ids, the label text among them, go to the base class, and its result is returned
        // without the notification below.
        return Shape::ApplyProperty(item);
    }
    if (changed) {
        Changed();
        NotifyChange(MC_PROPERTY);
    }
    return true;
}
