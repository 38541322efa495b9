#pragma once
// The one process-wide description of the live image: the camera's full size, the
// size the capture library delivers, the resolution ratios, the region of interest,
// the still sizes, the live view's zoom, the calibration, the binning divisor and
// the rotation. The live frame writes it; every part that maps live pixels reads it.

#include <cstdint>

struct LiveGeometry
{
    std::int32_t sensorWidth = 0, sensorHeight = 0;
    std::int32_t videoWidth = 0, videoHeight = 0;
    std::int32_t videoRatioFirst = 0, videoRatioSecond = 0;
    std::int32_t roiWidth = 0, roiHeight = 0, roiX = 0, roiY = 0;
    std::int32_t stillSensorWidth = 0, stillSensorHeight = 0;
    std::int32_t stillWidth = 0, stillHeight = 0;
    std::int32_t stillRatioFirst = 0, stillRatioSecond = 0;
    std::int32_t zoomDenominator = 1, zoomNumerator = 1;
    double calibration = 0.0;     // sensor pixels per metre; 0 or less: uncalibrated
    std::uint8_t roiOn = 0;       // the ROI fields are in force
    std::uint8_t sensorRoi = 0;   // the source can take a hardware ROI
    std::int32_t binning = 1;     // divisor
    std::int32_t rotation = 0;    // degrees: 0, 90, 180 or 270
};

extern LiveGeometry g_liveGeometry;

// Every field back to its value without a live source.
void ResetLiveGeometry();
