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

TEST(BinaryIo, AShortReadFailsAndStaysFailed)
{
    const QByteArray data("\x01\x02\x03", 3);
    BinaryReader r(data);
    EXPECT_FALSE(r.Get<std::uint32_t>() != 0);
    EXPECT_FALSE(r.Ok());
    std::uint8_t b = 9;
    EXPECT_FALSE(r.Read(b));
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

    BinaryReader shortReader(QByteArrayView(bytes).first(8));
    ASSERT_TRUE(shortReader.Read(units));
    text = QStringLiteral("kept");
    EXPECT_FALSE(shortReader.ReadUtf16(units, text));
    EXPECT_EQ(text, QStringLiteral("kept"));
}
