#pragma once
// One open simulated network camera: its parameters, its stream thread, its
// automatic functions (exposure, white balance, focus), which report every value
// they change as a parameter event, and its stills. Its network link fails as a
// real one does when a test tells it to (QuorbelSim_Fault): cable pulled, stream
// stalled until the SDK gives the camera up, camera held by another client, a
// frame cut short or damaged on the way.

#include "libs/camsdk/QuorbelExports.h"
#include "libs/quorbel/NetModels.h"
#include "libs/wrenlox/DeviceLine.h"
#include "libs/wrenlox/FramePipeline.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quorbel {

class NetCamera
{
    using Clock = std::chrono::steady_clock;

public:
    explicit NetCamera(const NetModel& model);
    ~NetCamera();
    NetCamera(const NetCamera&) = delete;
    NetCamera& operator=(const NetCamera&) = delete;

    const NetModel& model() const { return m_model; }

    int getPara(int id, int* value);
    int putPara(int id, int value);
    int getFlip(bool horizontal, int* on);
    int putFlip(bool horizontal, int on);
    int getNegative(int* on);
    int putNegative(int on);
    int getChrome(int* grey);
    int putChrome(int grey);
    int getSize(int* width, int* height);
    int getCapSize(int* width, int* height);
    int getCodecs(const char** names);

    int start(QuorbelEventCallback callback, void* context);
    void stop();
    int pull(void* buffer, int* width, int* height);
    int capture(QuorbelStillCallback callback, void* context);
    int darkField(void* bits, int width, int height);

private:
    void run();
    // Whether the link is gone: pulled out, or stalled for longer than the SDK
    // waits for a frame. Lock held.
    bool linkLost(Clock::time_point now);
    wrenlox::CameraSettings settingsFromParameters() const; // lock held
    void automatics(const wrenlox::FrameMeasurements& m, std::vector<std::pair<int, int>>& changes); // lock held
    void lensOptics(wrenlox::RenderRequest& rq) const;
    int mainsCode() const;                                   // lock held
    void holdToMains(double& time, double& gain) const;      // lock held

    const NetModel& m_model;
    std::shared_ptr<const wrenlox::SceneTexture> m_scene;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::array<int, camsdk::kNetParamCount> m_params{};
    bool m_negative = false;
    bool m_hflip = false, m_vflip = false;

    std::thread m_thread;
    bool m_stop = false;
    QuorbelEventCallback m_callback = nullptr;
    void* m_context = nullptr;
    std::chrono::steady_clock::time_point m_start;
    std::uint32_t m_sequence = 0;
    std::shared_ptr<const wrenlox::Frame> m_ready;
    bool m_readyFresh = false;
    QuorbelStillCallback m_stillCallback = nullptr;
    void* m_stillContext = nullptr;
    bool m_stillPending = false;

    // The link of this camera's address, shared with QuorbelSim_Fault.
    std::shared_ptr<wrenlox::DeviceLine> m_line;
    // Since when no frame came (a stalled stream); the epoch when frames come.
    Clock::time_point m_stalledSince{};
};

// The id a camera is listed and opened by, and its link is known by.
std::string NetCameraId(const NetModel& model);

} // namespace quorbel
