#pragma once
// The description of a live picture: what the camera delivers, its region of
// interest, still sizes, the live view's zoom, the calibration and the binning and
// rotation the picture is shown with. Each live window's part owns one and hands it
// to whoever maps its pixels; it is plain data in the shared core, so that the
// views, the capture features and the application can all take it from below.

#include <cstdint>

// The ratio that turns the magnification's sensor resolution into a live-pixel
// resolution (multiply by second / first).
struct LiveFrameRatio
{
    int first = 0;
    int second = 0;
};

struct LiveGeometry
{
    std::int32_t sensorWidth = 0;     // full camera size
    std::int32_t sensorHeight = 0;
    std::int32_t videoWidth = 0;      // frames as the capture library delivers them,
    std::int32_t videoHeight = 0;     // before binning and rotation
    std::int32_t videoRatioFirst = 0; // resolution ratio of the preview resolution
    std::int32_t videoRatioSecond = 0;
    std::int32_t roiWidth = 0;        // region of interest in video pixels
    std::int32_t roiHeight = 0;
    std::int32_t roiX = 0;
    std::int32_t roiY = 0;
    std::int32_t stillSensorWidth = 0;
    std::int32_t stillSensorHeight = 0;
    std::int32_t stillWidth = 0;
    std::int32_t stillHeight = 0;
    std::int32_t stillRatioFirst = 0;
    std::int32_t stillRatioSecond = 0;
    std::int32_t zoomDenominator = 1; // zoom of the live view
    std::int32_t zoomNumerator = 1;
    double calibration = 0.0;         // sensor pixels per metre; <= 0 uncalibrated
    std::uint8_t roiOn = 0;           // the region of interest is in force
    std::uint8_t sensorRoi = 0;       // the source can take a hardware ROI
    std::int32_t binning = 1;         // divisor of the displayed size
    std::int32_t rotation = 0;        // degrees: 0, 90, 180 or 270

    // The displayed live image size: the region while it is in force, else the
    // video size; exchanged for a quarter turn, divided by the binning and made
    // even. 0 while no geometry is known.
    int ImageWidth() const;
    int ImageHeight() const;

    // The displayed size scaled by the live zoom, rounded to the nearest pixel.
    int ZoomedWidth() const;
    int ZoomedHeight() const;

    // The live zoom in percent (numerator x 100 / denominator); 100 while no zoom
    // is set.
    int ZoomPercent() const;
    // The live picture is turned by a quarter (90 or 270 degrees).
    bool RotatedQuarter() const;

    // Writers. SetVideoSize returns 1 and changes nothing when all four values are
    // the stored ones (callers then skip their re-layout), else stores them and
    // returns 0.
    int SetVideoSize(int width, int height, int ratioFirst, int ratioSecond);
    // A region equal to the whole video at offset 0 is stored as no region.
    void SetRoi(int width, int height, int x, int y);
    // No region in force.
    void ClearRoi();
    void SetStillSize(int sensorWidth, int sensorHeight, int width, int height, int ratioFirst, int ratioSecond);

    // The ratio for live frames: the video ratio pair with the binning, else the
    // sensor width with the binning against the video width.
    LiveFrameRatio FrameRatio() const;
    // The same for stills: the still ratio pair, else the still sensor width
    // against the still width.
    LiveFrameRatio StillFrameRatio() const;
};
