/*
 * Draws and edits a text box on the image. The font is kept as a raw byte record whose fields are
 * read and written by offset, and MakeTextFont turns it into a QFont for a zoom and dpi. The box
 * stays in image pixels with its corners as dragged, so drawing normalizes and zooms it each time.
 * Creation, dialog and property pane change the fields first and then tell the layer, so that it
 * finds the new values.
 */
#include "measure/objects/ShapeRows.h"
#include "measure/objects/Text.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/AnnotationDialogs.h"
#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureChange.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/MeasurementContext.h"
#include "platform/Dpi.h"
#include "platform/WinTypes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// Byte offsets of the LOGFONTW fields inside the record. Reader and writer share them, so a
// changed offset would misread records already stored.
constexpr int kHeightOffset = 0;
constexpr int kWeightOffset = 16;
constexpr int kItalicOffset = 20;
constexpr int kCharSetOffset = 23;
constexpr int kFaceOffset = 28;
// The face field counts 16-bit units, not bytes: 32 units take 64 bytes from offset 28.
constexpr int kFaceUnits = 32;

int TextReadInt(const LogFontRecord& f, int offset)
{
    std::int32_t v = 0;
    // Copying the bytes avoids reading an int through a pointer into a byte array, which could
    // break alignment and aliasing rules.
    std::memcpy(&v, f.bytes.data() + offset, 4);
    return v;
}

void WriteInt(LogFontRecord& f, int offset, int value)
{
    const std::int32_t v = value;
    std::memcpy(f.bytes.data() + offset, &v, 4);
}

QColor ColorFromRef(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

int AlignmentOf(int format)
{
    // 1 is centred and 2 is right; other values fall back to left.
    return format == 1 ? Qt::AlignHCenter : format == 2 ? Qt::AlignRight : Qt::AlignLeft;
}

} // namespace

int LogFontHeight(const LogFontRecord& font) { return TextReadInt(font, kHeightOffset); }
void SetLogFontHeight(LogFontRecord& font, int height) { WriteInt(font, kHeightOffset, height); }
int LogFontWeight(const LogFontRecord& font) { return TextReadInt(font, kWeightOffset); }
bool LogFontItalic(const LogFontRecord& font) { return font.bytes[kItalicOffset] != 0; }

QString LogFontFaceName(const LogFontRecord& font)
{
    QString face;
    for (int i = 0; i < kFaceUnits; ++i) {
        // Each unit is stored low byte first. The loop ends at a zero unit or after 32 units, so a
        // field without a terminator is still read within its bounds.
        const char16_t unit = char16_t(font.bytes[kFaceOffset + 2 * i] | (font.bytes[kFaceOffset + 2 * i + 1] << 8));
        if (unit == 0)
            break;
        face.append(QChar(unit));
    }
    return face;
}

LogFontRecord MakeLogFont(const QString& face, int height, int weight, bool italic)
{
    LogFontRecord f;
    WriteInt(f, kHeightOffset, height);
    WriteInt(f, kWeightOffset, weight);
    f.bytes[kItalicOffset] = italic ? 1 : 0;
    f.bytes[kCharSetOffset] = 1;
    // A longer face name is cut to 31 units, which leaves the last unit of the field for the
    // terminator.
    const int n = std::min<int>(int(face.size()), kFaceUnits - 1);
    for (int i = 0; i < n; ++i) {
        const char16_t unit = face.at(i).unicode();
        f.bytes[kFaceOffset + 2 * i] = std::uint8_t(unit & 0xFF);
        f.bytes[kFaceOffset + 2 * i + 1] = std::uint8_t(unit >> 8);
    }
    return f;
}

LogFontRecord TextDefaults::DefaultTextFont()
{
    // Qt's menu font stands for the system's menu font.
    const QFont menu = qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::font("QMenu")
                       : QGuiApplication::instance()                               ? QGuiApplication::font()
                                                                                   : QFont();
    // Qt reports a point size of -1 for a font that was set in pixels; 9 points stand in for it.
    const int points = menu.pointSize() > 0 ? menu.pointSize() : 9;
    // The default text is twice the menu size: 9 points are stored as -18. The negative sign
    // follows the LOGFONT habit and is dropped again in MakeTextFont.
    return MakeLogFont(menu.family(), MulDiv(-points, 200, 100), 400, false);
}

bool MakeTextFont(const LogFontRecord& record, int zoomNum, int zoomDen, int dpiY, QFont& out)
{
    const QString face = LogFontFaceName(record);
    // A stored height of -18 at 96 dpi gives 24 pixels at zoom 1:1 and 12 at 1:2. The absolute
    // value lets heights of either sign draw alike.
    const int height = std::abs(MulDiv(LogFontHeight(record), dpiY * zoomNum, zoomDen * 72));
    // The caller's font stays untouched here; DrawGdi then leaves out the text but still paints
    // background and frame.
    if (height < 1)
        return false;
    QFont font(face);
    font.setPixelSize(height);
    font.setWeight(QFont::Weight(std::clamp(LogFontWeight(record) / 1, 100, 900)));
    font.setItalic(LogFontItalic(record));
    out = font;
    return true;
}

Text::Text()
    : Shape(ShapeTypeId::Text)
{
}

Text::Text(const ShapeRect& box, const ObjectDefaultsRecord& defaults)
    : Shape(ShapeTypeId::Text, box)
{
    const TextDefaults& d = defaults.text;
    bPen = d.bPen;
    logpen = d.logpen;
    bBrush = d.bBrush;
    logbrush = d.logbrush;
    logfont = d.logfont;
    color = d.color;
    format = d.format;
}

Text::~Text() { ForgetToolShape(this); }

void Text::ResetData() { text.clear(); }
int Text::GetKind() const { return ShapeKind::Text; }
// Each UTF-16 unit of the text adds two bytes to a fixed 312, so ten units give 332. It has to
// agree with what Write puts out.
std::uint32_t Text::GetSerializedSize() const { return 312 + 2 * std::uint32_t(text.size()); }

void Text::GetGeometry(ShapeGeometry* geometry) const
{
    if (!geometry)
        return;
    // The base fills the record first, so that the type id and bounds set below have the last
    // word.
    Shape::GetGeometry(geometry);
    geometry->typeId = ShapeTypeId::Text;
    geometry->bounds = bounds;
}

int Text::ZoomedPenWidth() const { return MulDiv(logpen.width.x(), ZoomNum(), ZoomDen()); }

QRect Text::TextBox() const
{
    const ShapeRect n = bounds.Normalized();
    const int num = ZoomNum();
    const int den = ZoomDen();
    const int inset = std::max(2, ZoomedPenWidth());
    // QRect's second corner is inclusive, hence the extra -1. With edges 10 and 110 at zoom 1:1
    // and an inset of 2, the box runs from 12 to 107 and is 96 wide.
    return QRect(QPoint(MulDiv(n.left, num, den) + inset, MulDiv(n.top, num, den) + inset),
                 QPoint(MulDiv(n.right, num, den) - inset - 1, MulDiv(n.bottom, num, den) - inset - 1));
}

bool Text::DrawGdi(QPainter* dc, bool)
{
    if (!dc)
        return false;
    const int num = ZoomNum();
    const int den = ZoomDen();
    const ShapeRect n = bounds.Normalized();
    const QRect box(QPoint(MulDiv(n.left, num, den), MulDiv(n.top, num, den)),
                    QPoint(MulDiv(n.right, num, den) - 1, MulDiv(n.bottom, num, den) - 1));
    // Saved and restored around the painting, so the pen, brush and font set here do not reach
    // whatever the caller draws next.
    dc->save();
    // The background goes first; painted later it would cover the frame and the text.
    if (bBrush)
        dc->fillRect(box, ColorFromRef(logbrush.color));
    const int w = ZoomedPenWidth();
    if (bPen) {
        // The zoomed width goes into a copy, because logpen must keep its width in image pixels.
        LogPen pen = logpen;
        pen.width.setX(w);
        QPen framePen = CreateShapePen(pen);
        framePen.setJoinStyle(Qt::MiterJoin);
        dc->setPen(framePen);
        dc->setBrush(Qt::NoBrush);
        // The frame lies inside the box, as a framed rectangle of the system does.
        const double pw = std::max(1, w);
        const QRectF edge(box.left(), box.top(), box.width(), box.height());
        // A stroke is centred on its path, so each edge moves in by half the pen: a pen of 4 on a
        // box 100 wide gives a path 96 wide.
        dc->drawRect(edge.adjusted(pw / 2, pw / 2, -pw / 2, -pw / 2));
    }
    QFont font;
    if (MakeTextFont(logfont, num, den, ScreenDpiY(), font)) {
        dc->setFont(font);
        dc->setPen(ColorFromRef(color));
        const QRect inner = TextBox();
        dc->drawText(inner, Qt::AlignTop | AlignmentOf(format), text);
    }
    dc->restore();
    return true;
}

void Text::DrawD2D(QPainter* target, QBrush*, bool plain) { DrawGdi(target, plain); }

void Text::TrackCreation(const QPoint& p, unsigned flags)
{
    // A move that leaves the corner in place ends here and causes no change notice.
    if (bounds.right == p.x() && bounds.bottom == p.y())
        return;
    // Only this corner follows the mouse. It may pass the fixed one, so left can exceed right
    // until drawing normalizes the box.
    bounds.right = p.x();
    bounds.bottom = p.y();
    if (layer)
        layer->OnShapeChanged(this);
    InvalidateResults((flags & (kShapeFlagForce | kShapeFlagKeyboard)) == 0, true);
}

Shape* Text::Clone(CLayer* target) const
{
    auto* copy = new Text;
    // CopyFrom takes a base object, so the fields Text adds are copied one by one below; a new
    // field of Text needs its own line here.
    copy->CopyFrom(*this);
    copy->logfont = logfont;
    copy->text = text;
    copy->color = color;
    copy->format = format;
    if (target)
        target->AddShape(copy);
    return copy;
}

bool Text::EditWithDialog()
{
    // The dialog works on a copy, so cancelling leaves the object as it was. Confirming an
    // unchanged text returns true but notifies nobody.
    QString edited = text;
    if (!AskText(Set() ? Set()->ownerWindow : nullptr, edited))
        return false;
    if (edited != text) {
        text = edited;
        if (layer)
            layer->OnShapeChanged(this);
        // The property pane shows the text: it hears of the change.
        NotifyChange(MC_PROPERTY);
    }
    return true;
}

bool Text::GetCenter(double& x, double& y) const
{
    const double p = GetPixelsPerUnit();
    // The sum is the same whichever edge is larger, so no normalizing is needed. Edges 10 and 110
    // at 2 pixels per unit give 120 / 4 = 30 units.
    x = (double(bounds.left) + bounds.right) / (2 * p);
    y = (double(bounds.top) + bounds.bottom) / (2 * p);
    return true;
}

bool Text::GetDetails(ShapeDetails* details, bool)
{
    if (!details)
        return false;
    const TextDefaults& d = Context().defaults.text;
    if (details->WantsProperties()) {
        details->AddProperty(PropertyId::TextFrame, bPen ? 1 : 0);
        AddPenProperties(*this, details, d.logpen.color);
        AddBrushProperties(*this, details, d.logbrush.color);
        details->AddFont(PropertyId::TextFont, logfont);
        details->AddProperty3(PropertyId::TextColor, int(color), int(d.color));
        details->AddProperty4(PropertyId::TextAlign, format, 0, 2);
        QString shortText;
        // Only the shortened copy goes to the pane; the full text stays in the object and is
        // edited through EditWithDialog.
        ShortenForDisplay(shortText, text, true);
        ShapeDetailsAddText(details, PropertyId::Text, shortText);
    }
    if (details->WantsRows()) {
        AddWidthRow(*this, details);
        AddHeightRow(*this, details);
    }
    if (details->WantsPoints()) {
        // The corners are listed as stored, not normalized, in the order of the indexes 0 and 1
        // that SetPoint accepts.
        details->AddPoint(parlo_string(QStringLiteral("ids_sheet7")), QPoint(bounds.left, bounds.top));
        details->AddPoint(parlo_string(QStringLiteral("ids_sheet8")), QPoint(bounds.right, bounds.bottom));
    }
    return true;
}

bool Text::SetPoint(int index, const PointItem* item, char tag)
{
    if (index != 0 && index != 1)
        return false;
    return Shape::SetPoint(index, item, tag);
}

bool Text::ApplyProperty(PropertyItem* item)
{
    if (!item)
        return false;
    // Pen and brush properties are offered to the shared helpers first; what they take never
    // reaches the switch. True means the item was handled, even if its value was already set,
    // while an unknown id or data of the wrong type gives false.
    if (ApplyPenProperty(*this, item) || ApplyBrushProperty(*this, item))
        return true;
    bool changed = false;
    switch (item->id) {
    case PropertyId::LabelItems: {
        const auto* items = std::get_if<PropertyLabelItems>(&item->data);
        if (!items)
            return false;
        changed = items->labelMix != labelMix;
        labelMix = items->labelMix;
        break;
    }
    case PropertyId::TextFont: {
        const auto* font = std::get_if<LogFontRecord>(&item->data);
        if (!font)
            return false;
        changed = !(*font == logfont);
        logfont = *font;
        break;
    }
    case PropertyId::TextColor:
        changed = COLORREF(item->Value()) != color;
        color = COLORREF(item->Value());
        break;
    case PropertyId::TextAlign:
        changed = item->Value() != format;
        format = item->Value();
        break;
    case PropertyId::TextFrame: {
        // Reduced to 0 or 1 before comparing, so that another non-zero value does not count as a
        // change of a frame already shown.
        const int v = item->Value() ? 1 : 0;
        changed = v != bPen;
        bPen = v;
        break;
    }
    default:
        return false;
    }
    if (changed) {
        if (layer)
            layer->OnShapeChanged(this);
        NotifyChange(MC_PROPERTY);
    }
    return true;
}
