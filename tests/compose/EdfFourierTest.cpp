// The Fourier method: the sharpening filter alone, then method-2 jobs and aligned
// method-0 jobs through the engine's entry points.

#include "compose/edf/EdfApi.h"
#include "compose/edf/EdfFourier.h"
#include "libs/tessaro/Tessaro.h"
#include "tests/compose/EdfRecorder.h"
#include "tests/compose/EdfTestImages.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// The filter run once over rows, as the method runs it.
Rows Sharpened(const Rows& rows, int w, int h)
{
    std::atomic<int> run{1};
    EdfFourierFilter f(&run);
    Rows out(rows.size(), 0);
    // The order matters: the plans must exist before any other step, and the kernel before it is
    // applied. EXPECT is used because ASSERT cannot return from a function that has a result.
    EXPECT_EQ(f.CreatePlans(w, h), 0);
    EXPECT_EQ(f.BuildKernel(), 0);
    EXPECT_EQ(f.LoadRows(rows.data(), RowBytes(w)), 0);
    EXPECT_EQ(f.Forward(), 0);
    EXPECT_EQ(f.ApplyKernel(), 0);
    EXPECT_EQ(f.Backward(), 0);
    EXPECT_EQ(f.StoreRows(out.data(), RowBytes(w)), 0);
    return out;
}

int Tone(int v)
{
    // From 192 up the value is pressed down, with integer division: 192 gives 192 - 8 / 8 = 191
    // and 250 gives 250 - 66 / 8 = 242.
    return v < 192 ? v : v - (v - 184) / 8;
}

// Smooth texture with some fine detail: the matcher finds it at once.
Rgb Textured(double x, double y)
{
    // v stays between 40 and 200, which puts the second channel within 52 to 180 and the third
    // within 55 to 215, so no channel needs clamping.
    const double v = 120 + 50 * std::sin(x * 0.21) * std::cos(y * 0.17) + 30 * std::sin((x + 2 * y) * 0.05);
    return {int(v), int(v * 0.8 + 20), int(255 - v)};
}

} // namespace

TEST(EdfFourierFilter, KernelKeepsTheMeanAndLiftsHighFrequencies)
{
    std::atomic<int> run{1};
    EdfFourierFilter f(&run);
    const int n = 256;
    ASSERT_EQ(f.CreatePlans(n, n), 0);
    ASSERT_EQ(f.BuildKernel(), 0);
    // This is the gain at frequency zero; the checkerboard factor below is its inverse, 1 / 0.4775
    // = 2.094.
    EXPECT_NEAR(f.Kernel()[0], 0.4775, 0.0005);
    for (int y = 0; y < n; y += 3)
        for (int x = 0; x < n; x += 3) {
            // c and d are 0 at index n / 2, the highest frequency, and 1 at index 0. From the
            // highest frequency out to 0.65 of that distance the gain must be 1.
            const float c = 1.0f - x * (2.0f / n), d = 1.0f - y * (2.0f / n);
            if (std::sqrt(c * c + d * d) / 1.4142135f <= 0.65f)
                ASSERT_FLOAT_EQ(f.Kernel()[y * n + x], 1.0f) << x << "," << y;
        }

    // A flat image keeps its value; a checkerboard of single pixels, the highest
    // frequency in both directions, comes out 2.09 times stronger.
    const Rows flat = MakeRows(n, n, [](int, int) { return Rgb{77, 128, 200}; });
    const Rows flatOut = Sharpened(flat, n, n);
    // The mean is compared rather than single pixels, and the three channels differ so that a swap
    // would show.
    double sum[3] = {};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += At(flatOut, n, x, y, c);
    EXPECT_NEAR(sum[0] / (n * n), 77, 0.5);
    EXPECT_NEAR(sum[1] / (n * n), 128, 0.5);
    EXPECT_NEAR(sum[2] / (n * n), 200, 0.5);

    const Rows board = MakeRows(n, n, [](int x, int y) {
        // 128 plus or minus 20 becomes about 86 and 170, still inside the byte range, so clipping
        // cannot hide the factor.
        const int v = (x + y) % 2 ? 148 : 108;
        return Rgb{v, v, v};
    });
    const Rows boardOut = Sharpened(board, n, n);
    // The odd steps of 17 and 13 land on both colours of the board.
    for (int y = 0; y < n; y += 17)
        for (int x = 0; x < n; x += 13)
            EXPECT_NEAR(std::abs(At(boardOut, n, x, y, 1) - 128) / 20.0, 2.094, 0.04) << x << "," << y;
}

TEST(EdfFourierFilter, OperationsReportMissingArraysAndCancellation)
{
    std::atomic<int> run{1};
    // CreatePlans is not called on this filter, so each step must return -1 before it touches the
    // data; the tiny buffers would not hold an image.
    EdfFourierFilter none(&run);
    std::uint8_t row[4] = {};
    float plane[1] = {};
    EXPECT_EQ(none.BuildKernel(), -1);
    EXPECT_EQ(none.LoadRows(row, 4), -1);
    EXPECT_EQ(none.LoadPlanes(plane, plane, plane), -1);
    EXPECT_EQ(none.Forward(), -1);
    EXPECT_EQ(none.ApplyKernel(), -1);
    EXPECT_EQ(none.Backward(), -1);
    EXPECT_EQ(none.StoreRows(row, 4), -1);

    EdfFourierFilter f(&run);
    const int w = 37, h = 23;   // not powers of two
    ASSERT_EQ(f.CreatePlans(w, h), 0);
    const Rows rows = MakeRows(w, h, [](int x, int y) { return Textured(x, y); });
    // The plans are made while the flag is still 1. Once it is cleared, each step called below
    // must notice by itself and return -4.
    run = 0;
    EXPECT_EQ(f.BuildKernel(), -4);
    EXPECT_EQ(f.LoadRows(rows.data(), RowBytes(w)), -4);
    EXPECT_EQ(f.Forward(), -4);
    EXPECT_EQ(f.ApplyKernel(), -4);
    EXPECT_EQ(f.Backward(), -4);
    Rows out(rows.size());
    EXPECT_EQ(f.StoreRows(out.data(), RowBytes(w)), -4);
}

class EdfMethod2 : public ::testing::Test
{
protected:
    void SetUp() override { s_engine = &m_engine; m_engine.Start(); }
    // Shutdown comes before the pointer is cleared, so a callback that still runs during it finds
    // a valid s_engine.
    void TearDown() override { m_engine.Shutdown(); s_engine = nullptr; }

    EdfJobRunner& Engine() { return m_engine; }

    EdfJobRunner m_engine;
    // For the callbacks, which are plain functions.
    static inline EdfJobRunner* s_engine = nullptr;

    // Runs one job to its end and returns its statuses. The image pointers and params live in this
    // call, so it waits before returning. A job that ends in an error does not fail the test here;
    // callers compare the statuses.
    std::vector<int> Run(const std::vector<const Rows*>& stack, int w, int h, Rows& output, Recorder& r,
                         std::uint32_t mode = 2, EdfParams params = {{0, 0, 0, 0, 0, 0}})
    {
        std::vector<const std::uint8_t*> images;
        for (const Rows* s : stack)
            images.push_back(s->data());
        output.assign(RowBytes(w) * std::size_t(h), 0);
        Engine().SubmitImages(images.data(), std::uint32_t(images.size()), w, h, mode, &params, output.data(),
                        &Recorder::Callback, r.User());
        EXPECT_TRUE(r.WaitEnd());
        Engine().Cancel();
        return r.Statuses();
    }

    // Saves rows as an image file in the temporary directory and returns its path in UTF-16.
    // Callers must keep the string, since SubmitFiles gets bare pointers into it.
    std::u16string Write(const QString& name, const Rows& rows, int width, int height)
    {
        const QString path = m_dir.filePath(name);
        DibHandle dib = MakeDib(rows, width, height);
        ImageFileInfo info{};
        EXPECT_EQ(Tessaro_Save(path, dib.get(), &info), 1) << info.Error().toStdString();
        return path.toStdU16String();
    }

    QTemporaryDir m_dir;
};

TEST_F(EdfMethod2, IdenticalImagesGiveTheSharpenedToneMappedImageWithItsProgress)
{
    const int w = 96, h = 80;
    const Rows a = MakeRows(w, h, [](int x, int y) {
        Rgb c = Textured(x, y);
        if (x > 60)
            c = {255, 192, c[2]};   // the tone table's fixed points
        return c;
    });
    Rows output;
    Recorder r;
    EXPECT_EQ(Run({&a, &a}, w, h, output, r), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 100, 0}));

    // Two equal images average to themselves, so the expected result needs no matching: tone map
    // first, then sharpen. The order matters because the tone curve is not linear.
    const Rows toned = MakeRows(w, h, [&](int x, int y) {
        return Rgb{Tone(At(a, w, x, y, 0)), Tone(At(a, w, x, y, 1)), Tone(At(a, w, x, y, 2))};
    });
    EXPECT_EQ(Tone(255), 247);
    EXPECT_EQ(Tone(192), 191);
    const Rows expected = Sharpened(toned, w, h);
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(At(output, w, x, y, c) - At(expected, w, x, y, c)));
    EXPECT_LE(worst, 1);
}

TEST_F(EdfMethod2, RejectedImagesAddNothing)
{
    const int w = 64, h = 64;
    const Rows a = MakeRows(w, h, [](int x, int y) { return Textured(x, y); });
    const Rows black = MakeRows(w, h, [](int, int) { return Rgb{0, 0, 0}; });   // no structure to match
    struct Case
    {
        std::vector<const Rows*> stack;
        std::vector<int> statuses;
    };
    // A status is 100 * X / D rounded down, where D is 400 plus 300 per image: 100 / 700 gives 14
    // and 800 / 1300 gives 61. The jump from 30 to 61 is the left-out image, whose steps 500 to
    // 700 do not appear. With fewer than two usable images the job ends in -1.
    const Case cases[] = {
        {{&a}, {14, 28, 42, 57, -1}},                               // D = 700
        {{&a, &black}, {10, 20, 30, 40, -1}},                       // D = 1000
        {{&a, &black, &a}, {7, 15, 23, 30, 61, 69, 76, 100, 0}},    // D = 1300; image 1 left out
    };
    for (const Case& c : cases) {
        Rows output;
        Recorder r;
        EXPECT_EQ(Run(c.stack, w, h, output, r), c.statuses) << c.stack.size() << " images";
    }
}

TEST_F(EdfMethod2, AutoReferenceLetsTheMostDetailedImageLead)
{
    // Images 0 and 1 blurred and 6 pixels to the right; image 2 sharp: the
    // detail measure names image 2, whose geometry the result then takes.
    const int w = 128, h = 96, drift = 6;
    auto detailed = [](int x, int y) {
        // Unsigned products wrap in a defined way, so the negative coordinates that blur and drift
        // produce are fine.
        unsigned k = unsigned(x) * 2654435761u ^ unsigned(y) * 40503u;
        k ^= k >> 15;
        return Textured(x, y)[0] + int(k % 13) - 6;
    };
    auto blurred = [&](int x, int y) {
        int sum = 0;
        for (int j = -2; j <= 2; ++j)
            for (int i = -2; i <= 2; ++i)
                sum += detailed(x + i, y + j);
        return sum / 25;
    };
    // Sampling at x - drift moves the scene six pixels to the right. The scene is a function and
    // not a stored picture, so no edge pixels have to be invented.
    const Rows soft = MakeRows(w, h, [&](int x, int y) { const int v = blurred(x - drift, y); return Rgb{v, v, v}; });
    const Rows sharp = MakeRows(w, h, [&](int x, int y) { const int v = detailed(x, y); return Rgb{v, v, v}; });
    // The first parameter turns the automatic choice on; without it the result must lie where the
    // soft images put the scene.
    for (int autoReference : {0, 1}) {
        Rows output;
        Recorder r;
        ASSERT_EQ(Run({&soft, &soft, &sharp}, w, h, output, r, 2, {{autoReference, 0, 0, 0, 0, 0}}).back(), 0);
        // Mean difference from the scene as placed by the sharp image and by the soft ones.
        double asSharp = 0, asSoft = 0;
        for (int y = 16; y < h - 16; ++y)
            for (int x = 16; x < w - 16; ++x) {
                // Both sums compare with the blurred scene, so they differ in placement alone and
                // not in sharpness.
                asSharp += std::abs(At(output, w, x, y, 1) - blurred(x, y));
                asSoft += std::abs(At(output, w, x, y, 1) - blurred(x - drift, y));
            }
        if (autoReference)
            EXPECT_LT(asSharp, asSoft / 2);
        else
            EXPECT_LT(asSoft, asSharp / 2);
    }
}

TEST_F(EdfMethod2, FlatAreasTakeThePlainMeanOfOddSizedImages)
{
    const int w = 301, h = 203;
    // Detail in the left third only; the flat rest differs in level between images.
    auto image = [&](int level) {
        return MakeRows(w, h, [=](int x, int y) { return x < 100 ? Textured(x, y) : Rgb{level, level + 20, 250}; });
    };
    const Rows a = image(100), b = image(140);
    Rows output;
    Recorder r;
    const std::vector<int> statuses = Run({&a, &b}, w, h, output, r);
    ASSERT_EQ(statuses.back(), 0);
    // Levels 100 and 140 average to 120, and 120 and 160 to 140, both under 192 and so unchanged
    // by the tone curve; 250 becomes 242. Columns start at 180, well away from the detail that
    // ends at 100.
    for (int y = 20; y < h - 20; y += 7)
        for (int x = 180; x < w - 20; x += 9) {
            EXPECT_NEAR(At(output, w, x, y, 0), 120, 1) << x << "," << y;
            EXPECT_NEAR(At(output, w, x, y, 1), 140, 1) << x << "," << y;
            EXPECT_NEAR(At(output, w, x, y, 2), Tone(250), 1) << x << "," << y;
        }
}

TEST_F(EdfMethod2, FileJobsLoadFirstAndCarryTheFirstHeader)
{
    const int w = 64, h = 48;
    const Rows a = MakeRows(w, h, [](int x, int y) { return Textured(x, y); });
    const std::u16string f0 = Write(QStringLiteral("a.bmp"), a, w, h);
    const std::u16string f1 = Write(QStringLiteral("b.bmp"), a, w, h);
    const char16_t* names[] = {f0.c_str(), f1.c_str()};
    const EdfParams params{{0, 0, 0, 0, 0, 0}};
    Recorder r;
    // No output buffer is passed: EDF_NEED_BLOCK comes once the files are loaded, and the result
    // is read from the recorder's block.
    Engine().SubmitFiles(names, 2, 2, &params, &Recorder::Callback, r.User());
    ASSERT_TRUE(r.WaitEnd());
    Engine().Cancel();
    // Loading 5 and 10; then 100 - 90 + 90 * X / 1000.
    EXPECT_EQ(r.Statuses(), (std::vector<int>{5, 10, EDF_NEED_BLOCK, 19, 28, 37, 46, 55, 64, 73, 100, 0}));
    DibHandle first(Tessaro_Open(QString::fromStdU16String(f0), nullptr));
    ASSERT_TRUE(first);
    ASSERT_GE(r.Block().size(), 40u);
    EXPECT_EQ(std::memcmp(r.Block().data(), first.get(), 40), 0);
}

TEST_F(EdfMethod2, ClearingTheRunFlagInsideTheFilterEndsWithOneCancel)
{
    const int w = 64, h = 64;
    const Rows a = MakeRows(w, h, [](int x, int y) { return Textured(x, y); });
    // At each progress value in turn: the flag cleared from the callback.
    for (int stopAt : {10, 20, 30, 40, 50}) {
        // The callback is a plain function pointer, so its lambda cannot capture; the stop value
        // reaches it through a static.
        static int s_at;
        s_at = stopAt;
        Recorder r;
        const EdfCallback stop = [](void* image, std::int32_t width, std::int32_t height, std::uintptr_t user,
                                    std::int32_t status) -> void* {
            if (status == s_at)
                s_engine->StopRunningJob();
            return Recorder::Callback(image, width, height, user, status);
        };
        const std::uint8_t* images[] = {a.data(), a.data()};
        const EdfParams params{{0, 0, 0, 0, 0, 0}};
        Rows output(RowBytes(w) * h, 0);
        Engine().SubmitImages(images, 2, w, h, 2, &params, output.data(), stop, r.User());
        ASSERT_TRUE(r.WaitEnd());
        Engine().Cancel();
        // The list of negatives must hold exactly one entry, which must also be the last status,
        // so nothing may follow the cancel.
        EXPECT_EQ(r.Negatives(), std::vector<int>{EDF_ERR_CANCELLED}) << stopAt;
        EXPECT_EQ(r.Statuses().back(), EDF_ERR_CANCELLED) << stopAt;
    }
}

using EdfAlignedJob = EdfMethod2;

TEST_F(EdfAlignedJob, AlignedFocusStackIsSharperAndCancelsOnce)
{
    // Crops of one larger scene, drifting 3 pixels per image, each sharp in its own
    // band of rows and blurred elsewhere.
    const int w = 240, h = 160, count = 4, drift = 3;
    auto scene = [](int x, int y) {
        unsigned k = unsigned(x) * 2654435761u ^ unsigned(y) * 40503u;
        k ^= k >> 15;
        // Texture of 40 to 200 and noise of -30 to 30 give 10 to 230, within a byte.
        return Textured(x, y)[0] + int(k % 61) - 30;
    };
    auto blurred = [&](int x, int y) {
        int sum = 0;
        for (int j = -2; j <= 2; ++j)
            for (int i = -2; i <= 2; ++i)
                sum += scene(x + i, y + j);
        return sum / 25;
    };
    std::vector<std::u16string> files;
    for (int i = 0; i < count; ++i) {
        const Rows rows = MakeRows(w, h, [&](int x, int y) {
            // The 160 rows split into 40 per image, so rows 40 to 79 are sharp in image 1.
            // Multiplying before dividing gives each row an image even when the height does not
            // divide by four.
            const bool sharp = y * count / h == i;
            const int v = std::clamp(sharp ? scene(x + drift * i, y) : blurred(x + drift * i, y), 0, 255);
            return Rgb{v, v, v};
        });
        files.push_back(Write(QStringLiteral("f%1.bmp").arg(i), rows, w, h));
    }
    std::vector<const char16_t*> names;
    for (const auto& f : files)
        names.push_back(f.c_str());
    const EdfParams params{{100, 100, 100, 0, 0, 0}};

    // Sums the differences between a job's result and the fully sharp scene, so less is better.
    // Mode 256 runs method 0 with alignment, mode 0 runs it without.
    auto difference = [&](std::uint32_t mode) {
        Recorder r;
        Engine().SubmitFiles(names.data(), count, mode, &params, &Recorder::Callback, r.User());
        EXPECT_TRUE(r.WaitEnd());
        Engine().Cancel();
        EXPECT_EQ(r.Statuses().back(), 0) << mode;
        const Rows result(r.Block().begin() + 40, r.Block().end());
        // The common area, as the last image frames the scene.
        double sum = 0;
        // Image 3 starts at scene column 9, so in its frame the columns it shares with image 0 end
        // at 240 - 9 = 231; four more are dropped as a margin.
        for (int y = 4; y < h - 4; ++y)
            for (int x = 4; x < w - drift * (count - 1) - 4; ++x)
                sum += std::abs(At(result, w, x, y, 1) - std::clamp(scene(x + drift * (count - 1), y), 0, 255));
        return sum;
    };
    EXPECT_LE(difference(256), difference(0) / 2);

    // The flag cleared as the alignment starts: one -4 and nothing after it.
    Recorder r;
    const EdfCallback stop = [](void* image, std::int32_t width, std::int32_t height, std::uintptr_t user,
                                std::int32_t status) -> void* {
        if (status == 20)
            s_engine->StopRunningJob();
        return Recorder::Callback(image, width, height, user, status);
    };
    Engine().SubmitFiles(names.data(), count, 256, &params, stop, r.User());
    ASSERT_TRUE(r.WaitEnd());
    Engine().Cancel();
    EXPECT_EQ(r.Negatives(), std::vector<int>{EDF_ERR_CANCELLED});
    EXPECT_EQ(r.Statuses().back(), EDF_ERR_CANCELLED);
}
