/*
 * Checks the arithmetic that adds coloured channel images into one composite: colour scaling,
 * saturation, offsets, levels, best fit and the live frame. The helpers build small images whose
 * pixels can be worked out by hand, and pair a CompositeState with the result image it writes
 * into. A test pushes channels into the state, calls ComputeComposite and reads pixels straight
 * from the result memory. State and channels hold raw pointers, so the DibHandle locals that own
 * the images must outlive each computation. The same state may be computed again after one setting
 * has changed.
 */
#include "compose/composite/CompositeMath.h"

#include "imaging/PackedDib.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A 24-bit image whose every pixel is (b, g, r).
DibHandle Flat24(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r)
{
    DibHandle image(DibCreate(w, h, 24));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = DibRow(image.get(), y) + x * 3;
            p[0] = b, p[1] = g, p[2] = r;
        }
    return image;
}

// Bytes step by 7 along a row and by 13 from row to row: byte 4 of row 2 is 4 x 7 + 2 x 13 = 54.
// At the small sizes used here no two pixel bytes are equal, so a pixel fetched from the wrong
// place cannot pass unnoticed.
DibHandle Ramp24(int w, int h)
{
    DibHandle image(DibCreate(w, h, 24));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x)
            DibRow(image.get(), y)[x] = std::uint8_t((x * 7 + y * 13) & 0xFF);
    return image;
}

// Writes only the pixel bytes; the colour table stays as DibCreate left it.
DibHandle Flat8(int w, int h, std::uint8_t v)
{
    DibHandle image(DibCreate(w, h, 8));
    for (int y = 0; y < h; ++y)
        std::memset(DibRow(image.get(), y), v, w);
    return image;
}

// A sample fills a whole 16-bit word even when bits is 30, 36 or 42, so a row holds w x 3 words
// whatever the depth.
DibHandle FlatHigh(int w, int h, int bits, std::uint16_t v)
{
    DibHandle image(DibCreate(w, h, bits));
    for (int y = 0; y < h; ++y) {
        auto* p = reinterpret_cast<std::uint16_t*>(DibRow(image.get(), y));
        for (int i = 0; i < w * 3; ++i)
            p[i] = v;
    }
    return image;
}

// The channel borrows the image. Levels, offsets and the enabled flag keep the defaults of
// CompositeChannel, which the tests rely on being neutral and switched on.
CompositeChannel Channel(PackedDib* image, COLORREF colour)
{
    CompositeChannel channel;
    channel.image = image;
    channel.colour = colour;
    channel.listed = 1;
    return channel;
}

// A composite state over channels of w x h with the given depth.
struct Composite
{
    CompositeState state;
    DibHandle result;
    Composite(int w, int h, int bitsPerChannel = 8)
    {
        state.width = w;
        state.height = h;
        state.bitsPerChannel = bitsPerChannel;
        // The output is 48-bit for every depth above 8, while the result image keeps 3 x n bits:
        // with 12 bits per channel outputBits is 48 but biBitCount is 36.
        state.outputBits = bitsPerChannel == 8 ? 24 : 48;
        result.reset(CreateCompositeResult(w, h, bitsPerChannel));
        state.result = result.get();
    }
    const std::uint8_t* Pixel(int x, int y) const // memory row y (bottom-up)
    {
        return DibBits(result.get()) + std::size_t(y) * CompositeRowBytes(state.width, result->biBitCount) + x * 3;
    }
    const std::uint16_t* Pixel16(int x, int y) const
    {
        // The row offset is in bytes and has to be added before the cast; x * 3 then counts 16-bit
        // words.
        return reinterpret_cast<const std::uint16_t*>(
                   DibBits(result.get()) + std::size_t(y) * CompositeRowBytes(state.width, result->biBitCount)) +
               x * 3;
    }
};

} // namespace

TEST(CompositeMath, ResultLayoutPerDepth)
{
    // The bit count says 3 x n, but rows are sized for whole words. Five pixels of 30 bits would
    // pack into 20 bytes; the expected 32 shows that each sample takes two.
    for (int n : {8, 10, 12, 14, 16}) {
        DibHandle result(CreateCompositeResult(5, 3, n));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->biSize, 40u);
        EXPECT_EQ(result->biBitCount, 3 * n);
        const std::size_t row = n == 8 ? 16 : 32; // 15 bytes padded; 30 bytes padded
        EXPECT_EQ(CompositeRowBytes(5, 3 * n), row);
        EXPECT_EQ(result->biSizeImage, row * 3);
    }
}

TEST(CompositeMath, ChannelColoursAddAndSaturate)
{
    struct Case
    {
        const char* what;
        COLORREF first, second;
        std::uint8_t sb, sg, sr;   // the 24-bit source pixel
        std::uint8_t b, g, r;      // the result
    };
    // A second colour of 0 means that no second channel is added. The grey row fixes the divisor
    // at 255: 255 x 128 / 255 = 128, where dividing by 256 would give 127; 100 gives 50.2, cut to
    // 50, and 1 gives 0.5, cut to 0. In the saturation row 130 + 130 = 260 is held at 255 and does
    // not wrap to 4.
    const Case cases[] = {
        {"white adds the image unchanged", kWhiteColor, 0, 10, 120, 230, 10, 120, 230},
        {"green keeps only green", 0x00FF00, 0, 10, 120, 230, 0, 120, 0},
        {"two full channels of one colour saturate", kWhiteColor, kWhiteColor, 200, 130, 255, 255, 255, 255},
        {"grey dye halves by truncation", 0x808080, 0, 255, 100, 1, 128, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DibHandle source = Flat24(4, 3, c.sb, c.sg, c.sr);
        Composite composite(4, 3);
        composite.state.channels.push_back(Channel(source.get(), c.first));
        if (c.second)
            composite.state.channels.push_back(Channel(source.get(), c.second));
        ComputeComposite(composite.state);
        const std::uint8_t* p = composite.Pixel(2, 1);
        EXPECT_EQ(p[0], c.b);
        EXPECT_EQ(p[1], c.g);
        EXPECT_EQ(p[2], c.r);
    }
}

// The grey value 90 dyed green becomes (0, 90, 0). With the 24-bit pixel (5, 6, 7) on top, green
// is 90 + 6 = 96 and the other two come from the colour image alone.
TEST(CompositeMath, GreyImageColouredGreenAddsOnlyToGreenAndMixesWith24Bit)
{
    DibHandle grey = Flat8(3, 2, 90);
    DibHandle colour = Flat24(3, 2, 5, 6, 7);
    Composite composite(3, 2);
    composite.state.channels.push_back(Channel(grey.get(), 0x00FF00));
    composite.state.channels.push_back(Channel(colour.get(), kWhiteColor));
    ComputeComposite(composite.state);
    const std::uint8_t* p = composite.Pixel(1, 1);
    EXPECT_EQ(p[0], 5);
    EXPECT_EQ(p[1], 96);
    EXPECT_EQ(p[2], 7);
}

TEST(CompositeMath, HighDepthSaturatesAtItsOwnMaximum)
{
    for (int n : {10, 12, 14, 16}) {
        SCOPED_TRACE(n);
        const std::uint16_t maximum = std::uint16_t((1u << n) - 1);
        // Five below the maximum, so one channel fits and two do not: for 10 bits 1018 + 1018 =
        // 2036 must stop at 1023, not at the 65535 that the word could hold.
        DibHandle source = FlatHigh(2, 2, 3 * n, std::uint16_t(maximum - 5));
        Composite composite(2, 2, n);
        composite.state.channels.push_back(Channel(source.get(), kWhiteColor));
        composite.state.channels.push_back(Channel(source.get(), 0x0000FF));
        ComputeComposite(composite.state);
        EXPECT_EQ(composite.result->biBitCount, 3 * n);
        const std::uint16_t* p = composite.Pixel16(1, 0);
        EXPECT_EQ(p[0], maximum - 5) << "blue from the white channel only";
        EXPECT_EQ(p[2], maximum) << "red saturates";
    }
}

TEST(CompositeMath, OffsetsClipAndShiftedOutChannelsVanish)
{
    const int w = 5, h = 4;
    DibHandle source = Ramp24(w, h);
    struct Case
    {
        int dx, dy;
    };
    // Besides no shift and partial shifts, the cases move the image out by exactly its width or
    // height, beyond it, and by a distance far larger than any image.
    for (Case c : {Case{0, 0}, Case{2, 1}, Case{-2, -1}, Case{w, 0}, Case{-w, 0}, Case{0, h}, Case{0, -h - 3},
                   Case{1 << 30, 0}}) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        Composite composite(w, h);
        CompositeChannel channel = Channel(source.get(), kWhiteColor);
        // Channel offset and global offset sum to c.dx, so a computation that ignored either one
        // would be a column out.
        channel.x = c.dx - 1;
        composite.state.x = 1; // the global offset adds to the channel's
        channel.y = c.dy;
        composite.state.channels.push_back(channel);
        ComputeComposite(composite.state);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The expected pixel is looked up backwards from the output. For the shift (2, 1),
                // output (3, 2) shows source (1, 1), and column 0 has no source and stays 0. Rows
                // are memory rows on both sides.
                const int sx = x - c.dx, sy = y - c.dy;
                const bool inside = sx >= 0 && sx < w && sy >= 0 && sy < h;
                for (int k = 0; k < 3; ++k) {
                    const std::uint8_t expected = inside ? DibBits(source.get())[sy * DibStride(source.get()) + sx * 3 + k] : 0;
                    ASSERT_EQ(composite.Pixel(x, y)[k], expected) << x << "," << y;
                }
            }
    }
}

TEST(CompositeMath, NeutralLevelsChangeNothingAndCopyNothing)
{
    DibHandle source = Ramp24(6, 3);
    Composite composite(6, 3);
    composite.state.channels.push_back(Channel(source.get(), kWhiteColor));
    // A copy would fail and leave the channel out.
    DibFailNextAllocation();
    ComputeComposite(composite.state);
    // This failing call also uses up the armed failure; otherwise the DibCreate for the copy below
    // would be the one to fail.
    DibHandle consumed(DibAllocate(8)); // the failure is still armed: nothing was allocated
    EXPECT_FALSE(consumed);
    // Whole rows are compared, including the 2 padding bytes that follow the 18 pixel bytes of
    // each row.
    EXPECT_EQ(std::memcmp(DibBits(composite.result.get()), DibBits(source.get()), DibStride(source.get()) * 3), 0);

    // Adjusted levels work on a copy; the source keeps its pixels.
    DibHandle before(DibCreate(6, 3, 24));
    std::memcpy(DibBits(before.get()), DibBits(source.get()), DibStride(source.get()) * 3);
    composite.state.channels[0].brightness = 70;
    ComputeComposite(composite.state);
    EXPECT_EQ(std::memcmp(DibBits(before.get()), DibBits(source.get()), DibStride(source.get()) * 3), 0);
    EXPECT_NE(std::memcmp(DibBits(composite.result.get()), DibBits(source.get()), DibStride(source.get()) * 3), 0);
}

TEST(CompositeMath, LevelTables)
{
    // The slider's middle, 50, is the neutral exponent 1. Lower settings raise the exponent and
    // darken, higher ones lower it and brighten.
    EXPECT_DOUBLE_EQ(GammaExponent(0), 5.0);
    EXPECT_NEAR(GammaExponent(50), 1.0, 1e-12);
    EXPECT_NEAR(GammaExponent(100), 0.1, 1e-12);

    // Brightness 100 lifts by 128; contrast 100 stretches 96..159 over the range.
    const std::vector<std::uint16_t> bright = LevelTable(100, 50, 50, 255);
    EXPECT_EQ(bright[0], 128);
    // 127 + 128 = 255 is the last sum that fits; higher entries have to be clamped.
    EXPECT_EQ(bright[127], 255);
    const std::vector<std::uint16_t> contrast = LevelTable(50, 100, 50, 255);
    EXPECT_EQ(contrast[96], 0);
    EXPECT_EQ(contrast[128], 129); // (128 - 96) x 255 / 63
    EXPECT_EQ(contrast[159], 255);
    // Gamma 0: exponent 5 darkens the middle; 16-bit tables hold 2^n values.
    EXPECT_EQ(LevelTable(50, 50, 0, 255)[128], 8);
    EXPECT_EQ(LevelTable(50, 50, 50, 4095).size(), 4096u);
    EXPECT_EQ(LevelTable(100, 50, 50, 4095)[0], 2055); // 128 x 4095 / 255

    DibHandle grey = Flat8(3, 1, 200);
    EXPECT_TRUE(ApplyBrightnessContrastGamma(grey.get(), 50, 50, 0));
    EXPECT_EQ(DibRow(grey.get(), 0)[0], LevelTable(50, 50, 0, 255)[200]);
    // Brightness 60 is not neutral, so there is work to do, and the unsupported 32-bit depth has
    // to be reported as a failure.
    DibHandle wide(DibCreate(3, 1, 32));
    EXPECT_FALSE(ApplyBrightnessContrastGamma(wide.get(), 60, 50, 50));
}

TEST(CompositeMath, GlobalLevelsWaitWhileBestFitIsPending)
{
    DibHandle source = Flat24(2, 2, 100, 100, 100);
    Composite composite(2, 2);
    composite.state.channels.push_back(Channel(source.get(), kWhiteColor));
    composite.state.brightness = 100;
    composite.state.bestFitPending = true;
    ComputeComposite(composite.state);
    EXPECT_EQ(composite.Pixel(0, 0)[0], 100);
    composite.state.bestFitPending = false;
    ComputeComposite(composite.state);
    // 100 + 128 = 228. The second run starts from a cleared result; added to the earlier 100 it
    // would have saturated at 255.
    EXPECT_EQ(composite.Pixel(0, 0)[0], 228);
}

TEST(CompositeMath, BestFit)
{
    // 100 x 10 pixels: 1 % is 10. Tails of 5 pixels at 0 and 255 do not count, so the
    // range found is 20..200.
    DibHandle image = Flat8(100, 10, 100);
    std::uint8_t* row0 = DibRow(image.get(), 0);
    for (int i = 0; i < 5; ++i)
        row0[i] = 0, row0[10 + i] = 255;
    // Eight more pixels at each end bring the counts to 5 + 8 = 13, past the limit of 10, so the
    // range stops at 20 and 200 and not at the bulk value 100.
    for (int i = 0; i < 8; ++i)
        row0[20 + i] = 20, row0[40 + i] = 200;
    const CompositeLevels fit = CompositeBestFit(image.get());
    // The values agree with the scales of the level tables. The centre of 20..200 is 110, about 17
    // below the middle, and at 2.56 per brightness step that is 6 steps above 50. The range leaves
    // about 37 values free on each side, and at 1.92 per contrast step that is 19 steps.
    EXPECT_EQ(fit.brightness, 56);
    EXPECT_EQ(fit.contrast, 69);
    EXPECT_EQ(fit.gamma, 50);

    // Every pixel has the same luminance, so the range has no width to stretch and the fit falls
    // back to neutral levels.
    DibHandle flat = Flat24(50, 4, 90, 90, 93);
    const CompositeLevels flatFit = CompositeBestFit(flat.get());
    EXPECT_EQ(flatFit.brightness, 50);
    EXPECT_EQ(flatFit.contrast, 50);
    EXPECT_EQ(flatFit.gamma, 50);

    // High depth uses the top 8 bits of the luminance.
    DibHandle high = FlatHigh(10, 10, 36, 4095);
    // 4095 >> 4 = 255, so all 10 x 10 pixels land in the last bin.
    EXPECT_EQ(LuminanceHistogram(high.get())[255], 100u);
}

TEST(CompositeMath, LiveFrameShowsInTheFirstPendingChannelOnly)
{
    DibHandle frame = Flat24(2, 2, 0, 0, 100);
    Composite composite(2, 2);
    composite.state.live = true;
    composite.state.frameBuffer = frame.get();
    CompositeChannel pending = Channel(PendingImage(), 0x0000FF); // red
    CompositeChannel second = Channel(PendingImage(), kWhiteColor);
    CompositeChannel disabled = pending;
    disabled.enabled = 0;
    // The disabled channel comes first to show that it does not use up the frame. If the white
    // channel showed the frame as well, red would reach 200.
    composite.state.channels = {disabled, pending, second};
    ComputeComposite(composite.state);
    const std::uint8_t* p = composite.Pixel(0, 0);
    EXPECT_EQ(p[2], 100) << "the first enabled pending channel shows the frame once";
    EXPECT_EQ(p[0], 0);

    // Files mode has no live frame: a pending value is never read as an image.
    composite.state.live = false;
    // frameBuffer is still set here, so the black result comes from the live flag alone.
    ComputeComposite(composite.state);
    EXPECT_EQ(composite.Pixel(0, 0)[2], 0);
}
