/*
 * Keeps the live picture's geometry in one global record and derives the displayed sizes from it.
 * The setters only store values; each size query starts again from the region or the full video,
 * swaps the axes for a quarter turn, divides by the binning and rounds down to an even number, and
 * the zoomed queries scale that result. SetLiveRoi compares with the stored video size, so a new
 * video size has to be set first.
 */
#include "app/LiveGeometry.h"

#include "platform/WinTypes.h"

LiveGeometry g_liveGeometry;

namespace {

// Only these exact values count: -90 or 450 would be taken as unturned.
bool IsQuarterTurn(int rotation) { return rotation == 90 || rotation == 270; }

// One axis of the displayed size from the source extent along it.
int DisplayedExtent(int extent, int binning)
{
    // A zero divisor would come only from a broken camera option; show the frame
    // unbinned rather than divide by zero.
    const int divided = binning > 0 ? extent / binning : extent;
    // Clearing the lowest bit makes the size even: 2591 at binning 2 gives 1295, then 1294.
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

void ResetLiveGeometry() { g_liveGeometry = LiveGeometry{}; }

int LiveImageWidth()
{
    const LiveGeometry& g = g_liveGeometry;
    // A quarter turn lays the source height along the displayed width: a 1920 x 1080 video at 90
    // degrees and binning 2 is shown 540 wide and 960 high.
    const int extent = IsQuarterTurn(g.rotation) ? SourceHeight(g) : SourceWidth(g);
    return DisplayedExtent(extent, g.binning);
}

int LiveImageHeight()
{
    const LiveGeometry& g = g_liveGeometry;
    const int extent = IsQuarterTurn(g.rotation) ? SourceWidth(g) : SourceHeight(g);
    return DisplayedExtent(extent, g.binning);
}

int LiveZoomedWidth() { return Zoomed(LiveImageWidth(), g_liveGeometry); }
int LiveZoomedHeight() { return Zoomed(LiveImageHeight(), g_liveGeometry); }

int GetLiveZoomPercent()
{
    const LiveGeometry& g = g_liveGeometry;
    // The division drops the fraction, so a zoom of 2/3 reads as 66.
    return g.zoomDenominator == 0 ? 100 : g.zoomNumerator * 100 / g.zoomDenominator;
}

bool IsVideoRotatedQuarter() { return IsQuarterTurn(g_liveGeometry.rotation); }

int SetLiveVideoSize(int width, int height, int ratioFirst, int ratioSecond)
{
    LiveGeometry& g = g_liveGeometry;
    // Returns 1 when all four values are already stored and 0 when something changed.
    if (g.videoWidth == width && g.videoHeight == height && g.videoRatioFirst == ratioFirst &&
        g.videoRatioSecond == ratioSecond)
        return 1;
    g.videoWidth = width;
    g.videoHeight = height;
    g.videoRatioFirst = ratioFirst;
    g.videoRatioSecond = ratioSecond;
    return 0;
}

void SetLiveRoi(int width, int height, int x, int y)
{
    LiveGeometry& g = g_liveGeometry;
    // A region covering the whole video is stored as no region, so the size queries follow the
    // video size again. This is tested only here; a later SetLiveVideoSize leaves the region as it
    // is.
    if (width == g.videoWidth && height == g.videoHeight && x == 0 && y == 0) {
        g.roiOn = 0;
        g.roiWidth = g.roiHeight = g.roiX = g.roiY = 0;
        return;
    }
    g.roiWidth = width;
    g.roiHeight = height;
    g.roiX = x;
    g.roiY = y;
    g.roiOn = 1;
}

void SetLiveStillSize(int sensorWidth, int sensorHeight, int width, int height, int ratioFirst, int ratioSecond)
{
    LiveGeometry& g = g_liveGeometry;
    g.stillSensorWidth = sensorWidth;
    g.stillSensorHeight = sensorHeight;
    g.stillWidth = width;
    g.stillHeight = height;
    g.stillRatioFirst = ratioFirst;
    g.stillRatioSecond = ratioSecond;
}

void SetLiveBinning(int binning) { g_liveGeometry.binning = binning; }
void SetLiveRotation(int rotation) { g_liveGeometry.rotation = rotation; }

LiveFrameRatio GetLiveFrameSize()
{
    const LiveGeometry& g = g_liveGeometry;
    // Both parts must be set for the stored ratio to count; otherwise the sensor and video widths
    // form it. Binning multiplies the first part: 1 and 2 at binning 2 give 2 and 2.
    if (g.videoRatioFirst != 0 && g.videoRatioSecond != 0)
        return {g.videoRatioFirst * g.binning, g.videoRatioSecond};
    return {g.sensorWidth * g.binning, g.videoWidth};
}

LiveFrameRatio GetStillFrameSize()
{
    const LiveGeometry& g = g_liveGeometry;
    // The same choice as for the live frame, but binning plays no part here.
    if (g.stillRatioFirst != 0 && g.stillRatioSecond != 0)
        return {g.stillRatioFirst, g.stillRatioSecond};
    return {g.stillSensorWidth, g.stillWidth};
}
