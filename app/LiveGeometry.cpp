#include "app/LiveGeometry.h"

#include "platform/WinTypes.h"

LiveGeometry g_liveGeometry;

namespace {

bool IsQuarterTurn(int rotation) { return rotation == 90 || rotation == 270; }

// One axis of the displayed size from the source extent along it.
int DisplayedExtent(int extent, int binning)
{
    // A zero divisor would come only from a broken camera option; show the frame
    // unbinned rather than divide by zero.
    const int divided = binning > 0 ? extent / binning : extent;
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
    return g.zoomDenominator == 0 ? 100 : g.zoomNumerator * 100 / g.zoomDenominator;
}

bool IsVideoRotatedQuarter() { return IsQuarterTurn(g_liveGeometry.rotation); }
