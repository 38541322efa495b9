// Damaged and hostile files give no image and a reason, never a crash.

#include "TestImages.h"

#include "libs/tessaro/Tessaro.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>

namespace {

// Builds valid image files by saving small test pictures, damages or forges their bytes, and
// checks that opening them gives no image but a stated reason. SavedBytes writes through a
// temporary folder and returns empty bytes when saving fails, so a caller should check for that
// before trusting a later failure. OpenError is the common path for bytes in memory: it checks
// that nothing was left in the result and hands back the reason for the test to compare. Headers
// are patched at fixed offsets of each format, so these tests depend on the layout the library
// writes.
QByteArray SavedBytes(const char* extension, Fixture fixture = Fixture::Rgb24, int tftVariant = 0)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("good.") + extension);
    DibHandle image = MakeFixture(fixture, 61, 47);
    ImageFileInfo save{};
    save.TftCompress = tftVariant;
    if (Tessaro_Save(path, image.get(), &save) != 1)
        return {};
    return ReadFileBytes(path);
}

QString OpenError(const QByteArray& bytes)
{
    ImageFileInfo info{};
    info.ExtraSize = 1;
    DibHandle image(Tessaro_OpenMemory(bytes.constData(), std::size_t(bytes.size()), &info));
    EXPECT_FALSE(image);
    EXPECT_EQ(info.ExtraData, nullptr);
    EXPECT_EQ(info.format, 0);
    return info.Error();
}

// Overwrites four existing bytes, low byte first: 4700 is 0x125C and becomes 5C 12 00 00.
void PutLe32(QByteArray& b, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

TEST(BadInput, TruncatedFilesOfEveryFormat)
{
    // The variant goes into TftCompress, and the rows set it only for "tft" files.
    struct Row { const char* extension; Fixture fixture; int variant; };
    const Row rows[] = {{"bmp", Fixture::Rgb24, 0}, {"png", Fixture::Rgb24, 0}, {"jpg", Fixture::Rgb24, 0},
                        {"tif", Fixture::Rgb24, 0}, {"ppm", Fixture::Rgb24, 0}, {"webp", Fixture::Rgb24, 0},
                        {"jp2", Fixture::Rgb24, 0}, {"tft", Fixture::Rgb24, 0}, {"tft", Fixture::Palette8, 1},
                        {"tft", Fixture::Rgb24, 2}, {"tif", Fixture::Rgb48, 0}, {"png", Fixture::Palette4, 0}};
    for (const Row& r : rows) {
        const QByteArray good = SavedBytes(r.extension, r.fixture, r.variant);
        // An empty result would later be refused as an empty file and let the check pass for the
        // wrong reason.
        ASSERT_FALSE(good.isEmpty()) << r.extension;
        for (double keep : {0.6, 0.1}) {
            const QString error = OpenError(good.left(qsizetype(good.size() * keep)));
            EXPECT_FALSE(error.isEmpty()) << r.extension << " cut to " << keep;
        }
    }
}

TEST(BadInput, ReasonsNameTheFault)
{
    EXPECT_EQ(OpenError(QByteArray()), QStringLiteral("empty file"));
    EXPECT_EQ(OpenError(QByteArray("this is not an image at all")), QStringLiteral("unknown file format"));
    // 200 bytes still hold the PNG signature and header, so the format is recognised and only the
    // data is short.
    EXPECT_EQ(OpenError(SavedBytes("png").left(200)), QStringLiteral("truncated"));

    ImageFileInfo info{};
    EXPECT_FALSE(Tessaro_Open(QStringLiteral("/no/such/file.png"), &info));
    EXPECT_TRUE(info.Error().startsWith(QStringLiteral("cannot open the file")));
}

TEST(BadInput, PngWithAWrongCrc)
{
    QByteArray png = SavedBytes("png");
    const qsizetype idat = png.indexOf("IDAT");
    // Also covers a name that was not found (-1); the four length bytes before it can then be
    // read.
    ASSERT_GT(idat, 4);
    const auto* length = reinterpret_cast<const std::uint8_t*>(png.constData() + idat - 4);
    // A PNG chunk is a big-endian length, a name, the data and a CRC. With the name at 37 and a
    // length of 1000, the CRC starts at 37 + 4 + 1000 = 1041.
    const qsizetype crc = idat + 4 + ((length[0] << 24) | (length[1] << 16) | (length[2] << 8) | length[3]);
    // Flipping bits changes the byte whatever it was, so the CRC is sure to be wrong.
    png[crc] = char(png[crc] ^ 0x55);
    EXPECT_TRUE(OpenError(png).contains(QStringLiteral("CRC")));
}

// A little-endian TIFF of one 8-bit grey strip whose header claims the given size.
QByteArray ClaimingTiff(std::uint32_t width, std::uint32_t height)
{
    // The length is given because the text contains a zero byte, which would otherwise end it.
    QByteArray b("II*\0", 4);
    b.append("\x08\0\0\0", 4);
    struct Entry { std::uint16_t tag, type; std::uint32_t count, value; };
    // Tags in ascending order, as TIFF requires. The single strip lies at 200 and is 64 bytes
    // long, whatever size is claimed.
    const Entry entries[] = {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8}, {259, 3, 1, 1},
                             {262, 3, 1, 1},     {273, 4, 1, 200},    {277, 3, 1, 1}, {278, 4, 1, height},
                             {279, 4, 1, 64}};
    const std::uint16_t count = std::size(entries);
    b.append(reinterpret_cast<const char*>(&count), 2);
    for (const Entry& e : entries) {
        b.append(reinterpret_cast<const char*>(&e.tag), 2);
        b.append(reinterpret_cast<const char*>(&e.type), 2);
        b.append(reinterpret_cast<const char*>(&e.count), 4);
        b.append(reinterpret_cast<const char*>(&e.value), 4);
    }
    // A next-directory offset of zero ends the chain of directories.
    b.append(4, '\0');
    // The directory ends at 8 + 2 + 9 * 12 + 4 = 122. Filling up to 264 = 200 + 64 puts the whole
    // strip inside the file, so only the claimed size is wrong.
    b.append(int(264 - b.size()), '\x7f');
    return b;
}

TEST(BadInput, ClaimedSizesAreCheckedBeforeAllocating)
{
    EXPECT_EQ(OpenError(ClaimingTiff(100000, 100000)), QStringLiteral("image too large"));
    // Within the pixel limit, but far more than 64 bytes of strip can hold.
    EXPECT_FALSE(OpenError(ClaimingTiff(8000, 8000)).isEmpty());

    // A bitmap whose header claims more rows than the file holds.
    QByteArray bmp = SavedBytes("bmp");
    // Offset 22 is the height in a bitmap header. At 184 bytes a row, 4700 rows need 864800 bytes,
    // while the file holds 47 rows.
    PutLe32(bmp, 22, 4700);
    EXPECT_EQ(OpenError(bmp), QStringLiteral("truncated"));
    // The largest positive height, where row size times height no longer fits in 32 bits.
    PutLe32(bmp, 22, 0x7FFFFFFF);
    EXPECT_FALSE(OpenError(bmp).isEmpty());

    // A ".tft" bitmap with a size field one byte off.
    QByteArray tft = SavedBytes("tft", Fixture::Rgb24, 0);
    // Offset 2 is the file size field.
    PutLe32(tft, 2, std::uint32_t(tft.size() + 1));
    QTemporaryDir dir;
    // Goes through a real file, so the ".tft" name is part of the input.
    ASSERT_TRUE(WriteFileBytes(dir.filePath("bad.tft"), tft));
    ImageFileInfo info{};
    EXPECT_FALSE(Tessaro_Open(dir.filePath("bad.tft"), &info));
    EXPECT_EQ(info.Error(), QStringLiteral("Invalid file size"));

    // A PNM whose header claims more than the data.
    EXPECT_EQ(OpenError(QByteArray("P6\n60000 60000\n255\n") + QByteArray(100, 'x')), QStringLiteral("image too large"));
    // 9000000 bytes are needed and 100 are there, but the size itself is acceptable, so the reason
    // differs from the one above.
    EXPECT_EQ(OpenError(QByteArray("P5\n3000 3000\n255\n") + QByteArray(100, 'x')), QStringLiteral("truncated"));
}

TEST(BadInput, UnsupportedDepthIsSaidSo)
{
    // 70000 is above 65535, the largest sample value PNM allows. Eight bytes would be enough for
    // four 16-bit samples, so the data is not what fails.
    EXPECT_EQ(OpenError(QByteArray("P5\n2 2\n70000\n") + QByteArray(8, 'x')), QStringLiteral("unsupported bit depth"));
    QByteArray bmp = SavedBytes("bmp");
    bmp[28] = 7;   // bits per pixel
    EXPECT_EQ(OpenError(bmp), QStringLiteral("unsupported bit depth"));
}

} // namespace
