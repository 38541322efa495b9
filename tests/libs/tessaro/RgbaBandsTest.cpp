// TIFF files in colour spaces only libtiff's RGBA rendering reads (CMYK, Lab) open
// a band of strips or tiles at a time, to the very pixels the whole picture
// rendered at once gives, whatever the file's row order; a file with a strip cut
// short fails to open instead of showing rows of another strip.

#include "TestImages.h"
#include "tests/support/SkipOrFail.h"

#include "libs/tessaro/Tessaro.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The picture as libtiff renders it whole, bottom-left first, in the image's form
// (rows bottom up, B G R).
std::vector<std::uint8_t> WholeRendering(const QString& path, int* width, int* height)
{
    std::vector<std::uint8_t> out;
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
    if (!tif)
        return out;
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<std::uint32_t> raster(std::size_t(w) * h);
    if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_BOTLEFT, 0)) {
        const std::size_t stride = DibStride(std::int64_t(w), 24);
        out.assign(stride * h, 0);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint32_t p = raster[std::size_t(y) * w + x];
                std::uint8_t* q = out.data() + y * stride + 3 * x;
                q[0] = std::uint8_t(TIFFGetB(p));
                q[1] = std::uint8_t(TIFFGetG(p));
                q[2] = std::uint8_t(TIFFGetR(p));
            }
    }
    TIFFClose(tif);
    *width = int(w);
    *height = int(h);
    return out;
}

// An uncompressed 8-bit CMYK TIFF, little-endian, its directory first, then the
// strips of `rowsPerStrip` rows one after the other.
QByteArray CmykStrips(int width, int height, int rowsPerStrip)
{
    const int strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    QByteArray out;
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            out.append(char(v >> (8 * i)));
    };
    const std::uint32_t entries = 10;
    const std::uint32_t bitsAt = 8 + 2 + entries * 12 + 4;
    const std::uint32_t offsetsAt = bitsAt + 8;
    const std::uint32_t countsAt = offsetsAt + 4 * std::uint32_t(strips);
    const std::uint32_t pixelsAt = countsAt + 4 * std::uint32_t(strips);
    out.append("II");
    put(42, 2);
    put(8, 4);
    put(entries, 2);
    auto entry = [&](int tag, int type, std::uint32_t count, std::uint32_t value) {
        put(std::uint32_t(tag), 2);
        put(std::uint32_t(type), 2);
        put(count, 4);
        put(value, 4);
    };
    entry(256, 4, 1, std::uint32_t(width));
    entry(257, 4, 1, std::uint32_t(height));
    entry(258, 3, 4, bitsAt);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 5);
    entry(273, 4, std::uint32_t(strips), strips == 1 ? pixelsAt : offsetsAt);
    entry(277, 3, 1, 4);
    entry(278, 4, 1, std::uint32_t(rowsPerStrip));
    const std::uint32_t stripBytes = std::uint32_t(width) * 4 * std::uint32_t(rowsPerStrip);
    entry(279, 4, std::uint32_t(strips), strips == 1 ? std::uint32_t(width) * 4 * std::uint32_t(height) : countsAt);
    entry(284, 3, 1, 1);
    put(0, 4);
    for (int i = 0; i < 4; ++i)
        put(8, 2);
    for (int k = 0; k < strips; ++k)
        put(pixelsAt + std::uint32_t(k) * stripBytes, 4);
    for (int k = 0; k < strips; ++k)
        put(std::uint32_t(width) * 4 * std::uint32_t(std::min(rowsPerStrip, height - k * rowsPerStrip)), 4);
    for (int i = 0; i < width * height * 4; ++i)
        out.append(char(i * 37 % 251));
    return out;
}

TEST(RgbaBands, BandsGiveThePixelsOfTheWholeRendering)
{
    if (!HaveTool(QStringLiteral("convert")) || !HaveTool(QStringLiteral("tiffcp")))
        SkipOrFailWithoutTool("ImageMagick or libtiff's tools are not installed");
    QTemporaryDir dir;
    const DibHandle image = MakeFixture(Fixture::Rgb24, 1001, 1403);
    const QString saved = dir.filePath(QStringLiteral("saved.tif"));
    ImageFileInfo info{};
    info.format = TESSARO_FMT_TIFF;
    ASSERT_EQ(Tessaro_Save(saved, image.get(), &info), 1);
    const QString cmyk = dir.filePath(QStringLiteral("cmyk.tif"));
    ASSERT_TRUE(RunTool(QStringLiteral("convert"), {saved, QStringLiteral("-colorspace"), QStringLiteral("CMYK"), cmyk}));

    struct Road
    {
        const char* name;
        QStringList tool;  // a tool rewriting the CMYK file; empty: as ImageMagick wrote it
    };
    const Road roads[] = {
        {"cmyk.tif", {}},
        {"strips.tif", {"tiffcp", "-r", "7"}},
        {"one-strip.tif", {"tiffcp", "-c", "lzw", "-r", "100000"}},
        {"tiled.tif", {"tiffcp", "-t", "-w", "64", "-l", "48"}},
        {"bottom-up.tif", {"convert", "-orient", "BottomLeft"}},
        {"right-bottom.tif", {"convert", "-orient", "BottomRight"}},
        {"lab.tif", {"convert", "-colorspace", "Lab"}},
    };
    for (const Road& road : roads) {
        QString path = cmyk;
        if (!road.tool.isEmpty()) {
            path = dir.filePath(QLatin1String(road.name));
            QStringList arguments = road.tool;
            const QString program = arguments.takeFirst();
            // convert takes its input first, the libtiff tools their options first.
            const QStringList all = program == QLatin1String("convert") ? QStringList{cmyk} + arguments + QStringList{path}
                                                                        : arguments + QStringList{cmyk, path};
            ASSERT_TRUE(RunTool(program, all)) << road.name;
        }
        int width = 0, height = 0;
        const std::vector<std::uint8_t> whole = WholeRendering(path, &width, &height);
        ASSERT_FALSE(whole.empty()) << road.name;
        ImageFileInfo opened{};
        const DibHandle back(Tessaro_Open(path, &opened));
        ASSERT_TRUE(back) << road.name << " " << opened.Error().toStdString();
        ASSERT_EQ(back->biBitCount, 24) << road.name;
        ASSERT_EQ(back->biWidth, width);
        ASSERT_EQ(back->biHeight, height);
        EXPECT_EQ(std::memcmp(DibBits(back.get()), whole.data(), whole.size()), 0) << road.name;
    }

    // A file of four strips whose last one is cut short: the direct path fails such
    // a file, and so does this one.
    const QString cut = dir.filePath(QStringLiteral("cut.tif"));
    ASSERT_TRUE(WriteFileBytes(cut, CmykStrips(64, 40, 10).chopped(300)));
    ImageFileInfo failed{};
    EXPECT_FALSE(DibHandle(Tessaro_Open(cut, &failed)));
    EXPECT_FALSE(failed.Error().isEmpty());
    ImageFileInfo whole{};
    ASSERT_TRUE(WriteFileBytes(cut, CmykStrips(64, 40, 10)));
    EXPECT_TRUE(DibHandle(Tessaro_Open(cut, &whole))) << whole.Error().toStdString();
}

} // namespace
