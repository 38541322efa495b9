// The camera preset file: every layout widened to the current record, the order of
// the reader's checks, the model-name rules and the written file.

#include "camera/CameraPresetFile.h"

#include "platform/BinaryIo.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>

namespace {

// Builds preset files byte by byte, gives them to the reader and compares the result with a
// separate description of each conversion. OldRecord makes the patterned records, File wraps them
// in id, model name and checksum, and Expected turns a layout's conversion text into the 480 bytes
// the reader must return. The damage test alters such files, while the export tests go through the
// writer and back through the reader. The tests pick rows of kLayouts by index (0, 9 and 13), so a
// row added in the middle changes what they test.
const QString kModel = QStringLiteral("SCM1200C");

std::uint32_t ZlibCrc(const QByteArray& bytes)
{
    return std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

// The sum covers all that is in the buffer at the time of the call, so this has to be the last
// step of building a file. The low byte goes first: 0x11223344 is appended as 44 33 22 11.
void AppendCrc(QByteArray& bytes)
{
    const std::uint32_t crc = ZlibCrc(bytes);
    for (int i = 0; i < 4; ++i)
        bytes.append(char(crc >> (8 * i)));
}

// An old record of length `length` whose bytes are never zero and differ per seed.
QByteArray OldRecord(int length, int seed)
{
    QByteArray r(length, '\0');
    // The remainder is 0 to 250, so each byte ends up between 1 and 251. Seed 1 starts 32, 39, 46
    // and seed 2 starts 63. A copied byte can therefore not be mistaken for one the reader left at
    // zero.
    for (int i = 0; i < length; ++i)
        r[i] = char((i * 7 + seed * 31) % 251 + 1);
    return r;
}

// A file of the layout: id, the model name field (64 bytes for old layouts, 128
// for the current one), the records and the CRC-32.
QByteArray File(const QString& id, int length, const std::vector<QByteArray>& records, const QString& model = kModel,
                bool current = false)
{
    BinaryWriter w;
    w.WriteGuid(GuidFromString(id));
    // The width counts UTF-16 units, so 32 gives 64 bytes and 64 gives 128. With the 16-byte id
    // and the 4-byte checksum, a file without records has 84 or 148 bytes.
    w.WriteUtf16Fixed(model, current ? 64 : 32);
    for (const QByteArray& r : records) {
        // EXPECT rather than ASSERT, because ASSERT macros need a function that returns void.
        EXPECT_EQ(r.size(), length);
        w.WriteBytes(r);
    }
    QByteArray bytes = w.Take();
    AppendCrc(bytes);
    return bytes;
}

// The layouts as the file format lists them: "a-b<-c-d" copies old bytes c..d to
// a..b, "b400=1" and "u408=5" store a value, "D" the defaults.
struct CameraPresetFileLayoutCase
{
    const char* id;
    int length;
    const char* conversion;
};

// The steps run from left to right and the order counts: in "0-443<-0-443 b400=1 u408=5" the copy
// also fills bytes 400 and 408 to 411, and the stored values must then replace them.
const CameraPresetFileLayoutCase kLayouts[] = {
    {"{46DF005E-5A10-496D-A8DB-3D6EDC00742D}", 376, "0-367<-0-367 416-418<-368-370 D"},
    {"{B510FC6A-D235-45E2-85E4-E5E5EB397F15}", 384, "0-375<-0-375 416-418<-376-378 D"},
    {"{F3EA2626-2CA5-4100-88B4-05339ACA7D57}", 392, "0-375<-0-375 416-420<-376-380 424-427<-384-387 D"},
    {"{DAA4FF31-F63F-4BD8-803F-0ADDB3091416}", 400, "0-375<-0-375 416-420<-376-380 424-435<-384-395 D"},
    {"{33A78603-4F01-4753-8CFF-7982B793B1AF}", 400,
     "0-375<-0-375 416-420<-376-380 424-435<-384-395 422-423<-382-383 D"},
    {"{7B7DF5C5-D0F3-4E55-BB74-B8AD97EEB288}", 416,
     "0-391<-0-391 416-420<-392-396 422-423<-398-399 424-435<-400-411 D"},
    {"{AE84A8CD-517A-4012-8512-80E7CAA43225}", 432,
     "0-399<-0-399 b400=1 u408=5 416-421<-400-405 422-423<-406-407 424-443<-408-427"},
    {"{958DEC2A-2D7C-4D85-B4B5-B701CBC1455D}", 440,
     "0-407<-0-407 b400=1 u408=5 416-421<-408-413 422-423<-414-415 424-443<-416-435"},
    {"{FFADEB38-63A4-4D38-8914-1DBD469D32CB}", 448, "0-443<-0-443 b400=1 u408=5"},
    {"{E921124D-DB59-4BF4-8073-3B8345AF0156}", 456, "0-443<-0-443 b400=1 u408=5 449-449<-449-449"},
    {"{475E4FBF-291B-451C-8AF3-BC4F26ADAFA8}", 456, "0-455<-0-455"},
    {"{C64206B8-1DE1-4B4E-9A24-28D5F735C04B}", 464, "0-463<-0-463"},
    {"{E62EB917-504C-4A6F-B923-C1226CCD0658}", 464, "0-463<-0-463"},
    {"{261CEAF3-0D57-4E15-ABA1-838B13719CD1}", 480, "0-479<-0-479"},
};

void PutU32(QByteArray& r, int at, std::uint32_t v)
{
    // Overwrites in place, low byte first, so the array must already reach at + 3. 350000 is
    // 0x00055730 and becomes 30 57 05 00.
    for (int i = 0; i < 4; ++i)
        r[at + i] = char(v >> (8 * i));
}

// The 480 bytes an old record becomes, built from the conversion text.
QByteArray Expected(const char* conversion, const QByteArray& old)
{
    // Bytes that no step names must come out as zero. In the first layout these include 368 to
    // 399, which lie between the first copy and the default at 400.
    QByteArray r(480, '\0');
    static const QRegularExpression copy(QStringLiteral("^(\\d+)-(\\d+)<-(\\d+)-(\\d+)$"));
    for (const QString& step : QString::fromLatin1(conversion).split(u' ')) {
        if (step == u"D") {
            r[421] = 1;
            r[400] = 1;
            PutU32(r, 408, 5);
            PutU32(r, 436, 350000);
            PutU32(r, 440, 500);
        } else if (step == u"b400=1") {
            r[400] = 1;
        } else if (step == u"u408=5") {
            PutU32(r, 408, 5);
        } else {
            const auto m = copy.match(step);
            EXPECT_TRUE(m.hasMatch()) << qPrintable(step);
            // Both ends of a range are included, hence the + 1 in the copy. "416-418<-368-370"
            // gives a = 416, b = 418 and c = 368, and three bytes are copied.
            const int a = m.captured(1).toInt(), b = m.captured(2).toInt(), c = m.captured(3).toInt();
            // Guards the table itself: both ranges of a step must have the same length, as only
            // the target range sets how much is copied.
            EXPECT_EQ(b - a, m.captured(4).toInt() - c);
            std::memcpy(r.data() + a, old.constData() + c, std::size_t(b - a + 1));
        }
    }
    return r;
}

QByteArray Bytes(const CameraPreset& p) { return QByteArray(reinterpret_cast<const char*>(p.bytes.data()), 480); }

CameraPreset Named(const QString& name, int seed)
{
    CameraPreset p;
    const QByteArray block = OldRecord(480, seed);
    // The pattern goes in before the name, otherwise it would overwrite the name. The bytes behind
    // the name field keep the pattern, so a round trip also checks the parameters.
    std::memcpy(p.bytes.data(), block.constData(), 480);
    p.SetName(name);
    return p;
}

} // namespace

TEST(CameraPresetFile, EveryLayoutIsWidenedToTheCurrentRecord)
{
    const CameraModelNameBuffer model = ModelNameBuffer(kModel);
    for (const CameraPresetFileLayoutCase& layout : kLayouts) {
        SCOPED_TRACE(layout.id);
        // The 480-byte row is the one with the wide model name field. A new layout of that length
        // would get the wide field too.
        const bool current = layout.length == 480;
        // Two different records, so that a wrong step from one record to the next shows up in the
        // second.
        const std::vector<QByteArray> old{OldRecord(layout.length, 1), OldRecord(layout.length, 2)};
        CameraPresetList presets;
        ASSERT_EQ(ReadCameraPresets(File(QString::fromLatin1(layout.id), layout.length, old, kModel, current), model,
                                    presets),
                  0);
        ASSERT_EQ(presets.size(), 2u);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(Bytes(presets[i]), Expected(layout.conversion, old[i])) << "record " << i;
    }
}

TEST(CameraPresetFile, AFileWithManyOldRecordsReadsThemAll)
{
    std::vector<QByteArray> old;
    // The record length must match the row used below, whose layout has 456 bytes. The file is 84
    // + 56 * 456 = 25620 bytes long.
    for (int i = 0; i < 56; ++i)
        old.push_back(OldRecord(456, i));
    CameraPresetList presets;
    ASSERT_EQ(ReadCameraPresets(File(QString::fromLatin1(kLayouts[9].id), 456, old), ModelNameBuffer(kModel), presets), 0);
    EXPECT_EQ(presets.size(), 56u);
}

TEST(CameraPresetFile, DamagedFilesAreRefusedAndTheListKept)
{
    const QString current = QString::fromLatin1(kLayouts[13].id);
    const QString old = QString::fromLatin1(kLayouts[0].id);
    // 16 + 128 + 480 + 4 = 628 bytes, with the record at 144 to 623.
    const QByteArray good = File(current, 480, {OldRecord(480, 1)}, kModel, true);
    QByteArray badCrc = good;
    // Byte 200 lies inside the record, so id, model name and length stay right and the checksum
    // alone is wrong.
    badCrc[200] = char(badCrc[200] ^ 1);
    QByteArray unknownId = good;
    unknownId[0] = char(unknownId[0] ^ 1);
    QByteArray otherModelBadCrc = File(current, 480, {OldRecord(480, 1)}, QStringLiteral("SCM9999"), true);
    // Both the model and the checksum are wrong here. The expected answer names the model, which
    // pins down that the model is compared first.
    otherModelBadCrc[300] = char(otherModelBadCrc[300] ^ 1);

    // The short cases sit just below a limit: 83 is one less than the smallest old file, 147 one
    // less than the smallest current one. 84 bytes are enough for an old id but not for the
    // current one. Cutting 5 bytes off the good file leaves 475 for records, which is no multiple
    // of 480.
    const struct
    {
        const char* what;
        QByteArray data;
        int result;
    } cases[] = {
        {"83 bytes", File(old, 376, {}).left(83), kPresetBadFormat},
        {"84 bytes of the current layout", File(old, 376, {}).replace(0, 16, good.left(16)), kPresetBadFormat},
        {"147 bytes of the current layout", good.left(147), kPresetBadFormat},
        {"a record short", good.left(good.size() - 5), kPresetBadFormat},
        {"an old record short", File(old, 376, {OldRecord(376, 1)}).chopped(1), kPresetBadFormat},
        {"unknown id", unknownId, kPresetBadFormat},
        {"wrong checksum", badCrc, kPresetBadFormat},
        {"another model, wrong checksum", otherModelBadCrc, kPresetOtherProduct},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The list starts with one entry, so a reader that clears or fills it before all checks
        // have passed is caught.
        CameraPresetList presets{Named(QStringLiteral("kept"), 9)};
        EXPECT_EQ(ReadCameraPresets(c.data, ModelNameBuffer(kModel), presets), c.result);
        ASSERT_EQ(presets.size(), 1u);
        EXPECT_EQ(presets[0].Name(), QStringLiteral("kept"));
    }
}

TEST(CameraPresetFile, ModelNamesOfAnotherModeOrConnectionAreTold)
{
    // When connection and mode both differ, the connection is reported. Letter case counts. A name
    // that is only a suffix is not cut down to nothing, so "@WBRGB" does not match an empty camera
    // name.
    const struct
    {
        const char* file;
        const char* camera;
        int result;
    } cases[] = {
        {"SCM1200C", "SCM1200C", 0},
        {"SCM1200C@WBRGB", "SCM1200C", kPresetOtherMode},
        {"SCM1200C", "SCM1200C@WBRGB", kPresetOtherMode},
        {"SCM1200C(USB2.0)", "SCM1200C", kPresetOtherUsb},
        {"SCM1200C", "SCM1200C(USB3.0)", kPresetOtherUsb},
        {"SCM1200C(USB3.0)@WBRGB", "SCM1200C", kPresetOtherUsb},
        {"@WBRGB", "SCM1200C", kPresetOtherProduct},
        {"@WBRGB", "", kPresetOtherProduct},
        {"scm1200c", "SCM1200C", kPresetOtherProduct},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(CompareModelNames(QString::fromLatin1(c.file), QString::fromLatin1(c.camera)), c.result);
        // The reader answers the same before it looks at anything else.
        QByteArray file = File(QString::fromLatin1(kLayouts[13].id), 480, {}, QString::fromLatin1(c.file), true);
        // The file has no records and a correct checksum, so the model name alone decides the
        // result.
        CameraPresetList presets;
        EXPECT_EQ(ReadCameraPresets(file, ModelNameBuffer(QString::fromLatin1(c.camera)), presets), c.result);
    }
    QString name = QStringLiteral("@WBRGB");
    StripModelSuffix(name, u"@WBRGB");
    EXPECT_EQ(name, QStringLiteral("@WBRGB"));
}

TEST(CameraPresetFile, ExportsAreWholeCurrentFilesThatReadBack)
{
    QTemporaryDir dir;
    const CameraModelNameBuffer model = ModelNameBuffer(kModel);
    const QString empty = dir.filePath(QStringLiteral("empty.pgt"));
    ASSERT_EQ(WriteCameraPresets({}, empty, model), 0);
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 148);
    // The first three fields of a GUID are stored low byte first and the last eight bytes in
    // written order: 261CEAF3-0D57-4E15 becomes F3EA1C26 570D 154E.
    EXPECT_EQ(bytes.left(16), QByteArray::fromHex("F3EA1C26570D154EABA1838B13719CD1"));
    // The checksum covers the id and the name field, 16 + 128 = 144 bytes, and not itself.
    const std::uint32_t crc = ZlibCrc(bytes.left(144));
    EXPECT_EQ(std::memcmp(bytes.constData() + 144, &crc, 4), 0);
    // A valid file without records empties the list, unlike a refused file, which leaves it as it
    // was.
    CameraPresetList presets{Named(QStringLiteral("gone"), 1)};
    EXPECT_EQ(ReadCameraPresetFile(empty, presets, model), 0);
    EXPECT_TRUE(presets.empty());

    const CameraPresetList three{Named(QStringLiteral("Day"), 1), Named(QStringLiteral("Night"), 2),
                                 Named(QStringLiteral("Dusk"), 3)};
    const QString path = dir.filePath(QStringLiteral("three.pgt"));
    ASSERT_EQ(WriteCameraPresets(three, path, model), 0);
    CameraPresetList back;
    ASSERT_EQ(ReadCameraPresetFile(path, back, model), 0);
    ASSERT_EQ(back.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(back[i].bytes, three[i].bytes);
}

TEST(CameraPresetFile, UnreadableOrOversizedFilesAndFailedWrites)
{
    QTemporaryDir dir;
    const CameraModelNameBuffer model = ModelNameBuffer(kModel);
    CameraPresetList presets;
    EXPECT_EQ(ReadCameraPresetFile(dir.filePath(QStringLiteral("missing.pgt")), presets, model), kPresetFileError);
    const QString empty = dir.filePath(QStringLiteral("empty.pgt"));
    // Opening for writing creates the file, and the temporary closes it at once with 0 bytes. It
    // can be opened but is too short for a header, so the answer differs from that for a missing
    // file.
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_EQ(ReadCameraPresetFile(empty, presets, model), kPresetBadFormat);
    // A file larger than the largest list is refused before it is read.
    const QString huge = dir.filePath(QStringLiteral("huge.pgt"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Sets the length without writing any data, one record above the limit.
        ASSERT_TRUE(f.resize(kMaxCameraPresetFileSize + 480));
    }
    EXPECT_EQ(ReadCameraPresetFile(huge, presets, model), kPresetBadFormat);

    // A file that cannot be written reports it, and a good one stays whole.
    EXPECT_EQ(WriteCameraPresets({}, dir.filePath(QStringLiteral("no/such/folder/x.pgt")), model), kPresetFileError);
    const QString good = dir.filePath(QStringLiteral("good.pgt"));
    ASSERT_EQ(WriteCameraPresets({Named(QStringLiteral("Day"), 1)}, good, model), 0);
    // Only the folder loses its write permission, good.pgt keeps its own. The failure expected
    // below thus depends on the writer needing a new entry in the folder.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool writable = QFile(dir.filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly); // root writes anyway
    if (!writable)
        EXPECT_EQ(WriteCameraPresets({}, good, model), kPresetFileError);
    // The permission has to come back, or the temporary folder could not delete its contents.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // An empty list would have left 148 bytes, so 628 shows that the first export is still in
    // place.
    EXPECT_EQ(QFileInfo(good).size(), 148 + 480);
}

TEST(CameraPresetFile, NamesAreCutAndReadWithinTheirField)
{
    CameraPreset p;
    std::memset(p.bytes.data(), 'A', 480); // no NUL in the name field
    // The name field is 256 bytes, 128 units, and the last unit is kept for the terminator. Two
    // 'A' bytes read as one unit 0x4141.
    EXPECT_EQ(p.Name(), QString(127, QChar(0x4141)));
    p.SetName(QString(200, u'x'));
    EXPECT_EQ(p.Name(), QString(127, u'x'));
    // Unit 127 starts at byte 254 and holds the terminator after the cut; byte 256 is the first
    // one behind the field.
    EXPECT_EQ(p.bytes[254], 0);
    EXPECT_EQ(p.bytes[256], 'A'); // the parameter block is left alone
}
