/*
 * Checks the record that turns the video size, region, rotation, binning and zoom into the size
 * shown on screen. Some tests set the fields directly to reach a single calculation, others go
 * through the setters, which normalise a region and report whether anything changed. The ratio
 * test shows where binning enters and where it does not.
 */
#include "core/LiveGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(LiveGeometryTest, DisplayedSizeFollowsRegionRotationAndBinning)
{
    struct Row
    {
        int videoW, videoH;
        bool roi;
        int roiW, roiH;
        int rotation, binning;
        int width, height;
    };
    // Binning divides first, then the lowest bit is cleared and a quarter turn swaps the sides:
    // 800x600 at 90 degrees and binning 2 becomes 400x300 and is shown as 300x400.
    const Row rows[] = {
        {1921, 1081, false, 0, 0, 0, 1, 1920, 1080},    // odd sizes lose their lowest bit
        {1921, 1081, false, 0, 0, 90, 1, 1080, 1920},   // a quarter turn exchanges them
        {1920, 1080, false, 0, 0, 270, 1, 1080, 1920},
        {1920, 1080, false, 0, 0, 180, 1, 1920, 1080},
        {1920, 1080, false, 0, 0, 0, 2, 960, 540},
        {1920, 1080, false, 0, 0, 0, 3, 640, 360},
        {722, 1444, false, 0, 0, 0, 2, 360, 722},       // 361 becomes 360
        {1920, 1080, true, 800, 600, 0, 1, 800, 600},   // the region replaces the video size
        {1920, 1080, true, 800, 600, 90, 2, 300, 400},
        {1920, 1080, false, 0, 0, 0, 0, 1920, 1080},    // a zero divisor shows the frame unbinned
    };
    for (const Row& r : rows) {
        LiveGeometry g;
        g.videoWidth = r.videoW;
        g.videoHeight = r.videoH;
        g.roiOn = r.roi;
        g.roiWidth = r.roiW;
        g.roiHeight = r.roiH;
        g.rotation = r.rotation;
        g.binning = r.binning;
        EXPECT_EQ(g.ImageWidth(), r.width) << r.videoW << "x" << r.videoH << " rot " << r.rotation;
        EXPECT_EQ(g.ImageHeight(), r.height) << r.videoW << "x" << r.videoH << " rot " << r.rotation;
    }
}

TEST(LiveGeometryTest, ZoomedSizeRoundsToTheNearestPixel)
{
    LiveGeometry g;
    g.videoWidth = 1000;
    g.videoHeight = 602;
    g.zoomNumerator = 1;
    g.zoomDenominator = 3;
    // 1000 / 3 is 333.33 and goes down, while 602 / 3 goes up, so plain truncation would fail on
    // the height.
    EXPECT_EQ(g.ZoomedWidth(), 333);
    EXPECT_EQ(g.ZoomedHeight(), 201); // 200.67
    g.zoomNumerator = 0;
    g.zoomDenominator = 0; // no zoom known yet: 100 %
    EXPECT_EQ(g.ZoomedWidth(), 1000);
}

TEST(LiveGeometryTest, ZoomPercentAndQuarterTurns)
{
    LiveGeometry g;
    EXPECT_EQ(g.ZoomPercent(), 100);
    g.zoomNumerator = 2;
    g.zoomDenominator = 3;
    // The percentage is truncated, unlike the zoomed size: 200 / 3 is 66.67 and gives 66.
    EXPECT_EQ(g.ZoomPercent(), 66);
    g.zoomDenominator = 0;
    EXPECT_EQ(g.ZoomPercent(), 100);
    for (int rotation : {0, 90, 180, 270}) {
        g.rotation = rotation;
        EXPECT_EQ(g.RotatedQuarter(), rotation == 90 || rotation == 270) << rotation;
    }
}

TEST(LiveGeometryTest, AClearedGeometryForgetsThePicture)
{
    LiveGeometry g;
    g.videoWidth = 640;
    g.videoHeight = 480;
    g.zoomNumerator = 2;
    g.binning = 2;
    // Assigning a default record clears the sizes but sets the zoom pair and the binning to 1, so
    // later divisions have a usable divisor.
    g = LiveGeometry{};
    EXPECT_EQ(g.ImageWidth(), 0);
    EXPECT_EQ(g.ZoomedHeight(), 0);
    EXPECT_EQ(g.zoomNumerator, 1);
    EXPECT_EQ(g.zoomDenominator, 1);
    EXPECT_EQ(g.binning, 1);
}

} // namespace

namespace {

TEST(LiveGeometryTest, WritersKeepTheRecordsInvariants)
{
    LiveGeometry g;
    EXPECT_EQ(g.SetVideoSize(640, 480, 0, 0), 0);
    // The same four values again: nothing to lay out anew.
    EXPECT_EQ(g.SetVideoSize(640, 480, 0, 0), 1);
    // The size is unchanged here; a new ratio pair alone counts as a change.
    EXPECT_EQ(g.SetVideoSize(640, 480, 2, 1), 0);

    g.SetRoi(320, 240, 10, 20);
    EXPECT_EQ(g.roiOn, 1);
    EXPECT_EQ(g.roiX, 10);
    // A region of the whole video is no region.
    g.SetRoi(640, 480, 0, 0);
    EXPECT_EQ(g.roiOn, 0);
    EXPECT_EQ(g.roiWidth, 0);
    EXPECT_EQ(g.roiHeight, 0);
    // The size is that of the whole video, but the offset of 1 keeps it a region.
    g.SetRoi(640, 480, 1, 0);
    EXPECT_EQ(g.roiOn, 1);
}

TEST(LiveGeometryTest, FrameSizeRatiosComeFromTheRatioPairOrTheSizes)
{
    LiveGeometry g;
    g.sensorWidth = 4000;
    g.SetVideoSize(2000, 1000, 0, 0);
    EXPECT_EQ(g.FrameRatio().first, 4000);
    EXPECT_EQ(g.FrameRatio().second, 2000);
    g.binning = 2;
    // Binning multiplies the first number: 4000 * 2. It does the same to a given pair below, where
    // 3:1 becomes 6:1.
    EXPECT_EQ(g.FrameRatio().first, 8000);
    g.SetVideoSize(2000, 1000, 3, 1);
    EXPECT_EQ(g.FrameRatio().first, 6);
    EXPECT_EQ(g.FrameRatio().second, 1);

    EXPECT_EQ(g.StillFrameRatio().first, 0);
    g.SetStillSize(4000, 3000, 1000, 750, 0, 0);
    // Binning is still 2 here, yet the still ratio stays 4000:1000, and 4:1 with a given pair.
    // Before a still size is set its first number is 0.
    EXPECT_EQ(g.StillFrameRatio().first, 4000);
    EXPECT_EQ(g.StillFrameRatio().second, 1000);
    g.SetStillSize(4000, 3000, 1000, 750, 4, 1);
    EXPECT_EQ(g.StillFrameRatio().first, 4);
    EXPECT_EQ(g.StillFrameRatio().second, 1);
}

} // namespace
