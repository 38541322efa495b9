/*
 * Checks the sizes, zoom and ratios worked out from the one global record g_liveGeometry. The
 * earlier tests write its fields directly and read the results back through the free functions, so
 * they test the arithmetic alone; the later ones go through the SetLive functions and check what
 * those store or report. The fixture puts the record back to its reset state around each test, and
 * the steps within a test build on one another, so their order matters.
 */
#include "app/LiveGeometry.h"

#include <gtest/gtest.h>

namespace {

class LiveGeometryTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetLiveGeometry(); }
    void TearDown() override { ResetLiveGeometry(); }
};

TEST_F(LiveGeometryTest, DisplayedSizeFollowsRegionRotationAndBinning)
{
    struct Row
    {
        int videoW, videoH;
        bool roi;
        int roiW, roiH;
        int rotation, binning;
        int width, height;
    };
    // In the row with a region, a quarter turn and binning 2, 800 x 600 is exchanged to 600 x 800
    // and then halved to 300 x 400.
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
        ResetLiveGeometry();
        LiveGeometry& g = g_liveGeometry;
        g.videoWidth = r.videoW;
        g.videoHeight = r.videoH;
        g.roiOn = r.roi;
        g.roiWidth = r.roiW;
        g.roiHeight = r.roiH;
        g.rotation = r.rotation;
        g.binning = r.binning;
        EXPECT_EQ(LiveImageWidth(), r.width) << r.videoW << "x" << r.videoH << " rot " << r.rotation;
        EXPECT_EQ(LiveImageHeight(), r.height) << r.videoW << "x" << r.videoH << " rot " << r.rotation;
    }
}

TEST_F(LiveGeometryTest, ZoomedSizeRoundsToTheNearestPixel)
{
    LiveGeometry& g = g_liveGeometry;
    g.videoWidth = 1000;
    g.videoHeight = 602;
    g.zoomNumerator = 1;
    g.zoomDenominator = 3;
    // 333.33 goes down while 200.67 goes up, so the two checks together tell rounding from cutting
    // off.
    EXPECT_EQ(LiveZoomedWidth(), 333);
    EXPECT_EQ(LiveZoomedHeight(), 201); // 200.67
    g.zoomNumerator = 0;
    g.zoomDenominator = 0; // no zoom known yet: 100 %
    EXPECT_EQ(LiveZoomedWidth(), 1000);
}

TEST_F(LiveGeometryTest, ZoomPercentAndQuarterTurns)
{
    LiveGeometry& g = g_liveGeometry;
    EXPECT_EQ(GetLiveZoomPercent(), 100);
    g.zoomNumerator = 2;
    g.zoomDenominator = 3;
    // 200 / 3 is 66.67: the percentage is cut off, unlike the zoomed sizes, which are rounded.
    EXPECT_EQ(GetLiveZoomPercent(), 66);
    g.zoomDenominator = 0;
    EXPECT_EQ(GetLiveZoomPercent(), 100);
    for (int rotation : {0, 90, 180, 270}) {
        g.rotation = rotation;
        EXPECT_EQ(IsVideoRotatedQuarter(), rotation == 90 || rotation == 270) << rotation;
    }
}

TEST_F(LiveGeometryTest, ResetForgetsThePicture)
{
    LiveGeometry& g = g_liveGeometry;
    g.videoWidth = 640;
    g.videoHeight = 480;
    g.zoomNumerator = 2;
    g.binning = 2;
    ResetLiveGeometry();
    EXPECT_EQ(LiveImageWidth(), 0);
    EXPECT_EQ(LiveZoomedHeight(), 0);
    // The zoom goes back to 1 / 1, not 0 / 0.
    EXPECT_EQ(g.zoomNumerator, 1);
    EXPECT_EQ(g.zoomDenominator, 1);
    EXPECT_EQ(g.binning, 1);
}

} // namespace

namespace {

TEST_F(LiveGeometryTest, WritersKeepTheRecordsInvariants)
{
    LiveGeometry& g = g_liveGeometry;
    EXPECT_EQ(SetLiveVideoSize(640, 480, 0, 0), 0);
    // The same four values again: nothing to lay out anew.
    EXPECT_EQ(SetLiveVideoSize(640, 480, 0, 0), 1);
    // The size is unchanged here; a new ratio pair alone also counts as a change.
    EXPECT_EQ(SetLiveVideoSize(640, 480, 2, 1), 0);

    SetLiveRoi(320, 240, 10, 20);
    EXPECT_EQ(g.roiOn, 1);
    EXPECT_EQ(g.roiX, 10);
    // A region of the whole video is no region.
    SetLiveRoi(640, 480, 0, 0);
    EXPECT_EQ(g.roiOn, 0);
    EXPECT_EQ(g.roiWidth, 0);
    EXPECT_EQ(g.roiHeight, 0);
    // Same size as the video but moved by one pixel: the offset alone keeps the region on.
    SetLiveRoi(640, 480, 1, 0);
    EXPECT_EQ(g.roiOn, 1);
}

TEST_F(LiveGeometryTest, FrameSizeRatiosComeFromTheRatioPairOrTheSizes)
{
    LiveGeometry& g = g_liveGeometry;
    g.sensorWidth = 4000;
    SetLiveVideoSize(2000, 1000, 0, 0);
    EXPECT_EQ(GetLiveFrameSize().first, 4000);
    EXPECT_EQ(GetLiveFrameSize().second, 2000);
    // Binning multiplies the first number only: 4000 x 2 = 8000, and a ratio pair of 3 : 1
    // likewise becomes 6 : 1 below.
    SetLiveBinning(2);
    EXPECT_EQ(GetLiveFrameSize().first, 8000);
    SetLiveVideoSize(2000, 1000, 3, 1);
    EXPECT_EQ(GetLiveFrameSize().first, 6);
    EXPECT_EQ(GetLiveFrameSize().second, 1);

    EXPECT_EQ(GetStillFrameSize().first, 0);
    SetLiveStillSize(4000, 3000, 1000, 750, 0, 0);
    // Binning is still 2 from above, yet the still's first number stays 4000 and is not doubled.
    EXPECT_EQ(GetStillFrameSize().first, 4000);
    EXPECT_EQ(GetStillFrameSize().second, 1000);
    SetLiveStillSize(4000, 3000, 1000, 750, 4, 1);
    EXPECT_EQ(GetStillFrameSize().first, 4);
    EXPECT_EQ(GetStillFrameSize().second, 1);
}

} // namespace
