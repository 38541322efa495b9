#pragma once
// Everything a simulated camera can be set to, with its factory values. Plain data:
// the camera guards it with its lock and hands copies to the frame pipeline.

#include "libs/camsdk/CameraModel.h"
#include "libs/wrenlox/ModelCatalogue.h"

#include <array>
#include <cstdint>
#include <map>

namespace wrenlox {

struct CameraSettings
{
    unsigned resolution = 0;
    unsigned stillResolution = 0;
    // Region of interest in pixels of the current resolution; width 0 = none.
    unsigned roiX = 0, roiY = 0, roiW = 0, roiH = 0;
    int binning = 1;            // option 23 (bits 0-3 factor, bit 7 average)
    int rotation = 0;
    bool hflip = false, vflip = false;

    unsigned exposureUs[2] = {0, 0}; // per mode: 0 video, 1 trigger
    unsigned short gain = 100;
    bool autoExposure = true;
    unsigned short aeTarget = 120;
    unsigned aeMaxTimeUs = 350000;
    unsigned short aeMaxGain = 500;
    int aePolicy = 1;
    int aeThreshold = 5;

    bool wbGainMode = false;    // the last white balance set was by gains
    int temperature = 6503, tint = 1000;
    std::array<int, 3> wbGain{0, 0, 0};
    std::array<unsigned short, 3> blackBalance{0, 0, 0};
    int hue = 0, saturation = 128, brightness = 0, contrast = 0, gamma = 100;
    bool grey = false, negative = false;
    int antiFlicker = 1;

    camsdk::CameraRect wbRect{}, bbRect{}, aeRect{};

    unsigned short levelMode = 0; // 0 manual, 2 automatic continuous, 0xFFFE off
    std::array<unsigned short, 4> levelLow{0, 0, 0, 0};
    std::array<unsigned short, 4> levelHigh{255, 255, 255, 255};

    bool highBitDepth = false;  // option 6
    int pixelFormat = 0;        // option 26
    int toneCurve = 2, demosaic = 0, blackLevel = 8, conversionGain = 0;
    int sharpening = 0, noiseReduction = 0, lowNoise = 0, antiShutter = 0, highFullWell = 0;
    int dynamicDefect = 10 << 16; // correction off: threshold 1.0, value 0.00
    int hdrThresholdK = (100 << 16) | 1000, hdrB = 0;
    int shutterMode = 0;
    int frameRate = 0;          // tenths; 0 = as fast as the model goes
    int bandwidth = 100;
    int speed = 0;
    int sampleMode = 0;
    int lightSource = 0, heater = 0;
    int adOffset = 0;           // -255..255
    int focusPosition = 0, focusMode = 0, afZone = 0;

    bool tecOn = false;
    short targetTemperature = -100;
    unsigned short fanSpeed = 0;

    int triggerMode = 0;        // option 11
    bool sequencer = false;
    int sequencerSteps = 1;
    std::map<unsigned, int> sequenceSteps; // option i | 0x1000000 / 0x2000000
    int framesPerTrigger = 1;
    std::map<unsigned, int> io;  // (line << 8 | type) -> value

    bool dfcOn = false, ffcOn = false;

    void resetToFactory(const ModelSpec& model);
};

// Depth of the samples now delivered: the sensor's depth in high-bit-depth mode
// (or the pixel format's), else 8.
int OutputDepth(const ModelSpec& model, const CameraSettings& s);

// The greatest frame rate of a model with the precise control, in tenths of a
// frame per second: the bandwidth's share of the model's rate, halved when more
// than 8 bits a sample travel; never below one frame per second.
int PreciseMaxRate(const ModelSpec& model, const CameraSettings& s);

} // namespace wrenlox
