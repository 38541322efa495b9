// The program's own image file as the image loader reads it: the three variants
// that the image-file library writes, with their measurement block, and the
// reader's refusals.

#include "measure/objects/LayerSet.h"
#include "imaging/TftBitmap.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "tests/support/MsmBlocks.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WorkBudget.h"
#include "view/TftFileReader.h"

#include <gtest/gtest.h>

#include <bzlib.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A smooth picture (JPEG keeps it closely) of the bit count.
DibHandle TftFileReaderPicture(int bits)
{
    DibHandle image(DibCreate(48, 32, bits));
    for (int y = 0; y < image->biHeight; ++y) {
        std::uint8_t* row = DibRow(image.get(), y);
        for (int x = 0; x < image->biWidth; ++x) {
            if (bits == 24) {
                row[3 * x] = std::uint8_t(4 * x);
                row[3 * x + 1] = std::uint8_t(6 * y);
                row[3 * x + 2] = std::uint8_t(100);
            } else {
                row[x] = std::uint8_t(3 * x + 2 * y);
            }
        }
    }
    return image;
}

QByteArray TftFileReaderFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class TftFileReaderTest : public testing::Test
{
protected:
    void SetUp() override { parlo_init(BinDir() + "/../parlo", "en"); }

    // Writes the image with the library's ".tft" writer.
    QString Save(const PackedDib* image, int variant, const QByteArray& block)
    {
        const QString path = m_dir.filePath(QStringLiteral("v%1.tft").arg(variant));
        ImageFileInfo info;
        ClearImageFileInfo(info);
        info.TftCompress = variant;
        info.TftCompressRatio = 100;
        QByteArray copy = block;
        info.ExtraData = copy.isEmpty() ? nullptr : copy.data();
        info.ExtraSize = std::uint32_t(copy.size());
        EXPECT_EQ(Tessaro_Save(path, image, &info), 1) << info.Error().toStdString();
        return path;
    }

    QTemporaryDir m_dir;
    MessageBoxRecorder m_boxes;
};

TEST_F(TftFileReaderTest, EveryVariantReadsBackWithItsBlock)
{
    const QByteArray block = MsmBlock(3.25, 2);
    for (int bits : {8, 24}) {
        DibHandle image = TftFileReaderPicture(bits);
        for (int variant : {0, 1, 2}) {
            TftFileReader reader(Save(image.get(), variant, block));
            DibHandle read = reader.ReadImage();
            ASSERT_TRUE(read) << bits << " bits, variant " << variant << ": " << reader.Error().toStdString();
            EXPECT_EQ(reader.Variant(), variant);
            EXPECT_EQ(read->biWidth, image->biWidth);
            EXPECT_EQ(read->biHeight, image->biHeight);
            if (variant != 2) {
                EXPECT_EQ(read->biBitCount, bits);
                EXPECT_EQ(std::memcmp(DibBits(read.get()), DibBits(image.get()), DibStride(image.get()) * 32), 0);
            } else {
                // JPEG at full quality stays close to the picture.
                const PackedDib* grey = read.get();
                const int step = grey->biBitCount / 8;
                const int channels = bits / 8;
                int largest = 0;
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 48; ++x)
                        largest = std::max(largest, std::abs(int(DibRow(grey, y)[x * step]) -
                                                             int(DibRow(image.get(), y)[x * channels])));
                EXPECT_LE(largest, 8) << bits;
            }
            QByteArray stored;
            EXPECT_EQ(reader.ReadMeasurements(&stored), MeasurementBlockState::Read);
            EXPECT_EQ(stored, block) << bits << " bits, variant " << variant;
        }
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(TftFileReaderTest, RefusalsCarryTheReadersTexts)
{
    DibHandle image = TftFileReaderPicture(24);
    const QByteArray good = TftFileReaderFileBytes(Save(image.get(), 0, MsmBlock(1.0)));
    auto patch = [](QByteArray b, int offset, std::uint32_t value, int bytes) {
        std::memcpy(b.data() + offset, &value, std::size_t(bytes));
        return b;
    };
    auto patched = [&](int offset, std::uint32_t value, int bytes) { return patch(good, offset, value, bytes); };
    const std::uint32_t size = std::uint32_t(54 + DibStride(image.get()) * 32);
    struct Row
    {
        const char* name;
        QByteArray bytes;
        QString error;
    } rows[] = {
        {"size field one byte off", patched(2, size + 1, 4), "Invalid file size"},
        {"16-bit bitmap", patched(28, 16, 2), "BitCount not supported"},
        {"32-bit bitmap", patched(28, 32, 2), "BitCount not supported"},
        {"compressed", patched(30, 1, 4), "Bad BITMAPINFOHEADER"},
        {"pixels cut short", good.left(int(size) - 1), "Failed to read file"},
        {"shorter than a file header", good.left(10), "Failed to read file"},
        // The size agrees with the header, but the file holds far less: nothing is
        // allocated for what is not there.
        {"claims a huge image", patch(patched(18, 16000, 4), 2, std::uint32_t(54 + 48000 * 32), 4),
         "Failed to read file"},
    };
    for (const Row& r : rows) {
        const QString path = m_dir.filePath("bad.tft");
        WriteBytes(path, r.bytes);
        TftFileReader reader(path);
        EXPECT_FALSE(reader.ReadImage()) << r.name;
        EXPECT_EQ(reader.Error(), r.error) << r.name;
    }
    TftFileReader missing(m_dir.filePath("missing.tft"));
    EXPECT_FALSE(missing.ReadImage());
    EXPECT_EQ(missing.Error(), "Error code: 2");
}

TEST_F(TftFileReaderTest, Bzip2StreamEndingAfterThePixelsHasNoLayers)
{
    DibHandle image = TftFileReaderPicture(8);
    std::vector<std::uint8_t> bitmap = TftBitmapBytes(image.get());
    QByteArray packed(int(bitmap.size()) + 1000, '\0');
    unsigned packedSize = unsigned(packed.size());
    ASSERT_EQ(BZ2_bzBuffToBuffCompress(packed.data(), &packedSize, reinterpret_cast<char*>(bitmap.data()),
                                       unsigned(bitmap.size()), 9, 0, 0),
              BZ_OK);
    const QString path = m_dir.filePath("bare.tft");
    WriteBytes(path, packed.left(int(packedSize)));
    TftFileReader reader(path);
    ASSERT_TRUE(reader.ReadImage());
    EXPECT_EQ(reader.Variant(), 1);
    QByteArray block("left over");
    EXPECT_EQ(reader.ReadMeasurements(&block), MeasurementBlockState::Absent);
    EXPECT_TRUE(block.isEmpty());
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// One bzip2 stream of `head` followed by `zeros` zero bytes, compressed piece by
// piece: a small file that inflates to far more than it is.
QByteArray Bzip2Bomb(const QByteArray& head, std::uint64_t zeros)
{
    bz_stream stream{};
    EXPECT_EQ(BZ2_bzCompressInit(&stream, 9, 0, 0), BZ_OK);
    QByteArray packed;
    std::vector<char> out(1 << 16);
    const std::vector<char> nothing(1 << 20, '\0');
    auto pump = [&](const char* data, unsigned size, int action) {
        stream.next_in = const_cast<char*>(data);
        stream.avail_in = size;
        int result = BZ_RUN_OK;
        do {
            stream.next_out = out.data();
            stream.avail_out = unsigned(out.size());
            result = BZ2_bzCompress(&stream, action);
            packed.append(out.data(), qsizetype(out.size() - stream.avail_out));
        } while (stream.avail_in > 0 || (action == BZ_FINISH && result != BZ_STREAM_END));
    };
    pump(head.constData(), unsigned(head.size()), BZ_RUN);
    for (std::uint64_t left = zeros; left > 0;) {
        const unsigned piece = unsigned(std::min<std::uint64_t>(left, nothing.size()));
        pump(nothing.data(), piece, BZ_RUN);
        left -= piece;
    }
    pump(nullptr, 0, BZ_FINISH);
    BZ2_bzCompressEnd(&stream);
    return packed;
}

// A bzip2 file is one compressed stream, so the block length in it says nothing
// about the bytes present: a length no block can have, or a block whose head
// claims more than the length, stops the reading there, whatever the stream would
// still inflate to. The image stands.
TEST_F(TftFileReaderTest, Bzip2BlockClaimingGigabytesStaysSmallAndQuick)
{
    struct Case
    {
        const char* name;
        std::uint32_t length;
        std::uint32_t headSize; // 0: no head, zeros straight after the length
        MeasurementBlockState state;
    };
    const Case cases[] = {
        {"length beyond any block", 0xFFFFFFF0u, 0, MeasurementBlockState::Absent},
        {"head beyond the length", 48u << 20, 0xFFFFFF00u, MeasurementBlockState::Damaged},
    };
    DibHandle image = TftFileReaderPicture(8);
    const std::vector<std::uint8_t> bitmap = TftBitmapBytes(image.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray head(reinterpret_cast<const char*>(bitmap.data()), qsizetype(bitmap.size()));
        head.append(reinterpret_cast<const char*>(&c.length), 4);
        if (c.headSize) {
            QByteArray blockHead = MsmBlock(1.0).left(36);
            std::memcpy(blockHead.data() + 32, &c.headSize, 4);
            head.append(blockHead);
        }
        const QString path = m_dir.filePath("bomb.tft");
        WriteBytes(path, Bzip2Bomb(head, std::uint64_t(256) << 20));
        ASSERT_LT(QFileInfo(path).size(), 64 * 1024);

        const WorkBudget budget;
        TftFileReader reader(path);
        ASSERT_TRUE(reader.ReadImage());
        QByteArray block;
        EXPECT_EQ(reader.ReadMeasurements(&block), c.state);
        EXPECT_TRUE(block.isEmpty());
        EXPECT_LT(budget.PeakGrowthMb(), 200.0);
        EXPECT_LT(budget.Seconds(), 2.0);
    }
}

// A block that is as long as it says is read whole, however it is compressed.
TEST_F(TftFileReaderTest, Bzip2BlockAsLongAsItsHeadSaysIsRead)
{
    DibHandle image = TftFileReaderPicture(8);
    const std::vector<std::uint8_t> bitmap = TftBitmapBytes(image.get());
    QByteArray block = MsmBlock(2.5);
    block.append(QByteArray(3 << 20, '\0'));
    SealMsmBlock(block);
    QByteArray head(reinterpret_cast<const char*>(bitmap.data()), qsizetype(bitmap.size()));
    const std::uint32_t length = std::uint32_t(block.size());
    head.append(reinterpret_cast<const char*>(&length), 4);
    head.append(block);
    const QString path = m_dir.filePath("long.tft");
    WriteBytes(path, Bzip2Bomb(head, 0));
    TftFileReader reader(path);
    ASSERT_TRUE(reader.ReadImage());
    QByteArray read;
    EXPECT_EQ(reader.ReadMeasurements(&read), MeasurementBlockState::Read);
    EXPECT_EQ(read, block);
}

// Behind a plain bitmap or a JPEG the block must be whole: its head gives its size,
// which may reach no further than the file. Anything else is damaged, the image
// stands, and nothing is allocated for bytes the file does not hold.
TEST_F(TftFileReaderTest, APlainOrJpegFileWithoutAWholeBlockKeepsTheImageAndCallsTheBlockDamaged)
{
    DibHandle image = TftFileReaderPicture(24);
    const QByteArray block = MsmBlock(2.0);
    auto withSize = [&](std::uint32_t size) {
        QByteArray b = block;
        std::memcpy(b.data() + 32, &size, 4);
        return b;
    };
    const struct
    {
        const char* name;
        QByteArray stored;
        MeasurementBlockState state;
    } rows[] = {
        {"whole", block, MeasurementBlockState::Read},
        {"none", QByteArray(), MeasurementBlockState::Damaged},
        {"head cut short", block.left(30), MeasurementBlockState::Damaged},
        {"body cut short", block.left(block.size() - 1), MeasurementBlockState::Damaged},
        {"size below its own head", withSize(20), MeasurementBlockState::Damaged},
        {"size beyond the file", withSize(0xFFFFFFF0u), MeasurementBlockState::Damaged},
    };
    for (int variant : {0, 2}) {
        // The library writes the image; the block behind it is replaced by the row's.
        const QByteArray file = TftFileReaderFileBytes(Save(image.get(), variant, block));
        const QByteArray imagePart = file.left(file.size() - block.size());
        for (const auto& r : rows) {
            const QString path = m_dir.filePath("framed.tft");
            WriteBytes(path, imagePart + r.stored);
            TftFileReader reader(path);
            ASSERT_TRUE(reader.ReadImage()) << r.name << ", variant " << variant;
            QByteArray read;
            EXPECT_EQ(reader.ReadMeasurements(&read), r.state) << r.name << ", variant " << variant;
            EXPECT_EQ(read, r.state == MeasurementBlockState::Read ? block : QByteArray()) << r.name;
        }
    }
    EXPECT_TRUE(m_boxes.Boxes().empty()) << "the reader says nothing itself";
}

TEST_F(TftFileReaderTest, JpegVariantWithBrokenJpegFailsWithoutText)
{
    QByteArray bytes = TftFileReaderFileBytes(Save(TftFileReaderPicture(24).get(), 2, MsmBlock(1.0)));
    // The JPEG's length now reaches past the end of the file.
    const std::uint32_t length = std::uint32_t(bytes.size());
    std::memcpy(bytes.data() + 10, &length, 4);
    const QString path = m_dir.filePath("broken.tft");
    WriteBytes(path, bytes);
    TftFileReader reader(path);
    EXPECT_FALSE(reader.ReadImage());
    EXPECT_EQ(reader.Variant(), 2);
    EXPECT_TRUE(reader.Error().isEmpty());
}

} // namespace
