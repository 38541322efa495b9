/*
 * Opens one simulated camera and follows its stream by counting events. The constructor sets the
 * environment and then calls the library's open function; start() hands the stream onEvent
 * together with this object. The callback does no more than update atomic counters, and the
 * waiting methods poll those every 2 ms until a deadline. freshFrame builds on that wait and then
 * pulls the picture into a buffer it has sized itself.
 */
#include "tests/libs/wrenlox/CameraHarness.h"
#include "tests/support/EventLoop.h"

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace camsdk;

SdkLibrary& Wrenlox()
{
    static SdkLibrary library("libwrenlox.so");
    return library;
}

void SelectModels(const std::string& names, bool stillScene)
{
    setenv("WRENLOX_MODELS", names.c_str(), 1);
    setenv("WRENLOX_SCENE", stillScene ? "still" : "moving", 1);
}

CameraHarness::CameraHarness(const std::string& model, bool stillScene)
{
    // The choice travels through environment variables, so it must be made before the open call.
    // It stays in force afterwards for the whole process.
    SelectModels(model, stillScene);
    // If the entry point is not found, the camera stays null. operator-> does not check for that,
    // so tests look at get() or start() first.
    auto open = Wrenlox().entry<WrenloxOpenFn>("Wrenlox_Open");
    if (open)
        m_camera = open(nullptr);
}

CameraHarness::~CameraHarness()
{
    if (m_camera) {
        // Stopping comes first because the stream holds a bare pointer to this object, which is
        // about to go.
        m_camera->Stop();
        m_camera->Release();
    }
}

void CameraHarness::onEvent(int event, int, void* context)
{
    auto* self = static_cast<CameraHarness*>(context);
    ++self->events;
    self->lastEvent = event;
    if (event == kCameraEventImage)
        ++self->images;
    else if (event == kCameraEventStillImage)
        ++self->stills;
    else if (event == kCameraEventTriggerNoFrame)
        ++self->lostTriggers;
    else if (event == kCameraEventFrameRateRange)
        ++self->rateRanges;
}

bool CameraHarness::start()
{
    return m_camera && SUCCEEDED(m_camera->StartPullMode(&CameraHarness::onEvent, this));
}

void CameraHarness::stop()
{
    if (m_camera)
        m_camera->Stop();
}

bool CameraHarness::waitForImages(int count, int timeoutMs)
{
    const auto until = DeadlineIn(std::chrono::milliseconds(timeoutMs));
    // The count is a total since construction, so a caller wanting three more frames passes
    // images.load() + 3.
    while (images.load() < count) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool CameraHarness::snapAndWait(int timeoutMs)
{
    // Read before the request: a still arriving at once would otherwise be counted as an old one,
    // and the wait would time out.
    const int before = stills.load();
    if (!m_camera || FAILED(m_camera->Snap(0xFFFFFFFFu)))
        return false;
    const auto until = DeadlineIn(std::chrono::milliseconds(timeoutMs));
    while (stills.load() == before) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool CameraHarness::freshFrame(PulledFrame& frame, int bits, int timeoutMs)
{
    // The frame being rendered may still carry the old settings: skip it.
    if (!waitForImages(images.load() + 2, timeoutMs))
        return false;
    int w = 0, h = 0;
    if (FAILED(m_camera->GetFrameSize(&w, &h)))
        return false;
    // Raw frames get two bytes a pixel at either depth. Other rows are rounded up to 4 bytes: 333
    // pixels at 24 bits are 7992 bits, giving 250 words or 1000 bytes.
    std::size_t bytes = bits == kPullRaw ? std::size_t(w) * h * 2 : (std::size_t(w) * bits + 31) / 32 * 4 * h;
    frame.bytes.assign(bytes, 0);
    frame.width = w;
    frame.height = h;
    frame.bits = bits;
    // Compared with S_OK itself because S_FALSE, which also counts as success, means no new frame.
    // The size check catches a frame whose dimensions differ from those just asked for.
    return m_camera->PullImage(frame.bytes.data(), bits, 0, &frame.info) == S_OK
        && int(frame.info.width) == w && int(frame.info.height) == h;
}

double MeanChannel8(const PulledFrame& f, int channel, int channels)
{
    const std::size_t stride = (std::size_t(f.width) * f.bits + 31) / 32 * 4;
    double sum = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            sum += f.bytes[stride * y + std::size_t(x) * channels + channel];
    return sum / (double(f.width) * f.height);
}
