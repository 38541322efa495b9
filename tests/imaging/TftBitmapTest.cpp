/*
 * Tests the reading of bitmap files packed with bzip2. Bitmap makes the bytes of a small
 * uncompressed file, which the tests alter where needed, compress and read back through a real
 * file. One route is ReadBzip2Bmp, which returns a single image; the other is TftBzip2Reader,
 * which goes on to read the data behind the bitmap. The header checks are also tried directly on
 * damaged bytes, without compression.
 */
#include "imaging/TftBitmap.h"

#include <gtest/gtest.h>

#include <bzlib.h>

#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

// Gives a 5 x 3 bitmap file of the wanted depth with a recognisable pixel pattern. For 16 and 32
// bits the rows remain those of a 24-bit image and only the depth field differs, which is enough
// for tests that expect a refusal.
std::vector<std::uint8_t> Bitmap(int bits)
{
    DibHandle image(DibCreate(5, 3, bits == 16 || bits == 32 ? 24 : bits));
    image->biBitCount = std::uint16_t(bits);
    std::vector<std::uint8_t> bytes = TftBitmapBytes(image.get());
    if (bytes.empty()) {
        // What other writers make of a 16- or 32-bit picture.
        image->biBitCount = 24;
        bytes = TftBitmapBytes(image.get());
        // The depth field sits 14 bytes into the info header, which follows the 14-byte file
        // header. Its high byte is already 0.
        bytes[28] = std::uint8_t(bits);
    }
    // Skips the 54 header bytes and the colour table, 4 << 8 = 1024 bytes at 8 bits, so that only
    // the rows get the pattern.
    for (std::size_t i = 54 + (bits <= 8 ? 4u << bits : 0); i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(i * 7);
    return bytes;
}

// Compresses the bytes and reads them back through a file.
PackedDib* ThroughBzip2File(const std::vector<std::uint8_t>& bytes)
{
    // Small inputs can grow when compressed, so the buffer allows for twice the size and a fixed
    // reserve.
    std::vector<char> packed(bytes.size() * 2 + 600);
    unsigned size = unsigned(packed.size());
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(packed.data(), &size, const_cast<char*>(reinterpret_cast<const char*>(bytes.data())),
                                       unsigned(bytes.size()), 9, 0, 0),
              BZ_OK);
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("image.bz2").toLocal8Bit();
    std::FILE* file = std::fopen(path.constData(), "w+b");
    std::fwrite(packed.data(), 1, size, file);
    // Puts the stream back to the start for the reader; C also requires a reposition or flush
    // between writing and reading the same stream.
    std::rewind(file);
    PackedDib* image = ReadBzip2Bmp(file);
    std::fclose(file);
    return image;
}

TEST(TftBitmap, HeaderChecksGiveTheReadersTexts)
{
    TftBitmapLayout layout;
    std::vector<std::uint8_t> good = Bitmap(8);
    EXPECT_EQ(ParseTftBitmapHeaders(good.data(), true, &layout), TftBitmapError::None);
    EXPECT_EQ(layout.tableBytes, 1024u);
    EXPECT_EQ(layout.pixelBytes, 8u * 3);

    struct Row { std::size_t at; std::uint8_t value; TftBitmapError error; };
    // Each case changes one byte: the signature, a reserved word, the header size, the plane
    // count, the compression, the depth and the file size. The size is 54 + 1024 + 24 = 1102, and
    // the last case makes it 1103.
    const Row rows[] = {{0, 'X', TftBitmapError::BadSyntax},  {7, 1, TftBitmapError::BadSyntax},
                        {14, 41, TftBitmapError::BadHeader},  {26, 2, TftBitmapError::BadHeader},
                        {30, 3, TftBitmapError::BadHeader},   {28, 16, TftBitmapError::BitCount},
                        {2, std::uint8_t(good[2] + 1), TftBitmapError::FileSize}};
    for (const Row& r : rows) {
        std::vector<std::uint8_t> bad = good;
        bad[r.at] = r.value;
        EXPECT_EQ(ParseTftBitmapHeaders(bad.data(), true, &layout), r.error) << r.at;
    }
    EXPECT_STREQ(TftBitmapErrorText(TftBitmapError::FileSize), "Invalid file size");
    EXPECT_STREQ(TftBitmapErrorText(TftBitmapError::BitCount), "BitCount not supported");
}

TEST(ReadBzip2Bmp, ReadsTheBitmapOfTheStream)
{
    for (int bits : {1, 4, 8, 24}) {
        const std::vector<std::uint8_t> bytes = Bitmap(bits);
        DibHandle image(ThroughBzip2File(bytes));
        ASSERT_TRUE(image) << bits;
        EXPECT_EQ(image->biBitCount, bits);
        // Offset 40 in the block and 54 in the file are both the end of the info header, so this
        // compares the colour table as well as the rows.
        EXPECT_EQ(std::memcmp(reinterpret_cast<const std::uint8_t*>(image.get()) + 40, bytes.data() + 54, bytes.size() - 54), 0);
    }
}

TEST(ReadBzip2Bmp, RefusesOtherDepthsAndShortStreams)
{
    for (int bits : {16, 32})
        EXPECT_FALSE(ThroughBzip2File(Bitmap(bits))) << bits;
    std::vector<std::uint8_t> shortStream = Bitmap(24);
    // Only the last byte of the last row is missing; a partly filled image must not be returned.
    shortStream.resize(shortStream.size() - 1);
    EXPECT_FALSE(ThroughBzip2File(shortStream));
    EXPECT_FALSE(ReadBzip2Bmp(nullptr));
}

TEST(ReadBzip2Bmp, IgnoresThePixelOffsetOfTheFileHeader)
{
    // Two bytes between headers and rows shift the picture: the reader takes the
    // rows from right behind the headers.
    std::vector<std::uint8_t> bytes = Bitmap(24);
    // The offset field in the file header is left alone. The first stored pixel byte is therefore
    // the inserted 0xEE and not the original one.
    bytes.insert(bytes.begin() + 54, {0xEE, 0xEE});
    DibHandle image(ThroughBzip2File(bytes));
    ASSERT_TRUE(image);
    EXPECT_EQ(DibBits(image.get())[0], 0xEE);
}

// The bzip2 variant as the image view reads it: the size field checked, then the
// block length and the block behind the bitmap.
TEST(TftBzip2Reader, ReadsBitmapThenWhatFollows)
{
    std::vector<std::uint8_t> bytes = Bitmap(8);
    const std::size_t bitmapSize = bytes.size();
    // A length of 5 stored low byte first, then the five bytes it announces.
    for (std::uint8_t b : {5, 0, 0, 0, 1, 2, 3, 4, 5})
        bytes.push_back(b);

    std::vector<char> packed(bytes.size() * 2 + 600);
    unsigned size = unsigned(packed.size());
    ASSERT_EQ(BZ2_bzBuffToBuffCompress(packed.data(), &size, reinterpret_cast<char*>(bytes.data()),
                                       unsigned(bytes.size()), 9, 0, 0),
              BZ_OK);
    QTemporaryDir dir;
    std::FILE* file = std::fopen(dir.filePath("image.tft").toLocal8Bit().constData(), "w+b");
    std::fwrite(packed.data(), 1, size, file);
    std::rewind(file);
    {
        // The inner scope ends the reader before the file it reads from is closed.
        TftBzip2Reader reader(file);
        ASSERT_TRUE(reader.IsOpen());
        DibHandle image;
        ASSERT_EQ(reader.ReadBitmap(true, &image), TftBitmapError::None);
        EXPECT_EQ(std::memcmp(reinterpret_cast<const std::uint8_t*>(image.get()) + 40, bytes.data() + 54,
                              bitmapSize - 54),
                  0);
        std::vector<std::uint8_t> length, block;
        // Continues exactly where the bitmap ended, so a reader that took too much or too little
        // for the image would return the wrong length here.
        ASSERT_TRUE(reader.ReadBytes(4, &length));
        EXPECT_EQ(length, (std::vector<std::uint8_t>{5, 0, 0, 0}));
        ASSERT_TRUE(reader.ReadBytes(5, &block));
        EXPECT_EQ(block, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
        // A length that claims more than the stream holds reads short, whatever it
        // claims.
        EXPECT_FALSE(reader.ReadBytes(0xFFFFFFFFull, &block));
        EXPECT_TRUE(block.empty());
    }
    std::fclose(file);
}

} // namespace
