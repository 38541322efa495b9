// Files this program did not write open with the pixels their own writers decode:
// ImageMagick makes them from its built-in "rose:" picture and libtiff's tools
// rewrite them; ImageMagick's raw dump of each file is the reference.

#include "TestImages.h"
#include "tests/support/SkipOrFail.h"

#include "libs/tessaro/Tessaro.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Opens picture files made by outside tools and measures how far the pixels lie from ImageMagick's
// decoding of the same files. Each table row names a file, the command that makes it, the largest
// gap allowed and the expected bit count. MakeFile turns the command into one or two tool runs in
// a fresh temporary folder, and the parameterised test then opens the result and dumps it as raw
// RGB to compare sample by sample. A separate test at the end covers a TIFF with two pages.
struct Foreign
{
    const char* name;          // the file made
    const char* how;           // "convert" options, or a libtiff tool and its options
    // Counted on the scale of the comparison: steps of 1/255 for images of up to 8 bits a sample,
    // steps of 1/65535 for deeper ones.
    double largestDifference;  // 0 for lossless files
    int bits;                  // expected bit count
};

// GoogleTest prints a parameter through this operator, so a failing case shows its file name
// instead of a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& os, const Foreign& f)
{
    return os << f.name;
}

// Makes the file: "im:<options>" through convert from rose:, "tiffcp:<options>"
// and the other libtiff tools from the given ImageMagick TIFF.
bool MakeFile(const QString& dir, const Foreign& f)
{
    const QString target = dir + '/' + QLatin1String(f.name);
    const QString how = QLatin1String(f.how);
    const QString tool = how.section(':', 0, 0);
    // Takes everything after the first colon, so colons inside the options survive: "tiffcp:-c
    // lzw:2" gives the tool "tiffcp" and the options "-c" and "lzw:2". The split is at spaces, so
    // no single option may contain one.
    QStringList options = how.section(':', 1).split(' ', Qt::SkipEmptyParts);
    if (tool == QLatin1String("im"))
        return RunTool("convert", QStringList{"rose:"} + options + QStringList{target});
    // libtiff tools work on an 8-bit RGB TIFF (or a 16-bit one when asked).
    const bool deep = options.removeAll(QStringLiteral("deep")) > 0;
    // The word "deep" is a mark for this function alone; removeAll has already taken it out of the
    // options, so the tool never receives it as an argument.
    const QString source = dir + (deep ? "/source16.tif" : "/source.tif");
    if (!RunTool("convert", deep ? QStringList{"rose:", "-depth", "16", source} : QStringList{"rose:", source}))
        return false;
    // ppm2tiff reads a PPM rather than a TIFF, so it needs a source of its own.
    if (tool == QLatin1String("ppm2tiff")) {
        const QString ppm = dir + "/source.ppm";
        return RunTool("convert", {"rose:", ppm}) && RunTool("ppm2tiff", options + QStringList{ppm, target});
    }
    return RunTool(tool, options + QStringList{source, target});
}

class ForeignFile : public testing::TestWithParam<Foreign>
{
};

TEST_P(ForeignFile, OpensWithTheWritersPixels)
{
    const Foreign& f = GetParam();
    if (!HaveTool("convert"))
        SkipOrFailWithoutTool("ImageMagick is not installed");
    QTemporaryDir dir;
    ASSERT_TRUE(MakeFile(dir.path(), f)) << "could not make " << f.name;
    const QString path = dir.filePath(QLatin1String(f.name));

    ImageFileInfo info{};
    DibHandle image(Tessaro_Open(path, &info));
    ASSERT_TRUE(image) << info.Error().toStdString();
    EXPECT_EQ(image->biBitCount, f.bits);

    const bool deep = DibIsHighDepth(image->biBitCount);
    QByteArray raw;
    // "[0]" keeps the dump to the first image of the file. The byte order is fixed so that the low
    // byte comes first in each 16-bit sample, as the loop below puts them together.
    ASSERT_TRUE(RunTool("convert", {path + "[0]", "-depth", deep ? "16" : "8", "-endian", "LSB", "rgb:-"}, &raw));
    const std::vector<std::uint16_t> ours = RgbSamples(image.get());
    const std::size_t sampleBytes = deep ? 2 : 1;
    // Also keeps the loop inside the dump, which is indexed by the number of our own samples.
    ASSERT_EQ(std::size_t(raw.size()), ours.size() * sampleBytes);
    // The bit count covers three samples: 48 gives 16 bits and a full scale of 65535, 36 would
    // give 12 bits and 4095.
    const int full = deep ? (1 << (image->biBitCount / 3)) - 1 : 255;
    double largest = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(raw.constData()) + i * sampleBytes;
        const double theirs = deep ? double(p[0] | (p[1] << 8)) : double(p[0]);
        // Samples of fewer than 16 bits are compared on ImageMagick's 16-bit scale.
        const double mine = deep ? double(ours[i]) * 65535.0 / full : double(ours[i]);
        largest = std::max(largest, std::abs(mine - theirs));
    }
    // Depths between 8 and 16 bits get one step of their own scale as extra room, about 16 for
    // 12-bit samples, since scaling up cannot hit every 16-bit value. At 48 bits nothing is added.
    EXPECT_LE(largest, f.largestDifference + (deep && full != 65535 ? 65535.0 / full : 0.0));
}

// The reference decodes the same file, so loss in compression does not count; the JPEG rows allow
// a small gap because decoders may round differently. Grey at 16 bits is expected as 48-bit
// colour, while 8-bit grey stays at 8.
INSTANTIATE_TEST_SUITE_P(ImageMagick, ForeignFile, testing::Values(
    Foreign{"rose.bmp", "im:", 0, 24},
    Foreign{"rose8.bmp", "im:-type palette", 0, 8},
    Foreign{"rose3.bmp", "im:-define bmp:format=bmp3 -type truecolor", 0, 24},
    Foreign{"rose.png", "im:", 0, 24},
    Foreign{"rose-palette.png", "im:-type palette", 0, 8},
    Foreign{"rose16.png", "im:-depth 16 -define png:bit-depth=16", 0, 48},
    Foreign{"rose-grey.png", "im:-colorspace gray", 0, 8},
    Foreign{"rose-grey16.png", "im:-colorspace gray -depth 16", 0, 48},
    Foreign{"rose-interlaced.png", "im:-interlace PNG", 0, 24},
    Foreign{"rose-alpha.png", "im:-alpha set -channel A -evaluate set 50% +channel", 0, 24},
    Foreign{"rose.tif", "im:", 0, 24},
    Foreign{"rose16.tif", "im:-depth 16", 0, 48},
    Foreign{"rose-grey16.tif", "im:-colorspace gray -depth 16", 0, 48},
    Foreign{"rose-lzw.tif", "im:-compress lzw", 0, 24},
    Foreign{"rose-zip16.tif", "im:-compress zip -depth 16", 0, 48},
    // ImageMagick truncates 16-bit colour-map entries to 8 bits; this library rounds.
    Foreign{"rose-palette.tif", "im:-type palette", 1, 8},
    Foreign{"rose-bilevel.tif", "im:-monochrome -depth 1", 0, 1},
    Foreign{"rose-fax.tif", "im:-monochrome -compress group4", 0, 1},
    Foreign{"rose-planes16.tif", "im:-depth 16 -interlace plane", 0, 48},
    Foreign{"rose.ppm", "im:", 0, 24},
    Foreign{"rose16.ppm", "im:-depth 16", 0, 48},
    Foreign{"rose.pgm", "im:-colorspace gray", 0, 8},
    Foreign{"rose-ascii.ppm", "im:-compress none", 0, 24},
    Foreign{"rose.pbm", "im:-monochrome", 0, 1},
    Foreign{"rose.gif", "im:", 0, 8},
    Foreign{"rose-interlaced.gif", "im:-interlace GIF", 0, 8},
    Foreign{"rose.webp", "im:-define webp:lossless=true", 0, 24},
    Foreign{"rose.jp2", "im:", 0, 24},
    Foreign{"rose.jpg", "im:-quality 92", 2, 24},
    Foreign{"rose-progressive.jpg", "im:-interlace JPEG", 2, 24},
    Foreign{"rose-grey.jpg", "im:-colorspace gray", 2, 8},
    Foreign{"rose-cmyk.jpg", "im:-colorspace cmyk", 3, 24}));

// The 70 x 46 rose does not divide evenly here: 16 x 16 tiles leave 6 columns and 14 rows over,
// and strips of 7 rows end with one of 4.
INSTANTIATE_TEST_SUITE_P(LibTiffTools, ForeignFile, testing::Values(
    Foreign{"lzw.tif", "tiffcp:-c lzw:2", 0, 24},
    Foreign{"zip.tif", "tiffcp:-c zip", 0, 24},
    Foreign{"packbits.tif", "tiffcp:-c packbits", 0, 24},
    Foreign{"jpeg.tif", "tiffcp:-c jpeg -r 16", 3, 24},
    Foreign{"tiled.tif", "tiffcp:-t -w 16 -l 16", 0, 24},
    Foreign{"separate.tif", "tiffcp:-p separate", 0, 24},
    Foreign{"tiled16.tif", "tiffcp:-t -w 32 -l 16 deep", 0, 48},
    Foreign{"strips.tif", "tiffcp:-r 7", 0, 24},
    Foreign{"bw.tif", "tiff2bw:", 0, 8},
    Foreign{"ppm2tiff.tif", "ppm2tiff:", 0, 24}));

TEST(ForeignFile, MultiPageTiffGivesItsFirstPage)
{
    if (!HaveTool("convert"))
        SkipOrFailWithoutTool("ImageMagick is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath("pages.tif");
    // The resize acts only on the picture read before it, so the pages are 35 and 70 pixels wide
    // and the width tells which one was opened.
    ASSERT_TRUE(RunTool("convert", {"rose:", "-resize", "50%", "rose:", path}));
    ImageFileInfo info{};
    DibHandle image(Tessaro_Open(path, &info));
    ASSERT_TRUE(image) << info.Error().toStdString();
    EXPECT_EQ(image->biWidth, 35) << "the first page is the half-size rose";
}

} // namespace
