// The manual count's preset list: the version 2 writer, both readers, the stop
// rule and counts that the bytes cannot hold.

#include "counting/presets/ManualPresets.h"

#include "platform/ProfileStore.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

// Builds manual preset blobs byte by byte, independently of the writer, and checks what the reader
// makes of them. A blob is a 16-byte id for the version, the MD5 digest of the body and the body,
// which starts with the preset count. U32 and Utf16 write the little-endian parts,
// ManualPresetsBlob adds the id and a matching digest, and ManualPresetsRead calls the reader.
// Damaged counts can thus reach the parser behind a valid digest.
QByteArray U32(std::uint32_t v)
{
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(b, 4);
}

// Writes the code units alone; the caller puts the length before them, counted in units and not in
// bytes.
QByteArray Utf16(const QString& text)
{
    QByteArray out;
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// A blob of the given id around the body (count and presets), with its digest.
QByteArray ManualPresetsBlob(const std::uint8_t* id, const QByteArray& body)
{
    return QByteArray(reinterpret_cast<const char*>(id), 16) +
           QCryptographicHash::hash(body, QCryptographicHash::Md5) + body;
}

std::vector<CountManualSaveV2> ManualPresetsRead(const QByteArray& blob)
{
    return ManualPresetsFromBlob(blob.constData(), std::size_t(blob.size()));
}

// 16 bytes of id, 16 of digest and a count of 0 in 4 bytes make 36. The digest is that of four
// zero bytes, which shows that it covers the body without the id.
TEST(ManualPresets, AnEmptyListIs36Bytes)
{
    const QByteArray blob = ManualPresetsToBlob({});
    ASSERT_EQ(blob.size(), 36);
    EXPECT_EQ(blob.left(16), QByteArray(reinterpret_cast<const char*>(kManualPresetsV2Id), 16));
    EXPECT_EQ(blob.mid(16, 16).toHex(), "f1d3ff8443297732862df21dc4e57262");
    EXPECT_EQ(blob.mid(32), U32(0));
    EXPECT_TRUE(ManualPresetsRead(blob).empty());
}

// Includes an empty label and a preset without name or types, whose zero lengths must not shift
// the fields after them.
TEST(ManualPresets, RoundTripKeepsEveryField)
{
    const std::vector<CountManualSaveV2> list{
        {QStringLiteral("Zellen"), {{QStringLiteral("rot"), 0x0000FF, 7, 6}, {QString(), 0xFFFFFF, 1, 0}}},
        {QString(), {}}};
    const auto back = ManualPresetsRead(ManualPresetsToBlob(list));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, QStringLiteral("Zellen"));
    ASSERT_EQ(back[0].types.size(), 2u);
    EXPECT_EQ(back[0].types[0].label, QStringLiteral("rot"));
    EXPECT_EQ(back[0].types[0].size, 7);
    EXPECT_EQ(back[0].types[0].shape, 6);
    EXPECT_EQ(back[0].types[1].color, 0xFFFFFFu);
    EXPECT_TRUE(back[0].types[1].label.isEmpty());
    EXPECT_TRUE(back[1].types.empty());
}

// A version 1 type has colour, label length and label but no size or shape, so the reader supplies
// 3 and 0. The writer knows no version 1: saving an old list upgrades it.
TEST(ManualPresets, VersionOneTypesReadSizeThreeShapeZeroAndAreWrittenAsVersionTwo)
{
    const QByteArray body = U32(1) + U32(1) + Utf16(QStringLiteral("A")) + U32(2) +  // one preset, two types
                            U32(0x00FF00) + U32(2) + Utf16(QStringLiteral("gr")) + // colour, label
                            U32(0x0000FF) + U32(0);
    const auto list = ManualPresetsRead(ManualPresetsBlob(kManualPresetsV1Id, body));
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].types.size(), 2u);
    for (const CountManualTypeSave& type : list[0].types) {
        EXPECT_EQ(type.size, 3);
        EXPECT_EQ(type.shape, 0);
    }
    EXPECT_EQ(list[0].types[0].label, QStringLiteral("gr"));
    EXPECT_EQ(list[0].types[1].color, 0x0000FFu);
    const QByteArray again = ManualPresetsToBlob(list);
    EXPECT_EQ(again.left(16), QByteArray(reinterpret_cast<const char*>(kManualPresetsV2Id), 16));
    EXPECT_EQ(ManualPresetsRead(again).size(), 1u);
}

// An empty preset takes 8 bytes, a name length and a type count. The 24 bytes after the count
// could hold three, so the announced three are accepted, and the two for which no bytes are left
// stay empty.
TEST(ManualPresets, TheStopRuleKeepsAnnouncedPresetsTheBytesCouldHold)
{
    // Three announced; one present, its 24 bytes enough for three empty presets.
    const QByteArray body = U32(3) + U32(8) + Utf16(QStringLiteral("abcdefgh")) + U32(0);
    const auto list = ManualPresetsRead(ManualPresetsBlob(kManualPresetsV2Id, body));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, QStringLiteral("abcdefgh"));
    EXPECT_TRUE(list[1].name.isEmpty() && list[1].types.empty());
    EXPECT_TRUE(list[2].name.isEmpty() && list[2].types.empty());
}

// A count is limited by what the remaining bytes could hold at the smallest record size, so a
// damaged value cannot ask for gigabytes.
TEST(ManualPresets, HugeCountsAreCutBeforeAnythingIsAllocated)
{
    struct Row
    {
        const char* what;
        QByteArray body;
        std::size_t presets;
    };
    // 16 bytes hold two presets of 8. A version 2 type needs at least 10 bytes, colour, two single
    // bytes and label length, so 20 bytes allow two types.
    const Row rows[] = {
        {"preset count", U32(0xFFFFFFFF) + QByteArray(16, '\0'), 2},
        {"type count", U32(1) + U32(0) + U32(0xFFFFFFFF) + QByteArray(20, '\0'), 1},
        {"name length", U32(1) + U32(0xFFFFFFFF) + QByteArray(8, '\0'), 1},
        {"label length", U32(1) + U32(0) + U32(1) + U32(0) + QByteArray(2, '\0') + U32(0xFFFFFFFF), 1},
    };
    for (const Row& row : rows) {
        const auto list = ManualPresetsRead(ManualPresetsBlob(kManualPresetsV2Id, row.body));
        EXPECT_EQ(list.size(), row.presets) << row.what;
        for (const CountManualSaveV2& preset : list)
            EXPECT_LE(preset.types.size(), 2u) << row.what;
    }
}

TEST(ManualPresets, RefusesWrongIdsDigestsAndShortBlobs)
{
    QByteArray blob = ManualPresetsToBlob({{QStringLiteral("x"), {}}});
    EXPECT_EQ(ManualPresetsRead(blob).size(), 1u);
    QByteArray changed = blob;
    // The last byte belongs to the type count; changing it after the digest was made must refuse
    // the blob, even though the parser could read the rest.
    changed[blob.size() - 1] = 1;
    EXPECT_TRUE(ManualPresetsRead(changed).empty());
    QByteArray otherId = blob;
    // The digest does not cover the id, so it still matches here and the id has to be compared on
    // its own.
    otherId[0] = 0;
    EXPECT_TRUE(ManualPresetsRead(otherId).empty());
    // 31 bytes end inside the digest.
    EXPECT_TRUE(ManualPresetsRead(blob.left(31)).empty());
    // 32 to 35 bytes with a valid id and digest: empty.
    EXPECT_TRUE(ManualPresetsRead(ManualPresetsBlob(kManualPresetsV2Id, QByteArray(2, '\0'))).empty());
}

// 32 bytes are just id and digest, which the loader treats as no value, and the caller's list
// stays. One byte more is a value: it is read, found too short for a count, and the list becomes
// empty.
TEST(ManualPresets, AProfileValueOf32BytesLeavesTheList)
{
    ProfileStore& profile = AppProfile();
    std::vector<CountManualSaveV2> list{{QStringLiteral("kept"), {}}};
    profile.WriteBinary(QStringLiteral("CountManual"), QStringLiteral("save"), QByteArray(32, '\0'));
    LoadManualPresets(profile, list);
    EXPECT_EQ(list.size(), 1u);
    profile.WriteBinary(QStringLiteral("CountManual"), QStringLiteral("save"),
                        ManualPresetsBlob(kManualPresetsV2Id, QByteArray(1, '\0')));
    LoadManualPresets(profile, list);
    EXPECT_TRUE(list.empty());
}

} // namespace
