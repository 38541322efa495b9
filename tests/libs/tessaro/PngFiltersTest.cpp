// Large PNG files have their row filters chosen ahead on all cores and applied by
// libpng one at a time: the file must stay byte for byte what libpng writes when it
// chooses every filter itself while it compresses.

#include "TestImages.h"

#include "libs/tessaro/Codecs.h"
#include "libs/tessaro/PngFilters.h"
#include "libs/tessaro/Tessaro.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

void Collect(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void Flush(png_structp) {}

// The file libpng writes from the image with its own adaptive filtering and the
// settings of our writer for plain colour and grey images without metadata.
std::vector<std::uint8_t> LibpngFile(const PackedDib* image, int level)
{
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, Collect, Flush);
    png_set_compression_level(png, level);
    if (level <= 6)
        png_set_compression_strategy(png, Z_RLE);
    const int bits = image->biBitCount;
    const int w = image->biWidth, h = image->biHeight;
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), bits == 48 ? 16 : 8,
                 bits == 8 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (bits == 24)
        png_set_bgr(png);
    if (bits == 48) {
        png_set_bgr(png);
        png_set_swap(png);
    }
    std::vector<std::uint8_t> row(std::size_t(w) * 6);
    for (int y = 0; y < h; ++y) {
        std::memcpy(row.data(), DibRow(image, y), std::size_t(w) * std::size_t(bits / 8));
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Smooth parts, noise, flat rows and stripes, so that every filter wins somewhere
// and some rows tie.
DibHandle Picture(int bits, int w, int h)
{
    DibHandle image = MakeFixture(bits == 8 ? Fixture::Grey8 : bits == 24 ? Fixture::Rgb24 : Fixture::Rgb48, w, h);
    image->biXPelsPerMeter = image->biYPelsPerMeter = 0;
    std::mt19937 random(11);
    const std::size_t rowBytes = std::size_t(w) * std::size_t(bits / 8);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = DibRow(image.get(), y);
        switch ((y / 7) % 5) {
        case 1:
            for (std::size_t i = 0; i < rowBytes; ++i)
                row[i] = std::uint8_t(random());
            break;
        case 2: std::memset(row, y % 3 == 0 ? 0 : 200, rowBytes); break;
        case 3:
            for (std::size_t i = 0; i < rowBytes; ++i)
                row[i] = std::uint8_t((i / 5) % 2 ? 255 : 0);
            break;
        default: break;
        }
    }
    return image;
}

TEST(PngFilters, LargeFilesAreTheOnesLibpngWrites)
{
    struct Case
    {
        int bits;
        int width;
        int height;
    };
    // Each at least 4 MB of rows, where the choice is made ahead; odd widths.
    for (const Case c : {Case{24, 1201, 1205}, Case{48, 901, 803}, Case{8, 2101, 2003}}) {
        const DibHandle image = Picture(c.bits, c.width, c.height);
        for (const int level : {1, 6, 9}) {
            ImageFileInfo info{};
            info.format = TESSARO_FMT_PNG;
            info.options.option = level;
            tessaro::EncodeJob job;
            job.image = image.get();
            job.info = &info;
            job.extension = QStringLiteral("png");
            ASSERT_TRUE(tessaro::PngCodec().Encode(job)) << job.error.toStdString();
            const std::vector<std::uint8_t> expected = LibpngFile(image.get(), level);
            ASSERT_FALSE(expected.empty());
            const std::vector<std::uint8_t> written(job.output.begin(), job.output.end());
            EXPECT_TRUE(written == expected) << c.bits << " bits, level " << level << ": " << written.size() << " against "
                                             << expected.size() << " bytes";
        }
    }
}

TEST(PngFilters, TheFirstOfTheLeastSumsWins)
{
    struct Case
    {
        std::vector<std::uint8_t> row, above;
        std::size_t pixelBytes;
        tessaro::RowFilter filter;
    };
    const Case cases[] = {
        // Flat and equal to the row above: none 30, sub 10, up 0.
        {{10, 10, 10}, {10, 10, 10}, 1, tessaro::RowFilter::Up},
        // A ramp: sub leaves ones.
        {{1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, 0}, 1, tessaro::RowFilter::Sub},
        // All zero: every sum is 0, the first (none) wins.
        {{0, 0, 0, 0}, {0, 0, 0, 0}, 2, tessaro::RowFilter::None},
        // Bytes of 128 and more count as negative: 255 costs 1.
        {{255, 255, 255}, {0, 0, 0}, 3, tessaro::RowFilter::None},
        // Up leaves 0, 0, 50, 50; average and Paeth no less.
        {{100, 100, 150, 150}, {100, 100, 100, 100}, 2, tessaro::RowFilter::Up},
        // Up and Paeth both leave 10 a byte: the earlier of the two wins.
        {{20, 40, 60, 80, 100}, {10, 30, 50, 70, 90}, 1, tessaro::RowFilter::Up},
        // A constant step to the right of a flat row above: sub and Paeth leave 100
        // then zeros, the earlier (sub) wins.
        {{100, 100, 100, 100}, {0, 0, 0, 0}, 1, tessaro::RowFilter::Sub},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(tessaro::ChooseRowFilter(c.row.data(), c.above.data(), c.row.size(), c.pixelBytes)), int(c.filter))
            << int(c.row[0]) << "/" << c.row.size();
}

} // namespace
