// The live window's status texts, each translated text standing as its key.

#include "capture/LiveStatusText.h"

#include <gtest/gtest.h>

namespace {

// Compares the status text functions with whole expected strings. The lookup gives back the key
// itself, so the strings show which translated text lands where without loading a language. The
// functions get their values as arguments and the tests share no state, so a table row is a
// complete case and can be added or moved freely.
const StatusTextLookup Keys = [](const char* key) { return QString::fromLatin1(key); };

constexpr std::uint64_t MiB = 1024 * 1024;
// 2.34 GiB cut to whole bytes, which the texts show with one decimal as 2.3G.
constexpr std::uint64_t Free = std::uint64_t(2.34 * 1024 * MiB);

// The longer of elapsed time and limit picks the time format for both: 5 of 30 gives 05/30, 30 of
// 120 gives 00:30/02:00 and 59 of 3600 gives 00:00:59/01:00:00. With no limit the short form has
// minutes, so 5 gives 00:05. In the last row 80 of 30 is held at the limit and reads 30/30.
TEST(LiveStatusTextTest, RecordingProgressFormats)
{
    struct Case
    {
        // Rows fill this by position: batch, pausing, batch index, batch count, elapsed seconds,
        // time limit, frames, frame limit, file bytes, free bytes. A limit of 0 means none. A
        // member added in the middle would shift the values after it.
        RecordingProgress p;
        const char* text;
    } cases[] = {
        {{false, false, 0, 0, 5, 30, 12, 100, 3 * MiB / 2, Free},
         "ids_record: ids_time=05/30; ids_frame=12/100; ids_file=1.5M; ids_free=2.3G"},
        {{false, false, 0, 0, 30, 120, 7, 0, MiB, Free},
         "ids_record: ids_time=00:30/02:00; ids_frame=7; ids_file=1.0M; ids_free=2.3G"},
        // The time-limit row below a minute keeps its blank after ";".
        {{false, false, 0, 0, 5, 30, 7, 0, MiB, Free},
         "ids_record: ids_time=05/30; ids_frame=7; ids_file=1.0M; ids_free=2.3G"},
        {{false, false, 0, 0, 3725, 0, 9, 0, MiB, Free},
         "ids_record: ids_time=01:02:05; ids_frame=9; ids_file=1.0M; ids_free=2.3G"},
        {{false, false, 0, 0, 5, 0, 0, 0, 0, Free}, "ids_record: ids_time=00:05; ids_file=0.0M; ids_free=2.3G"},
        {{false, false, 0, 0, 50, 0, 4, 10, MiB, Free},
         "ids_record: ids_time=00:50; ids_frame=4/10; ids_file=1.0M; ids_free=2.3G"},
        {{false, false, 0, 0, 59, 3600, 4, 10, MiB, Free},
         "ids_record: ids_time=00:00:59/01:00:00; ids_frame=4/10; ids_file=1.0M; ids_free=2.3G"},
        {{true, false, 1, 3, 5, 30, 12, 100, MiB, Free},
         "ids_batchrecord: 2/3; ids_time=05/30; ids_frame=12/100; ids_file=1.0M; ids_free=2.3G"},
        {{true, false, 0, 3, 5, 0, 0, 0, 0, Free},
         "ids_batchrecord: 1/3; ids_time=00:05; ids_frame=0; ids_file=0.0M; ids_free=2.3G"},
        // Pausing between recordings: the pause's countdown.
        {{true, true, 2, 3, 45, 60, 0, 0, 0, Free}, "ids_batchrecord: 2/3; ids_time=00:45/01:00; ids_free=2.3G"},
        {{true, true, 2, 3, 80, 30, 0, 0, 0, Free}, "ids_batchrecord: 2/3; ids_time=30/30; ids_free=2.3G"},
    };
    // While recording, the batch index counts from 0, so index 1 of 3 reads 2/3, but during a
    // pause index 2 also reads 2/3. With no frames and no frame limit a single recording leaves
    // the frame part out, while a batch shows ids_frame=0.
    for (const Case& c : cases)
        EXPECT_EQ(FormatRecordingStatus(c.p, Keys), QString::fromLatin1(c.text));
}

TEST(LiveStatusTextTest, TimedCaptureAndVideoFileFormats)
{
    EXPECT_EQ(FormatTimedCaptureStatus({7, 10, 2}, Keys), "ids_autocapture: 7/10; ids_discard: 2");
    EXPECT_EQ(FormatTimedCaptureStatus({7, 0, 0}, Keys), "ids_autocapture: 7; ids_discard: 0");
    // The fourth value switches on the file and free parts. The calls above leave it at its
    // default and get neither.
    EXPECT_EQ(FormatTimedCaptureStatus({7, 10, 2, true, 3 * MiB / 2, Free}, Keys),
              "ids_autocapture: 7/10; ids_discard: 2; ids_file: 1.5M; ids_free: 2.3G");
}

// The 3 s threshold applies to the exposure times the frames: 29 tenths once shows nothing, 10
// tenths three times shows a bar. The percentage is of that product too, so 3000 ms of 4 times 5 s
// is 15.
TEST(LiveStatusTextTest, ExposureProgressFormats)
{
    struct Case
    {
        int mode;
        // The total is in tenths of a second for one frame, and it alone picks the time format:
        // 650 is 1:05.0, so 5 s elapsed reads 0:05.0, and with 6500 it reads 00:05.0.
        unsigned total, frames;
        std::uint64_t elapsedMs;
        bool shown;
        int percent;
        const char* text;
    } cases[] = {
        {1, 29, 1, 1000, false, 0, ""},  // under 3 s: no bar
        {1, 30, 1, 1000, true, 33, "ids_exposure: 33%; 1.0 / 3.0"},
        {1, 45, 1, 1200, true, 26, "ids_exposure: 26%; 1.2 / 4.5"},
        {3, 120, 1, 20000, true, 100, "ids_delay: 100%; 12.0 / 12.0"},  // elapsed stops at the total
        {1, 650, 1, 5000, true, 7, "ids_exposure: 7%; 0:05.0 / 1:05.0"},
        {1, 6500, 1, 5000, true, 0, "ids_exposure: 0%; 00:05.0 / 10:50.0"},
        {1, 36000, 1, 3723400, true, 100, "ids_exposure: 100%; 1:00:00.0 / 1:00:00.0"},
        {1, 50, 4, 3000, true, 15, "ids_exposure: 15%; 3.0 / (5.0 ids_mul 4)"},
        // The several-frame rows close their parenthesis like their siblings.
        {1, 650, 2, 5000, true, 3, "ids_exposure: 3%; 0:05.0 / (1:05.0 ids_mul 2)"},
        {1, 6500, 2, 5000, true, 0, "ids_exposure: 0%; 00:05.0 / (10:50.0 ids_mul 2)"},
        {1, 10, 3, 500, true, 16, "ids_exposure: 16%; 0.5 / (1.0 ids_mul 3)"},  // 3 s in all
        {0, 100, 1, 500, false, 0, ""},
    };
    for (const Case& c : cases) {
        const ExposureProgress p = ComputeExposureProgress(c.mode, c.total, c.frames, c.elapsedMs, Keys);
        EXPECT_EQ(p.shown, c.shown) << c.total;
        EXPECT_EQ(p.percent, c.percent) << c.total;
        EXPECT_EQ(p.text, QString::fromLatin1(c.text));
    }
}

TEST(LiveStatusTextTest, SmallPaneFormats)
{
    EXPECT_EQ(FormatTemperature(-52, true, Keys), "-5.2ids_ucelsius");
    // The input is in tenths of a degree Celsius: -5.2 times 1.8 plus 32 is 22.64, shown as 22.6.
    EXPECT_EQ(FormatTemperature(-52, false, Keys), "22.6ids_ufahrenheit");

    EXPECT_EQ(FormatFrameRateStatus(0, 0, 0, "25.0", "120", Keys), "ids_framerate: 25.0; ids_frame: 120");
    // An empty rate drops the frame count as well, although one is given.
    EXPECT_EQ(FormatFrameRateStatus(0, 0, 0, "", "120", Keys), "");
    EXPECT_EQ(FormatFrameRateStatus(2, 3, 10, "25.0", "120", Keys),
              "ids_hw: 3/10; ids_framerate: 25.0; ids_frame: 120");
    EXPECT_EQ(FormatFrameRateStatus(1, 3, 10, "", "", Keys), "ids_sw: 3/10");

    const std::int64_t second = 10000000;
    // Positions are in units of 100 ns, 10000000 to the second. The 5 extra units vanish, and 215
    // s is 0:03:35, with the hour shown even when it is 0.
    EXPECT_EQ(FormatPlaybackPosition(215 * second + 5, 3725 * second), "0:03:35/1:02:05");

    EXPECT_EQ(FormatMagnificationPane("", 0, 1e6, "um", 2, Keys), "ids_pixel: ids_na");
    // The resolution is in pixels per metre and is divided by the unit's factor: 2000000 by 1e6 is
    // 2.00. A factor of 0 is not divided by; the value then stays per metre.
    EXPECT_EQ(FormatMagnificationPane("10x", 2000000, 1e6, QString::fromUtf8("\u00b5m"), 2, Keys),
              QString::fromUtf8("10x: 2.00 p/\u00b5m"));
    EXPECT_EQ(FormatMagnificationPane("10x", 2000000, 0, "", 2, Keys), "10x: 2000000.00 p/m");
    EXPECT_EQ(FormatMagnificationPane("10x", 2000000, 1e3, "mm", 0, Keys), "10x: 2000 p/mm");

    EXPECT_EQ(FormatImageSizePane(true, 1920, 1080, Keys), "1920 ids_mul 1080");
    EXPECT_EQ(FormatImageSizePane(false, 1920, 1080, Keys), "");
}

} // namespace
