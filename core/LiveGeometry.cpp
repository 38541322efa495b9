/*
 * Works out the displayed size, zoom and resolution ratios of a live picture from stored fields.
 * The source size is the region or the video; a quarter turn swaps its sides, then binning divides
 * it, and the zoom comes last. Results are computed anew on each call, so the writers have no
 * cached value to refresh.
 */
#include "core/LiveGeometry.h"

#include "platform/WinTypes.h"

namespace {

bool IsQuarterTurn(int rotation) { return rotation == 90 || rotation == 270; }

// One axis of the displayed size from the source extent along it.
int DisplayedExtent(int extent, int binning)
{
    // A zero divisor would come only from a broken camera option; show the frame
    // unbinned rather than divide by zero.
    const int divided = binning > 0 ? extent / binning : extent;
    // Clearing the lowest bit rounds down to even: 1023 binned by 2 gives 511, then 510.
    return divided & ~1;
}

int SourceWidth(const LiveGeometry& g) { return g.roiOn ? g.roiWidth : g.videoWidth; }
int SourceHeight(const LiveGeometry& g) { return g.roiOn ? g.roiHeight : g.videoHeight; }

// The zoom with a zero denominator reads as 100 %.
int Zoomed(int extent, const LiveGeometry& g)
{
    if (g.zoomDenominator == 0)
        return extent;
    return MulDiv(extent, g.zoomNumerator, g.zoomDenominator);
}

} // namespace

int LiveGeometry::ImageWidth() const
{
    // After a quarter turn the shown width runs along the source's height: 1920 x 1080 is shown
    // 1080 wide.
    const int extent = IsQuarterTurn(rotation) ? SourceHeight(*this) : SourceWidth(*this);
    return DisplayedExtent(extent, binning);
}

int LiveGeometry::ImageHeight() const
{
    const int extent = IsQuarterTurn(rotation) ? SourceWidth(*this) : SourceHeight(*this);
    return DisplayedExtent(extent, binning);
}

int LiveGeometry::ZoomedWidth() const { return Zoomed(ImageWidth(), *this); }
int LiveGeometry::ZoomedHeight() const { return Zoomed(ImageHeight(), *this); }

int LiveGeometry::ZoomPercent() const
{
    // Multiplying first keeps the fraction until the end: 1/3 gives 33, not 0.
    return zoomDenominator == 0 ? 100 : zoomNumerator * 100 / zoomDenominator;
}

bool LiveGeometry::RotatedQuarter() const { return IsQuarterTurn(rotation); }

int LiveGeometry::SetVideoSize(int width, int height, int ratioFirst, int ratioSecond)
{
    if (videoWidth == width && videoHeight == height && videoRatioFirst == ratioFirst &&
        videoRatioSecond == ratioSecond)
        return 1;
    videoWidth = width;
    videoHeight = height;
    videoRatioFirst = ratioFirst;
    videoRatioSecond = ratioSecond;
    return 0;
}

void LiveGeometry::SetRoi(int width, int height, int x, int y)
{
    // Compares with the video size stored now, so SetVideoSize must come first when both change.
    if (width == videoWidth && height == videoHeight && x == 0 && y == 0) {
        ClearRoi();
        return;
    }
    roiWidth = width;
    roiHeight = height;
    roiX = x;
    roiY = y;
    roiOn = 1;
}

void LiveGeometry::ClearRoi()
{
    roiOn = 0;
    roiWidth = roiHeight = roiX = roiY = 0;
}

void LiveGeometry::SetStillSize(int sensorWidth_, int sensorHeight_, int width, int height, int ratioFirst,
                                int ratioSecond)
{
    stillSensorWidth = sensorWidth_;
    stillSensorHeight = sensorHeight_;
    stillWidth = width;
    stillHeight = height;
    stillRatioFirst = ratioFirst;
    stillRatioSecond = ratioSecond;
}

LiveFrameRatio LiveGeometry::FrameRatio() const
{
    // Each part must be non-zero, since the second scales the resolution and the first divides it.
    // A pair 2, 1 with binning 2 gives 4, 1: a quarter of the resolution.
    if (videoRatioFirst != 0 && videoRatioSecond != 0)
        return {videoRatioFirst * binning, videoRatioSecond};
    return {sensorWidth * binning, videoWidth};
}

LiveFrameRatio LiveGeometry::StillFrameRatio() const
{
    // Binning stays out of the still ratio, as it belongs to the live view.
    if (stillRatioFirst != 0 && stillRatioSecond != 0)
        return {stillRatioFirst, stillRatioSecond};
    return {stillSensorWidth, stillWidth};
}
