#pragma once
// Opens one simulated camera through libwrenlox.so's real entry points and runs
// its stream, counting the callbacks and handing out frames as they arrive.

#include "libs/camsdk/WrenloxExports.h"
#include "tests/libs/SdkLibrary.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The library, loaded once per test program.
SdkLibrary& Wrenlox();

// Chooses the models present (WRENLOX_MODELS) and whether the scene holds still.
void SelectModels(const std::string& names, bool stillScene = true);

struct PulledFrame
{
    std::vector<std::uint8_t> bytes;
    camsdk::FrameInfo info{};
    int width = 0, height = 0, bits = 0;
};

class CameraHarness
{
public:
    explicit CameraHarness(const std::string& model, bool stillScene = true);
    ~CameraHarness();
    CameraHarness(const CameraHarness&) = delete;
    CameraHarness& operator=(const CameraHarness&) = delete;

    camsdk::ICameraDevice* operator->() const { return m_camera; }
    camsdk::ICameraDevice* get() const { return m_camera; }
    bool start();
    void stop();
    // A frame rendered after this call: settings changed before it apply to it.
    bool freshFrame(PulledFrame& frame, int bits, int timeoutMs = 15000);
    // Waits until `count` image events arrived in all.
    bool waitForImages(int count, int timeoutMs = 15000);
    // Takes a still and waits for it. The stream makes its frames one after the
    // other on one thread, so a frame begun before this call has arrived when it
    // returns: a point to count from without waiting a guessed time.
    bool snapAndWait(int timeoutMs = 15000);

    std::atomic<int> images{0};
    std::atomic<int> stills{0};
    std::atomic<int> events{0};
    std::atomic<int> lastEvent{0};
    std::atomic<int> lostTriggers{0}; // event 7: a trigger brought no frame
    std::atomic<int> rateRanges{0};   // event 11: the frame-rate range changed

private:
    static void onEvent(int event, int value, void* context);
    camsdk::ICameraDevice* m_camera = nullptr;
};

// Mean of one byte channel (stride `channels`) over a frame of 8-bit samples.
double MeanChannel8(const PulledFrame& f, int channel, int channels);
