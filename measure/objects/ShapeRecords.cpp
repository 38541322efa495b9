/*
 * Converts measurement objects to binary records and back. A record is its total size, a type id,
 * the base part that Shape handles, then the tail of the concrete class, so each tail method runs
 * Shape's own method first and both directions must keep the same field order. Write takes no
 * version and emits the newest layout that Read knows; Read takes the version and steps around
 * what older records lack. CreateShapeFromRecord picks the class from the type id, confines the
 * reading to the claimed size and deletes the object when its Read fails. Writing subtracts an
 * origin from positions, and reading does not add it back.
 */
#include "measure/objects/ShapeRecords.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/Angle.h"
#include "measure/objects/Circle.h"
#include "measure/objects/Layer.h"
#include "measure/objects/Line2.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/Point.h"
#include "measure/objects/Poly.h"
#include "measure/objects/Rect.h"
#include "measure/objects/Scalebar.h"
#include "measure/objects/Text.h"
#include "platform/BinaryIo.h"
#include "platform/MessageBox.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>

namespace {

// Longest text a text object's record may carry, its NUL included.
constexpr std::uint32_t kTextUnitsMax = 8192;
// Most vertices one outline of a record may hold.
constexpr std::uint32_t kPolyVerticesMax = 32768;
// Exactly four bytes with no NUL, so it can be compared and written by a length of 4 only, not as
// a C string.
constexpr char kPolyMarker[4] = {'P', 'O', 'L', 'Y'};
// The last type id a record may carry.
constexpr std::uint32_t kLastTypeId = 28;

void WritePoint(BinaryWriter& out, const QPoint& p, int originX, int originY)
{
    out.Write<std::int32_t>(p.x() - originX);
    out.Write<std::int32_t>(p.y() - originY);
}

QPoint ReadPoint(BinaryReader& in)
{
    // Two statements fix the order x, then y. Calling Get twice inside the QPoint argument list
    // would leave the order to the compiler, since C++ does not specify it.
    const std::int32_t x = in.Get<std::int32_t>();
    const std::int32_t y = in.Get<std::int32_t>();
    return QPoint(x, y);
}

// Sixteen bytes: style, the two parts of the width, colour. ReadLogPen mirrors this order, and
// both the base pen and the auxiliary pen of Line2 use it, so a change here alters both places of
// the format.
void WriteLogPen(BinaryWriter& out, const LogPen& pen)
{
    out.Write<std::uint32_t>(pen.style);
    out.Write<std::int32_t>(pen.width.x());
    out.Write<std::int32_t>(pen.width.y());
    out.Write<std::uint32_t>(pen.color);
}

LogPen ReadLogPen(BinaryReader& in)
{
    LogPen pen;
    pen.style = in.Get<std::uint32_t>();
    const std::int32_t x = in.Get<std::int32_t>();
    const std::int32_t y = in.Get<std::int32_t>();
    pen.width = QPoint(x, y);
    pen.color = in.Get<std::uint32_t>();
    return pen;
}

// A count of items of `bytesEach` that the rest of the record cannot hold is a
// damaged record: refused before anything is allocated.
bool Fits(const BinaryReader& in, std::uint64_t count, std::uint64_t bytesEach)
{
    // The product is taken in 64 bits, so a 32-bit count times a small item size cannot wrap round
    // to a value that seems to fit. A reader that has already failed is refused too, which covers
    // a count whose own read failed.
    return in.Ok() && count * bytesEach <= std::uint64_t(in.Remaining());
}

// Reads `count` points of 4 bytes (short) or 8 bytes each. Both the fixed limit and the bytes left
// are checked before the resize, so at most 32768 points are allocated, and a refused count leaves
// the vector as it was.
bool ReadPoints(BinaryReader& in, std::vector<QPoint>& points, std::uint32_t count, bool asShort)
{
    if (count > kPolyVerticesMax || !Fits(in, count, asShort ? 4 : 8))
        return false;
    points.resize(count);
    for (QPoint& p : points) {
        if (asShort) {
            const std::int16_t x = in.Get<std::int16_t>();
            const std::int16_t y = in.Get<std::int16_t>();
            p = QPoint(x, y);
        } else {
            p = ReadPoint(in);
        }
    }
    return in.Ok();
}

// Old font records: the 28 numeric bytes of a LOGFONTA as they are, then its
// 32-byte ANSI face name widened into the 32 units of the wide record.
LogFontRecord WidenLogFont(const std::uint8_t* ansi)
{
    // The input must hold 60 bytes: 28 numeric ones, then the 32 of the face name.
    LogFontRecord font;
    std::memcpy(font.bytes.data(), ansi, 28);
    // At most 31 units are kept, so the copy below never reaches the 32nd unit, even when the old
    // name fills its 32 bytes without a NUL.
    const QString face = DecodeAnsiText(reinterpret_cast<const char*>(ansi + 28), 32).left(31);
    std::memcpy(font.bytes.data() + 28, face.utf16(), std::size_t(face.size()) * 2);
    return font;
}

// Turns a size in image pixels into a percentage, where 100 stands for perHeight pixels in an
// image 1024 high. With perHeight 16, 32 pixels at height 1024 give 32 x 102400 / 16384 = 200; the
// same 32 pixels at height 2048 give 100.
int PercentOfImageHeight(int pixels, int perHeight, int height)
{
    // Without a usable height there is nothing to scale by, and a height of zero would make the
    // divisor zero.
    if (height < 1)
        return 100;
    const int percent = MulDiv(pixels, 102400, perHeight * height);
    // A result outside 25 to 400 is replaced by 100, not moved to the nearer limit: 401 gives 100,
    // while 400 stays.
    return percent < 25 || percent > 400 ? 100 : percent;
}

// Upper limit for the point count that Circle::Read accepts. A sub-kind not listed is not refused
// here; it gets 6, the size of the two three-point arrays together.
int MaxCirclePoints(int subKind)
{
    switch (subKind) {
    case CircleSubKind::CenterRadius:
    case CircleSubKind::Diameter: return 2;
    case CircleSubKind::ThreePoint:
    case CircleSubKind::Arc:
    case CircleSubKind::Annulus: return 3;
    case CircleSubKind::TwoCircles:
    case CircleSubKind::Annulus3: return 4;
    default: return 6;
    }
}

// Upper limit for the point count that Line2::Read accepts: 4 is one point array of the object, 8
// is both.
int MaxLine2Points(int subKind)
{
    // The list kinds keep their points in the list; their count is not used.
    return subKind == Line2SubKind::Parallel4 || subKind == Line2SubKind::ParallelAny
                   || subKind == Line2SubKind::VerticalAny
               ? 8
               : 4;
}

void ShowStopBox(const char* key)
{
    AfxMessageBox(parlo_string(QString::fromLatin1(key)), MB_OK | MB_ICONSTOP);
}

} // namespace

// Size of the base part for a version, with the 8 bytes of record size and type id counted in. The
// steps follow Shape::Read: 60 up to version 3; 137 more from version 4 for the label item, the
// label offset and the name; 1 more from 11 for the label position; 8 more from 15 for the label
// mask. Angle::Read tells its forms apart by this number, so it must change together with the base
// fields.
int ShapeBasePartSize(int version)
{
    if (version <= 3)
        return 60;
    if (version <= 10)
        return 197;
    if (version <= 14)
        return 198;
    return 206;
}

// Decodes up to `size` bytes of Windows-1252 text, stopping at the first NUL. The bytes need not
// end in a NUL; null or empty input gives an empty string.
QString DecodeAnsiText(const char* bytes, int size)
{
    if (!bytes || size <= 0)
        return {};
    const int length = int(std::find(bytes, bytes + size, '\0') - bytes);
    if (length == 0)
        return {};
    // Naming the byte order keeps iconv from putting a byte order mark in front, for which the
    // output buffer, one unit per byte, has no room.
    iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1252");
    // Without a converter the text is taken as Latin-1. That agrees with the code page except for
    // the bytes 0x80 to 0x9F.
    if (cd == iconv_t(-1))
        return QString::fromLatin1(bytes, length);
    // Every byte of the code page is at most one UTF-16 unit.
    QString out(length, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes);
    std::size_t inLeft = std::size_t(length);
    char* to = reinterpret_cast<char*>(out.data());
    std::size_t toLeft = std::size_t(length) * 2;
    // iconv stops at a byte it cannot convert, with the pointers and counts moved past what it has
    // done. The body replaces that one byte and the loop resumes behind it, so "A", 0x81, "B"
    // comes out as three units.
    while (inLeft > 0 && iconv(cd, &in, &inLeft, &to, &toLeft) == std::size_t(-1)) {
        // The five unassigned bytes of the code page become U+FFFD.
        if (toLeft < 2)
            break;
        const char16_t replacement = 0xFFFD;
        std::memcpy(to, &replacement, 2);
        to += 2;
        toLeft -= 2;
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    // toLeft counts the unused output bytes, two per unit, so this cuts the string to the units
    // really written.
    out.truncate(length - qsizetype(toLeft / 2));
    return out;
}

// The answer is a fixed 0, not the result of the box, as in ShowDataErrorBox.
int ShowFileErrorBox()
{
    ShowStopBox("ids_errorfile");
    return 0;
}

int ShowDataErrorBox()
{
    ShowStopBox("ids_errordata");
    return 0;
}

// Writes the points without a count; a caller whose count can vary writes it first. In the short
// form a relative coordinate outside -32768 to 32767 is not kept: 40000 is stored as -25536.
void WritePointsRelative(BinaryWriter& out, const QPoint* points, int count, int originX, int originY, bool asShort)
{
    for (int i = 0; i < count; ++i) {
        if (asShort) {
            // The record keeps 16 bits a coordinate: larger values wrap.
            out.Write<std::int16_t>(std::int16_t(std::uint16_t(points[i].x() - originX)));
            out.Write<std::int16_t>(std::int16_t(std::uint16_t(points[i].y() - originY)));
        } else {
            WritePoint(out, points[i], originX, originY);
        }
    }
}

// --- The base part ---------------------------------------------------------------

bool Shape::Write(BinaryWriter& out, int originX, int originY) const
{
    // The size comes before the content, so GetSerializedSize must equal what this method and the
    // class tail write together. The factory cuts the record by it, looks for the polygon marker
    // at its end, and Angle::Read picks its form from it.
    out.Write<std::uint32_t>(GetSerializedSize());
    out.Write<std::uint32_t>(std::uint32_t(typeId));
    out.Write<std::int32_t>(bounds.left - originX);
    out.Write<std::int32_t>(bounds.top - originY);
    out.Write<std::int32_t>(bounds.right - originX);
    out.Write<std::int32_t>(bounds.bottom - originY);
    out.Write<std::int32_t>(bPen);
    WriteLogPen(out, logpen);
    out.Write<std::int32_t>(bBrush);
    out.Write<std::uint32_t>(logbrush.style);
    out.Write<std::uint32_t>(logbrush.color);
    out.Write<std::uint32_t>(logbrush.hatch);
    out.Write<std::uint8_t>(0); // the single label item of old versions
    // The label offset is a distance, not a position, so the origin is not subtracted.
    out.Write<std::int32_t>(labelOffset.x());
    out.Write<std::int32_t>(labelOffset.y());
    // The name is cut to one unit less than its field, which leaves room for the terminating NUL.
    out.WriteUtf16Fixed(name.left(kShapeNameMax), kShapeNameMax + 1);
    out.Write<std::uint8_t>(labelpos);
    out.Write<std::uint64_t>(labelMix);
    return true;
}

// Starts behind the size and type id, which the factory has already consumed, and leaves the
// reader at the first byte of the class tail. The fields missing from old records are reset first,
// so they do not keep earlier values.
bool Shape::Read(BinaryReader& in, std::uint32_t, int version)
{
    ResetData();
    bounds.left = in.Get<std::int32_t>();
    bounds.top = in.Get<std::int32_t>();
    bounds.right = in.Get<std::int32_t>();
    bounds.bottom = in.Get<std::int32_t>();
    bPen = in.Get<std::int32_t>();
    logpen = ReadLogPen(in);
    bBrush = in.Get<std::int32_t>();
    logbrush.style = in.Get<std::uint32_t>();
    logbrush.color = in.Get<std::uint32_t>();
    logbrush.hatch = in.Get<std::uint32_t>();
    labelOffset = QPoint();
    name.clear();
    labelpos = 0;
    if (version >= 4) {
        const std::uint8_t item = in.Get<std::uint8_t>();
        const std::int32_t dx = in.Get<std::int32_t>();
        const std::int32_t dy = in.Get<std::int32_t>();
        labelOffset = QPoint(dx, dy);
        name = in.ReadUtf16Fixed(kShapeNameMax + 1).left(kShapeNameMax);
        // From version 15 the label items are a bit mask. Before that a single item number was
        // stored, which becomes one bit: item 3 gives the mask 8. An item of 64 or more gives no
        // bit, as shifting a 64-bit value that far is undefined.
        if (version >= 11)
            labelpos = in.Get<std::uint8_t>();
        if (version >= 15)
            labelMix = in.Get<std::uint64_t>();
        else
            labelMix = item < 64 ? std::uint64_t(1) << item : 0;
    }
    finished = true;
    return in.Ok();
}

// --- The factory -------------------------------------------------------------------

namespace {

// The record then gives the object its fields; what the record leaves out comes
// from the defaults.
Shape* NewShapeForType(std::uint32_t type, QByteArrayView record, const ObjectDefaultsRecord& defaults)
{
    // The numbers are stored type ids, so they cannot be reassigned without breaking existing
    // records. Ids 2, 4, 18 and 24 pass the range check of the caller but have no class and end in
    // the null answer.
    switch (type) {
    case 0: {
        auto* point = new Point;
        point->labelMix = defaults.point.labelMix;
        return point;
    }
    case 1: return new Angle(defaults);
    case 3:
        // Type 3 is shared by two classes. Only the last four bytes tell them apart, which is why
        // Poly::Write puts its marker behind all other fields.
        if (record.size() >= 8 && std::memcmp(record.data() + record.size() - 4, kPolyMarker, 4) == 0)
            return new Poly(PolyType::Rect3);
        return new Rect;
    case 5:
    case 6:
    case 16:
    case 17:
    case 19:
    case 22:
    case 26: return new Poly(int(type));
    case 7: return new Text;
    case 10:
    case 11:
    case 12:
    case 13:
    // These ids all give a plain Circle; the sub-kind in the tail tells which one it is.
    case 21: return new Circle;
    case 15: return new Scalebar(defaults);
    case 8:
    case 9:
    case 14:
    case 20:
    case 23:
    case 25:
    case 27:
    case 28: {
        // The sub-kind here is only a start value. Line2::Read replaces it from the record and
        // then derives the type id from it.
        auto* line = new Line2(Line2SubKind::Parallel2, ShapeRect(), defaults);
        // The record gives every point; the auxiliary pen stays the default's.
        line->pt[0] = line->pt[1] = QPoint();
        line->pointCount = 0;
        line->pointList.clear();
        line->lineFlags = 0;
        line->partLabelOffset = QPoint();
        return line;
    }
    default: return nullptr;
    }
}

} // namespace

// Returns a new object that the caller owns, or null for a damaged or unknown record.
Shape* CreateShapeFromRecord(BinaryReader& in, int version, CLayer* layer)
{
    // Taken before the size and type are read, because the claimed size counts those 8 bytes as
    // well.
    const QByteArrayView rest = in.Rest();
    std::uint32_t size = 0;
    std::uint32_t type = 0;
    if (!in.Read(size) || size <= 3)
        return nullptr;
    if (!in.Read(type) || type > kLastTypeId)
        return nullptr;
    // A record may not claim more than the data holds.
    if (size > std::uint64_t(rest.size()))
        return nullptr;
    const QByteArrayView record = rest.first(size);
    Shape* shape = NewShapeForType(type, record, ContextOf(layer ? layer->set : nullptr).defaults);
    if (!shape)
        return nullptr;
    // The layer is set before Read runs, so the class code can already use it. A null layer ends
    // in a null answer, whatever the record holds.
    shape->layer = layer;
    if (!layer) {
        delete shape;
        return nullptr;
    }
    // The body reader sees only this record, so a wrong count inside it cannot run into the next
    // one. A size of 4 to 7 gives an empty body.
    BinaryReader body(size >= 8 ? record.sliced(8) : QByteArrayView());
    const bool read = shape->Read(body, size, version);
    // The outer reader moves on by what the body really consumed, not by the claimed size. It does
    // not move past a body whose reader failed.
    in.Skip(body.Ok() ? body.Position() : 0);
    if (!read) {
        delete shape;
        return nullptr;
    }
    // Done after Read, because the label mask comes from the record and the type id of a Line2 is
    // settled only at the end of its Read.
    MaskLabelItems(shape->labelMix, shape->GetTypeId());
    return shape;
}

// --- The class tails -----------------------------------------------------------------

bool Point::Write(BinaryWriter& out, int originX, int originY) const
{
    Shape::Write(out, originX, originY);
    out.Write<std::int32_t>(len);
    return true;
}

bool Point::Read(BinaryReader& in, std::uint32_t recordSize, int version)
{
    if (!Shape::Read(in, recordSize, version))
        return false;
    len = in.Get<std::int32_t>();
    return in.Ok();
}

bool Text::Write(BinaryWriter& out, int originX, int originY) const
{
    Shape::Write(out, originX, originY);
    out.WriteBytes(logfont.bytes.data(), qsizetype(logfont.bytes.size()));
    out.Write<std::uint32_t>(color);
    out.Write<std::int32_t>(format);
    // The count includes the NUL written last: "ab" is stored as 3, followed by 6 bytes. An empty
    // text therefore has the count 1.
    out.Write<std::uint32_t>(std::uint32_t(text.size()) + 1);
    out.WriteBytes(text.utf16(), text.size() * 2);
    out.Write<std::uint16_t>(0);
    return true;
}

// Before version 3 both the font and the text are ANSI: a 60-byte font record, then one byte per
// character in place of two.
bool Text::Read(BinaryReader& in, std::uint32_t recordSize, int version)
{
    if (!Shape::Read(in, recordSize, version))
        return false;
    text.clear();
    const bool wide = version >= 3;
    if (wide) {
        in.ReadBytes(logfont.bytes.data(), qsizetype(logfont.bytes.size()));
    } else {
        std::uint8_t ansi[60] = {};
        if (in.ReadBytes(ansi, sizeof ansi))
            logfont = WidenLogFont(ansi);
    }
    color = in.Get<std::uint32_t>();
    format = in.Get<std::int32_t>();
    const std::uint32_t n = in.Get<std::uint32_t>();
    // Zero is refused because even an empty text counts its NUL. The count is in units for wide
    // text and in bytes for ANSI, so the check against the remaining data uses a different item
    // size.
    if (n == 0 || n > kTextUnitsMax || !Fits(in, n, wide ? 2 : 1))
        return false;
    if (wide) {
        text = in.ReadUtf16Fixed(n);
    } else {
        const QByteArray bytes = in.ReadBytes(n);
        text = DecodeAnsiText(bytes.constData(), int(bytes.size()));
    }
    return in.Ok();
}

bool Rect::Write(BinaryWriter& out, int originX, int originY) const
{
    Shape::Write(out, originX, originY);
    out.Write<std::uint32_t>(std::uint32_t(subKind));
    out.Write<std::int32_t>(arrow1);
    out.Write<std::int32_t>(arrow2);
    if (IsThreePointLine())
        WritePoint(out, point3, originX, originY);
    out.Write<std::uint32_t>(rectFlags);
    return true;
}

// Both arrow values are consumed for all kinds, used or not, so the fields behind them stay
// aligned. The clamps keep a damaged value from becoming an arrow style out of range: 0 to 5 for
// plain lines, 0 to 2 for three-point ones.
bool Rect::Read(BinaryReader& in, std::uint32_t recordSize, int version)
{
    if (!Shape::Read(in, recordSize, version))
        return false;
    subKind = int(in.Get<std::uint32_t>());
    if (version < 4)
        in.Skip(8);
    const std::int32_t first = in.Get<std::int32_t>();
    if (IsLine()) {
        arrow1 = std::clamp(first, 0, 5);
    } else if (IsThreePointLine()) {
        // The first value serves for both ends here; the sub-kind Arrow then takes its own second
        // value below.
        arrow1 = arrow2 = std::clamp(first, 0, 2);
    }
    const std::int32_t second = in.Get<std::int32_t>();
    if (IsLine())
        arrow2 = std::clamp(second, 0, 5);
    else if (subKind == RectSubKind::Arrow)
        arrow2 = std::clamp(second, 0, 2);
    // Records of versions 4 to 14 carry 16 bytes here that have no field in the object. They must
    // be passed over, or the third point and the flags would be read from the wrong place.
    if (version >= 4 && version <= 14)
        in.Skip(16);
    if (IsThreePointLine()) {
        point3 = ReadPoint(in);
        pointCount = 3;
    }
    // Only the known bits are kept: a record of this type that ends in the polygon
    // marker is read as a polygon, so bits nobody sets must not be written back
    // (a line copied from a damaged file would paste as a polygon, or not at all).
    if (version >= 16)
        rectFlags = in.Get<std::uint32_t>() & (kRectMidpoint | kRectAuxiliary);
    return in.Ok();
}

// Curves and free polygons are stored with 16 bits a coordinate, the other types with 32. The
// second outline of the hollowness type is always stored with 32.
bool Poly::Write(BinaryWriter& out, int originX, int originY) const
{
    Shape::Write(out, originX, originY);
    const bool asShort = typeId == PolyType::Curve || typeId == PolyType::FreePolygon;
    out.Write<std::uint32_t>(std::uint32_t(vertices.size()));
    WritePointsRelative(out, vertices.data(), int(vertices.size()), originX, originY, asShort);
    if (typeId == PolyType::Hollowness) {
        out.Write<std::uint32_t>(std::uint32_t(vertices2.size()));
        WritePointsRelative(out, vertices2.data(), int(vertices2.size()), originX, originY, false);
    }
    out.Write<std::uint32_t>(polyFlags);
    if (typeId == PolyType::Rect3)
        out.WriteBytes(kPolyMarker, 4);
    return true;
}

bool Poly::Read(BinaryReader& in, std::uint32_t recordSize, int version)
{
    if (!Shape::Read(in, recordSize, version))
        return false;
    // Short coordinates came with version 6; older records of these two types have 8 bytes a
    // point. The type id is already set by the constructor, as the record's own id was read by the
    // factory.
    const bool asShort = version >= 6 && (typeId == PolyType::Curve || typeId == PolyType::FreePolygon);
    if (!ReadPoints(in, vertices, in.Get<std::uint32_t>(), asShort))
        return false;
    if (typeId == PolyType::Hollowness && !ReadPoints(in, vertices2, in.Get<std::uint32_t>(), false))
        return false;
    if (version >= 14)
        polyFlags = in.Get<std::uint32_t>();
    // The fit needs the flags: they tell a three-point ellipse from a five-point one.
    Fit();
    // The marker has already done its work in the factory; it is skipped so that the position ends
    // behind the whole record.
    if (typeId == PolyType::Rect3)
        in.Skip(4);
    return in.Ok();
}

// All six point slots are written whatever pointCount says, so the tail has a fixed length. The
// part label offsets go out with origin 0, since they are distances.
bool Circle::Write(BinaryWriter& out, int originX, int originY) const
{
    Shape::Write(out, originX, originY);
    out.Write<std::uint32_t>(std::uint32_t(subKind));
    WritePointsRelative(out, pt, 3, originX, originY, false);
    out.Write<std::int32_t>(pointCount);
    WritePointsRelative(out, pt2, 3, originX, originY, false);
    for (const QPoint& offset : partLabelOffset)
        WritePoint(out, offset, 0, 0);
    out.Write<std::uint32_t>(circleFlags);
    return true;
}

bool Circle::Read(BinaryReader& in, std::uint32_t recordSize, int version)
{
    if (!Shape::Read(in, recordSize, version))
        return false;
    subKind = int(in.Get<std::uint32_t>());
    for (QPoint& p : pt)
        p = ReadPoint(in);
    pointCount = in.Get<std::int32_t>();
    // The count is checked against the sub-kind just read: a circle by centre and radius with a
    // count of 3 is refused, an annulus with 3 is accepted.
    if (!in.Ok() || pointCount < 0 || pointCount > MaxCirclePoints(subKind))
        return false;
    if (version >= 2)
        for (QPoint& p : pt2)
            p = ReadPoint(in);
    if (version >= 4)
        for (QPoint& offset : partLabelOffset)
            offset = ReadPoint(in);
    if (version >= 13)
        circleFlags = in.Get<std::uint32_t>();
    return in.Ok();
}

bool Angle::Write(BinaryWriter& out, int originX, int originY) const
{
    Shape::Write(out, originX, originY);
    WritePointsRelative(out, pt, 3, originX, originY, false);
    if (IsFourPoint()) {
        out.Write<std::uint8_t>(subKind);
        WritePoint(out, pt3, originX, originY);
        out.Write<std::uint8_t>(endArrow);
    }
    out.Write<std::uint32_t>(flags & 0xFF);
    return true;
}

// No field names the form of an angle; only the record size does. At version 19 a three-point
// angle has 206 + 4 + 24 = 234 bytes, and any other size is read as a four-point one, which has
// 244.
bool Angle::Read(BinaryReader& in, std::uint32_t recordSize, int version)
{
    if (!Shape::Read(in, recordSize, version))
        return false;
    for (QPoint& p : pt)
        p = ReadPoint(in);
    // The forms differ by size: the base part this version reads, the points and,
    // from version 19, the flags make a three-point angle.
    const std::uint32_t threePoint = std::uint32_t(ShapeBasePartSize(version)) + (version >= 19 ? 4 : 0) + 24;
    if (recordSize == threePoint) {
        subKind = AngleSubKind::ThreePoint;
        pt3 = QPoint();
        pointCount = 3;
    } else {
        pointCount = 4;
        subKind = in.Get<std::uint8_t>();
        pt3 = ReadPoint(in);
        // The end arrow is missing before version 12, and the object then keeps the value it was
        // constructed with.
        if (version >= 12)
            endArrow = in.Get<std::uint8_t>();
    }
    if (version >= 19)
        flags = in.Get<std::uint32_t>() & 0xFF;
    return in.Ok();
}

bool Scalebar::Write(BinaryWriter& out, int originX, int originY) const
{
    Shape::Write(out, originX, originY);
    out.Write<std::int32_t>(fontSize);
    out.Write<std::uint32_t>(textColor);
    out.Write<std::uint32_t>(backgroundColor);
    out.Write<double>(length);
    out.Write<std::int32_t>(pixelLength);
    out.Write<std::uint32_t>(styleFlags);
    out.Write<std::int32_t>(rotation);
    return true;
}

bool Scalebar::Read(BinaryReader& in, std::uint32_t recordSize, int version)
{
    if (!Shape::Read(in, recordSize, version))
        return false;
    fontSize = in.Get<std::int32_t>();
    textColor = in.Get<std::uint32_t>();
    backgroundColor = in.Get<std::uint32_t>();
    length = in.Get<double>();
    pixelLength = in.Get<std::int32_t>();
    styleFlags = in.Get<std::uint32_t>();
    if (version >= 7)
        rotation = in.Get<std::int32_t>();
    // Rescales the old pixel sizes to percentages: a font of 16 pixels and a line width of 8
    // pixels in an image 1024 high both become 100.
    if (version < 8) {
        // Older records kept the sizes in image pixels.
        const int height = ImageHeight();
        fontSize = PercentOfImageHeight(fontSize, 16, height);
        logpen.width.setX(PercentOfImageHeight(logpen.width.x(), 8, height));
    }
    return in.Ok();
}

// Both point arrays are written in full. The point list with its count follows only for the list
// kinds, so the reader must know the sub-kind before it gets there.
bool Line2::Write(BinaryWriter& out, int originX, int originY) const
{
    Shape::Write(out, originX, originY);
    out.Write<std::uint32_t>(std::uint32_t(subKind));
    out.Write<std::int32_t>(pointCount);
    WritePointsRelative(out, pt, 4, originX, originY, false);
    WritePointsRelative(out, pt2, 4, originX, originY, false);
    out.Write<std::int32_t>(auxShown);
    WriteLogPen(out, auxPen);
    WritePoint(out, partLabelOffset, 0, 0);
    if (IsListKind()) {
        out.Write<std::uint32_t>(std::uint32_t(pointList.size()));
        WritePointsRelative(out, pointList.data(), int(pointList.size()), originX, originY, false);
    }
    out.Write<std::uint32_t>(lineFlags);
    return true;
}

bool Line2::Read(BinaryReader& in, std::uint32_t recordSize, int version)
{
    if (!Shape::Read(in, recordSize, version))
        return false;
    const std::uint32_t kind = in.Get<std::uint32_t>();
    // The sub-kind steers the point limit and whether a list follows, so an unknown one is refused
    // before anything else is read.
    if (!in.Ok() || kind > std::uint32_t(Line2SubKind::VerticalAny))
        return false;
    subKind = int(kind);
    pointCount = in.Get<std::int32_t>();
    if (!in.Ok() || pointCount < 0 || pointCount > MaxLine2Points(subKind))
        return false;
    for (QPoint& p : pt)
        p = ReadPoint(in);
    pointList.clear();
    if (version >= 2) {
        for (QPoint& p : pt2)
            p = ReadPoint(in);
        auxShown = in.Get<std::int32_t>();
        auxPen = ReadLogPen(in);
    } else {
        // Version 1 has no second point array, so it is cleared. The auxiliary pen and its switch
        // keep what the constructor took from the defaults.
        for (QPoint& p : pt2)
            p = QPoint();
    }
    if (version >= 4) {
        partLabelOffset = ReadPoint(in);
        // A list kind from before version 4 has no stored list and ends with an empty one.
        if (IsListKind() && !ReadPoints(in, pointList, in.Get<std::uint32_t>(), false))
            return false;
    }
    if (version >= 18)
        lineFlags = in.Get<std::uint32_t>();
    // Eight stored ids lead to this class, and the factory builds them all alike, so the id is
    // renewed from what was read.
    typeId = GetTypeId();
    return in.Ok();
}
