// The measurement block as the layer set keeps it: checked, kept whole and given
// back byte for byte.

#include "measure/layers/LayerSet.h"
#include "libs/parlo/parlo.h"
#include "tests/support/MsmBlocks.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

class MsmBlockTest : public testing::Test
{
protected:
    void SetUp() override { parlo_init(BinDir() + "/../parlo", "en"); }

    // The keys of the boxes shown, in order.
    QStringList Shown() const
    {
        QStringList keys;
        for (const MessageBoxRequest& box : m_boxes.Boxes()) {
            EXPECT_EQ(box.type, MB_OK | MB_ICONSTOP);
            for (const char* key : {"ids_errordata", "ids_errorfile"})
                if (box.text == parlo_string(QString::fromLatin1(key)))
                    keys << QString::fromLatin1(key);
        }
        return keys;
    }

    MessageBoxRecorder m_boxes;
};

TEST_F(MsmBlockTest, KeepsTheBlockWholeAndTakesItsPixelSize)
{
    const QByteArray block = MsmBlock(2.5, 2);
    LayerSet set;
    ASSERT_TRUE(LayerSetParseMsm(&set, block.constData(), std::size_t(block.size())));
    EXPECT_EQ(set.resolution, 2.5);
    EXPECT_EQ(LayerSetLayerCount(&set), 2u);
    QByteArray written(int(LayerSetGetMsmSize(&set)), '\0');
    ASSERT_TRUE(LayerSetWriteMsm(&set, written.data()));
    EXPECT_EQ(written, block);
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(MsmBlockTest, AnEmptySetWritesABlockThatReadsBack)
{
    LayerSet empty;
    empty.resolution = 4.0;
    QByteArray written(int(LayerSetGetMsmSize(&empty)), '\0');
    ASSERT_TRUE(LayerSetWriteMsm(&empty, written.data()));
    EXPECT_EQ(written.size(), 56);
    EXPECT_EQ(MsmBlockVersion(reinterpret_cast<const std::uint8_t*>(written.constData())), kMsmWrittenVersion);
    LayerSet read;
    ASSERT_TRUE(LayerSetParseMsm(&read, written.constData(), std::size_t(written.size())));
    EXPECT_EQ(read.resolution, 4.0);
    EXPECT_EQ(LayerSetLayerCount(&read), 0u);
}

TEST_F(MsmBlockTest, VersionFourBlocksKeepTheSetsPixelSize)
{
    // Version 4: a 48-byte header without the pixel size.
    QByteArray block(48, '\0');
    const std::uint8_t v4[16] = {0xd3, 0x69, 0xa4, 0x10, 0x42, 0x37, 0x39, 0x47,
                                 0x95, 0x6a, 0x0e, 0x2d, 0x8a, 0x55, 0x53, 0xba};
    std::memcpy(block.data(), v4, 16);
    SealMsmBlock(block);
    LayerSet set;
    set.resolution = 7.0;
    ASSERT_TRUE(LayerSetParseMsm(&set, block.constData(), std::size_t(block.size())));
    EXPECT_EQ(set.resolution, 7.0);
}

TEST_F(MsmBlockTest, RefusedBlocksSayWhyAndLeaveTheSetAlone)
{
    const QByteArray good = MsmBlock(2.5);
    QByteArray unknownId = good;
    unknownId[0] = char(unknownId[0] ^ 1);
    QByteArray damaged = good;
    damaged[good.size() - 1] = char(damaged[good.size() - 1] ^ 1);
    struct Row
    {
        const char* name;
        QByteArray block;
        std::size_t available;
        QString key;
    } rows[] = {
        {"unknown format id", unknownId, std::size_t(good.size()), "ids_errorfile"},
        {"digest mismatch", damaged, std::size_t(good.size()), "ids_errordata"},
        {"size beyond the bytes given", good, std::size_t(good.size()) - 1, "ids_errordata"},
        {"shorter than its head", good, 20, "ids_errordata"},
    };
    for (const Row& r : rows) {
        LayerSet set;
        ASSERT_TRUE(LayerSetParseMsm(&set, MsmBlock(9.0).constData(), std::size_t(MsmBlock(9.0).size())));
        m_boxes.Clear();
        EXPECT_FALSE(LayerSetParseMsm(&set, r.block.constData(), r.available)) << r.name;
        EXPECT_EQ(Shown(), QStringList{r.key}) << r.name;
        EXPECT_EQ(set.resolution, 9.0) << r.name;
        EXPECT_EQ(LayerSetLayerCount(&set), 1u) << r.name;
    }
}

TEST_F(MsmBlockTest, ABlockTooShortForItsHeaderEmptiesTheSet)
{
    QByteArray head = MsmBlock(1.0).left(36);
    SealMsmBlock(head);
    LayerSet set;
    const QByteArray before = MsmBlock(3.0);
    ASSERT_TRUE(LayerSetParseMsm(&set, before.constData(), std::size_t(before.size())));
    EXPECT_FALSE(LayerSetParseMsm(&set, head.constData(), std::size_t(head.size())));
    EXPECT_EQ(LayerSetLayerCount(&set), 0u);
    EXPECT_EQ(Shown(), QStringList{"ids_errordata"});
}

TEST_F(MsmBlockTest, FileReadersCheckTheSizeAgainstTheFile)
{
    const QByteArray block = MsmBlock(2.5);
    const QByteArray lead("IMAGE");
    struct Row
    {
        const char* name;
        QByteArray file;
        bool read;
    } rows[] = {
        {"whole block", lead + block, true},
        {"block cut short", lead + block.left(block.size() - 1), false},
        {"head cut short", lead + block.left(30), false},
        {"no block", lead, false},
    };
    QTemporaryDir dir;
    for (const Row& r : rows) {
        for (bool stdio : {false, true}) {
            m_boxes.Clear();
            LayerSet set;
            bool ok = false;
            if (stdio) {
                const QByteArray path = dir.filePath("block").toLocal8Bit();
                std::FILE* file = std::fopen(path.constData(), "w+b");
                std::fwrite(r.file.constData(), 1, std::size_t(r.file.size()), file);
                std::fseek(file, long(lead.size()), SEEK_SET);
                ok = LayerSetReadMsmStdio(&set, file);
                std::fclose(file);
            } else {
                QByteArray bytes = r.file;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::ReadOnly);
                buffer.seek(lead.size());
                ok = LayerSetReadMsmFile(&set, &buffer);
            }
            EXPECT_EQ(ok, r.read) << r.name << " stdio " << stdio;
            EXPECT_EQ(Shown(), r.read ? QStringList() : QStringList{"ids_errordata"}) << r.name << " stdio " << stdio;
            if (r.read)
                EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(set.block.data()), qsizetype(set.block.size())),
                          block);
        }
    }
}

} // namespace
