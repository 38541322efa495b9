// Object records: the factory's checks, the base part's version rules and the
// class tails at their limits.

#include "measure/objects/LayerSet.h"
#include "measure/objects/ShapeRecords.h"
#include "platform/BinaryIo.h"
#include "tests/support/MeasurementSamples.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Serialises a shape and checks on the way that the bytes written equal GetSerializedSize, so
// every test that builds a record here also checks the announced size. With the default origin of
// 0, 0 the bounds are stored as they are.
QByteArray Record(const Shape& shape, int originX = 0, int originY = 0)
{
    BinaryWriter out;
    EXPECT_TRUE(shape.Write(out, originX, originY));
    EXPECT_EQ(std::uint32_t(out.Size()), shape.GetSerializedSize());
    return out.Take();
}

// Copies bytes instead of casting the pointer because fields such as those at 306 and 210 are not
// aligned to four bytes. Nothing checks the offset: the caller must keep offset plus the size of T
// within the record.
template <class T>
T Field(const QByteArray& record, int offset)
{
    T value{};
    std::memcpy(&value, record.constData() + offset, sizeof value);
    return value;
}

// data() detaches the byte array, so editing a copy such as `marked` or `tooLong` leaves the
// record it was copied from unchanged. Naming T at the call fixes the width written, whatever the
// type of the literal.
template <class T>
void SetField(QByteArray& record, int offset, T value)
{
    std::memcpy(record.data() + offset, &value, sizeof value);
}

class ShapeRecordTest : public testing::Test
{
protected:
    // Reads one record; `consumed` tells where the reader stopped.
    std::unique_ptr<Shape> Read(const QByteArray& data, int version = 19, qsizetype* consumed = nullptr)
    {
        BinaryReader in(data);
        std::unique_ptr<Shape> shape(CreateShapeFromRecord(in, version, &m_layer));
        // The position is reported for refused records too, which lets a test see how far the
        // factory got before it gave up.
        if (consumed)
            *consumed = in.Position();
        return shape;
    }

    LayerSet m_set;
    // Has to stay below m_set, because its initialiser takes the address of that member and
    // members are built in the order of declaration.
    CLayer m_layer{&m_set};
};

TEST_F(ShapeRecordTest, TheFactoryChecksSizeTypeAndBounds)
{
    Rect rect(RectSubKind::Rectangle, ShapeRect{1, 2, 3, 4});
    const QByteArray rectRecord = Record(rect);
    QByteArray marked = rectRecord;
    // Only the last four bytes change; the type field still says 3, so the marker alone decides
    // between Rect and Poly.
    marked.replace(marked.size() - 4, 4, "POLY");
    // A record starts with its size at offset 0 and its type at offset 4. These two arrays are
    // eight bytes long, enough for both fields and nothing more.
    QByteArray size3(8, '\0');
    SetField<std::uint32_t>(size3, 0, 3);
    QByteArray size4(8, '\0');
    SetField<std::uint32_t>(size4, 0, 4);
    QByteArray type29 = rectRecord;
    SetField<std::uint32_t>(type29, 4, 29);
    QByteArray type2 = rectRecord;
    SetField<std::uint32_t>(type2, 4, 2);
    const struct
    {
        const char* name;
        QByteArray data;
        bool read;
        // 4 means only the size was read, 8 means size and type were read. The Poly row stops at
        // 218 of 222 bytes, which leaves its four marker bytes unread.
        qsizetype stopsAt;
        const char* className;
    } rows[] = {
        {"size 3 is refused at once", size3, false, 4, nullptr},
        {"size 4 passes the size check, then has no base part", size4, false, 8, nullptr},
        {"type 29 is no class", type29, false, 8, nullptr},
        {"type 2 is never stored", type2, false, 8, nullptr},
        {"type 3 without the marker is a rectangle", rectRecord, true, 222, typeid(Rect).name()},
        {"type 3 ending in POLY is a three-point rectangle", marked, true, 218, typeid(Poly).name()},
        {"a record cut short by the data", rectRecord.left(221), false, 8, nullptr},
    };
    for (const auto& r : rows) {
        qsizetype consumed = 0;
        const std::unique_ptr<Shape> shape = Read(r.data, 19, &consumed);
        EXPECT_EQ(shape != nullptr, r.read) << r.name;
        EXPECT_EQ(consumed, r.stopsAt) << r.name;
        // Refused rows carry no class name and return null, so both are tested before the object
        // is dereferenced. typeid on the dereferenced pointer gives the class actually created,
        // not Shape.
        if (shape && r.className) {
            EXPECT_STREQ(typeid(*shape).name(), r.className) << r.name;
            EXPECT_EQ(shape->layer, &m_layer);
        }
    }
}

TEST_F(ShapeRecordTest, BoundsAreWrittenRelativeToTheOrigin)
{
    Rect rect(RectSubKind::Rectangle, ShapeRect{120, 60, 150, 90});
    const QByteArray record = Record(rect, 100, 50);
    // The four bounds are 32-bit values from offset 8 on, each less the origin: 120 - 100 = 20, 60
    // - 50 = 10, 150 - 100 = 50 and 90 - 50 = 40.
    EXPECT_EQ(Field<std::int32_t>(record, 8), 20);
    EXPECT_EQ(Field<std::int32_t>(record, 12), 10);
    EXPECT_EQ(Field<std::int32_t>(record, 16), 50);
    EXPECT_EQ(Field<std::int32_t>(record, 20), 40);
}

TEST_F(ShapeRecordTest, TextsAtTheirLimits)
{
    Text empty(ShapeRect{0, 0, 10, 10});
    const QByteArray emptyRecord = Record(empty);
    // The length field at 306 takes four bytes and counts one 16-bit unit more than the text has,
    // so an empty text stores 1 and ends at 306 + 4 + 2 = 312.
    EXPECT_EQ(emptyRecord.size(), 312);
    EXPECT_EQ(Field<std::uint32_t>(emptyRecord, 306), 1u);
    const auto readEmpty = Read(emptyRecord);
    ASSERT_TRUE(readEmpty);
    EXPECT_TRUE(static_cast<Text*>(readEmpty.get())->text.isEmpty());

    Text longest(ShapeRect{0, 0, 10, 10});
    // 8191 characters plus the extra unit make a stored length of 8192, the largest one this test
    // sees accepted.
    longest.text = QString(8191, QChar(u'\u00e9'));
    const QByteArray longRecord = Record(longest);
    const auto readLong = Read(longRecord);
    ASSERT_TRUE(readLong);
    EXPECT_EQ(static_cast<Text*>(readLong.get())->text, longest.text);

    QByteArray tooLong = longRecord;
    SetField<std::uint32_t>(tooLong, 306, 8193);
    // The data and the size field grow along with the length, by one unit of two bytes. The record
    // is therefore consistent in itself, and only the limit on the length can refuse it.
    tooLong.append(2, '\0');
    SetField<std::uint32_t>(tooLong, 0, std::uint32_t(tooLong.size()));
    EXPECT_FALSE(Read(tooLong));
    // A length beyond the record is refused, not read from what follows.
    QByteArray beyond = emptyRecord;
    // Five units would end at 310 + 10 = 320, but the size field still says 312. The 64 bytes
    // appended below make enough data available, so the refusal has to come from the record's own
    // size.
    SetField<std::uint32_t>(beyond, 306, 5);
    beyond.append(QByteArray(64, 'x'));
    EXPECT_FALSE(Read(beyond));
}

TEST_F(ShapeRecordTest, PointListsAtTheirLimits)
{
    Poly many(ShapeRect{}, PolyType::CurveClicks, 0);
    // 32768 points are the most that can be read back. Writing has no such limit: the list of
    // 32769 below is still written without an error and is refused only on reading.
    many.vertices.assign(32768, QPoint(1, 2));
    const QByteArray record = Record(many);
    const auto read = Read(record);
    ASSERT_TRUE(read);
    EXPECT_EQ(static_cast<Poly*>(read.get())->vertices.size(), 32768u);
    many.vertices.push_back(QPoint(3, 4));
    EXPECT_FALSE(Read(Record(many)));

    // Freehand outlines keep 16 bits per coordinate.
    Poly curve(ShapeRect{}, PolyType::Curve, 0);
    // 40000 does not fit 16 signed bits and comes back as 40000 - 65536 = -25536, while 32767 is
    // the largest value that survives.
    curve.vertices = {QPoint(40000, 7), QPoint(-3, 32767)};
    const QByteArray curveRecord = Record(curve);
    EXPECT_EQ(curveRecord.size(), 214 + 2 * 4);
    EXPECT_EQ(Field<std::int16_t>(curveRecord, 210), -25536);
    const auto readCurve = Read(curveRecord);
    ASSERT_TRUE(readCurve);
    EXPECT_EQ(static_cast<Poly*>(readCurve.get())->vertices,
              (std::vector<QPoint>{QPoint(-25536, 7), QPoint(-3, 32767)}));

    Line2 parallels(Line2SubKind::ParallelAny, ShapeRect{});
    parallels.pointList.assign(5, QPoint(9, 9));
    const QByteArray listRecord = Record(parallels);
    EXPECT_EQ(listRecord.size(), 354);
    QByteArray overCount = listRecord;
    // Only the count changes, from five to six; the record stays at 354 bytes and has no room for
    // another point.
    SetField<std::uint32_t>(overCount, 306, 6);
    EXPECT_FALSE(Read(overCount));

    // Point counts beyond what a sub-kind has are refused.
    Circle circle(QPoint(1, 1), CircleSubKind::ThreePoint);
    QByteArray circleRecord = Record(circle);
    // The tail starts at 206 and the circle's point count lies 28 bytes into it. A three-point
    // circle must not claim four.
    SetField<std::int32_t>(circleRecord, 206 + 28, 4);
    EXPECT_FALSE(Read(circleRecord));
    Line2 pair(Line2SubKind::Parallel2, ShapeRect{});
    QByteArray pairRecord = Record(pair);
    // This sub-kind has four points, so a count of 5 would run past them.
    SetField<std::int32_t>(pairRecord, 210, 5);
    EXPECT_FALSE(Read(pairRecord));
}

// The record of an object as a block of `version` holds it: the base part cut to
// that version's size, the tail after it.
QByteArray OldRecord(const QByteArray& current, int version, int tailBytes)
{
    // The tail is always cut from offset 206 of the current record, where the base part ends
    // today. tailBytes drops what later versions added behind it, and the size field is rewritten
    // last because both cuts change the length.
    const int base = ShapeBasePartSize(version);
    QByteArray old = current.left(base) + current.mid(206, tailBytes);
    SetField<std::uint32_t>(old, 0, std::uint32_t(old.size()));
    return old;
}

TEST_F(ShapeRecordTest, AnglesOfVersionElevenAreToldApartBySize)
{
    QByteArray block;
    Angle three(QPoint(1, 2), AngleSubKind::ThreePoint);
    three.pt[1] = QPoint(30, 2);
    three.pt[2] = QPoint(1, 40);
    three.pointCount = 3;
    // A tail of 24 bytes holds the three points. The total of 222 checked below means that the
    // base part of version 11 takes 198 bytes.
    block += OldRecord(Record(three), 11, 24);
    EXPECT_EQ(block.size(), 222);
    Angle four(QPoint(1, 2), AngleSubKind::FourPoint);
    four.pt3 = QPoint(50, 60);
    four.pointCount = 4;
    // Nine bytes more than the three-point record: one byte and the fourth point with its two
    // 32-bit coordinates. That difference in size is what the reader goes by.
    block += OldRecord(Record(four), 11, 24 + 1 + 8);
    // A different object follows the angles so that a wrong guess shows: nine bytes too many or
    // too few would shift its size, type and position.
    const Point after(QPoint(77, 88), 5);
    block += OldRecord(Record(after), 11, 4);

    BinaryReader in(block);
    // The three calls share one reader and depend on their order, as each record starts where the
    // one before it ended.
    std::unique_ptr<Shape> a(CreateShapeFromRecord(in, 11, &m_layer));
    std::unique_ptr<Shape> b(CreateShapeFromRecord(in, 11, &m_layer));
    std::unique_ptr<Shape> c(CreateShapeFromRecord(in, 11, &m_layer));
    ASSERT_TRUE(a && b && c);
    EXPECT_FALSE(static_cast<Angle*>(a.get())->IsFourPoint());
    EXPECT_EQ(static_cast<Angle*>(a.get())->pointCount, 3);
    EXPECT_EQ(static_cast<Angle*>(a.get())->pt[2], QPoint(1, 40));
    EXPECT_TRUE(static_cast<Angle*>(b.get())->IsFourPoint());
    EXPECT_EQ(static_cast<Angle*>(b.get())->pt3, QPoint(50, 60));
    EXPECT_EQ(static_cast<Point*>(c.get())->Position(), QPoint(77, 88));
    EXPECT_EQ(static_cast<Point*>(c.get())->len, 5);
    EXPECT_TRUE(in.AtEnd());
}

TEST_F(ShapeRecordTest, OldLabelItemsBecomeOneMaskedBit)
{
    // Versions 4-14 keep one item index at offset 60; from 15 on it is ignored.
    Rect rect(RectSubKind::Rectangle, ShapeRect{0, 0, 5, 5});
    Point point(QPoint(1, 1));
    const struct
    {
        const char* name;
        const Shape* shape;
        int version;
        std::uint8_t item;
        // Item 9 becomes 1 << 9 = 0x200 on a rectangle, but 0 on a point, whose type does not
        // offer it. Item 64 has no bit in a 64-bit mask and gives 0 too.
        std::uint64_t labelMix;
    } rows[] = {
        {"area on a rectangle", &rect, 10, 9, 1u << 9},
        {"area on a point", &point, 10, 9, 0},
        {"an index beyond 63", &rect, 12, 64, 0},
        {"version 15 ignores the byte", &rect, 15, 9, 0x200 | 0x8},
    };
    for (const auto& r : rows) {
        // Casting const away is defined here because rect and point themselves are not const; only
        // the pointers in the table are.
        Shape* source = const_cast<Shape*>(r.shape);
        // Two bits are set so that the sources can be told apart: 0x200 alone must come from the
        // item byte, 0x208 from the stored mask.
        source->labelMix = 0x200 | 0x8;
        const QByteArray current = Record(*source);
        // A rectangle's tail: 16 skipped bytes after the arrows up to version 14,
        // its flags from 16 on.
        QByteArray tail = current.mid(206);
        if (r.shape == &rect)
            tail = current.mid(206, 12) + QByteArray(r.version <= 14 ? 16 : 0, '\0');
        QByteArray record = current.left(ShapeBasePartSize(r.version)) + tail;
        SetField<std::uint32_t>(record, 0, std::uint32_t(record.size()));
        // Set in every row, also for version 15, where the mask has to come back unchanged in
        // spite of it.
        record[60] = char(r.item);
        const auto read = Read(record, r.version);
        ASSERT_TRUE(read) << r.name;
        EXPECT_EQ(read->labelMix, r.labelMix) << r.name;
    }
}

} // namespace
