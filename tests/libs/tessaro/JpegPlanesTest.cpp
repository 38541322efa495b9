// Colour JPEGs, decoded in strips through planes converted in bands or whole by
// the library, must give exactly the pixels of libjpeg-turbo's own scanline
// decoding, for every size and layout.

#include "TestImages.h"
#include "tests/libs/tessaro/JpegReference.h"
#include "tests/support/SkipOrFail.h"

#include "libs/tessaro/Tessaro.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <jpeglib.h>

namespace {

struct Case
{
    int width;
    int height;
    int hSamp;        // of the luma component: 2 for 4:2:0, 1 for 4:4:4
    bool noise;       // random samples, else smooth gradients
    bool progressive;
    int restartRows = 0;  // a restart marker every so many rows of MCUs
    int restartMcus = 0;  // or every so many MCUs
};

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.width << 'x' << c.height << (c.hSamp == 2 ? " 4:2:0" : " 4:4:4") << (c.noise ? " noise" : " gradient")
              << (c.progressive ? " progressive" : "") << (c.restartRows ? " restart rows " : "")
              << (c.restartRows ? std::to_string(c.restartRows) : "") << (c.restartMcus ? " restart MCUs " : "")
              << (c.restartMcus ? std::to_string(c.restartMcus) : "");
}

std::vector<std::uint8_t> Encode(const Case& c)
{
    std::vector<std::uint8_t> rgb(std::size_t(c.width) * c.height * 3);
    std::mt19937 random(unsigned(c.width * 7919 + c.height));
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            std::uint8_t* p = &rgb[(std::size_t(y) * c.width + x) * 3];
            if (c.noise) {
                for (int k = 0; k < 3; ++k)
                    p[k] = std::uint8_t(random());
            } else {
                p[0] = std::uint8_t(x * 255 / std::max(1, c.width - 1));
                p[1] = std::uint8_t(y * 255 / std::max(1, c.height - 1));
                p[2] = std::uint8_t((x + y) * 3);
            }
        }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(c.width);
    cinfo.image_height = JDIMENSION(c.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.comp_info[0].h_samp_factor = c.hSamp;
    cinfo.comp_info[0].v_samp_factor = c.hSamp;
    if (c.progressive)
        jpeg_simple_progression(&cinfo);
    cinfo.restart_in_rows = c.restartRows;
    cinfo.restart_interval = unsigned(c.restartMcus);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rgb[std::size_t(cinfo.next_scanline) * c.width * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<std::uint8_t> file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

// Opens the file through the library and compares with libjpeg-turbo, byte for byte.
void ExpectLibrarysPixels(const std::vector<std::uint8_t>& file)
{
    const std::vector<std::uint8_t> expected = LibjpegDecodedBgr(file);
    ImageFileInfo info{};
    DibHandle image(Tessaro_OpenMemory(file.data(), file.size(), &info));
    ASSERT_TRUE(image) << info.Error().toStdString();
    ASSERT_EQ(image->biBitCount, 24);
    const int width = image->biWidth;
    const int height = std::abs(image->biHeight);
    ASSERT_EQ(expected.size(), std::size_t(width) * height * 3);
    const std::size_t rowBytes = std::size_t(width) * 3;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* got = DibRow(image.get(), y);
        const std::uint8_t* want = &expected[std::size_t(y) * rowBytes];
        if (std::memcmp(got, want, rowBytes) != 0) {
            std::size_t x = 0;
            while (got[x] == want[x])
                ++x;
            FAIL() << "row " << y << " byte " << x << ": " << int(got[x]) << " instead of " << int(want[x]);
        }
    }
}

class JpegPlanes : public testing::TestWithParam<Case>
{
};

TEST_P(JpegPlanes, GiveTheLibrarysOwnPixels)
{
    ExpectLibrarysPixels(Encode(GetParam()));
}

TEST(JpegPlanes, ImageMagicksFilesGiveTheLibrarysOwnPixels)
{
    if (!HaveTool("convert"))
        SkipOrFailWithoutTool("ImageMagick is not installed");
    QTemporaryDir dir;
    for (const char* sampling : {"2x2,1x1,1x1", "1x1,1x1,1x1"}) {
        SCOPED_TRACE(sampling);
        const QString path = dir.filePath(QStringLiteral("rose.jpg"));
        ASSERT_TRUE(RunTool("convert", {"rose:", "-resize", "300%", "-sampling-factor", sampling, "-quality", "85", path}));
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        ExpectLibrarysPixels(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    // Tiny pictures (chroma two samples wide or less takes the library's path),
    // odd and even sizes, widths around block and vector steps, a few hundreds.
    const int sizes[][2] = {{1, 1},   {1, 9},   {9, 1},   {2, 2},   {3, 3},    {4, 5},    {5, 4},   {6, 2},
                            {7, 7},   {8, 8},   {15, 17}, {16, 16}, {17, 15},  {31, 33},  {33, 31}, {63, 65},
                            {64, 64}, {65, 63}, {97, 1},  {1, 97},  {129, 47}, {255, 257}, {300, 201}};
    for (const auto& s : sizes)
        for (int hSamp : {2, 1})
            for (bool noise : {true, false})
                cases.push_back({s[0], s[1], hSamp, noise, false});
    cases.push_back({301, 199, 2, true, true});
    cases.push_back({301, 199, 1, false, true});
    // Taller than the decoder's ring of rows, which then wraps many times.
    cases.push_back({1000, 700, 2, false, false});
    cases.push_back({1000, 700, 1, true, false});
    cases.push_back({9, 1501, 2, true, false});
    cases.push_back({5, 999, 1, false, true});
    // Restart markers every few rows of MCUs: the strips between them decode side
    // by side, and the rows at their edges smooth their chroma across the edge.
    cases.push_back({1000, 700, 2, true, false, 1});
    cases.push_back({1001, 703, 2, false, false, 3});
    cases.push_back({999, 1501, 1, true, false, 2});
    cases.push_back({4099, 67, 2, true, false, 1});
    cases.push_back({33, 16001, 2, false, false, 5});
    // An interval that ends inside a row of MCUs is decoded in one piece.
    cases.push_back({1000, 700, 2, true, false, 0, 7});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, JpegPlanes, testing::ValuesIn(Cases()));

// A damaged interval or a file cut short: the strips give way to one decoder,
// which reads what it can of a damaged file and reports a cut one.
TEST(JpegPlanes, DamagedFilesWithRestartsGiveTheLibrarysOwnPixelsOrTheCut)
{
    const std::vector<std::uint8_t> file = Encode({1000, 700, 2, true, false, 1});
    std::vector<std::uint8_t> damaged = file;
    for (std::size_t at = damaged.size() / 2; at < damaged.size() / 2 + 64; ++at)
        if (damaged[at] != 0xFF && damaged[at - 1] != 0xFF)
            damaged[at] ^= 0x5A;
    ExpectLibrarysPixels(damaged);

    const std::vector<std::uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(file.size() * 2 / 3));
    ImageFileInfo info{};
    DibHandle image(Tessaro_OpenMemory(cut.data(), cut.size(), &info));
    EXPECT_FALSE(image);
    EXPECT_FALSE(info.Error().isEmpty());
}

} // namespace
