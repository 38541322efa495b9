// The label of every object: whether it shows, its text of name and values, its
// box beside the object's anchor, and its drawing.

#include "measure/objects/ShapeLabels.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/HitGeometry.h"
#include "measure/objects/LabelFonts.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/Shape.h"
#include "platform/WinTypes.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// Labels are built in a buffer of 256 UTF-16 units.
constexpr int kLabelTextMax = 255;

// The set's export font wins when there is one; an object outside a set, or a set without that
// font, falls back to LabelFont(). Measuring and drawing both take the font from here, so the
// stored box fits the drawn text.
QFont FontFor(const Shape& shape)
{
    const LayerSet* set = shape.Set();
    return set && set->exportFont ? *set->exportFont : LabelFont();
}

// The text's size as the system's DrawText measures it: the widest line, and one
// line height per line; mnemonics are not interpreted.
QSize MeasureLabel(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    int width = 0;
    // The split keeps empty parts, so a blank line still counts for height, and an empty text
    // gives one line of width 0. The callers treat that zero width as nothing to draw.
    const QStringList lines = text.split(u'\n');
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    return QSize(width, int(lines.size()) * metrics.height());
}

// A COLORREF keeps red in its lowest byte, so 0x0000FF becomes QColor(255, 0, 0); passing the raw
// number to QColor would swap red and blue.
QColor LabelColourOf(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The label box of a text at an anchor with an alignment code, measured with the
// font and moved into window coordinates; empty when nothing measures.
ShapeRect CalcLabelRect(const Shape& shape, const QFont& font, const QString& text, const QPoint& anchor, int code)
{
    const QSize size = MeasureLabel(font, text);
    if (size.width() <= 0 || size.height() <= 0 || code == kLabelNone)
        return ShapeRect();
    ShapeRect box{anchor.x(), anchor.y(), size.width(), size.height()};
    AlignLabelRect(box, code);
    // The alignment is done first, in the object's own coordinates, and the selection's origin is
    // added afterwards. With originX 100, a box from 10 to 60 becomes 110 to 160. Without a set or
    // a selection the box stays unshifted.
    if (const ShapeSelection* selection = shape.Set() ? shape.Set()->selection : nullptr) {
        box.left += selection->originX;
        box.right += selection->originX;
        box.top += selection->originY;
        box.bottom += selection->originY;
    }
    return box;
}

} // namespace

bool IsLabelShown(const Shape& shape)
{
    if (shape.GetTypeId() == ShapeTypeId::Text)
        return false;
    if (MeasureOptions().hideMoving && IsShapeBeingEdited(&shape))
        return false;
    // A name needs no measurement, so it shows even while the object is not measurable yet.
    if (HasLabelItem(kLabelItemName, shape.labelMix))
        return true;
    // Clearing the name's bit leaves the value items; at least one of them must be set. The shift
    // is done in 64 bits to match the width of the mask.
    return (shape.labelMix & ~(std::uint64_t(1) << kLabelItemName)) != 0 && shape.IsMeasurable();
}

bool BuildLabelText(const Shape& shape, QString& out)
{
    out.clear();
    if (!IsLabelShown(shape))
        return false;
    if (HasLabelItem(kLabelItemName, shape.labelMix))
        shape.GetName(out);
    // The same value test as in IsLabelShown is needed again, because a label shown for its name
    // alone can belong to an object that is not measurable.
    if ((shape.labelMix & ~(std::uint64_t(1) << kLabelItemName)) != 0 && shape.IsMeasurable()) {
        QString values;
        if (shape.FormatLabelText(values)) {
            // One value joins the name on the same line, as in "A=12.5"; several values start on a
            // new line below it. Without a name the values stand alone and no separator is
            // written.
            if (!out.isEmpty())
                out += HasSeveralLabelValues(shape.labelMix) ? QStringLiteral("\n") : QStringLiteral("=");
            out += values;
        }
    }
    out.truncate(kLabelTextMax);
    return !out.isEmpty();
}

void AppendLabelValue(const Shape& shape, QString& text, const QString& value, const char* key)
{
    // The line break goes before the new value, not after it, so the text never ends in an empty
    // line that would make the box one line too high.
    if (!text.isEmpty())
        text += u'\n';
    // The key is looked up as a translated string. A null key, or an object showing a single
    // value, gives the bare value.
    if (key && HasSeveralLabelValues(shape.labelMix))
        text += QStringLiteral("%1: %2").arg(parlo_string(QLatin1String(key)), value);
    else
        text += value;
}

// Two coordinate systems meet here: the text is painted at the box without the selection's origin,
// while the returned rectangle includes it. A null painter, an unmeasurable text or kLabelNone
// draws nothing and returns an empty rectangle.
ShapeRect DrawLabelTextGdi(const Shape& shape, QPainter* dc, const QString& text, const QPoint& anchor, int code, bool plain)
{
    const QFont& font = FontFor(shape);
    const QSize size = MeasureLabel(font, text);
    if (!dc || size.width() <= 0 || size.height() <= 0 || code == kLabelNone)
        return ShapeRect();
    ShapeRect box{anchor.x(), anchor.y(), size.width(), size.height()};
    AlignLabelRect(box, code);
    dc->save();
    dc->setFont(font);
    dc->setPen(LabelColourOf(MeasureOptions().labelColor));
    const QFontMetrics metrics(font);
    const QStringList lines = text.split(u'\n');
    // drawText takes the baseline, not the top, hence the added ascent. With top 20, line height
    // 15 and ascent 12 the lines are drawn at 32 and 47. The step equals the line height used in
    // MeasureLabel, which keeps the lines inside the box.
    for (int i = 0; i < lines.size(); ++i)
        dc->drawText(QPoint(box.left, box.top + i * metrics.height() + metrics.ascent()), lines[i]);
    if (shape.IsSelected() && !plain) {
        // Width 0 makes a cosmetic pen, one pixel wide at any painter scale. The first corner is
        // repeated as the fifth point because a polyline does not close itself.
        QPen dotted(QColor(0, 0, 255), 0, Qt::DotLine);
        dc->setPen(dotted);
        dc->setBrush(Qt::NoBrush);
        const QPoint corners[5] = {{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom},
                                   {box.left, box.bottom}, {box.left, box.top}};
        dc->drawPolyline(corners, 5);
    }
    dc->restore();
    return CalcLabelRect(shape, font, text, anchor, code);
}

void UpdateLabelRect(Shape& shape)
{
    // Clearing first means that the early return below leaves an empty rectangle and not the one
    // from an earlier call.
    shape.labelRect.SetEmpty();
    QString text;
    QPoint anchor;
    if (!shape.UsesCombinedLabel() || !BuildLabelText(shape, text))
        return;
    const int code = shape.GetLabelAnchor(anchor);
    if (code != kLabelNone)
        shape.labelRect = CalcLabelRect(shape, FontFor(shape), text, anchor, code);
}

// --- The label drawn by the object -----------------------------------------------------

bool Shape::DrawLabelGdi(QPainter* dc, bool plain)
{
    // Both kinds of rectangle are reset before any return, so a label that is now hidden keeps no
    // old box.
    labelRect.SetEmpty();
    ResetPartLabelRects();
    if (!IsLabelShown(*this))
        return false;
    if (UsesCombinedLabel()) {
        QString text;
        QPoint anchor;
        if (!BuildLabelText(*this, text))
            return false;
        const int code = GetLabelAnchor(anchor);
        if (code == kLabelNone)
            return false;
        labelRect = DrawLabelTextGdi(*this, dc, text, anchor, code, plain);
        return true;
    }
    // From here the label is in parts: the name has its own place, and the values are drawn by the
    // kind through DrawPartLabelsGdi.
    QString name;
    if (HasLabelItem(kLabelItemName, labelMix) && GetName(name)) {
        QPoint anchor;
        const int code = GetLabelAnchor(anchor);
        // A kind without an anchor for the whole label hands the name to its part labels.
        if (code != kLabelNone)
            labelRect = DrawLabelTextGdi(*this, dc, name, anchor, code, plain);
        else
            DrawPartLabelsGdi(dc, 0, plain);
    }
    if ((labelMix & ~(std::uint64_t(1) << kLabelItemName)) != 0 && IsMeasurable())
        DrawPartLabelsGdi(dc, 0, plain);
    return true;
}

// Takes the same path as DrawLabelGdi. The brush is ignored, since the colour comes from the
// measurement options.
bool Shape::DrawLabelD2D(QPainter* target, QBrush*, bool plain)
{
    return DrawLabelGdi(target, plain);
}
