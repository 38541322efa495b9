// Pixel loops of the pipeline, the mosaic codes of RAW captures, grey
// calibration, sampling, the device list and the diagnosis.

#include "tests/libs/velcor/VelcorTestSupport.h"

#include "libs/velcor/core/PixelOps.h"
#include "libs/velcor/core/Picture.h"
#include "libs/velcor/dialogs/Diagnosis.h"

#include <gtest/gtest.h>

#include <QString>

using namespace velcor_test;

namespace {

// On a flat colour, interpolation averages equal samples, so the round trip must be exact. The
// three samples differ in each case, so reading the mosaic under a wrong pattern would swap or mix
// channels and show.
TEST(PixelOps, MosaicAndDemosaicAgreeOnFlatColours)
{
    const struct
    {
        std::uint32_t pattern;
        std::uint8_t b, g, r;
    } cases[] = {{velcor::kPatternRGGB, 10, 100, 200},
                 {velcor::kPatternGRBG, 50, 60, 70},
                 {velcor::kPatternGBRG, 255, 0, 128},
                 {velcor::kPatternBGGR, 1, 2, 3}};
    for (const auto& c : cases) {
        velcor::Picture flat(6, 4, 8);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                flat.Row(y)[x * 3] = c.b;
                flat.Row(y)[x * 3 + 1] = c.g;
                flat.Row(y)[x * 3 + 2] = c.r;
            }
        // One 8-bit sample for each of the 6 * 4 pixels.
        std::vector<std::uint8_t> raw(24);
        velcor::MosaicFromBgr(flat, c.pattern, raw.data(), 8);
        velcor::Picture back(6, 4, 8);
        velcor::DemosaicBilinear(raw.data(), 6, 4, 8, c.pattern, back);
        // Row 2 lies inside the picture and row 0 on its border, where neighbours are missing on
        // one side. The 18 bytes are the 6 pixels without row padding.
        EXPECT_EQ(std::memcmp(back.Row(2), flat.Row(2), 18), 0);
        EXPECT_EQ(std::memcmp(back.Row(0), flat.Row(0), 18), 0);
    }
}

TEST(PixelOps, MirroringRenamesTheMosaic)
{
    using velcor::MirrorPattern;
    // The first flag mirrors left to right, the second top to bottom. RG over GB becomes GR over
    // BG when mirrored sideways, GB over RG when turned upside down, and BG over GR with both; a
    // mono picture has no pattern to rename.
    EXPECT_EQ(MirrorPattern(velcor::kPatternRGGB, true, false), velcor::kPatternGRBG);
    EXPECT_EQ(MirrorPattern(velcor::kPatternRGGB, false, true), velcor::kPatternGBRG);
    EXPECT_EQ(MirrorPattern(velcor::kPatternRGGB, true, true), velcor::kPatternBGGR);
    EXPECT_EQ(MirrorPattern(velcor::kPatternMono, true, true), velcor::kPatternMono);
}

TEST(PixelOps, GreyNegativeAndFlipsOnPaddedRows)
{
    // 3 x 2 at 24 bits: rows of 9 bytes padded to 12.
    std::vector<std::uint8_t> bits(24, 0);
    const std::uint8_t bottom[9] = {0, 0, 255, 0, 255, 0, 255, 0, 0}; // red, green, blue
    std::memcpy(bits.data(), bottom, 9);
    std::vector<std::uint8_t> copy = bits;
    // Mode 1 reverses the pixels within a row and keeps each pixel's byte order, so the blue
    // pixel's 255 moves from byte 6 to byte 0.
    marker_flip(copy.data(), 3, 2, 24, 1);
    EXPECT_EQ(copy[0], 255); // blue now first
    EXPECT_EQ(copy[9], 0);   // padding untouched
    // Mode 2 swaps the rows. It works on the already mirrored copy, so the blue pixel goes from
    // byte 0 to byte 12, the start of the second row.
    marker_flip(copy.data(), 3, 2, 24, 2);
    EXPECT_EQ(copy[12], 255); // moved to the other row
    copy = bits;
    marker_negative(copy.data(), 3, 2, 24);
    EXPECT_EQ(copy[2], 0);
    EXPECT_EQ(copy[0], 255);
    // Padding starts as 0 and would read 255 here if the whole row had been inverted.
    EXPECT_EQ(copy[9], 0);
    copy = bits;
    marker_grey(copy.data(), 3, 2, 24);
    EXPECT_EQ(copy[0], copy[1]);
    EXPECT_EQ(copy[1], copy[2]);
    // Luma takes its arguments in the stored order blue, green, red, so this is the grey of the
    // red pixel.
    EXPECT_EQ(copy[2], velcor::Luma(0, 0, 255));
}

TEST(GreyCalibration, MeanGreyOfARectangleTimesTen)
{
    // 2 x 2, 8 bits with a colour table whose entry 1 is grey 100 and entry 2 grey 200.
    std::vector<std::uint8_t> table(1024, 0);
    // Each entry has four bytes, of which the first three are the colour; equal values make it
    // grey.
    for (int i = 0; i < 256; ++i)
        table[i * 4] = table[i * 4 + 1] = table[i * 4 + 2] = std::uint8_t(i == 1 ? 100 : i == 2 ? 200 : 0);
    const std::uint8_t pixels[8] = {1, 1, 0, 0, 2, 2, 0, 0}; // bottom row 1 1, top row 2 2
    // Right and bottom are exclusive and y counts from the top, though the bottom row is stored
    // first: the second rectangle reads only the stored second row. The third has no width.
    const VelcorRect all{0, 0, 2, 2}, top{0, 0, 2, 1}, empty{1, 1, 1, 2};
    // (100 + 100 + 200 + 200) / 4 = 150, given as 1500; the extra digit keeps tenths of a grey
    // level.
    EXPECT_EQ(velcor_greycalibration(pixels, 8, 2, 2, &all, reinterpret_cast<const RGBQUAD*>(table.data())), 1500);
    EXPECT_EQ(velcor_greycalibration(pixels, 8, 2, 2, &top, reinterpret_cast<const RGBQUAD*>(table.data())), 2000);
    EXPECT_LT(velcor_greycalibration(pixels, 8, 2, 2, &empty, reinterpret_cast<const RGBQUAD*>(table.data())), 0);
    // Pixels of 8 bits are only indices, so a missing colour table is refused; the 48-bit call
    // below needs none.
    EXPECT_LT(velcor_greycalibration(pixels, 8, 2, 2, &all, nullptr), 0);
    // 48 bits: three samples of 1000 give 10000.
    std::vector<std::uint16_t> deep(6 * 2, 1000);
    EXPECT_EQ(velcor_greycalibration(reinterpret_cast<const std::uint8_t*>(deep.data()), 48, 2, 2, &all, nullptr),
              10000);
}

TEST(LiveSource, PixelsAreSampledFromTheDisplayedFrame)
{
    NoticeLog frame, view;
    std::u16string path = u"sim:vid_5a50&pid_0100#uvc", name = u"uvc";
    // The description only points into the two strings, so both have to stay alive while it is
    // used.
    VelcorSourceDesc desc{path.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, 0, nullptr};
    HVELCOR h = velcor_device(&frame, &view, &desc);
    VelcorPoint point{5, 5};
    std::uint16_t rgb[6] = {}, full = 0;
    EXPECT_LT(velcor_get_pixel(h, &point, 1, rgb, &full), 0); // no frame yet
    ASSERT_EQ(velcor_start(h, nullptr), 0);
    ASSERT_TRUE(WaitUntil([&] { return velcor_fsource(h) != 0; }));
    ASSERT_EQ(velcor_put_state(h, 2), 0);
    VelcorFrameInfo info{};
    ASSERT_TRUE(Grab(h, 0, &info));
    // The pattern depends on the frame's sequence number, so the expected rows are built for the
    // frame just grabbed.
    const auto rows = PatternRows(640, 480, info.sequence);
    const VelcorPoint points[2] = {{5, 5}, {700, -3}}; // the second lies outside
    // A point outside the frame still counts in the answer, since it is moved to the nearest
    // pixel: (700, -3) becomes (639, 0).
    ASSERT_EQ(velcor_get_pixel(h, points, 2, rgb, &full), 2);
    EXPECT_EQ(full, 255);
    // Each point yields red, green, blue, while the rows hold blue, green, red from the bottom up.
    // Point (5, 5) is at 1920 * 474 + 15 = 910095.
    const std::size_t at = DibStride(640, 24) * (479 - 5) + 5 * 3;
    EXPECT_EQ(rgb[0], rows[at + 2]);
    EXPECT_EQ(rgb[2], rows[at]);
    const std::size_t corner = DibStride(640, 24) * 479 + 639 * 3; // clamped to the top-right pixel
    EXPECT_EQ(rgb[3], rows[corner + 2]);

    // The middle ninth of the 640 x 480 frame.
    const VelcorRect thirds{213, 160, 427, 320};
    EXPECT_GT(velcor_get_greycalibration(h, &thirds), 0);
    char16_t frames[VELCOR_PROPERTY_CHARS], rate[VELCOR_PROPERTY_CHARS];
    ASSERT_EQ(velcor_get_property(h, frames, rate), 0);
    // Text that is not a number converts to 0, so this also shows that the property is numeric.
    EXPECT_GT(QString::fromUtf16(frames).toInt(), 0);
    EXPECT_TRUE(velcor::DiagnosisText(reinterpret_cast<velcor::LiveSession*>(h)).contains("640 x 480"));
    velcor_free(h);
}

TEST(Devices, SimulatedCamerasAreListedWithTheirUsbIds)
{
    VelcorInitRecord record{};
    record.videoClassCameras = 1;
    velcor_init(&record);
    qputenv("VELCOR_UVC_MODELS", "uvc,his45,sam");
    VelcorSourceDesc* list = velcor_enum_device();
    // Cleared straight after the listing, so the chosen models do not leak into later tests.
    qunsetenv("VELCOR_UVC_MODELS");
    ASSERT_TRUE(list);
    std::vector<QString> paths;
    std::vector<int> bridges;
    // The list ends at an entry with a null path. Entries without the sim: prefix are passed over,
    // because the machine may have cameras of its own.
    for (VelcorSourceDesc* d = list; d->path; ++d) {
        const QString p = QString::fromUtf16(d->path);
        if (!p.startsWith("sim:"))
            continue;
        EXPECT_EQ(d->kind, VELCOR_KIND_VIDEO_CLASS);
        EXPECT_TRUE(d->name && d->name[0]);
        paths.push_back(p);
        bridges.push_back(d->subKind);
    }
    // The paths were copied into QString above, so they remain valid once the list is freed.
    velcor_free_dsvi(list);
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_TRUE(paths[0].contains("vid_5a50&pid_0100"));
    EXPECT_EQ(bridges, (std::vector<int>{0, 2, 3}));
    velcor_free_dsvi(nullptr);

    // Without the video-class switch they are left out, unless in factory mode.
    record.videoClassCameras = 0;
    velcor_init(&record);
    qputenv("VELCOR_UVC_MODELS", "uvc");
    VelcorSourceDesc* none = velcor_enum_device();
    // Both listings use the same switch and model setting, so factory mode alone accounts for the
    // difference. It is turned off again because it outlasts the call.
    velcor_factorymode(1);
    VelcorSourceDesc* factory = velcor_enum_device();
    velcor_factorymode(0);
    qunsetenv("VELCOR_UVC_MODELS");
    // Accepts a null list as well and counts it as 0.
    auto simulated = [](const VelcorSourceDesc* d) {
        int n = 0;
        for (; d && d->path; ++d)
            n += QString::fromUtf16(d->path).startsWith("sim:") ? 1 : 0;
        return n;
    };
    EXPECT_EQ(simulated(none), 0);
    EXPECT_EQ(simulated(factory), 1);
    velcor_free_dsvi(none);
    velcor_free_dsvi(factory);
}

} // namespace
