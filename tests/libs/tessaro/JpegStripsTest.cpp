// Large colour pictures are saved as strips compressed side by side and joined
// with restart markers. The file must decode to exactly the pixels of one
// compressor's file with the same settings, whatever the size: odd widths, a last
// strip of one row, pictures wider than a restart interval allows in one strip.

#include "TestImages.h"
#include "tests/libs/tessaro/JpegReference.h"

#include "libs/tessaro/RowBands.h"
#include "libs/tessaro/Tessaro.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <jpeglib.h>

namespace {

struct Size
{
    int width;
    int height;
};

std::ostream& operator<<(std::ostream& os, const Size& s)
{
    return os << s.width << 'x' << s.height;
}

// Gradients with noise, so that every block has detail.
DibHandle Picture(const Size& s)
{
    DibHandle dib(DibCreate(s.width, s.height, 24));
    std::mt19937 random(unsigned(s.width * 31 + s.height));
    for (int y = 0; y < s.height; ++y) {
        std::uint8_t* row = DibRow(dib.get(), y);
        for (int x = 0; x < s.width; ++x) {
            row[3 * x] = std::uint8_t(x * 7 + random() % 16);
            row[3 * x + 1] = std::uint8_t(y * 5 + random() % 16);
            row[3 * x + 2] = std::uint8_t((x + y) + random() % 64);
        }
    }
    return dib;
}

// One compressor, the same settings as the library's save (quality 90, the
// library's defaults: 4:2:0, standard tables).
std::vector<std::uint8_t> OneCompressor(const PackedDib* dib)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(dib->biWidth);
    cinfo.image_height = JDIMENSION(std::abs(dib->biHeight));
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(DibRow(dib, int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<std::uint8_t> file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

// Whether the file's headers set a restart interval.
bool HasRestartInterval(const std::vector<std::uint8_t>& file)
{
    for (std::size_t p = 2; p + 4 <= file.size() && file[p] == 0xFF;) {
        if (file[p + 1] == 0xDD)
            return true;
        if (file[p + 1] == 0xDA)
            return false;
        p += 2 + (std::size_t(file[p + 2]) << 8 | file[p + 3]);
    }
    return false;
}

class JpegStrips : public testing::TestWithParam<Size>
{
};

TEST_P(JpegStrips, DecodeToOneCompressorsPixels)
{
    const DibHandle picture = Picture(GetParam());
    picture->biXPelsPerMeter = picture->biYPelsPerMeter = 3937; // 100 dpi
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("strips.jpg"));
    ImageFileInfo info{};
    info.options = tesopt_get_default(TESSARO_FMT_JPEG);
    info.options.option = 90;
    ASSERT_TRUE(Tessaro_Save(path, picture.get(), &info)) << info.Error().toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    const std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
    if (tessaro::BandThreads() > 1) {
        EXPECT_TRUE(HasRestartInterval(file)) << "saved by one compressor";
    }

    const std::vector<std::uint8_t> ours = LibjpegDecodedBgr(file);
    const std::vector<std::uint8_t> plain = LibjpegDecodedBgr(OneCompressor(picture.get()));
    ASSERT_EQ(ours.size(), plain.size());
    const std::size_t rowBytes = std::size_t(GetParam().width) * 3;
    for (std::size_t at = 0; at < ours.size(); at += rowBytes) {
        ASSERT_EQ(std::memcmp(&ours[at], &plain[at], rowBytes), 0) << "row " << at / rowBytes;
    }

    // Our own open decodes the strips side by side, to the same pixels; the first
    // strip's header carries the resolution for the whole file.
    ImageFileInfo opened{};
    const DibHandle back(Tessaro_Open(path, &opened));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::abs(back->biHeight), GetParam().height);
    EXPECT_NEAR(back->biXPelsPerMeter, 3937, 1);
    for (int y = 0; y < GetParam().height; ++y) {
        ASSERT_EQ(std::memcmp(DibRow(back.get(), y), &plain[std::size_t(y) * rowBytes], rowBytes), 0) << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, JpegStrips,
                         testing::Values(Size{1001, 703}, Size{513, 2049}, Size{4099, 67}, Size{33, 16001},
                                         Size{17000, 17}, Size{1024, 1024}));

} // namespace
