/*
 * Writes values with a BinaryWriter, compares the exact bytes and reads them back through a
 * BinaryReader. The bytes carry no type marks, so reads must repeat the order and widths of the
 * writes. One failed read fails the reader for good.
 */
#include "platform/BinaryIo.h"

#include <gtest/gtest.h>

namespace {

TEST(BinaryIo, FieldsRoundTripLittleEndian)
{
    BinaryWriter w;
    w.Write<std::uint32_t>(0x11223344);
    w.Write<std::int16_t>(-2);
    w.Write<double>(1.5);
    w.WriteUtf16Fixed("Größe", 8);
    const QByteArray data = w.Take();
    // The text field takes 8 units of 2 bytes whatever the text's length; the 3 units that its 5
    // letters leave over are dropped on reading.
    ASSERT_EQ(data.size(), 4 + 2 + 8 + 16);
    EXPECT_EQ(uchar(data[0]), 0x44);

    BinaryReader r(data);
    EXPECT_EQ(r.Get<std::uint32_t>(), 0x11223344u);
    EXPECT_EQ(r.Get<std::int16_t>(), -2);
    EXPECT_EQ(r.Get<double>(), 1.5);
    EXPECT_EQ(r.ReadUtf16Fixed(8), QString::fromUtf8("Größe"));
    EXPECT_TRUE(r.Ok());
    EXPECT_TRUE(r.AtEnd());
}

// The writer keeps room beyond what it wrote: bytes handed out, copies and
// writers moved from must never see a later write.
TEST(BinaryIo, BytesHandedOutStayAsTheyWereWhileTheWriterGoesOn)
{
    BinaryWriter w;
    w.Reserve(4096);
    w.Write<std::uint32_t>(1);
    const QByteArray early = w.Data();
    EXPECT_EQ(w.Size(), 4);
    for (int i = 0; i < 1000; ++i)
        w.Write<std::uint16_t>(std::uint16_t(i));
    w.WriteZeros(3);
    EXPECT_EQ(early, QByteArray("\x01\0\0\0", 4));
    EXPECT_EQ(w.Data().size(), 4 + 2000 + 3);

    // Copy and move both start from the same 2007 bytes and add one each, so only the last byte
    // differs.
    BinaryWriter copy(w);
    copy.Write<std::uint8_t>(7);
    BinaryWriter moved(std::move(w));
    moved.Write<std::uint8_t>(9);
    w.Write<std::uint8_t>(5);
    const QByteArray copied = copy.Take();
    const QByteArray kept = moved.Take();
    ASSERT_EQ(copied.size(), 2008);
    ASSERT_EQ(kept.size(), 2008);
    EXPECT_EQ(copied.back(), 7);
    EXPECT_EQ(kept.back(), 9);
    EXPECT_EQ(copied.first(2007), kept.first(2007));
    EXPECT_EQ(w.Take(), QByteArray("\x05", 1));

    BinaryWriter twice;
    twice.WriteBytes("abc", 3);
    // The source is the writer's own content, which must survive the buffer growing: 3 bytes
    // become 6, then 12.
    twice.WriteBytes(twice.Data());
    twice.WriteBytes(twice.Data());
    EXPECT_EQ(twice.Take(), QByteArray("abcabcabcabc"));
}

TEST(BinaryIo, AShortReadFailsAndStaysFailed)
{
    const QByteArray data("\x01\x02\x03", 3);
    BinaryReader r(data);
    EXPECT_FALSE(r.Get<std::uint32_t>() != 0);
    EXPECT_FALSE(r.Ok());
    std::uint8_t b = 9;
    EXPECT_FALSE(r.Read(b));
    // A failed read overwrites its target with zero instead of leaving the 9.
    EXPECT_EQ(b, 0);
    EXPECT_TRUE(r.ReadBytes(1).isEmpty());
    EXPECT_EQ(r.Remaining(), 0);

    BinaryReader huge(data);
    EXPECT_FALSE(huge.Skip(-1));
    BinaryReader big(data);
    EXPECT_TRUE(big.ReadBytes(qsizetype(1) << 40).isEmpty());
    EXPECT_FALSE(big.Ok());
}

TEST(BinaryIo, GuidTextAndMemoryOrder)
{
    const Guid g = GuidFromString(u"{1330F37E-709F-44BF-850A-EF43FBFD1662}");
    // The first three groups are stored low byte first, so 1330F37E puts 7E at index 0 and 13 at
    // index 3; the last eight bytes keep the order of the text.
    EXPECT_EQ(g[0], 0x7E);
    EXPECT_EQ(g[3], 0x13);
    EXPECT_EQ(g[4], 0x9F);
    EXPECT_EQ(g[6], 0xBF);
    EXPECT_EQ(g[8], 0x85);
    EXPECT_EQ(g[15], 0x62);
    EXPECT_EQ(GuidToString(g), "{1330F37E-709F-44BF-850A-EF43FBFD1662}");
}

} // namespace

TEST(BinaryIo, CountedUtf16TextsKeepTheirNulsAndFailWhenShort)
{
    BinaryWriter writer;
    writer.WriteCountedUtf16(QString::fromUtf16(u"a\0b", 3));
    const QByteArray bytes = writer.Take();
    EXPECT_EQ(bytes, QByteArray("\x03\0\0\0a\0\0\0b\0", 10));

    BinaryReader reader(bytes);
    std::uint32_t units = 0;
    QString text;
    ASSERT_TRUE(reader.Read(units));
    ASSERT_TRUE(reader.ReadUtf16(units, text));
    EXPECT_EQ(text, QString::fromUtf16(u"a\0b", 3));

    // Eight bytes hold the count of 3 and only two units, so the read fails and, unlike a failed
    // number read, leaves its target alone.
    BinaryReader shortReader(QByteArrayView(bytes).first(8));
    ASSERT_TRUE(shortReader.Read(units));
    text = QStringLiteral("kept");
    EXPECT_FALSE(shortReader.ReadUtf16(units, text));
    EXPECT_EQ(text, QStringLiteral("kept"));
}
