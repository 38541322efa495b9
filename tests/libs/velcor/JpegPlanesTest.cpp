// The MJPEG writer's own conversion to full-range 4:2:0 gives the samples of
// FFmpeg's (libswscale, point sampling), which it replaces on even sizes: at
// every sample, the first and last rows and columns included, on widths that
// are no multiple of 16 or 32 as well as on those that are.

#include "libs/velcor/record/JpegPlanes.h"
#include "platform/FfmpegApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

TEST(JpegPlanes, GiveFfmpegsSamplesWithinOneLevelEverywhere)
{
    const platform::FfmpegApi* ff = platform::Ffmpeg();
    ASSERT_NE(ff, nullptr) << platform::FfmpegError();
    std::mt19937 random(7);
    const struct
    {
        int width, height;
    } sizes[] = {{2, 2}, {2, 8}, {8, 2}, {34, 18}, {66, 50}, {64, 48}, {1922, 6}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        const int w = size.width, h = size.height;
        const std::size_t stride = ((std::size_t(w) * 24 + 31) / 32) * 4;
        // Noise with many saturated samples: pure blue and red reach the limits.
        std::vector<std::uint8_t> bgr(stride * std::size_t(h));
        for (std::uint8_t& b : bgr)
            b = random() % 4 == 0 ? 255 : random() % 4 == 0 ? 0 : std::uint8_t(random());
        const std::uint8_t* top = bgr.data() + stride * std::size_t(h - 1); // bottom-up rows
        const int linesizes[3] = {w + 5, w / 2 + 3, w / 2 + 3};
        std::vector<std::uint8_t> ours[3], theirs[3];
        std::uint8_t* ourPlanes[3];
        std::uint8_t* theirPlanes[3];
        for (int p = 0; p < 3; ++p) {
            const std::size_t bytes = std::size_t(linesizes[p]) * std::size_t(p == 0 ? h : h / 2);
            ours[p].assign(bytes, 0);
            // libswscale stores whole vectors: its last row runs past the plane's
            // end, into room FFmpeg's own allocations always leave.
            theirs[p].assign(bytes + 64, 0);
            ourPlanes[p] = ours[p].data();
            theirPlanes[p] = theirs[p].data();
        }
        // In two bands, as the writer converts on two cores.
        const int middle = (h / 4) * 2;
        velcor::BgrToJpegPlanes(top, -std::ptrdiff_t(stride), w, 0, middle, ourPlanes, linesizes);
        velcor::BgrToJpegPlanes(top, -std::ptrdiff_t(stride), w, middle, h, ourPlanes, linesizes);
        SwsContext* sws = ff->sws_getContext(w, h, AV_PIX_FMT_BGR24, w, h, AV_PIX_FMT_YUVJ420P, SWS_POINT, nullptr,
                                             nullptr, nullptr);
        ASSERT_NE(sws, nullptr);
        const std::uint8_t* source[1] = {top};
        const int sourceStrides[1] = {-int(stride)};
        ff->sws_scale(sws, source, sourceStrides, 0, h, theirPlanes, linesizes);
        ff->sws_freeContext(sws);
        for (int p = 0; p < 3; ++p) {
            const int pw = p == 0 ? w : w / 2, ph = p == 0 ? h : h / 2;
            int largest = 0;
            for (int y = 0; y < ph; ++y)
                for (int x = 0; x < pw; ++x) {
                    const std::size_t i = std::size_t(y) * std::size_t(linesizes[p]) + std::size_t(x);
                    largest = std::max(largest, std::abs(int(ours[p][i]) - int(theirs[p][i])));
                }
            EXPECT_LE(largest, 1) << "plane " << p;
        }
    }
}

} // namespace
