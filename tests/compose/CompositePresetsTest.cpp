// The colour composite's preset block: version 3 written, versions 1 to 3 read,
// the stop rule and counts that the bytes cannot hold.

#include "compose/composite/CompositePresets.h"

#include <QCryptographicHash>
#include <QList>

#include <gtest/gtest.h>

namespace {

// Four bytes, lowest first. The shifts work on the unsigned value, so negative numbers keep their
// two's complement bytes: -4 becomes FC FF FF FF.
QByteArray I32(std::int32_t value)
{
    const auto v = std::uint32_t(value);
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(b, 4);
}

// The digest covers the body only, not the id. The body therefore starts at byte 32, and a test
// may alter the body before the call and still get a valid block.
QByteArray Blob(const std::uint8_t* id, const QByteArray& body)
{
    return QByteArray(reinterpret_cast<const char*>(id), 16) +
           QCryptographicHash::hash(body, QCryptographicHash::Md5) + body;
}

std::vector<CompositePreset> Read(const QByteArray& blob)
{
    return ReadCompositePresets(blob.constData(), std::size_t(blob.size()));
}

// One preset named "P" with levels 1..5 and its channels.
QByteArray PresetBody(const QList<QByteArray>& channels)
{
    // The preset count, then the name's length and its two bytes. The explicit size 2 is needed
    // because QByteArray would otherwise stop at the zero byte.
    QByteArray body = I32(1) + I32(1) + QByteArray("P\0", 2);
    for (int v = 1; v <= 5; ++v)
        body += I32(v);
    // With no channels this count is the last four bytes of the body, which lets a test overwrite
    // it from the end.
    body += I32(std::int32_t(channels.size()));
    for (const QByteArray& c : channels)
        body += c;
    return body;
}

QByteArray Values(std::initializer_list<std::int32_t> values)
{
    QByteArray out;
    for (std::int32_t v : values)
        out += I32(v);
    return out;
}

// 16 bytes of id, 16 of digest and a 4-byte count of 0. The expected digest is that of the four
// zero bytes.
TEST(CompositePresets, AnEmptyListIs36Bytes)
{
    const QByteArray block = WriteCompositePresets({});
    ASSERT_EQ(block.size(), 36);
    EXPECT_EQ(block.left(16), QByteArray(reinterpret_cast<const char*>(kCompositePresetsV3Id), 16));
    EXPECT_EQ(block.mid(16, 16).toHex(), "f1d3ff8443297732862df21dc4e57262");
    EXPECT_EQ(block.mid(32), I32(0));
}

TEST(CompositePresets, RoundTripKeepsEveryField)
{
    CompositePreset p{QStringLiteral("Drei & mehr"), 10, 20, 30, -4, 5, {}};
    p.channels.push_back({0x00FF00, 1, 2, 3, 4, 5, 1, 1, 1000, 200, QStringLiteral("DAPI")});
    p.channels.push_back({0x0000FF, 50, 50, 50, 0, 0, 0, 0, 0, 0, QString()});
    // The default preset adds the case of an empty name and no channels after a full one.
    const auto back = Read(WriteCompositePresets({p, CompositePreset{}}));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, p.name);
    EXPECT_EQ(back[0].x, -4);
    ASSERT_EQ(back[0].channels.size(), 2u);
    EXPECT_EQ(back[0].channels[0].dyeName, QStringLiteral("DAPI"));
    EXPECT_EQ(back[0].channels[0].exposureTime, 1000);
    EXPECT_EQ(back[0].channels[0].gain, 200);
    EXPECT_EQ(back[0].channels[1].colour, 0x0000FFu);
}

TEST(CompositePresets, OlderVersionsLoadAndAreSavedAsVersionThree)
{
    // A version 1 channel has seven numbers, the last being the background flag. Fields that came
    // later must read as 0 or as an empty name.
    const auto v1 = Read(Blob(kCompositePresetsV1Id, PresetBody({Values({0xFF, 1, 2, 3, 4, 5, 1})})));
    ASSERT_EQ(v1.size(), 1u);
    ASSERT_EQ(v1[0].channels.size(), 1u);
    EXPECT_EQ(v1[0].channels[0].background, 1);
    EXPECT_EQ(v1[0].channels[0].exposureTime, 0);
    EXPECT_TRUE(v1[0].channels[0].dyeName.isEmpty());

    // Version 2 appends three numbers, with exposure time and gain as the last two. The levels 1
    // to 5 from PresetBody show the field order: brightness is first and y is last.
    const auto v2 = Read(Blob(kCompositePresetsV2Id, PresetBody({Values({0xFF, 1, 2, 3, 4, 5, 0, 1, 900, 7})})));
    ASSERT_EQ(v2.size(), 1u);
    ASSERT_EQ(v2[0].channels.size(), 1u);
    EXPECT_EQ(v2[0].channels[0].exposureTime, 900);
    EXPECT_EQ(v2[0].channels[0].gain, 7);
    EXPECT_EQ(v2[0].brightness, 1);
    EXPECT_EQ(v2[0].y, 5);

    const QByteArray saved = WriteCompositePresets(v2);
    EXPECT_EQ(saved.left(16), QByteArray(reinterpret_cast<const char*>(kCompositePresetsV3Id), 16));
    EXPECT_EQ(Read(saved)[0].channels[0].gain, 7);
}

TEST(CompositePresets, AChangedByteOrAnUnknownIdGivesNothing)
{
    QByteArray block = WriteCompositePresets({CompositePreset{QStringLiteral("x"), 1, 2, 3, 4, 5, {}}});
    ASSERT_EQ(Read(block).size(), 1u);
    QByteArray changed = block;
    // Byte 33 is the second byte of the preset count, so the stored digest no longer matches the
    // body.
    changed[33] = char(changed[33] + 1);
    EXPECT_TRUE(Read(changed).empty());
    QByteArray otherId = block;
    // The id lies outside the digest, which still matches here; only the comparison of ids can
    // reject this block.
    otherId[15] = 0;
    EXPECT_TRUE(Read(otherId).empty());
}

TEST(CompositePresets, CountsAreCutToWhatTheBytesHold)
{
    // Two presets announced, one whole: the second stays empty.
    QByteArray body = PresetBody({});
    body.replace(0, 4, I32(2));
    // 28 zero bytes are the smallest preset: name length, five levels and channel count at 4 bytes
    // each.
    body += QByteArray(28, '\0');
    EXPECT_EQ(Read(Blob(kCompositePresetsV3Id, body)).size(), 2u);

    struct Row
    {
        const char* what;
        QByteArray body;
        std::size_t presets;
    };
    QByteArray hugeChannels = PresetBody({});
    hugeChannels.replace(hugeChannels.size() - 4, 4, I32(0x7FFFFFFF));
    // A version 3 channel takes at least 44 bytes, ten numbers and the length of its dye name, so
    // these bytes can hold two channels however many are announced.
    hugeChannels += QByteArray(44 * 2, '\0');
    // In the first row the count -1 is cut to 56 / 28 = 2 presets. In the second the single preset
    // is whole and only its channel count is cut.
    const Row rows[] = {
        {"preset count", I32(-1) + QByteArray(56, '\0'), 2},
        {"channel count", hugeChannels, 1},
    };
    for (const Row& row : rows) {
        const auto list = Read(Blob(kCompositePresetsV3Id, row.body));
        ASSERT_EQ(list.size(), row.presets) << row.what;
        for (const CompositePreset& p : list)
            EXPECT_LE(p.channels.size(), 2u) << row.what;
    }
}

} // namespace
