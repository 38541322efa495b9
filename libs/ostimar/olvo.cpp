// Start-up of the processing calls and the OpenCL switch.

#include "libs/ostimar/olvo.h"

#include "libs/ostimar/Allocator.h"
#include "libs/ostimar/PixelBlock.h"
#include "libs/ostimar/live/Feeds.h"

#include <opencv2/core/ocl.hpp>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The devices OpenCV's OpenCL layer offers, with the ids we give them:
// "<platform index>:<device index>", as the platform list numbers them.
struct DeviceEntry
{
    std::string name;
    std::string id;
    cv::ocl::Device device;
};

std::vector<DeviceEntry> UsableDevices()
{
    std::vector<DeviceEntry> out;
    if (!cv::ocl::haveOpenCL())
        return out;
    std::vector<cv::ocl::PlatformInfo> platforms;
    cv::ocl::getPlatfomsInfo(platforms);
    for (std::size_t p = 0; p < platforms.size(); ++p) {
        for (int d = 0; d < platforms[p].deviceNumber(); ++d) {
            cv::ocl::Device device;
            platforms[p].getDevice(device, d);
            if (!device.available() || !device.compilerAvailable())
                continue;
            out.push_back({device.name() + " (" + platforms[p].name() + ")",
                           std::to_string(p) + ":" + std::to_string(d), device});
        }
    }
    return out;
}

struct OpenclState
{
    std::mutex mutex;
    bool probed = false;
    bool available = false;
    std::vector<DeviceEntry> devices;       // of the last enumeration
    std::vector<OlvoOpenclDevice> listing;  // what olvo_opencl_enum_device hands out
    cv::ocl::OpenCLExecutionContext chosen; // empty: OpenCV's default device
};

OpenclState& State()
{
    static OpenclState state;
    return state;
}

std::atomic<bool> g_useOpencl{false};

bool Available()
{
    OpenclState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.probed) {
        try {
            s.available = !UsableDevices().empty();
        } catch (...) {
            s.available = false;
        }
        s.probed = true;
    }
    return s.available;
}

} // namespace

namespace ostimar {

bool UsingOpencl()
{
    if (!g_useOpencl)
        return false;
    // The chosen device serves the thread that filters (OpenCV binds contexts per
    // thread).
    OpenclState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.chosen.empty())
        s.chosen.bind();
    return true;
}

} // namespace ostimar

extern "C" {

OlvoFeedTable olvo_init(OlvoAllocator allocator)
{
    ostimar::SetImageAllocator(allocator);
    // OpenCV uses OpenCL only when the switch says so.
    try {
        cv::ocl::setUseOpenCL(false);
    } catch (...) {
    }
    OlvoFeedTable feeds;
    feeds.stitch = &ostimar::FeedStitcher;
    feeds.edf = &ostimar::FeedFocusStacker;
    return feeds;
}

std::int32_t olvo_has_opencl()
{
    return Available() ? 1 : 0;
}

std::int32_t olvo_use_opencl()
{
    return g_useOpencl ? 1 : 0;
}

void olvo_set_opencl(std::int32_t on)
{
    const bool use = on != 0 && Available();
    try {
        cv::ocl::setUseOpenCL(use);
    } catch (...) {
        g_useOpencl = false;
        return;
    }
    g_useOpencl = use && cv::ocl::useOpenCL();
}

const OlvoOpenclDevice* olvo_opencl_enum_device()
{
    OpenclState& s = State();
    std::lock_guard lock(s.mutex);
    s.listing.clear();
    try {
        s.devices = UsableDevices();
    } catch (...) {
        s.devices.clear();
    }
    for (const DeviceEntry& e : s.devices)
        s.listing.push_back({e.name.c_str(), e.id.c_str()});
    s.listing.push_back({nullptr, nullptr});
    return s.listing.data();
}

void olvo_opencl_set_device(const char* deviceId)
{
    if (!deviceId)
        return;
    OpenclState& s = State();
    std::lock_guard lock(s.mutex);
    try {
        for (const DeviceEntry& e : UsableDevices()) {
            if (e.id == deviceId) {
                s.chosen = cv::ocl::OpenCLExecutionContext::create(cv::ocl::Context::fromDevice(e.device), e.device);
                s.chosen.bind();
                return;
            }
        }
    } catch (...) {
        // A device that cannot be set up leaves the current one in use.
    }
}

} // extern "C"
