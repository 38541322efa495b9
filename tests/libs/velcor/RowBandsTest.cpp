// Frames worked on in bands of rows: every row once, and the same pixels, grabs
// and drawn viewports as when one thread does the whole frame.

#include "tests/libs/velcor/VelcorTestSupport.h"

#include "libs/velcor/core/DisplayImage.h"
#include "libs/velcor/core/PictureAdjust.h"
#include "libs/velcor/core/RowBands.h"
#include "libs/velcor/core/Picture.h"
#include "libs/velcor/sources/TestPattern.h"

#include <gtest/gtest.h>

#include <QImage>

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

using namespace velcor_test;

namespace {

// Checks that cutting a frame into bands of rows changes who does the work and nothing else.
// ScopedRowBandCount fixes the number of bands for a scope, so the same work can be repeated under
// different counts; the count chosen without it is checked against the cores the process may use.
// MakeFrame runs one chain of picture steps under a given count, and its results for several bands
// are compared with those for one. The last test goes through the library's C interface and
// compares a grab with the pattern frame of the same sequence number.
TEST(RowBands, EveryRowIsWorkedOnceInContiguousBands)
{
    for (const int count : {1, 2, 3, 4, 7}) {
        for (const int rows : {1, 2, 5, 1080}) {
            SCOPED_TRACE(testing::Message() << count << " bands over " << rows << " rows");
            velcor::ScopedRowBandCount fixed(count);
            // Guards both seen and bands, since the callback may run on several threads at once.
            std::mutex mutex;
            std::vector<int> seen(std::size_t(rows), 0);
            std::vector<std::pair<int, int>> bands;
            velcor::ForEachRowBand(rows, 16, [&](int begin, int end) {
                std::lock_guard lock(mutex);
                bands.emplace_back(begin, end);
                for (int y = begin; y < end; ++y)
                    ++seen[std::size_t(y)];
            });
            EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
            // There are never more bands than rows: 7 bands over 5 rows give 5 bands of one row
            // each.
            ASSERT_EQ(int(bands.size()), std::min(count, rows));
            // Bands may be recorded in any order, so they are sorted by first row. Each must then
            // begin where the one before it ended, which rules out gaps as well as overlaps.
            std::sort(bands.begin(), bands.end());
            EXPECT_EQ(bands.front().first, 0);
            EXPECT_EQ(bands.back().second, rows);
            for (std::size_t i = 0; i < bands.size(); ++i) {
                EXPECT_LT(bands[i].first, bands[i].second);
                if (i + 1 < bands.size()) {
                    EXPECT_EQ(bands[i].second, bands[i + 1].first);
                }
            }
        }
    }
}

TEST(RowBands, SmallFramesStayOnTheCallerAndLargeOnesUseTheCores)
{
    int calls = 0;
    // No rows means no call at all, not one call with an empty band.
    velcor::ForEachRowBand(0, 1920, [&](int, int) { ++calls; });
    EXPECT_EQ(calls, 0);
    velcor::ForEachRowBand(480, 1920, [&](int, int) { ++calls; }); // 640 x 480 BGR: under a megabyte
    EXPECT_EQ(calls, 1);

    // The affinity mask, not the machine's core count, decides what to expect: the process may be
    // limited to one core of many.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    // 20 megapixels: several bands where the process may use several cores.
    const int bands = velcor::RowBandCount(3648, 5472 * 3);
    if (CPU_COUNT(&allowed) > 1)
        EXPECT_GT(bands, 1);
    else
        EXPECT_EQ(bands, 1);
}

// The pixel bytes of a frame, row by row (the rows' padding left out).
std::vector<std::uint8_t> Pixels(const velcor::Picture& frame)
{
    std::vector<std::uint8_t> pixels;
    // Counts only the bytes that hold pixels. At 24 bits, 333 pixels fill 999 bytes of a row
    // padded to 1000, and a difference in the last byte would say nothing about the picture.
    const std::size_t row = std::size_t(frame.Width()) * frame.BitsPerPixel() / 8;
    for (int y = 0; y < frame.Height(); ++y)
        pixels.insert(pixels.end(), frame.Row(y), frame.Row(y) + row);
    return pixels;
}

struct Made
{
    std::vector<std::uint8_t> frame;
    QImage shrunk, enlarged;
};

// The simulated camera's picture work and two drawn viewports, cut into `bands`.
Made MakeFrame(int bits, int bands)
{
    // Stays in force to the end of the function, so the rendering, the adjustments and both
    // viewports run under the same count.
    velcor::ScopedRowBandCount fixed(bands);
    velcor::Picture frame(333, 1001, bits); // odd sizes: padded rows, uneven bands
    velcor::TestPattern().Render(frame, 17);
    velcor::TestPattern::ApplyWhiteBalance(frame, 5600, 4600);
    velcor::TestPattern::ApplyBrightness(frame, 0.8);
    velcor::PictureAdjustment adjustment;
    adjustment.contrast = 1.3;
    adjustment.saturation = 0.5;
    adjustment.hueDegrees = 10;
    velcor::ApplyPictureAdjustment(frame, adjustment);
    Made made;
    made.frame = Pixels(frame);
    const QRect whole(0, 0, frame.Width(), frame.Height());
    made.shrunk = velcor::RenderDisplayImage(frame, whole, QRect(0, 0, 150, 451), QRect(0, 0, 150, 451));
    // A part drawn three times larger, only partly visible.
    made.enlarged = velcor::RenderDisplayImage(frame, QRect(100, 200, 50, 300), QRect(10, 10, 150, 900),
                                               QRect(0, 40, 120, 700));
    return made;
}

TEST(RowBands, FramesMadeInBandsMatchOneBand)
{
    for (const int bits : {8, 16}) {
        SCOPED_TRACE(testing::Message() << bits << " bits a channel");
        const Made one = MakeFrame(bits, 1);
        for (const int bands : {2, 5}) {
            const Made many = MakeFrame(bits, bands);
            EXPECT_TRUE(many.frame == one.frame) << bands << " bands";
            EXPECT_EQ(many.shrunk, one.shrunk) << bands << " bands";
            EXPECT_EQ(many.enlarged, one.enlarged) << bands << " bands";
        }
        // Null images compare equal, so without these two checks viewports that were never drawn
        // would pass as matching.
        EXPECT_FALSE(one.shrunk.isNull());
        // The destination spans columns 10 to 160 and the visible part 0 to 120, which leaves 110;
        // rows 10 to 910 against 40 to 740 leave 700.
        EXPECT_EQ(one.enlarged.size(), QSize(110, 700)); // what of the destination is visible
    }
}

TEST(RowBands, AGrabCopiedInBandsIsTheFrameOnShow)
{
    velcor::ScopedRowBandCount fixed(3);
    NoticeLog frame, view;
    std::u16string path = u"sim:vid_5a50&pid_0100#uvc", name = u"uvc";
    // Holds bare pointers into path and name, so both strings must outlive its use.
    VelcorSourceDesc desc{path.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, 0, nullptr};
    HVELCOR h = velcor_device(&frame, &view, &desc);
    ASSERT_EQ(velcor_start(h, nullptr), 0);
    ASSERT_TRUE(WaitUntil([&] { return velcor_fsource(h) != 0; }));
    // Pausing comes before the grabs so that both take the same frame; on a running stream the
    // wide one could show a later picture than the narrow one.
    ASSERT_EQ(velcor_put_state(h, 2), 0);
    VelcorFrameInfo info{};
    const DibHandle narrow = Grab(h, VELCOR_FORMAT_RGB24, &info);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(MaxDifference(narrow.get(), PatternRows(640, 480, info.sequence)), 0);
    // Widened to 16 bits a channel in bands: every sample times 257.
    const DibHandle wide = Grab(h, VELCOR_FORMAT_RGB48);
    ASSERT_TRUE(wide);
    ASSERT_EQ(wide->biBitCount, 48);
    const std::uint8_t* in = DibBits(narrow.get());
    const auto* out = reinterpret_cast<const std::uint16_t*>(DibBits(wide.get()));
    // The factor 257 maps 0 to 0 and 255 to 65535. The wide rows are indexed in 16-bit samples,
    // hence the halved stride: 640 pixels of 48 bits are 3840 bytes, or 1920 samples.
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int i = 0; i < 640 * 3; ++i)
            wrong += out[DibStride(640, 48) / 2 * std::size_t(y) + std::size_t(i)] !=
                     in[DibStride(640, 24) * std::size_t(y) + std::size_t(i)] * 257;
    EXPECT_EQ(wrong, 0);
    velcor_free(h);
}

} // namespace
