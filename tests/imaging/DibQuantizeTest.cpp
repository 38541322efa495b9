/*
 * Runs DibQuantizeColors on drawn pictures and on ImageMagick's built-in rose, and checks depth,
 * table size, block size and pixel colours of the result. The function works through a pointer
 * slot: on 1 the slot holds the converted image, on 0 it is unchanged. Calls meant to succeed
 * therefore get a duplicate or a released block, and the slot goes into a DibHandle afterwards.
 * ColourAt reads every depth as B, G, R, so source and result can be compared pixel by pixel.
 */
#include "imaging/DibQuantize.h"

#include "imaging/DibGeometry.h"
#include "tests/support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<std::uint8_t> DibQuantizeBytes(const PackedDib* dib)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(dib);
    return {p, p + DibBlockSize(dib)};
}

// A binary PPM (P6, maxval 255) as a 24-bit image; null when it is not one.
DibHandle ReadPpm(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray data = file.readAll();
    // Width, height and maxval, in that order. A field that does not start with a digit becomes 0
    // and the scan stays there, so a header with a comment line ends with maxval 0 and gives null.
    int fields[3] = {};
    int at = 2;
    if (!data.startsWith("P6"))
        return nullptr;
    for (int& field : fields) {
        while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at])))
            ++at;
        const int start = at;
        while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at])))
            ++at;
        field = data.mid(start, at - start).toInt();
    }
    // Exactly one whitespace byte follows maxval. Skipping more would swallow pixel bytes that
    // happen to be 10 or 32.
    ++at;
    const int width = fields[0];
    const int height = fields[1];
    // Widened before multiplying, so that large header values do not overflow int.
    if (fields[2] != 255 || data.size() - at < qsizetype(width) * height * 3)
        return nullptr;
    DibHandle dib(DibCreate(width, height, 24));
    const auto* rgb = reinterpret_cast<const std::uint8_t*>(data.constData() + at);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // PPM rows have no padding, so the offset is plain y * width + x, while DibRow finds
            // the start of the DIB row. The channels swap ends, from R, G, B to B, G, R.
            const std::uint8_t* in = rgb + (std::size_t(y) * width + x) * 3;
            std::uint8_t* out = DibRow(dib.get(), y) + 3 * x;
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    return dib;
}

// Null when the program does not start, runs out of time, exits with an error or writes something
// ReadPpm rejects. The extension in name picks the output format, so it has to be .ppm.
DibHandle Convert(const QTemporaryDir& dir, const QStringList& options, const QString& name)
{
    const QString path = dir.filePath(name);
    QProcess process;
    process.start(QStringLiteral("convert"), QStringList{QStringLiteral("rose:")} + options + QStringList{path});
    if (!process.waitForFinished(30000 * kSlowBuildFactor) || process.exitCode() != 0)
        return nullptr;
    return ReadPpm(path);
}

// The colour of pixel (x, y) of a 1-, 4-, 8- or 24-bit image as B, G, R.
RGBQUAD ColourAt(const PackedDib* dib, int x, int y)
{
    const std::uint8_t* row = DibRow(dib, y);
    int index;
    switch (dib->biBitCount) {
    case 24: return RGBQUAD{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
    case 8: index = row[x]; break;
    // The even pixel is in the high nibble: x = 2 reads row[1] >> 4, x = 3 reads row[1] & 15. At 1
    // bit, x = 10 is bit 5 of row[1].
    case 4: index = x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4; break;
    default: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
    }
    return DibColorTable(dib)[index];
}

// Mean of |dB| + |dG| + |dR| over all pixels.
double MeanError(const PackedDib* a, const PackedDib* b)
{
    // Both images must have the same size, as the loops follow a alone. The sum is divided by
    // pixels, not channels, so the result runs from 0 to 765.
    double sum = 0;
    for (int y = 0; y < a->biHeight; ++y)
        for (int x = 0; x < a->biWidth; ++x) {
            const RGBQUAD p = ColourAt(a, x, y);
            const RGBQUAD q = ColourAt(b, x, y);
            sum += std::abs(p.rgbBlue - q.rgbBlue) + std::abs(p.rgbGreen - q.rgbGreen) + std::abs(p.rgbRed - q.rgbRed);
        }
    return sum / (double(a->biWidth) * a->biHeight);
}

} // namespace

TEST(DibQuantizeColors, IndexedImagesAreExpandedFirst)
{
    DibHandle image(DibCreate(5, 3, 8, 4));
    RGBQUAD* table = DibColorTable(image.get());
    for (int i = 0; i < 4; ++i)
        table[i] = RGBQUAD{std::uint8_t(10 * i), std::uint8_t(20 * i), std::uint8_t(30 * i), 0};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            DibRow(image.get(), y)[x] = std::uint8_t((x + y) % 4);
    image->biXPelsPerMeter = 500;
    PackedDib* slot = DibDuplicate(image.get());
    ASSERT_EQ(DibQuantizeColors(&slot, 24), 1);
    DibHandle expanded(slot);
    ASSERT_EQ(expanded->biBitCount, 24);
    EXPECT_EQ(expanded->biClrUsed, 0u);
    EXPECT_EQ(expanded->biXPelsPerMeter, 500);
    EXPECT_EQ(DibBlockSize(expanded.get()), DibComputeSize(expanded.get()));
    // A table entry starts with B, G, R like a 24-bit pixel; its fourth byte is left out.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(std::memcmp(DibRow(expanded.get(), y) + 3 * x, &table[(x + y) % 4], 3), 0);

    // The same depth again, another target, no image: nothing done.
    const std::vector<std::uint8_t> before = DibQuantizeBytes(expanded.get());
    // Borrowed from the handle, which works only because each of these calls returns 0 and leaves
    // the block in place.
    PackedDib* same = expanded.get();
    EXPECT_EQ(DibQuantizeColors(&same, 24), 0);
    EXPECT_EQ(DibQuantizeColors(&same, 2), 0);
    EXPECT_EQ(same, expanded.get());
    EXPECT_EQ(DibQuantizeBytes(expanded.get()), before);
    PackedDib* none = nullptr;
    EXPECT_EQ(DibQuantizeColors(&none, 8), 0);
    // Depth 8 is a valid target here, so only the failed allocation can make this call return 0.
    DibFailNextAllocation();
    EXPECT_EQ(DibQuantizeColors(&same, 8), 0);
    EXPECT_EQ(same, expanded.get());
}

TEST(DibQuantizeColors, RoseTo256ColoursIsStableAndAsGoodAsImageMagick)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DibHandle rose = Convert(dir, {}, QStringLiteral("rose.ppm"));
    // +dither turns dithering off. Dithering raises the error of single pixels and would make the
    // limit below too easy to meet.
    DibHandle theirs = Convert(dir, {QStringLiteral("-colors"), QStringLiteral("256"), QStringLiteral("+dither")},
                               QStringLiteral("rose256.ppm"));
    ASSERT_TRUE(rose && theirs) << "ImageMagick's convert is needed";

    PackedDib* first = DibDuplicate(rose.get());
    ASSERT_EQ(DibQuantizeColors(&first, 8), 1);
    DibHandle ours(first);
    ASSERT_EQ(ours->biBitCount, 8);
    EXPECT_EQ(ours->biClrUsed, 256u);
    EXPECT_EQ(DibBlockSize(ours.get()), DibComputeSize(ours.get()));
    PackedDib* second = DibDuplicate(rose.get());
    ASSERT_EQ(DibQuantizeColors(&second, 8), 1);
    DibHandle again(second);
    // Whole blocks are compared, so header, table and row padding must repeat as well as the
    // indices.
    EXPECT_EQ(DibQuantizeBytes(again.get()), DibQuantizeBytes(ours.get()));

    const double ourError = MeanError(rose.get(), ours.get());
    const double theirError = MeanError(rose.get(), theirs.get());
    // With an error of 4 for ImageMagick, ours may reach 6.
    EXPECT_LE(ourError, 1.5 * theirError) << ourError << " against " << theirError;
}

TEST(DibQuantizeColors, FewColoursWriteNibblesAndBits)
{
    // Two colours in a random pattern: 1 bit gives a table of those two, bit 7
    // first; four colours at 4 bits come back from their nibbles, high first.
    const RGBQUAD colours[] = {{200, 30, 40, 0}, {20, 220, 90, 0}, {60, 60, 250, 0}, {250, 250, 250, 0}};
    for (const int target : {1, 4}) {
        const int count = target == 1 ? 2 : 4;
        // A width of 67 ends rows inside a byte: 3 pixels in the ninth byte at 1 bit, one nibble
        // in the 34th at 4 bits.
        DibHandle image(DibCreate(67, 41, 24));
        std::mt19937 random(11);
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 67; ++x)
                std::memcpy(DibRow(image.get(), y) + 3 * x, &colours[random() % unsigned(count)], 3);
        PackedDib* slot = DibDuplicate(image.get());
        ASSERT_EQ(DibQuantizeColors(&slot, target), 1);
        DibHandle reduced(slot);
        ASSERT_EQ(reduced->biBitCount, target);
        // At 4 bits the table has all 16 entries although the picture has four colours.
        EXPECT_EQ(reduced->biClrUsed, target == 1 ? 2u : 16u);
        EXPECT_EQ(DibBlockSize(reduced.get()), DibComputeSize(reduced.get()));
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 67; ++x) {
                const RGBQUAD want = ColourAt(image.get(), x, y);
                const RGBQUAD got = ColourAt(reduced.get(), x, y);
                // Two colours must come back exactly; at 4 bits the three channel differences
                // together may reach 6.
                ASSERT_LE(std::abs(want.rgbBlue - got.rgbBlue) + std::abs(want.rgbGreen - got.rgbGreen) +
                              std::abs(want.rgbRed - got.rgbRed),
                          target == 1 ? 0 : 6)
                    << target << " " << x << "," << y;
            }
    }
}

TEST(DibQuantizeColors, TinyImagesQuantiseToo)
{
    // 2 x 2 has no sample at all, 10 x 10 fewer than 100 (a cycle of none).
    for (const int size : {2, 10}) {
        DibHandle image(DibCreate(size, size, 24));
        std::memset(DibBits(image.get()), 0x80, DibStride(image.get()) * std::size_t(size));
        // The slot takes over the block, as the source is not needed for a comparison.
        PackedDib* slot = image.release();
        ASSERT_EQ(DibQuantizeColors(&slot, 8), 1) << size;
        DibHandle reduced(slot);
        EXPECT_EQ(reduced->biBitCount, 8);
    }
}
