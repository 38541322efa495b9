/*
 * Moves the object defaults between memory and a settings store. A single visit walks the record
 * field by field and hands each one, with its name and rule, to a FieldIo. The reader replaces the
 * field with what the store holds, and the writer puts the field into the store, so both
 * directions share one list of names. Helpers cover the parts that object types have in common,
 * such as a pen, a fill or a label-item mask. Some of them also reset parts of the record that are
 * not stored, which is why saving works on a copy.
 */
#include "measure/settings/ObjectDefaultsStore.h"

#include "measure/objects/ObjectDefaults.h"
#include "measure/objects/Text.h"
#include "platform/RegistryFile.h"

#include <QString>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// A rule turns a stored value into the one kept; `current` is the default.
using Rule = std::int32_t (*)(std::int32_t stored, std::int32_t current);

// Used for colours, whose 32 bits survive the trip through the signed type, and for switches that
// have no range check here.
std::int32_t Any(std::int32_t stored, std::int32_t)
{
    return stored;
}
// A value outside 0 to 4 is dropped, not clamped: a stored 7 leaves the current style in place.
std::int32_t ObjectDefaultsStorePenStyle(std::int32_t stored, std::int32_t current)
{
    return stored >= 0 && stored <= 4 ? stored : current;
}
std::int32_t ObjectDefaultsStorePenWidth(std::int32_t stored, std::int32_t current)
{
    // The unsigned comparison rejects negative widths together with large ones: -1 becomes
    // 4294967295, so the current width stays.
    return std::uint32_t(stored) <= 8 ? stored : current;
}
// Exactly 1 means on. A stored 2 or -1 gives 0, whatever the current value was.
std::int32_t ZeroOrOne(std::int32_t stored, std::int32_t)
{
    return stored == 1 ? 1 : 0;
}
// Pulls a value to the nearest bound and ignores the current one: ClampTo<5> turns -1 into 0 and 9
// into 5.
template <std::int32_t Hi>
std::int32_t ClampTo(std::int32_t stored, std::int32_t)
{
    return stored < 0 ? 0 : stored > Hi ? Hi : stored;
}
// The low byte only, above 2 becomes 2.
std::int32_t ByteUpTo2(std::int32_t stored, std::int32_t)
{
    // The higher bytes are cut off before the comparison: 0x102 has the low byte 2 and gives 2,
    // 0x100 gives 0, and -1 has the low byte 0xFF and gives 2.
    const std::int32_t low = stored & 0xFF;
    return low > 2 ? 2 : low;
}
std::int32_t LowByte(std::int32_t stored, std::int32_t)
{
    return stored & 0xFF;
}
// Anything outside the range falls back to 100 and not to the nearer bound, so both 10 and 500
// give 100.
std::int32_t WidthPercent(std::int32_t stored, std::int32_t)
{
    return stored >= 25 && stored <= 400 ? stored : 100;
}
// Compared unsigned: negative values count as large.
std::int32_t FontPercent(std::int32_t stored, std::int32_t)
{
    // So 10 gives 25 and 500 gives 400, but -1 also gives 400.
    const std::uint32_t u = std::uint32_t(stored);
    return u < 25 ? 25 : u > 400 ? 400 : stored;
}
std::int32_t WeightIndex(std::int32_t stored, std::int32_t)
{
    // Negative values are large when unsigned, so -1 gives 2 just as 5 does.
    return std::uint32_t(stored) > 2 ? 2 : stored;
}
std::int32_t FontHeight(std::int32_t stored, std::int32_t)
{
    // Widened to 64 bits first, because the magnitude of the smallest 32-bit value does not fit in
    // 32 bits. A height within the limits keeps its sign, so 12 stays 12, while 2 becomes -4 and
    // 200 becomes -144.
    const long long magnitude = std::llabs(static_cast<long long>(stored));
    return magnitude < 4 ? -4 : magnitude > 144 ? -144 : stored;
}
std::int32_t FontWeight(std::int32_t stored, std::int32_t current)
{
    // The two accepted weights are normal and bold; any other number keeps the current weight.
    return stored == 400 || stored == 700 ? stored : current;
}
std::int32_t TextFormat(std::int32_t stored, std::int32_t current)
{
    return stored >= 0 && stored <= 2 ? stored : current;
}

// What a reader or a writer does with each field.
class FieldIo
{
public:
    virtual ~FieldIo() = default;
    // `value` goes in and out: the reader may replace it after applying `rule`, while the writer
    // stores it as it is and ignores the rule.
    virtual void Int(const QString& name, std::int32_t& value, Rule rule) = 0;
    // A label-item mask: a stored `from` becomes `to` before it is masked.
    virtual void Mix(const QString& name, std::uint64_t& value, int typeId, std::uint64_t from, std::uint64_t to) = 0;
    virtual void Face(const QString& name, LogFontRecord& font) = 0;
    // The scale bar's style flag, written as "scalebar_hstyle".
    virtual void BarStyle(std::int32_t& value) = 0;
    // The circle's two switches (see the loader and the writer).
    virtual void CircleSwitches(std::int32_t& diameter, std::int32_t& center) = 0;
    // Written for readers of older files; never read.
    virtual void WriteOnly(const QString& name, std::int32_t value) = 0;

    // Sends an unsigned field through Int by way of a signed copy. The casts keep all 32 bits, so
    // a colour with its top bit set comes back the same.
    void UInt(const QString& name, std::uint32_t& value, Rule rule)
    {
        std::int32_t v = std::int32_t(value);
        Int(name, v, rule);
        value = std::uint32_t(v);
    }
};

// The LOGFONT fields the store keeps, by their byte offsets.
class FontField
{
public:
    // Size 4 means a 32-bit field; any other size is handled as one byte. The font is held by
    // reference, so this object must not outlive it.
    FontField(LogFontRecord& font, int offset, int size) : m_font(font), m_offset(offset), m_size(size) {}
    // Copies the field out of the raw bytes, lets `io` read or write it, then puts the result
    // back, even if `io` left it alone. memcpy is used because the byte array promises no
    // alignment for a 32-bit access.
    void Visit(FieldIo& io, const QString& name, Rule rule)
    {
        std::int32_t value = 0;
        if (m_size == 4)
            std::memcpy(&value, m_font.bytes.data() + m_offset, 4);
        else
            value = m_font.bytes[std::size_t(m_offset)];
        io.Int(name, value, rule);
        if (m_size == 4)
            std::memcpy(m_font.bytes.data() + m_offset, &value, 4);
        else
            m_font.bytes[std::size_t(m_offset)] = std::uint8_t(value);
    }

private:
    LogFontRecord& m_font;
    int m_offset;
    int m_size;
};

// Joins the parts with an underscore: "CIRCLE" and "bBrush" give "CIRCLE_bBrush". These names are
// the keys in the store, so a changed prefix or field no longer finds values saved earlier.
QString Name(const char* prefix, const char* field)
{
    return QString::fromLatin1(prefix) + '_' + QString::fromLatin1(field);
}

// Visits style, width and colour. The width is a point of which x alone is stored; y is set to 0
// on every visit, when saving as well.
void ObjectDefaultsStorePen(FieldIo& io, const char* prefix, const char* group, LogPen& pen)
{
    const QString base = QString::fromLatin1(prefix) + '_' + QString::fromLatin1(group);
    io.UInt(base + QStringLiteral(".lopnStyle"), pen.style, ObjectDefaultsStorePenStyle);
    std::int32_t width = pen.width.x();
    io.Int(base + QStringLiteral(".lopnWidth.x"), width, ObjectDefaultsStorePenWidth);
    pen.width = QPoint(width, 0);
    io.UInt(base + QStringLiteral(".lopnColor"), pen.color, Any);
}

void Brush(FieldIo& io, const char* prefix, std::int32_t& bBrush, LogBrush& brush)
{
    io.Int(Name(prefix, "bBrush"), bBrush, Any);
    io.UInt(Name(prefix, "logbrush.lbColor"), brush.color, Any);
    // Style and hatch have no value in the store, so they are fixed here and each visit leaves a
    // brush with both at 0.
    brush.style = 0;
    brush.hatch = 0;
}

// A `from` of 0 means there is no old mask to convert.
void Mix(FieldIo& io, const char* prefix, std::uint64_t& mix, int typeId, std::uint64_t from = 0, std::uint64_t to = 0)
{
    io.Mix(Name(prefix, "labelMix"), mix, typeId, from, to);
}

// Pen, fill and label items: rectangles, ellipses, annuli and the like.
void Filled(FieldIo& io, const char* prefix, FilledShapeDefaults& d, int typeId)
{
    ObjectDefaultsStorePen(io, prefix, "logpen", d.logpen);
    Brush(io, prefix, d.bBrush, d.logbrush);
    Mix(io, prefix, d.labelMix, typeId);
}

void Outline(FieldIo& io, const char* prefix, LogPen& pen, std::uint64_t& mix, int typeId)
{
    ObjectDefaultsStorePen(io, prefix, "logpen", pen);
    Mix(io, prefix, mix, typeId);
}

// The objects with auxiliary lines: switch, second pen, pen, label items.
void Lines(FieldIo& io, const char* prefix, Line2Defaults& d, int typeId, std::uint64_t from = 0, std::uint64_t to = 0)
{
    // The second pen is visited even when this switch is 0, so its style and colour are kept while
    // it is off.
    io.Int(Name(prefix, "blogpenx"), d.bPenX, Any);
    ObjectDefaultsStorePen(io, prefix, "logpenx", d.logpenx);
    ObjectDefaultsStorePen(io, prefix, "logpen", d.logpen);
    Mix(io, prefix, d.labelMix, typeId, from, to);
}

// Both angle types use the label items of type 1. The arrow belongs to one of them, so the other
// has no such value in the store.
void Angle(FieldIo& io, const char* prefix, AngleDefaults& d, bool withArrow)
{
    Outline(io, prefix, d.logpen, d.labelMix, 1);
    if (withArrow)
        io.Int(Name(prefix, "arrow"), d.arrow, ByteUpTo2);
    io.Int(Name(prefix, "Marker"), d.marker, Any);
}

void Scalebar(FieldIo& io, ScalebarDefaults& d)
{
    io.WriteOnly(QStringLiteral("SCALEBAR_logpen.lopnStyle"), 0);
    // The scale bar has no choice of pen style. Its width field holds a percentage, which is why
    // it gets its own name and rule and does not go through the common pen helper.
    d.logpen.style = 0;
    std::int32_t width = d.logpen.width.x();
    io.Int(QStringLiteral("SCALEBAR_logpen.lopnWidth.x.Percent"), width, WidthPercent);
    d.logpen.width = QPoint(width, 0);
    io.UInt(QStringLiteral("SCALEBAR_logpen.lopnColor"), d.logpen.color, Any);
    io.Int(QStringLiteral("SCALEBAR_fontsizePercent"), d.fontsizePercent, FontPercent);
    io.UInt(QStringLiteral("SCALEBAR_color"), d.color, Any);
    io.UInt(QStringLiteral("SCALEBAR_bkcolor"), d.bkcolor, Any);
    io.Int(QStringLiteral("SCALEBAR_bkmode"), d.bkmode, Any);
    io.BarStyle(d.hstyle);
    io.Int(QStringLiteral("SCALEBAR_fnWeight"), d.fnWeight, WeightIndex);
    io.Int(QStringLiteral("SCALEBAR_rotate"), d.rotate, ClampTo<3>);
}

void ObjectDefaultsStoreText(FieldIo& io, TextDefaults& d)
{
    io.Int(QStringLiteral("TEXT_bPen"), d.bPen, Any);
    ObjectDefaultsStorePen(io, "TEXT", "logpen", d.logpen);
    Brush(io, "TEXT", d.bBrush, d.logbrush);
    // Height, weight and italic are picked by their places in a LOGFONT: 32-bit fields at 0 and
    // 16, and a single byte at 20.
    FontField(d.logfont, 0, 4).Visit(io, QStringLiteral("TEXT_logfont.lfHeight"), FontHeight);
    FontField(d.logfont, 16, 4).Visit(io, QStringLiteral("TEXT_logfont.lfWeight"), FontWeight);
    FontField(d.logfont, 20, 1).Visit(io, QStringLiteral("TEXT_logfont.lfItalic"), LowByte);
    io.Face(QStringLiteral("TEXT_logfont.lfFaceName"), d.logfont);
    io.UInt(QStringLiteral("TEXT_color"), d.color, Any);
    io.Int(QStringLiteral("TEXT_format"), d.format, TextFormat);
}

// Every field of every object type, in the order of the store.
void VisitObjectDefaults(ObjectDefaultsRecord& d, FieldIo& io)
{
    {
        std::uint32_t color = d.point.logpen.color;
        io.UInt(QStringLiteral("POINT_logpen.lopnColor"), color, Any);
        // Of the point's pen the store holds just the colour. The pen is rebuilt around it, so
        // style and width are 0 after every visit.
        d.point.logpen = LogPen{0, QPoint(0, 0), color};
        Mix(io, "POINT", d.point.labelMix, 0);
        io.Int(QStringLiteral("POINT_len"), d.point.len, Any);
    }
    Angle(io, "ANGLE", d.angle, false);
    Angle(io, "ANGLE4P", d.angle4p, true);
    Outline(io, "ARC", d.arc.logpen, d.arc.labelMix, 11);
    Filled(io, "ANNULUS", d.annulus, 12);
    Filled(io, "TWOCIRCLE", d.twoCircle, 13);
    Outline(io, "PROFILEDEGREE", d.profileDegree.logpen, d.profileDegree.labelMix, 20);
    Outline(io, "FLATNESSRATIO", d.flatnessRatio.logpen, d.flatnessRatio.labelMix, 23);
    Outline(io, "CIRCLEHOLLOWNESS", d.circleHollowness.logpen, d.circleHollowness.labelMix, 21);
    // The record has fill, label position and vertex crosses too, but this type does not store
    // them; they keep the values they had.
    Outline(io, "POLYHOLLOWNESS", d.polyHollowness.logpen, d.polyHollowness.labelMix, 22);
    Lines(io, "PARALLEL", d.parallel, 8);
    Lines(io, "PARALLEL4", d.parallel4, 14);
    Outline(io, "PARALLEL3", d.parallel3.logpen, d.parallel3.labelMix, 27);
    io.Int(QStringLiteral("PARALLELANY_cumulative"), d.parallelAny.cumulative, Any);
    // A stored mask of exactly 4 is an old default and becomes 0x200000. Any other mask, such as
    // 6, is taken as it is.
    Lines(io, "PARALLELANY", d.parallelAny, 25, 4, 0x200000);
    Lines(io, "VERTICAL", d.vertical, 9);
    Lines(io, "VERTICALANY", d.verticalAny, 28, 4, 0x200000);
    Filled(io, "RECTANGLE", d.rectangle, 3);
    Filled(io, "ELLIPSE", d.ellipse, 5);
    {
        ObjectDefaultsStorePen(io, "CIRCLE", "logpen", d.circle.logpen);
        Brush(io, "CIRCLE", d.circle.bBrush, d.circle.logbrush);
        Mix(io, "CIRCLE", d.circle.labelMix, 10);
        io.CircleSwitches(d.circle.bDiameter, d.circle.bCenter);
        io.Int(QStringLiteral("CIRCLE_labelpos"), d.circle.labelpos, ZeroOrOne);
    }
    {
        Outline(io, "LINE", d.line.logpen, d.line.labelMix, 2);
        io.Int(QStringLiteral("LINE_arrow1"), d.line.arrow1, ClampTo<5>);
        io.Int(QStringLiteral("LINE_arrow2"), d.line.arrow2, ClampTo<5>);
        io.Int(QStringLiteral("LINE_labelpos"), d.line.labelpos, ZeroOrOne);
        io.Int(QStringLiteral("LINE_midpoint"), d.line.midpoint, Any);
        io.Int(QStringLiteral("LINE_auxiliary"), d.line.auxiliary, Any);
    }
    // Shares type 2 with the plain line, so both masks are limited to the same label items.
    Outline(io, "LINE3P", d.line3p.logpen, d.line3p.labelMix, 2);
    io.Int(QStringLiteral("LINE3P_arrow"), d.line3p.arrow, ClampTo<2>);
    {
        // Like the scale bar, the arrow has no stored pen style: width and colour are visited one
        // by one and the style is set to 0.
        std::int32_t width = d.arrow.logpen.width.x();
        io.Int(QStringLiteral("ARROW_logpen.lopnWidth.x"), width, ObjectDefaultsStorePenWidth);
        io.UInt(QStringLiteral("ARROW_logpen.lopnColor"), d.arrow.logpen.color, Any);
        d.arrow.logpen.style = 0;
        d.arrow.logpen.width = QPoint(width, 0);
        io.Int(QStringLiteral("ARROW_arrow"), d.arrow.arrow, ClampTo<1>);
    }
    ObjectDefaultsStorePen(io, "POLY", "logpen", d.poly.logpen);
    Brush(io, "POLY", d.poly.bBrush, d.poly.logbrush);
    Mix(io, "POLY", d.poly.labelMix, 6);
    io.Int(QStringLiteral("POLY_bConnectionPoint"), d.poly.bConnectionPoint, Any);
    Outline(io, "POLY2", d.poly2.logpen, d.poly2.labelMix, 26);
    Outline(io, "CURVE1", d.curve1.logpen, d.curve1.labelMix, 16);
    io.Int(QStringLiteral("CURVE1_bConnectionPoint"), d.curve1.bConnectionPoint, Any);
    ObjectDefaultsStorePen(io, "CURVE2", "logpen", d.curve2.logpen);
    // Here the mask to convert is 2, which becomes 0x4000; the multipoint line below does the
    // same.
    Mix(io, "CURVE2", d.curve2.labelMix, 17, 2, 0x4000);
    io.Int(QStringLiteral("CURVE2_labelpos"), d.curve2.labelpos, ZeroOrOne);
    io.Int(QStringLiteral("CURVE2_bConnectionPoint"), d.curve2.bConnectionPoint, Any);
    ObjectDefaultsStorePen(io, "LINEMULTI", "logpen", d.lineMulti.logpen);
    Mix(io, "LINEMULTI", d.lineMulti.labelMix, 19, 2, 0x4000);
    io.Int(QStringLiteral("LINEMULTI_labelpos"), d.lineMulti.labelpos, ZeroOrOne);
    Scalebar(io, d.scalebar);
    ObjectDefaultsStoreText(io, d.text);
}

// Holds references to the store and the key, so it must not outlive them.
class Reader final : public FieldIo
{
public:
    Reader(const RegistryFile& store, const QString& key) : m_store(store), m_key(key) {}

    void Int(const QString& name, std::int32_t& value, Rule rule) override
    {
        // With no usable stored value the rule is not run, and the value in memory stays exactly
        // as it was.
        if (const auto stored = Dword(name))
            value = rule(std::int32_t(*stored), value);
    }
    void Mix(const QString& name, std::uint64_t& value, int typeId, std::uint64_t from, std::uint64_t to) override
    {
        const std::optional<RegValue> stored = m_store.Value(m_key, name);
        if (stored && stored->type == RegValue::Type::Qword) {
            value = stored->qword;
            // The comparison is with the whole mask, so a set in which `from` is one bit among
            // others is left alone.
            if (from != 0 && value == from)
                value = to;
        }
        // Runs even if nothing was stored, so a default already in memory is limited to the items
        // of its type as well.
        MaskLabelItems(value, typeId);
    }
    void Face(const QString& name, LogFontRecord& font) override
    {
        // At most 31 characters and the terminator; anything else keeps the face.
        const std::optional<RegValue> stored = m_store.Value(m_key, name);
        if (!stored || stored->type != RegValue::Type::String || stored->string.isEmpty()
            || stored->string.size() > 31)
            return;
        constexpr int kFaceOffset = 28;
        // Clearing the whole face first removes the rest of a longer old name and supplies the
        // terminator. In a LOGFONTW the face begins at byte 28 and has room for 32 UTF-16 units.
        std::memset(font.bytes.data() + kFaceOffset, 0, font.bytes.size() - kFaceOffset);
        for (int i = 0; i < stored->string.size(); ++i) {
            const char16_t unit = stored->string.at(i).unicode();
            // Each unit is stored low byte first, so U+0416 becomes 0x16 followed by 0x04.
            font.bytes[std::size_t(kFaceOffset + 2 * i)] = std::uint8_t(unit & 0xFF);
            font.bytes[std::size_t(kFaceOffset + 2 * i + 1)] = std::uint8_t(unit >> 8);
        }
    }
    void BarStyle(std::int32_t& value) override
    {
        // The direct value wins. Without it, the value of opposite meaning is tried: a nonzero one
        // gives 0 and a zero gives 1. With neither, the style stays unchanged.
        if (const auto stored = Dword(QStringLiteral("SCALEBAR_hstyle")))
            value = std::int32_t(*stored);
        else if (const auto inverse = Dword(QStringLiteral("SCALEBAR_nohstyle")))
            value = *inverse ? 0 : 1;
    }
    void CircleSwitches(std::int32_t& diameter, std::int32_t& center) override
    {
        // Older stores hold both switches in the one value.
        if (const auto both = Dword(QStringLiteral("CIRCLE_bDiameter")))
            diameter = center = std::int32_t(*both);
        // Must come after the shared value, so that a separate centre switch overrides it. With a
        // stored diameter of 1 and centre of 0 the result is 1 and 0; without the centre value
        // both are 1.
        if (const auto stored = Dword(QStringLiteral("CIRCLE_bCenter")))
            center = std::int32_t(*stored);
    }
    void WriteOnly(const QString&, std::int32_t) override {}

private:
    // A missing value and one of another type look the same to the callers: both give nothing.
    std::optional<std::uint32_t> Dword(const QString& name) const
    {
        const std::optional<RegValue> stored = m_store.Value(m_key, name);
        if (!stored || stored->type != RegValue::Type::Dword)
            return std::nullopt;
        return stored->dword;
    }

    const RegistryFile& m_store;
    const QString& m_key;
};

class Writer final : public FieldIo
{
public:
    Writer(RegistryFile& store, const QString& key) : m_store(store), m_key(key) {}

    // The rule is skipped, so a value is saved even if it is out of range; the rule takes effect
    // when it is read again.
    void Int(const QString& name, std::int32_t& value, Rule) override { WriteOnly(name, value); }
    void Mix(const QString& name, std::uint64_t& value, int, std::uint64_t, std::uint64_t) override
    {
        m_store.SetValue(m_key, name, RegValue::FromQword(value));
    }
    void Face(const QString& name, LogFontRecord& font) override
    {
        m_store.SetValue(m_key, name, RegValue::FromString(LogFontFaceName(font)));
    }
    void BarStyle(std::int32_t& value) override { WriteOnly(QStringLiteral("scalebar_hstyle"), value); }
    void CircleSwitches(std::int32_t& diameter, std::int32_t& center) override
    {
        WriteOnly(QStringLiteral("CIRCLE_bDiameter"), diameter);
        WriteOnly(QStringLiteral("CIRCLE_bCenter"), center);
    }
    void WriteOnly(const QString& name, std::int32_t value) override
    {
        // Negative numbers keep their bits: a font height of -12 is stored as 0xFFFFFFF4, and the
        // reader's cast turns it back into -12.
        m_store.SetValue(m_key, name, RegValue::FromDword(std::uint32_t(value)));
    }

private:
    RegistryFile& m_store;
    const QString& m_key;
};

} // namespace

// Changes the record in place. Fill it with the wanted fallback values first, because a field
// without a stored value keeps what it has.
void LoadObjectDefaults(const RegistryFile& store, const QString& key, ObjectDefaultsRecord& defaults)
{
    Reader reader(store, key);
    VisitObjectDefaults(defaults, reader);
}

void SaveObjectDefaults(RegistryFile& store, const QString& key, const ObjectDefaultsRecord& defaults)
{
    // The visit reads and writes through the same fields; the writer only reads.
    ObjectDefaultsRecord fields = defaults;
    Writer writer(store, key);
    // The resets made by the pen and brush helpers land in the copy, so the caller's record does
    // not change.
    VisitObjectDefaults(fields, writer);
}
