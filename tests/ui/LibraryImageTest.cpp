/*
 * Checks how images from the library become blocks the program owns, and how previews are read
 * from files. AdoptLibraryImage is fed hand-built blocks and takes them over whether it succeeds
 * or not, so the tests never free or read a block under its old name afterwards, apart from
 * comparing the address. The loading tests write files into a temporary folder, some through
 * Tessaro_Save and some byte by byte, and read them back. Results are held in a DibHandle, which
 * releases them.
 */
#include "ui/LibraryImage.h"

#include "imaging/TftBitmap.h"
#include "libs/tessaro/Tessaro.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

TEST(AdoptLibraryImage, PaletteImagesGetTheirFullTable)
{
    // `clrUsed` is what the header claims and `given` the number of entries expected to survive.
    // In the last row 300 entries are declared, but 4 bits can address only 16.
    struct Row { int bits; std::uint32_t clrUsed; std::uint32_t given; };
    // biClrUsed 0 means the full table; a shorter count is padded with black.
    const Row rows[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {8, 3, 3}, {4, 300, 16}};
    for (const Row& r : rows) {
        DibHandle full(DibCreate(5, 2, r.bits));
        full->biClrUsed = r.clrUsed;
        // A library block: header, the table the header declares, the rows.
        const std::size_t table = std::min<std::uint32_t>(DibColorTableSize(full.get()), 1u << r.bits) * 4;
        // The room the declared table really takes, 1200 bytes for 300 entries. The rows start
        // behind all of it, so reading them from behind the capped table would give wrong pixels.
        const std::size_t declared = (DibColorTableSize(full.get()) * 4) & 0xFFFF;
        const std::size_t rows = DibStride(full.get()) * 2;
        PackedDib* library = DibAllocate(40 + declared + rows);
        std::memcpy(library, full.get(), 40);
        auto* bytes = reinterpret_cast<std::uint8_t*>(library);
        // Counts up from 1, so the first table byte is 1 and the last given one is given * 4, cut
        // to a byte: 12 for three entries, 0 for 256.
        for (std::size_t i = 0; i < table; ++i)
            bytes[40 + i] = std::uint8_t(i + 1);
        for (std::size_t i = 0; i < rows; ++i)
            bytes[40 + declared + i] = std::uint8_t(0xA0 + i);

        DibHandle own(AdoptLibraryImage(library));
        ASSERT_TRUE(own) << r.bits << "/" << r.clrUsed;
        EXPECT_EQ(own->biClrUsed, 1u << r.bits);
        // For 8 bits with 3 entries the 12-byte table grows to 1024, and the block to 40 + 1024 +
        // 16 = 1080 bytes.
        EXPECT_EQ(DibBlockSize(own.get()), 40 + (4u << r.bits) + rows);
        const auto* out = reinterpret_cast<const std::uint8_t*>(own.get());
        EXPECT_EQ(out[40], 1);
        EXPECT_EQ(out[40 + r.given * 4 - 1], std::uint8_t(r.given * 4)) << "the given entries stay";
        // Applies only to the row with 3 entries; its first padded byte is at 40 + 12 = 52.
        if (r.given < (1u << r.bits)) {
            EXPECT_EQ(out[40 + r.given * 4], 0) << "entries past the given ones are black";
        }
        EXPECT_EQ(DibBits(own.get())[0], 0xA0);
        EXPECT_EQ(DibBits(own.get())[rows - 1], std::uint8_t(0xA0 + rows - 1));
    }
}

TEST(AdoptLibraryImage, HighDepthRowsAreCopiedWhole)
{
    // Three pixels take 20 bytes a row, as 6 bytes a pixel do (18, rounded up to a multiple of 4);
    // 36 tightly packed bits would need only 16.
    PackedDib* library = DibCreate(3, 2, 36);
    std::memset(DibBits(library), 0x5A, DibStride(library) * 2);
    DibHandle own(AdoptLibraryImage(library));
    ASSERT_TRUE(own);
    EXPECT_EQ(DibBlockSize(own.get()), 40u + 20 * 2);
    // Byte 39 is the last of the two rows, so a copy that ended early would show here.
    EXPECT_EQ(DibBits(own.get())[39], 0x5A);
}

// The library's readers make their pictures in the program's form already: such a
// block is taken over as it is, not copied (a large picture would be held twice
// while copied), and ends exactly as a copy would.
TEST(AdoptLibraryImage, ABlockInTheProgramsFormIsTakenOverNotCopied)
{
    struct Row { int bits; std::uint32_t clrUsed; };
    // Holds both full counts and 0 for the palette depths, as either one describes a complete
    // table.
    const Row rows[] = {{1, 2}, {4, 0}, {8, 256}, {8, 0}, {24, 0}, {36, 0}, {48, 0}};
    for (const Row& r : rows) {
        PackedDib* library = DibCreate(7, 3, r.bits);
        library->biClrUsed = r.clrUsed;
        const std::size_t size = DibBlockSize(library);
        auto* bytes = reinterpret_cast<std::uint8_t*>(library);
        for (std::size_t i = 40; i < size; ++i)
            bytes[i] = std::uint8_t(i * 7);
        // The expected result is copied beforehand, because the block changes hands in the call
        // and its header may be altered.
        std::vector<std::uint8_t> before(bytes, bytes + size);
        // The one permitted change: a count of 0 becomes the full number, such as 16 for 4 bits.
        // Depths above 8 bits keep 0.
        const std::uint32_t full = r.bits <= 8 ? 1u << r.bits : 0;
        std::memcpy(before.data() + offsetof(BITMAPINFOHEADER, biClrUsed), &full, sizeof full);

        DibHandle own(AdoptLibraryImage(library));
        // The same address proves that nothing was copied.
        EXPECT_EQ(own.get(), library) << r.bits << "/" << r.clrUsed;
        ASSERT_EQ(DibBlockSize(own.get()), size);
        EXPECT_EQ(std::memcmp(own.get(), before.data(), size), 0) << r.bits << "/" << r.clrUsed;
    }
}

TEST(AdoptLibraryImage, RefusesABlockShorterThanItsHeaderSays)
{
    // The header below promises 100 rows of 300 bytes, 30000 in all, but only 10 bytes follow it.
    PackedDib* library = DibAllocate(40 + 10);
    library->biSize = 40;
    library->biWidth = 100;
    library->biHeight = 100;
    library->biPlanes = 1;
    library->biBitCount = 24;
    EXPECT_FALSE(AdoptLibraryImage(library));   // and the library block is released
    EXPECT_FALSE(AdoptLibraryImage(nullptr));
}

// Previews of the program's own image file: the image of each variant without its
// measurements, and the JPEG read from memory.
TEST(LoadBmpOrEmbeddedImage, ReadsTheImageOfEachVariant)
{
    QTemporaryDir dir;
    DibHandle image(DibCreate(24, 16, 24));
    for (std::size_t i = 0; i < DibStride(image.get()) * 16; ++i)
        DibBits(image.get())[i] = std::uint8_t(i % 7 * 30);
    // Stands for the measurements saved along with the image. `info` only points at these bytes,
    // so the array has to outlive the save.
    QByteArray block(56, '\x11');
    for (int variant : {0, 1, 2}) {
        const QString path = dir.filePath(QStringLiteral("v%1.tft").arg(variant));
        ImageFileInfo info;
        // Clears the fields first, so that those not set below have defined values.
        ClearImageFileInfo(info);
        info.TftCompress = variant;
        info.TftCompressRatio = 90;
        info.ExtraData = block.data();
        info.ExtraSize = std::uint32_t(block.size());
        ASSERT_EQ(Tessaro_Save(path, image.get(), &info), 1);
        DibHandle preview(LoadBmpOrEmbeddedImage(path));
        ASSERT_TRUE(preview) << variant;
        EXPECT_EQ(preview->biWidth, 24);
        EXPECT_EQ(preview->biHeight, 16);
        // Variant 2 need not give back the exact pixels, so only its dimensions are checked.
        if (variant != 2) {
            EXPECT_EQ(std::memcmp(DibBits(preview.get()), DibBits(image.get()), DibStride(image.get()) * 16), 0);
        }
    }
}

TEST(LoadBmpOrEmbeddedImage, RefusesWhatItCannotShow)
{
    QTemporaryDir dir;
    DibHandle image(DibCreate(4, 4, 24));
    // The base for the damaged files: each differs from this accepted form in a single respect, so
    // a refusal can be put down to that.
    std::vector<std::uint8_t> bitmap = TftBitmapBytes(image.get());
    // The file is closed when the lambda returns, so its bytes are complete before the loader
    // opens the path.
    auto write = [&](const char* name, std::vector<std::uint8_t> bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return dir.filePath(name);
    };
    std::vector<std::uint8_t> deep = bitmap;
    // Offset 28 is 14 bytes of file header plus 14 into the image header, the low byte of
    // biBitCount: 24 bits become 32.
    deep[28] = 32;
    std::vector<std::uint8_t> reserved = bitmap;
    // Offset 6 is the first reserved field of the file header, which is 0 in a regular bitmap.
    reserved[6] = 1;
    std::vector<std::uint8_t> cut = bitmap;
    cut.resize(cut.size() - 1);
    // The JPEG tag with a length beyond the end of the file.
    std::vector<std::uint8_t> jpeg = {0x70, 0x6A, 0x70, 0x6A, 0x70, 0x6A, 0x70, 0x6A, 0x70, 0x6A, 0xFF, 0xFF, 0, 0};
    EXPECT_TRUE(DibHandle(LoadBmpOrEmbeddedImage(write("plain.tft", bitmap))));
    for (const auto& [name, bytes] : {std::pair{"deep.tft", deep}, std::pair{"reserved.tft", reserved},
                                      std::pair{"cut.tft", cut}, std::pair{"jpeg.tft", jpeg}})
        EXPECT_FALSE(LoadBmpOrEmbeddedImage(write(name, bytes))) << name;
    EXPECT_FALSE(LoadBmpOrEmbeddedImage(dir.filePath("missing.tft")));
}

TEST(LoadImageViaTempFile, ReadsTheCountedBytesOnly)
{
    QTemporaryDir dir;
    DibHandle image(DibCreate(8, 8, 24));
    const QString jpeg = dir.filePath("image.jpg");
    ImageFileInfo info;
    ClearImageFileInfo(info);
    ASSERT_EQ(Tessaro_Save(jpeg, image.get(), &info), 1);
    const qint64 size = QFileInfo(jpeg).size();
    std::FILE* file = std::fopen(QFile::encodeName(jpeg).constData(), "rb");
    ASSERT_TRUE(file);
    // A count of zero is refused even though the file does hold an image.
    EXPECT_FALSE(LoadImageViaTempFile(file, 0, 0));
    EXPECT_FALSE(LoadImageViaTempFile(file, std::uint64_t(size) + 1, 0)) << "more than the file holds";
    // The two refusals above must leave the stream usable, since this call reads the whole image
    // from the same open file.
    DibHandle read(LoadImageViaTempFile(file, std::uint64_t(size), 1));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->biWidth, 8);
    EXPECT_EQ(std::ftell(file), long(size)) << "the file stands behind the image";
    std::fclose(file);
}

} // namespace
