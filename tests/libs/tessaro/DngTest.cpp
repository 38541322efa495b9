// Raw frames of the capture path are saved as DNG files that independent raw
// developers read with the right colours, and that open again here.

#include "TestImages.h"
#include "tests/support/SkipOrFail.h"

#include "libs/tessaro/Tessaro.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstring>

namespace {

constexpr std::uint32_t kRggb = 0x47425247;
constexpr std::uint32_t kGrbg = 0x52474742;
constexpr std::uint32_t kBggr = 0x47524247;
constexpr std::uint32_t kMono = 0x59595959;

// A flat scene through a colour filter mosaic: every red site reads `red`, every
// green site `green`, every blue site `blue`. The cell lists the 2 x 2 colours
// from the top-left (0 red, 1 green, 2 blue).
DibHandle MakeRawFrame(std::uint32_t code, int bits, int width, int height, const int cell[4], int red, int green, int blue)
{
    const std::size_t sampleBytes = bits <= 8 ? 1 : 2;
    DibHandle frame(DibAllocate(40 + std::size_t(width) * height * sampleBytes));
    frame->biSize = 40;
    frame->biWidth = width;
    frame->biHeight = height;
    frame->biPlanes = 1;
    frame->biBitCount = std::uint16_t(bits);
    frame->biCompression = code;
    auto* samples = reinterpret_cast<std::uint8_t*>(frame.get()) + 40;
    const int value[3] = {red, green, blue};
    for (int y = 0; y < height; ++y) {
        // Stored bottom-up: picture row y is stored row height - 1 - y.
        const std::size_t row = std::size_t(height - 1 - y) * width;
        for (int x = 0; x < width; ++x) {
            const int v = value[cell[(y % 2) * 2 + x % 2]];
            if (sampleBytes == 1)
                samples[row + x] = std::uint8_t(v);
            else
                std::memcpy(samples + 2 * (row + x), &v, 2);
        }
    }
    return frame;
}

struct Mosaic
{
    std::uint32_t code;
    int cell[4];
};

TEST(Dng, SavedRawFramesOpenAgainDeveloped)
{
    QTemporaryDir dir;
    const Mosaic mosaics[] = {{kRggb, {0, 1, 1, 2}}, {kGrbg, {1, 0, 2, 1}}, {kBggr, {2, 1, 1, 0}}};
    for (const Mosaic& m : mosaics) {
        for (int bits : {8, 12, 16}) {
            const int full = (1 << bits) - 1;
            DibHandle frame = MakeRawFrame(m.code, bits, 32, 24, m.cell, full / 10, full / 5, full * 2 / 5);
            const QString path = dir.filePath(QStringLiteral("raw%1.dng").arg(bits));
            ImageFileInfo save{};
            ASSERT_EQ(Tessaro_Save(path, frame.get(), &save), 1) << save.Error().toStdString();

            ImageFileInfo open{};
            DibHandle image(Tessaro_Open(path, &open));
            ASSERT_TRUE(image) << open.Error().toStdString();
            EXPECT_EQ(open.format, TESSARO_FMT_CAMERA_RAW) << "never written back in place";
            EXPECT_EQ(image->biBitCount, bits == 8 ? 24 : bits == 12 ? 36 : 48);
            // Inside the picture the flat scene demosaics to its own colour.
            const auto samples = RgbSamples(image.get());
            const std::size_t centre = (std::size_t(12) * 32 + 16) * 3;
            EXPECT_EQ(samples[centre], full / 10) << bits;
            EXPECT_EQ(samples[centre + 1], full / 5) << bits;
            EXPECT_EQ(samples[centre + 2], full * 2 / 5) << bits;
        }
    }
}

TEST(Dng, MonoFramesOpenGrey)
{
    QTemporaryDir dir;
    const int cell[4] = {0, 0, 0, 0};
    DibHandle frame = MakeRawFrame(kMono, 10, 16, 8, cell, 700, 0, 0);
    ImageFileInfo save{};
    ASSERT_EQ(Tessaro_Save(dir.filePath("mono.dng"), frame.get(), &save), 1) << save.Error().toStdString();
    ImageFileInfo open{};
    DibHandle image(Tessaro_Open(dir.filePath("mono.dng"), &open));
    ASSERT_TRUE(image) << open.Error().toStdString();
    EXPECT_EQ(image->biBitCount, 30);
    EXPECT_EQ(open.monoSwitch, 1);
    const auto samples = RgbSamples(image.get());
    EXPECT_EQ(samples[0], 700);
    EXPECT_EQ(samples[1], 700);
}

TEST(Dng, OnlyRawFramesCanBeSaved)
{
    DibHandle colour = MakeFixture(Fixture::Rgb24);
    ImageFileInfo record{};
    record.format = TESSARO_FMT_DNG;
    EXPECT_EQ(Tessaro_CanSave(&record, colour.get()), 0);
    const int cell[4] = {0, 1, 1, 2};
    DibHandle frame = MakeRawFrame(kRggb, 12, 8, 8, cell, 1, 2, 3);
    EXPECT_EQ(Tessaro_CanSave(&record, frame.get()), 1);
    record.format = TESSARO_FMT_TIFF;
    EXPECT_EQ(Tessaro_CanSave(&record, frame.get()), 0) << "a raw frame is no picture for the other formats";
}

TEST(Dng, RawDevelopersReadTheColoursOfAFlatScene)
{
    if (!HaveTool("dcraw_emu"))
        SkipOrFailWithoutTool("LibRaw's dcraw_emu is not installed");
    QTemporaryDir dir;
    const int cell[4] = {0, 1, 1, 2};
    // A 12-bit flat scene whose red, green and blue sites read 1 : 2 : 4.
    DibHandle frame = MakeRawFrame(kRggb, 12, 64, 48, cell, 400, 800, 1600);
    const QString path = dir.filePath("scene.dng");
    ImageFileInfo save{};
    SetFixedText(save.cameraModel, "Test Camera");
    ASSERT_EQ(Tessaro_Save(path, frame.get(), &save), 1);

    // Linear 16-bit output in the camera's own colours, with its white balance.
    ASSERT_TRUE(RunTool("dcraw_emu", {"-4", "-T", "-o", "0", "-w", path}));
    ImageFileInfo info{};
    DibHandle developed(Tessaro_Open(path + ".tiff", &info));
    ASSERT_TRUE(developed) << info.Error().toStdString();
    ASSERT_EQ(developed->biBitCount, 48);
    const auto samples = RgbSamples(developed.get());
    const std::size_t centre = (std::size_t(developed->biHeight / 2) * developed->biWidth + developed->biWidth / 2) * 3;
    const double r = samples[centre], g = samples[centre + 1], b = samples[centre + 2];
    ASSERT_GT(r, 0);
    EXPECT_NEAR(g / r, 2.0, 0.05);
    EXPECT_NEAR(b / r, 4.0, 0.1);

    // Developed into sRGB the scene keeps its order of colours: blue above green
    // above red.
    ASSERT_TRUE(RunTool("dcraw_emu", {"-T", "-w", "-Z", path + ".srgb.tiff", path}));
    DibHandle srgb(Tessaro_Open(path + ".srgb.tiff", &info));
    ASSERT_TRUE(srgb) << info.Error().toStdString();
    const auto s = RgbSamples(srgb.get());
    const std::size_t c = (std::size_t(srgb->biHeight / 2) * srgb->biWidth + srgb->biWidth / 2) * 3;
    EXPECT_LT(s[c], s[c + 1]);
    EXPECT_LT(s[c + 1], s[c + 2]);
}

} // namespace
