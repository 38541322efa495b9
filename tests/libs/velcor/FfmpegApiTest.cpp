// FFmpeg's function table, opened on first use: the libraries the build names, and
// what a missing library or function leaves behind.

#include "platform/FfmpegApi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FfmpegApi, OpensTheMajorVersionsOfTheHeadersAndBindsEveryEntry)
{
    const platform::FfmpegFileNames built = platform::FfmpegFileNames::Built();
    EXPECT_EQ(std::string(built.avformat), "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR));
    EXPECT_EQ(std::string(built.swscale), "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR));

    const platform::FfmpegApi* ff = platform::Ffmpeg();
    ASSERT_NE(ff, nullptr) << platform::FfmpegError();
    EXPECT_EQ(platform::FfmpegError(), "");
    EXPECT_EQ(ff->av_rescale(3, 10, 2), 15);
    EXPECT_EQ(platform::Ffmpeg(), ff);
}

TEST(FfmpegApi, AMissingLibraryOrFunctionSaysWhichAndLeavesNothingBound)
{
    const platform::FfmpegFileNames built = platform::FfmpegFileNames::Built();
    struct Case
    {
        platform::FfmpegFileNames names;
        std::string error;
    } cases[] = {
        {{built.avutil, "libno-such-avcodec.so.1", built.avformat, built.swscale}, "libno-such-avcodec.so.1"},
        // Every name on the one library: avcodec's functions are not in avutil.
        {{built.avutil, built.avutil, built.avutil, built.avutil},
         std::string("av_packet_alloc is missing from ") + built.avutil},
    };
    for (const Case& c : cases) {
        platform::FfmpegLoader loader(c.names);
        platform::FfmpegApi api;
        std::string error;
        EXPECT_FALSE(loader.Load(api, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Nothing half-bound: entries of the libraries that did load are cleared too.
        EXPECT_EQ(api.av_frame_alloc, nullptr);
        EXPECT_EQ(api.avformat_open_input, nullptr);
        EXPECT_EQ(api.sws_scale, nullptr);
    }
}

} // namespace
