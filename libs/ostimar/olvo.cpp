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
    cv::ocl::OpenCLExecutionContext context; // ready to bind to a filtering thread
};

// A context of its own on one device, or an empty one when the device cannot
// have one (a driver that lists a device it cannot run).
cv::ocl::OpenCLExecutionContext ContextOn(const cv::ocl::Device& device)
{
    try {
        const cv::ocl::Context context = cv::ocl::Context::fromDevice(device);
        if (context.ndevices() != 1)
            return {};
        // OpenCV matches the device against the context's own device objects, so
        // the context's device is passed, not the platform's object for the same
        // device (which it would refuse as "can't work with passed OpenCL context").
        return cv::ocl::OpenCLExecutionContext::create(context, context.device(0));
    } catch (const cv::Exception&) {
        return {};
    }
}

// The devices the filters can run on: available, with a compiler and a context.
// Only these count as usable, so that a device offered is one that can be chosen.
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
            cv::ocl::OpenCLExecutionContext context = ContextOn(device);
            if (context.empty())
                continue;
            out.push_back({device.name() + " (" + platforms[p].name() + ")",
                           std::to_string(p) + ":" + std::to_string(d), std::move(context)});
        }
    }
    return out;
}

struct OpenclState
{
    std::mutex mutex;
    bool probed = false;
    std::vector<DeviceEntry> devices;       // the usable devices, probed once
    std::vector<OlvoOpenclDevice> listing;  // what olvo_opencl_enum_device hands out
    cv::ocl::OpenCLExecutionContext chosen; // empty until a device is chosen or OpenCL switched on
    std::atomic<bool> use{false};           // OpenCL is on; read without the mutex
};

OpenclState& State()
{
    static OpenclState state;
    return state;
}

// The usable devices; the caller holds the state's mutex. Devices are probed once:
// making a context on each costs more than a listing should.
const std::vector<DeviceEntry>& Devices(OpenclState& s)
{
    if (!s.probed) {
        try {
            s.devices = UsableDevices();
        } catch (...) {
            s.devices.clear();
        }
        s.probed = true;
    }
    return s.devices;
}

bool Available()
{
    OpenclState& s = State();
    std::lock_guard lock(s.mutex);
    return !Devices(s).empty();
}

// The device the filters run on when none was chosen: OpenCV's own default (a GPU
// when there is one), else the first usable device. OpenCV's default looks for GPUs
// only, so on a machine with a processor's OpenCL alone it has none; the switch
// would then be on while every filter ran without OpenCL.
cv::ocl::OpenCLExecutionContext DefaultDevice(OpenclState& s)
{
    try {
        cv::ocl::OpenCLExecutionContext current = cv::ocl::OpenCLExecutionContext::getCurrent();
        if (!current.empty() && current.getContext().ndevices() > 0 && current.getDevice().available())
            return current;
    } catch (const cv::Exception&) {
    }
    const std::vector<DeviceEntry>& devices = Devices(s);
    return devices.empty() ? cv::ocl::OpenCLExecutionContext() : devices.front().context;
}

} // namespace

namespace ostimar {

bool UsingOpencl()
{
    if (!State().use)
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
    return State().use ? 1 : 0;
}

void olvo_set_opencl(std::int32_t on)
{
    OpenclState& s = State();
    std::lock_guard lock(s.mutex);
    try {
        if (on == 0 || Devices(s).empty()) {
            cv::ocl::setUseOpenCL(false);
            s.use = false;
            return;
        }
        if (s.chosen.empty())
            s.chosen = DefaultDevice(s);
        if (s.chosen.empty()) {
            s.use = false;
            return;
        }
        s.chosen.bind();
        cv::ocl::setUseOpenCL(true);
        s.use = cv::ocl::useOpenCL();
    } catch (...) {
        s.use = false;
    }
}

const OlvoOpenclDevice* olvo_opencl_enum_device()
{
    OpenclState& s = State();
    std::lock_guard lock(s.mutex);
    s.listing.clear();
    for (const DeviceEntry& e : Devices(s))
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
    for (const DeviceEntry& e : Devices(s)) {
        if (e.id == deviceId) {
            // Bound to each filtering thread as it filters (UsingOpencl).
            s.chosen = e.context;
            return;
        }
    }
}

} // extern "C"
