// The measurement block: its checks, its layers, objects and groups read into a
// set and written back.

#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasurementContext.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/ShapeRecords.h"
#include "tests/support/MeasurementSamples.h"
#include "tests/support/MsmBlocks.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Base of the tests here. It keeps the texts, the box recorder and the context that each test's
// sets point to, so a set read in a test body is destroyed before the context it refers to.
class MsmBlockTest : public testing::Test
{
protected:
    // Shown() compares box texts with parlo_string(), so the catalogue has to be loaded before a
    // test body runs. The language is fixed to English.
    void SetUp() override { parlo_init(BinDir() + "/../parlo", "en"); }

    // The keys of the boxes shown, in order.
    QStringList Shown() const
    {
        // A box is turned back into the key of its text, so the tests don't depend on the wording.
        // The checks inside are EXPECT, since an ASSERT can't be used in a method that returns a
        // value.
        QStringList keys;
        for (const MessageBoxRequest& box : m_boxes.Boxes()) {
            EXPECT_EQ(box.type, MB_OK | MB_ICONSTOP);
            for (const char* key : {"ids_errordata", "ids_errorfile"})
                if (box.text == parlo_string(QString::fromLatin1(key)))
                    keys << QString::fromLatin1(key);
        }
        return keys;
    }

    // Boxes gather here for the whole test. A test that looks at several reads calls Clear()
    // before each one, or the boxes of an earlier read would count again.
    MessageBoxRecorder m_boxes;
    // The settings and tables the test's sets keep (the "Gap" definition).
    MeasurementContext m_context;
};

TEST_F(MsmBlockTest, EmptyLayersReadBackByteForByteWithThePixelSize)
{
    const QByteArray block = MsmBlock(2.5, 2);
    LayerSet set;
    set.context = &m_context;
    ASSERT_TRUE(LayerSetParseMsm(&set, block.constData(), std::size_t(block.size())));
    EXPECT_EQ(set.resolution, 2.5);
    EXPECT_EQ(LayerSetLayerCount(&set), 2u);
    // LayerSetWriteMsm() takes no length, so the buffer must have the size that
    // LayerSetGetMsmSize() gives for the same, unchanged set.
    QByteArray written(int(LayerSetGetMsmSize(&set)), '\0');
    ASSERT_TRUE(LayerSetWriteMsm(&set, written.data()));
    EXPECT_EQ(written, block);
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(MsmBlockTest, AnEmptySetWritesABlockThatReadsBack)
{
    LayerSet empty;
    empty.context = &m_context;
    empty.resolution = 4.0;
    QByteArray written(int(LayerSetGetMsmSize(&empty)), '\0');
    ASSERT_TRUE(LayerSetWriteMsm(&empty, written.data()));
    // With no layers the block is the header alone, 56 bytes. The offsets in the tests further
    // down start from this number.
    EXPECT_EQ(written.size(), 56);
    EXPECT_EQ(MsmBlockVersion(reinterpret_cast<const std::uint8_t*>(written.constData())), kMsmWrittenVersion);
    LayerSet read;
    read.context = &m_context;
    ASSERT_TRUE(LayerSetParseMsm(&read, written.constData(), std::size_t(written.size())));
    EXPECT_EQ(read.resolution, 4.0);
    EXPECT_EQ(LayerSetLayerCount(&read), 0u);
}

TEST_F(MsmBlockTest, VersionFourBlocksKeepTheSetsPixelSize)
{
    // Version 4: a 48-byte header without the pixel size.
    QByteArray block(48, '\0');
    // The first 16 bytes are the format id, which tells the reader which version it has before it.
    const std::uint8_t v4[16] = {0xd3, 0x69, 0xa4, 0x10, 0x42, 0x37, 0x39, 0x47,
                                 0x95, 0x6a, 0x0e, 0x2d, 0x8a, 0x55, 0x53, 0xba};
    std::memcpy(block.data(), v4, 16);
    // Sealing comes after the id is in place. A byte changed later would leave a block whose
    // digest no longer matches.
    SealMsmBlock(block);
    LayerSet set;
    set.context = &m_context;
    // The set's own pixel size is given before the read. A reader that reset it, or took bytes
    // from beyond the short header, would not leave 7.0.
    set.resolution = 7.0;
    ASSERT_TRUE(LayerSetParseMsm(&set, block.constData(), std::size_t(block.size())));
    EXPECT_EQ(set.resolution, 7.0);
}

// Checks that fail before anything is taken over: the read returns false, shows exactly one box,
// and the set keeps its former layer and pixel size.
TEST_F(MsmBlockTest, RefusedBlocksSayWhyAndLeaveTheSetAlone)
{
    const QByteArray good = MsmBlock(2.5);
    QByteArray unknownId = good;
    // Flipping one bit changes the byte whatever its value was, so the row doesn't depend on what
    // the id or the digest happens to hold.
    unknownId[0] = char(unknownId[0] ^ 1);
    QByteArray damaged = good;
    damaged[good.size() - 1] = char(damaged[good.size() - 1] ^ 1);
    struct Row
    {
        const char* name;
        QByteArray block;
        // The length told to the parser is kept apart from the array's own size, so a whole block
        // can be passed while the parser is told that it has one byte less, or only 20 bytes.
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
        set.context = &m_context;
        // Each row starts from a set that already holds something. Its pixel size, 9.0, differs
        // from the 2.5 in the row's block, so a partly taken over header would show. The temporary
        // block lives until the call has returned, which keeps the pointer valid.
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
    // Cut to 36 bytes and sealed again, the block gets past the checks that refuse the rows above
    // and fails only for lack of a full header. By then the set has let go of its old layer, so it
    // ends empty instead of unchanged.
    QByteArray head = MsmBlock(1.0).left(36);
    SealMsmBlock(head);
    LayerSet set;
    set.context = &m_context;
    const QByteArray before = MsmBlock(3.0);
    ASSERT_TRUE(LayerSetParseMsm(&set, before.constData(), std::size_t(before.size())));
    EXPECT_FALSE(LayerSetParseMsm(&set, head.constData(), std::size_t(head.size())));
    EXPECT_EQ(LayerSetLayerCount(&set), 0u);
    EXPECT_EQ(Shown(), QStringList{"ids_errordata"});
}

// Both readers start at the current position, not at the start of the file, and must give the same
// result and the same box for each row.
TEST_F(MsmBlockTest, FileReadersCheckTheSizeAgainstTheFile)
{
    const QByteArray block = MsmBlock(2.5);
    // Five bytes in front of the block. A reader that went back to the start of the file would
    // meet these instead of a format id.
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
            set.context = &m_context;
            bool ok = false;
            if (stdio) {
                const QByteArray path = dir.filePath("block").toLocal8Bit();
                // Opened for writing and reading at once. The mode also empties the file, so
                // nothing of a longer earlier row remains behind a shorter one.
                std::FILE* file = std::fopen(path.constData(), "w+b");
                std::fwrite(r.file.constData(), 1, std::size_t(r.file.size()), file);
                // Moves past the leading bytes to the block. The C library also requires a
                // reposition between writing to a stream and reading from it.
                std::fseek(file, long(lead.size()), SEEK_SET);
                ok = LayerSetReadMsmStdio(&set, file);
                std::fclose(file);
            } else {
                QByteArray bytes = r.file;
                // QBuffer works on the array it is given and keeps no copy, so the array is
                // declared first and outlives it.
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::ReadOnly);
                buffer.seek(lead.size());
                ok = LayerSetReadMsmFile(&set, &buffer);
            }
            EXPECT_EQ(ok, r.read) << r.name << " stdio " << stdio;
            EXPECT_EQ(Shown(), r.read ? QStringList() : QStringList{"ids_errordata"}) << r.name << " stdio " << stdio;
            if (r.read) {
                // The set read is written out again and compared with the block alone, which shows
                // that the leading bytes did not get in.
                EXPECT_EQ(LayerSetMsmBytes(&set), block);
            }
        }
    }
}

// The rows of measured values of an object, as the panes show them.
QStringList ValueRows(Shape* shape)
{
    ShapeDetails details;
    details.flags = kDetailsRows;
    shape->GetDetails(&details, false);
    // Each row becomes "name=value", so two equal lists mean the same names, values and order, and
    // a difference can be read in the test's output.
    QStringList rows;
    for (const ResultRow& row : details.rows)
        rows << row.name + '=' + row.value;
    return rows;
}

// Adds a filled set and its block as the reference. The tests change copies of the block and
// compare with m_block, which stays as SetUp() left it.
class SampleBlockTest : public MsmBlockTest
{
protected:
    void SetUp() override
    {
        // The override replaces the base's SetUp(), so the base has to be called by name. Without
        // it the texts would not be loaded.
        MsmBlockTest::SetUp();
        m_sample.context = &m_context;
        FillSampleSet(&m_sample);
        m_block = LayerSetMsmBytes(&m_sample);
        // A set that could not be written stops the test here, before a body copies into the block
        // at fixed offsets.
        ASSERT_FALSE(m_block.isEmpty());
    }
    void TearDown() override
    {
        // The pointer is cleared as the table is deleted. A test that has already deleted it the
        // same way leaves null, and deleting null does nothing.
        delete std::exchange(m_context.tables.MeatypeTable, nullptr);
    }

    // Takes the block by value, so the caller's array is left as it was. Used after a change that
    // is meant to get past the digest check and reach the reading of the records.
    static QByteArray Resealed(QByteArray block)
    {
        SealMsmBlock(block);
        return block;
    }

    // Its context points to the base's m_context, which is built before this member and destroyed
    // after it.
    LayerSet m_sample;
    QByteArray m_block;
};

TEST_F(SampleBlockTest, EveryKindOfObjectReadsBackAsWritten)
{
    ASSERT_EQ(std::uint32_t(m_block.size()), LayerSetGetMsmSize(&m_sample));
    LayerSet read;
    read.context = &m_context;
    // Given before the read, so that both sets hold the same image rectangle when the value rows
    // of their objects are compared below.
    read.imageRect = m_sample.imageRect;
    ASSERT_TRUE(LayerSetParseMsm(&read, m_block.constData(), std::size_t(m_block.size())));
    // Writing the read set again covers every stored byte; the checks that follow look at what the
    // bytes can't show, such as pointers, types and measured values.
    EXPECT_EQ(LayerSetMsmBytes(&read), m_block);
    EXPECT_TRUE(Shown().isEmpty());

    EXPECT_EQ(read.resolution, 2500.0);
    ASSERT_EQ(read.layers.size(), 2u);
    EXPECT_EQ(read.currentIndex, 1);
    // The index and the pointer name the same layer and have to agree after a read.
    EXPECT_EQ(read.currentLayer, read.layers[1]);
    EXPECT_EQ(read.layers[0]->name, QStringLiteral("Everything"));
    EXPECT_TRUE(read.layers[0]->visible);
    EXPECT_FALSE(read.layers[1]->visible);
    const CLayer* source = m_sample.layers[0];
    const CLayer* layer = read.layers[0];
    ASSERT_EQ(layer->shapes.size(), source->shapes.size());
    for (std::size_t i = 0; i < layer->shapes.size(); ++i) {
        Shape* a = source->shapes[i];
        Shape* b = layer->shapes[i];
        // The objects are dereferenced so that typeid gives their actual class and not Shape.
        EXPECT_EQ(typeid(*a), typeid(*b)) << i;
        EXPECT_EQ(a->GetKind(), b->GetKind()) << i;
        // The back pointer must lead to the layer in the new set, not to the one the object was
        // written from.
        EXPECT_EQ(b->layer, layer);
        EXPECT_TRUE(b->finished);
        EXPECT_EQ(ValueRows(a), ValueRows(b)) << "object " << i << " kind " << a->GetKind();
    }
    ASSERT_EQ(layer->groups.size(), 2u);
    const ShapeGroup& combined = layer->groups.front();
    // A null id marks an ordinary group. For the Gap group the comparison below is one of
    // addresses: the group has to point to the text kept in the loaded definition, not to a copy
    // of it.
    EXPECT_EQ(combined.meaobjId, nullptr);
    EXPECT_EQ(combined.members, (std::vector<Shape*>{layer->shapes[0], layer->shapes[1]}));
    const ShapeGroup& gap = layer->groups.back();
    EXPECT_EQ(gap.meaobjId, LoadGapDefinition(m_context.tables).guid.c_str());
    EXPECT_EQ(gap.name, QStringLiteral("Gap 1"));
    // Members come back in the order they had in the group, here 4, 3, 5, not sorted by their
    // place in the layer.
    EXPECT_EQ(gap.members, (std::vector<Shape*>{layer->shapes[4], layer->shapes[3], layer->shapes[5]}));

    // Header, layer records, group records, and 3 bytes for each of the two groups.
    std::uint32_t records = 56;
    for (const CLayer* l : m_sample.layers) {
        // A layer takes 136 bytes before its objects and 4 after them, ahead of its groups.
        records += 136 + 4;
        for (const Shape* shape : l->shapes)
            records += shape->GetSerializedSize();
        for (const ShapeGroup& group : l->groups)
            records += ShapeGroupGetSize(group, l->shapes) - 3;
    }
    // ShapeGroupGetSize() counts 3 bytes more for a group than its record fills, hence the
    // subtraction above. Those bytes come together at the end of the block as zeros: 2 groups × 3
    // = 6.
    EXPECT_EQ(std::uint32_t(m_block.size()), records + 6);
    EXPECT_EQ(m_block.right(6), QByteArray(6, '\0'));
}

TEST_F(SampleBlockTest, RefusedBlocksLeaveTheSetAsItWas)
{
    QByteArray flipped = m_block;
    flipped[40] = char(flipped[40] ^ 0x10);
    QByteArray unknown = m_block;
    unknown[3] = char(unknown[3] ^ 0x01);
    const struct
    {
        const char* name;
        QByteArray block;
        std::size_t available;
        const char* key;
    } rows[] = {
        {"a flipped byte after offset 36", flipped, std::size_t(m_block.size()), "ids_errordata"},
        {"an unknown format id", unknown, std::size_t(m_block.size()), "ids_errorfile"},
        {"more bytes claimed than held", m_block, std::size_t(m_block.size()) - 100, "ids_errordata"},
    };
    for (const auto& r : rows) {
        LayerSet set;
        set.context = &m_context;
        ASSERT_TRUE(LayerSetParseMsm(&set, m_block.constData(), std::size_t(m_block.size())));
        m_boxes.Clear();
        EXPECT_FALSE(LayerSetParseMsm(&set, r.block.constData(), r.available)) << r.name;
        EXPECT_EQ(Shown(), QStringList{r.key}) << r.name;
        // Comparing all the bytes written from the set shows that its objects and groups are
        // untouched too, not just its pixel size and layer count.
        EXPECT_EQ(LayerSetMsmBytes(&set), m_block) << r.name;
    }
}

TEST_F(SampleBlockTest, ADamagedObjectRecordEmptiesTheSetWithOneBox)
{
    // The first object record starts after the header and the first layer's
    // count, visibility and name: its type id is set to 2, which no class has.
    QByteArray damaged = m_block;
    const std::uint32_t type = 2;
    // 56 bytes of header and 136 of layer put the first object record at offset 192. Its first 4
    // bytes are its size, so the type id is at 196.
    std::memcpy(damaged.data() + 56 + 136 + 4, &type, 4);
    // Without a new digest the block would be refused earlier, with the other text and with the
    // set left as it was.
    damaged = Resealed(damaged);
    LayerSet set;
    set.context = &m_context;
    // The set is filled first, so that finding it empty afterwards is the work of the failed read.
    ASSERT_TRUE(LayerSetParseMsm(&set, m_block.constData(), std::size_t(m_block.size())));
    m_boxes.Clear();
    EXPECT_FALSE(LayerSetParseMsm(&set, damaged.constData(), std::size_t(damaged.size())));
    EXPECT_EQ(Shown(), QStringList{"ids_errorfile"});
    EXPECT_TRUE(set.layers.empty());
    EXPECT_EQ(set.currentIndex, -1);
    EXPECT_EQ(set.currentLayer, nullptr);

    // A record claiming more bytes than the block holds is refused the same way.
    QByteArray overlong = m_block;
    const std::uint32_t huge = 0x7FFFFFFF;
    // Overwrites the record's size at offset 192 with the largest signed 32-bit number, far beyond
    // what the block holds.
    std::memcpy(overlong.data() + 56 + 136, &huge, 4);
    overlong = Resealed(overlong);
    m_boxes.Clear();
    EXPECT_FALSE(LayerSetParseMsm(&set, overlong.constData(), std::size_t(overlong.size())));
    EXPECT_EQ(Shown(), QStringList{"ids_errorfile"});
    EXPECT_TRUE(set.layers.empty());
}

TEST_F(SampleBlockTest, GroupsKeepWhatCanBeWrittenAndReadBack)
{
    // A member that is not in the layer is left out; a group left empty goes.
    CLayer* layer = m_sample.layers[0];
    // This object lives on the stack and belongs to no layer; only groups refer to it. The last
    // two lines of the test take it out again, since m_sample outlives it.
    Point outsider(QPoint(5, 5));
    layer->groups.front().members.push_back(&outsider);
    layer->groups.emplace_back().members = {&outsider};
    const QByteArray block = LayerSetMsmBytes(&m_sample);
    EXPECT_EQ(block, m_block);

    // Without the definition loaded the group reads as an ordinary one.
    delete std::exchange(m_context.tables.MeatypeTable, nullptr);
    LayerSet read;
    read.context = &m_context;
    ASSERT_TRUE(LayerSetParseMsm(&read, block.constData(), std::size_t(block.size())));
    ASSERT_EQ(read.layers[0]->groups.size(), 2u);
    const ShapeGroup& former = read.layers[0]->groups.back();
    EXPECT_EQ(former.meaobjId, nullptr);
    EXPECT_EQ(former.name, QStringLiteral("Gap 1"));
    EXPECT_EQ(former.members.size(), 3u);
    // Undoes the additions in reverse: first the group added at the end, then the extra member of
    // the first group.
    layer->groups.pop_back();
    layer->groups.front().members.pop_back();
}

// A bad group is treated more mildly than a bad object: the read still succeeds with one box, and
// the layer keeps its objects. The Gap group goes too, though its own record is sound, because it
// comes after the bad one.
TEST_F(SampleBlockTest, AGroupNamingNoObjectDropsTheLayersLaterGroups)
{
    // The Combine group's first position becomes -1.
    CLayer* layer = m_sample.layers[0];
    std::uint32_t offset = 56 + 136;
    for (const Shape* shape : layer->shapes)
        offset += shape->GetSerializedSize();
    // Past the objects come the layer's 4 bytes and then the first 4 bytes of the group's record;
    // the first member position follows.
    offset += 4 + 4;
    QByteArray block = m_block;
    const std::int32_t none = -1;
    std::memcpy(block.data() + offset, &none, 4);
    block = Resealed(block);
    LayerSet read;
    read.context = &m_context;
    ASSERT_TRUE(LayerSetParseMsm(&read, block.constData(), std::size_t(block.size())));
    EXPECT_EQ(Shown(), QStringList{"ids_errorfile"});
    EXPECT_TRUE(read.layers[0]->groups.empty());
    EXPECT_EQ(read.layers[0]->shapes.size(), layer->shapes.size());
    // The next layer is still found.
    ASSERT_EQ(read.layers.size(), 2u);
    EXPECT_EQ(read.layers[1]->shapes.size(), 2u);
}

// Blocks of older versions, made from the record tables by
// tests/data/measure/make_fixtures.py with digests from md5sum.
class FixtureTest : public MsmBlockTest
{
protected:
    // The fixture read into `set`, through the file reader.
    bool ReadFixture(const char* name, LayerSet& set)
    {
        // The caller sets the context, and where needed the pixel size or image rectangle, before
        // calling this, as the read may rely on them or keep them.
        QFile file(SourceDir() + "/tests/data/measure/" + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return LayerSetReadMsmFile(&set, &file);
    }
};

// Each fixture gets a set of its own, so nothing carries over from one version to the next. The
// boxes are not cleared in between, so the check at the end covers all nine files.
TEST_F(FixtureTest, OldVersionsReadAsTheirTablesSay)
{
    LayerSet v1;
    v1.context = &m_context;
    ASSERT_TRUE(ReadFixture("v1-ansi-name.msm", v1));
    ASSERT_EQ(v1.layers.size(), 1u);
    EXPECT_EQ(v1.layers[0]->name, QStringLiteral("Maß ä"));
    ASSERT_EQ(v1.layers[0]->shapes.size(), 1u);
    const auto* point = dynamic_cast<Point*>(v1.layers[0]->shapes[0]);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->len, 7);
    EXPECT_EQ(point->Position(), QPoint(10, 20));
    EXPECT_TRUE(point->name.isEmpty());

    LayerSet v2;

    v2.context = &m_context;
    ASSERT_TRUE(ReadFixture("v2-long-name.msm", v2));
    ASSERT_EQ(v2.layers.size(), 1u);
    // The expected name is 3 + 60 = 63 characters long; the last of the 64 bytes is left for the
    // terminator.
    EXPECT_EQ(v2.layers[0]->name, QStringLiteral("Maß") + QString(60, u'x')) << "64 bytes keep 63 characters";
    ASSERT_EQ(v2.layers[0]->shapes.size(), 3u);
    const auto* text = dynamic_cast<Text*>(v2.layers[0]->shapes[0]);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, QStringLiteral("Größe\r\nµm"));
    EXPECT_EQ(text->color, 0xFFu);
    EXPECT_EQ(text->format, 1);
    std::int32_t fontNumbers[5] = {};
    // The font is kept as raw LOGFONTW bytes: five 32-bit numbers, with the height first and the
    // weight fifth, then eight single bytes starting with italic at 20, then the face name at 28.
    // Copying the numbers out avoids reading them through a pointer of another type.
    std::memcpy(fontNumbers, text->logfont.bytes.data(), sizeof fontNumbers);
    EXPECT_EQ(fontNumbers[0], 12);
    EXPECT_EQ(fontNumbers[4], 700);
    EXPECT_EQ(text->logfont.bytes[20], 1) << "italic";
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(text->logfont.bytes.data() + 28)),
              QStringLiteral("Arial"));
    const auto* twoCircles = dynamic_cast<Circle*>(v2.layers[0]->shapes[1]);
    ASSERT_TRUE(twoCircles);
    EXPECT_EQ(twoCircles->subKind, CircleSubKind::TwoCircles);
    EXPECT_EQ(twoCircles->pointCount, 4);
    EXPECT_EQ(twoCircles->pt2[1], QPoint(220, 200));
    // A zero offset is expected here, while the version 12 circle further down, with the same
    // second point, brings an offset of its own.
    EXPECT_EQ(twoCircles->partLabelOffset[1], QPoint());
    EXPECT_EQ(static_cast<Point*>(v2.layers[0]->shapes[2])->len, 6);

    LayerSet v3;

    v3.context = &m_context;
    ASSERT_TRUE(ReadFixture("v3-parallelany.msm", v3));
    const auto* list = dynamic_cast<Line2*>(v3.layers[0]->shapes[0]);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->subKind, Line2SubKind::ParallelAny);
    EXPECT_TRUE(list->pointList.empty());
    EXPECT_EQ(list->partLabelOffset, QPoint());
    EXPECT_EQ(list->auxPen.color, 0xFF00u);
    // Kept, and guarded: no value, no label, nothing drawn.
    double length = 0.0;
    EXPECT_FALSE(v3.layers[0]->shapes[0]->GetLength(length));
    QString label;
    EXPECT_FALSE(v3.layers[0]->shapes[0]->FormatLabelText(label));
    QImage canvas(64, 64, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    v3.layers[0]->shapes[0]->DrawGdi(&painter, false);
    // The painter is ended before the pixel is read, so that all its drawing has reached the
    // image.
    painter.end();
    EXPECT_EQ(canvas.pixel(2, 3), qRgb(255, 255, 255));

    LayerSet v4;

    v4.context = &m_context;
    // The same rule as for the version 4 block built by hand above, this time through the file
    // reader.
    v4.resolution = 12.5;
    ASSERT_TRUE(ReadFixture("v4-short-header.msm", v4));
    EXPECT_EQ(v4.resolution, 12.5);
    const auto* line = dynamic_cast<Rect*>(v4.layers[0]->shapes[0]);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->subKind, RectSubKind::Line);
    EXPECT_EQ(line->arrow1, 2);
    EXPECT_EQ(line->arrow2, 5);
    EXPECT_EQ(line->rectFlags, 0u);

    LayerSet v7;

    v7.context = &m_context;
    v7.imageRect = ShapeRect{0, 0, 1600, 1280};
    ASSERT_TRUE(ReadFixture("v7-scalebar.msm", v7));
    ASSERT_EQ(v7.layers[0]->shapes.size(), 2u);
    for (const Shape* shape : v7.layers[0]->shapes) {
        const auto* bar = dynamic_cast<const Scalebar*>(shape);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->fontSize, 100);
        EXPECT_EQ(bar->logpen.width.x(), 100);
        EXPECT_EQ(bar->rotation, 1);
    }

    LayerSet v10;

    v10.context = &m_context;
    ASSERT_TRUE(ReadFixture("v10-label-item.msm", v10));
    // The one is widened before the shift, so the expected value has the 64-bit type of a label
    // mix. The result is 512, bit 9 alone.
    EXPECT_EQ(v10.layers[0]->shapes[0]->labelMix, std::uint64_t(1) << 9);
    EXPECT_EQ(v10.layers[0]->shapes[1]->labelMix, 0u);
    EXPECT_EQ(v10.layers[0]->shapes[1]->name, QStringLiteral("N"));

    LayerSet v11;

    v11.context = &m_context;
    ASSERT_TRUE(ReadFixture("v11-angles.msm", v11));
    const std::vector<Shape*>& four = v11.layers[0]->shapes;
    ASSERT_EQ(four.size(), 4u);
    // Two kinds of angle are told apart within one file: the first has no fourth point, the third
    // has one. The points after them carry 3 and 4, so a mixed-up order would show.
    EXPECT_FALSE(static_cast<Angle*>(four[0])->IsFourPoint());
    EXPECT_EQ(static_cast<Point*>(four[1])->len, 3);
    EXPECT_TRUE(static_cast<Angle*>(four[2])->IsFourPoint());
    EXPECT_EQ(static_cast<Angle*>(four[2])->pt3, QPoint(10, 10));
    EXPECT_EQ(static_cast<Point*>(four[3])->len, 4);

    LayerSet v12;

    v12.context = &m_context;
    ASSERT_TRUE(ReadFixture("v12-circle.msm", v12));
    const auto* circle = dynamic_cast<Circle*>(v12.layers[0]->shapes[0]);
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->subKind, CircleSubKind::TwoCircles);
    EXPECT_EQ(circle->pt2[1], QPoint(220, 200));
    EXPECT_EQ(circle->partLabelOffset[1], QPoint(3, 4));
    EXPECT_EQ(circle->circleFlags, 0u);

    LayerSet v15;

    v15.context = &m_context;
    ASSERT_TRUE(ReadFixture("v15-byte60.msm", v15));
    // Two bits are expected, 1 and 11: 0x2 + 0x800.
    EXPECT_EQ(v15.layers[0]->shapes[0]->labelMix, 0x802u);
    EXPECT_TRUE(Shown().isEmpty());
}

} // namespace
