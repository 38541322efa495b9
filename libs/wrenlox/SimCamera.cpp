#include "libs/wrenlox/SimCamera.h"

#include "libs/wrenlox/DeviceNames.h"
#include "libs/wrenlox/FieldFile.h"
#include "libs/wrenlox/SettingsExport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace wrenlox {

using namespace camsdk;
using Clock = std::chrono::steady_clock;

namespace {

constexpr HRESULT kFileNotFound = HRESULT(0x80070002u);
constexpr int kMaxPresets = 64;
constexpr int kExternalTriggerPeriodMs = 200;

template <class T>
bool inRange(T v, T lo, T hi)
{
    return v >= lo && v <= hi;
}

// Levels are 8-bit, each channel's low end below its high end.
bool ValidLevels(const unsigned short low[4], const unsigned short high[4])
{
    for (int i = 0; i < 4; ++i)
        if (low[i] > 255 || high[i] > 255 || low[i] >= high[i])
            return false;
    return true;
}

// One entry of a model's list of video or still sizes.
HRESULT SizeAt(const std::vector<CameraResolution>& sizes, unsigned index, int* width, int* height)
{
    if (!width || !height)
        return E_POINTER;
    if (index >= sizes.size())
        return E_INVALIDARG;
    *width = int(sizes[index].width);
    *height = int(sizes[index].height);
    return S_OK;
}

int FormatTypeFlags(const ModelSpec& m)
{
    return m.has(kModelFlagYuv411 | kModelFlagYuv422 | kModelFlagRgb888) ? 2 : 1;
}

} // namespace

// Most settings are read and written whole under the lock; what differs between
// them (which models have them, their ranges) stays with each caller. The casts
// give a flag as 0 or 1 and take any non-zero value as set.
template <class Out, class Field>
HRESULT SimCamera::readSetting(Out* out, Field CameraSettings::*field) const
{
    if (!out)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    *out = static_cast<Out>(m_s.*field);
    return S_OK;
}

template <class Field, class In>
HRESULT SimCamera::writeSetting(Field CameraSettings::*field, In value)
{
    std::lock_guard lock(m_mutex);
    m_s.*field = static_cast<Field>(value);
    return S_OK;
}

// Setting or clearing a callback waits for a call of it in progress.
template <class Callback>
HRESULT SimCamera::setCallback(Callback& slot, void*& slotContext, Callback callback, void* context)
{
    std::lock_guard callbacks(m_callbackMutex);
    slot = callback;
    slotContext = context;
    return S_OK;
}

SimCamera::SimCamera(const ModelSpec& model, std::string id, std::shared_ptr<const SceneTexture> scene)
    : m_model(model)
    , m_id(std::move(id))
    , m_scene(std::move(scene))
    , m_moving(!(std::getenv("WRENLOX_SCENE") && std::string(std::getenv("WRENLOX_SCENE")) == "still"))
{
    m_s.resetToFactory(model);
    m_temperatureTime = Clock::now();
    m_st4Until = Clock::now();
    std::array<std::uint8_t, kCameraPresetSize> factory{};
    WritePresetBlock(m_s, factory.data() + kCameraPresetNameBytes);
    m_settingsMemory.assign(factory.begin() + kCameraPresetNameBytes, factory.end());
}

SimCamera::~SimCamera()
{
    stopThread();
}

// --- Reference counting and interfaces ---

HRESULT SimCamera::QueryInterface(const CameraIid& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    void* found = nullptr;
    if (iid == kIidCameraDevice)
        found = static_cast<ICameraDevice*>(this);
    else if (iid == kIidCameraDeviceEx)
        found = static_cast<ICameraDeviceEx*>(&m_ex);
    else if (iid == kIidCameraPresets)
        found = static_cast<ICameraPresets*>(&m_presetsInterface);
    else if (iid == kIidCameraStillResolution && !m_model.stills.empty())
        found = static_cast<ICameraStillResolution*>(&m_stillInterface);
    else if (iid == kIidCameraRevision)
        found = static_cast<ICameraRevision*>(&m_revision);
    else if (iid == kIidCameraSerial)
        found = static_cast<ICameraSerial*>(&m_serial);
    else if (iid == kIidCameraSt4 && m_model.scene == SceneKind::Stars)
        found = static_cast<ICameraSt4*>(&m_st4);
    if (!found)
        return kE_NoInterface;
    AddRef();
    *out = found;
    return S_OK;
}

unsigned SimCamera::AddRef()
{
    return ++m_refs;
}

unsigned SimCamera::Release()
{
    const unsigned left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

// --- Stream ---

HRESULT SimCamera::StartPullMode(CameraEventCallback callback, void* context)
{
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable())
        return E_FAIL;
    m_eventCallback = callback;
    m_eventContext = context;
    m_stopRequested = false;
    m_paused = false;
    m_sequence = 0;
    m_readyFresh = m_stillFresh = false;
    m_ready.reset();
    m_streamStart = Clock::now();
    m_nextExternalTrigger = m_streamStart + std::chrono::milliseconds(kExternalTriggerPeriodMs);
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::exception&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void SimCamera::stopThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    std::lock_guard lock(m_mutex);
    m_eventCallback = nullptr;
    m_eventContext = nullptr;
}

HRESULT SimCamera::Stop()
{
    stopThread();
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable())
        m_thread.detach(); // only when Stop ran on the stream's own thread
    m_pendingTriggers = 0;
    m_continuousTrigger = false;
    return S_OK;
}

HRESULT SimCamera::Pause(int pause)
{
    std::lock_guard lock(m_mutex);
    m_paused = pause != 0;
    m_wake.notify_all();
    return S_OK;
}

// A pull with no buffer only reads the frame's information and leaves the frame
// unread, so that the next pull with a buffer still gets it.
HRESULT SimCamera::pullFrame(const std::shared_ptr<const Frame>& slot, bool& fresh, void* buffer, int bits,
                             int rowPitch, FrameInfo* info)
{
    std::shared_ptr<const Frame> frame;
    {
        std::lock_guard lock(m_mutex);
        if (!slot)
            return E_FAIL;
        if (!fresh && buffer)
            return S_FALSE;
        frame = slot;
        if (buffer)
            fresh = false;
    }
    if (info)
        *info = frame->info;
    if (buffer && !CopyFrame(*frame, buffer, bits, rowPitch))
        return E_INVALIDARG;
    return S_OK;
}

HRESULT SimCamera::PullImage(void* buffer, int bits, int rowPitch, FrameInfo* info)
{
    return pullFrame(m_ready, m_readyFresh, buffer, bits, rowPitch, info);
}

HRESULT SimCamera::PullStillImage(void* buffer, int bits, int rowPitch, FrameInfo* info)
{
    return pullFrame(m_still, m_stillFresh, buffer, bits, rowPitch, info);
}

HRESULT SimCamera::Snap(unsigned index)
{
    std::lock_guard lock(m_mutex);
    if (!m_thread.joinable())
        return E_FAIL;
    const unsigned count = unsigned(m_model.stills.empty() ? m_model.resolutions.size() : m_model.stills.size());
    if (index == 0xFFFFFFFFu)
        index = m_model.stills.empty() ? m_s.resolution : m_s.stillResolution;
    if (index >= count)
        return E_INVALIDARG;
    m_stillRequest = int(index);
    m_wake.notify_all();
    return S_OK;
}

HRESULT SimCamera::Trigger(unsigned short count)
{
    if (!m_model.has(kModelFlagsTrigger))
        return E_NOTIMPL;
    std::lock_guard lock(m_mutex);
    if (m_s.triggerMode == 0)
        return E_FAIL;
    if (count == 0) {
        m_pendingTriggers = 0;
        m_continuousTrigger = false;
    } else if (count == 0xFFFF) {
        m_continuousTrigger = true;
    } else {
        m_pendingTriggers += count;
    }
    m_wake.notify_all();
    return S_OK;
}

HRESULT SimCamera::GetFrameSize(int* width, int* height)
{
    if (!width || !height)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    DeliveredSize(m_model, m_s, false, *width, *height);
    return S_OK;
}

unsigned SimCamera::frameIntervalUs() const
{
    double fps = double(m_model.maxFps);
    if (m_model.maxSpeed > 0)
        fps = fps * (m_s.speed + 1) / (m_model.maxSpeed + 1);
    if (m_model.has(kModelFlagPrecise)) {
        fps = fps * m_s.bandwidth / 100.0;
        if (m_s.frameRate > 0)
            fps = std::min(fps, m_s.frameRate / 10.0);
    }
    fps = std::max(fps, 0.5);
    const unsigned exposure = m_s.exposureUs[m_s.triggerMode ? 1 : 0];
    return std::max(unsigned(1e6 / fps), exposure);
}

void SimCamera::emitEvent(int event, int value)
{
    // Only the stream thread raises events; the callback stays fixed while it runs.
    CameraEventCallback cb;
    void* ctx;
    {
        std::lock_guard lock(m_mutex);
        cb = m_eventCallback;
        ctx = m_eventContext;
    }
    if (cb)
        cb(event, value, ctx);
}

void SimCamera::run()
{
    std::unique_lock lock(m_mutex);
    auto next = Clock::now();
    while (!m_stopRequested) {
        const bool triggered = m_s.triggerMode != 0;
        if (m_stillRequest < 0) {
            if (triggered) {
                const bool external = m_s.triggerMode >= 2;
                auto wakeAt = external ? m_nextExternalTrigger : Clock::now() + std::chrono::seconds(1);
                m_wake.wait_until(lock, std::max(next, wakeAt), [&] {
                    return m_stopRequested || m_stillRequest >= 0 || m_s.triggerMode == 0
                        || (!m_paused && (m_pendingTriggers > 0 || m_continuousTrigger) && Clock::now() >= next);
                });
                if (m_stopRequested)
                    break;
                if (m_stillRequest < 0 && m_s.triggerMode != 0) {
                    const auto now = Clock::now();
                    if (external && now >= m_nextExternalTrigger) {
                        // A pulse on the simulated trigger input: a burst of frames.
                        m_pendingTriggers += unsigned(std::max(1, m_s.framesPerTrigger));
                        m_nextExternalTrigger = now + std::chrono::milliseconds(kExternalTriggerPeriodMs);
                    }
                    if (m_paused || (m_pendingTriggers == 0 && !m_continuousTrigger) || now < next)
                        continue;
                    if (m_pendingTriggers > 0)
                        --m_pendingTriggers;
                }
            } else {
                m_wake.wait_until(lock, next, [&] { return m_stopRequested || m_stillRequest >= 0; });
                if (m_stopRequested)
                    break;
                if (m_stillRequest < 0 && (Clock::now() < next || m_paused)) {
                    if (m_paused)
                        next = Clock::now() + std::chrono::milliseconds(20);
                    continue;
                }
            }
        }

        const bool still = m_stillRequest >= 0;
        RenderRequest rq;
        rq.model = &m_model;
        rq.scene = m_scene.get();
        rq.settings = m_s;
        if (still) {
            if (!m_model.stills.empty())
                rq.settings.stillResolution = unsigned(m_stillRequest);
            else
                rq.settings.resolution = unsigned(m_stillRequest);
        }
        if (!still && m_s.triggerMode != 0 && m_s.sequencer && m_s.sequencerSteps > 1) {
            // The camera's sequencer: every triggered frame takes the next step.
            const unsigned step = m_triggerFrame % unsigned(m_s.sequencerSteps);
            auto e = m_s.sequenceSteps.find(kOptionSequenceExposure | step);
            auto g = m_s.sequenceSteps.find(kOptionSequenceGain | step);
            if (step > 0 && e != m_s.sequenceSteps.end() && e->second > 0)
                rq.settings.exposureUs[1] = unsigned(e->second);
            if (step > 0 && g != m_s.sequenceSteps.end() && g->second > 0)
                rq.settings.gain = std::uint16_t(g->second);
        }
        rq.still = still;
        rq.moving = m_moving;
        rq.seconds = std::chrono::duration<double>(Clock::now() - m_streamStart).count();
        rq.seed = m_sequence + 1;
        rq.keepWindow = !still && m_fieldCapturing >= 0;
        const std::shared_ptr<const FieldData> dark = m_dark, flat = m_flat;
        rq.dark = dark.get();
        rq.flat = flat.get();
        const unsigned interval = frameIntervalUs();
        lock.unlock();

        RenderResult rendered = RenderFrame(rq);

        lock.lock();
        if (m_stopRequested)
            break;
        rendered.frame.info.sequence = m_sequence++;
        rendered.frame.info.timestampUs = std::uint64_t(rq.seconds * 1e6);
        if (rq.settings.triggerMode) {
            rendered.frame.info.shutterSequence = m_triggerFrame++;
            rendered.frame.info.flags |= kFrameInfoShutterSequence;
        }
        afterFrame(rendered, still);
        auto frame = std::make_shared<const Frame>(std::move(rendered.frame));
        if (still) {
            m_still = frame;
            m_stillFresh = true;
            m_stillRequest = -1;
        } else {
            m_ready = frame;
            m_readyFresh = true; // an unpulled frame is simply replaced
            next = Clock::now() + std::chrono::microseconds(interval);
        }
        lock.unlock();

        emitEvent(still ? kCameraEventStillImage : kCameraEventImage, 0);
        lock.lock();
    }
}

// Measurements of a fresh frame: automatic exposure, one-push operations, field
// capture, automatic levels and the histogram callbacks. Lock held on entry and
// exit; callbacks run with it released.
void SimCamera::afterFrame(const RenderResult& r, bool still)
{
    if (still)
        return;
    const auto& meas = r.measurements;
    bool exposureChanged = false;
    if (m_s.autoExposure && m_s.triggerMode == 0) {
        const unsigned oldTime = m_s.exposureUs[0];
        const unsigned short oldGain = m_s.gain;
        autoExpose(meas.exposureMean8);
        exposureChanged = oldTime != m_s.exposureUs[0] || oldGain != m_s.gain;
    }

    // Field capture.
    int fieldEvent = 0, fieldValue = 0;
    if (m_fieldCapturing >= 0 && !r.window.values.empty()) {
        if (!m_fieldSum.fits(r.window.width, r.window.height, r.window.channels)) {
            m_fieldSum = r.window;
            std::fill(m_fieldSum.values.begin(), m_fieldSum.values.end(), 0.0f);
            m_fieldDone = 0;
        }
        for (std::size_t i = 0; i < m_fieldSum.values.size(); ++i)
            m_fieldSum.values[i] += r.window.values[i];
        ++m_fieldDone;
        const bool dark = m_fieldCapturing == 0;
        fieldEvent = dark ? kCameraEventDarkField : kCameraEventFlatField;
        fieldValue = m_fieldDone;
        if (m_fieldDone >= m_fieldTarget[dark ? 0 : 1]) {
            for (auto& v : m_fieldSum.values)
                v /= float(m_fieldDone);
            (dark ? m_dark : m_flat) = std::make_shared<const FieldData>(std::move(m_fieldSum));
            m_fieldSum = FieldData{};
            (dark ? m_s.dfcOn : m_s.ffcOn) = true;
            m_fieldCapturing = -1;
            m_fieldDone = 0;
            fieldValue = 0;
        }
    }

    // One-push operations take the measurements of this frame.
    const OnePush push = m_onePush;
    void* pushCallback = m_onePushCallback;
    void* pushContext = m_onePushContext;
    m_onePush = OnePush::None;
    int temp = 0, tint = 0;
    int gains[3] = {};
    unsigned short offsets[3] = {};
    if (push == OnePush::TempTint || push == OnePush::Gains) {
        const double b = std::max(1.0, meas.whiteLinear[0]), g = std::max(1.0, meas.whiteLinear[1]),
                     rr = std::max(1.0, meas.whiteLinear[2]);
        if (push == OnePush::TempTint) {
            // Inverse of TempTintGains: equal red and blue after the gains, green
            // brought to their geometric mean.
            temp = int(std::lround(std::clamp(6503.0 * std::pow(b / rr, 1.0 / 1.6), 2000.0, 15000.0)));
            tint = int(std::lround(std::clamp(1000.0 * std::pow(std::sqrt(rr * b) / g, 2.0), 200.0, 2500.0)));
            m_s.temperature = temp;
            m_s.tint = tint;
            m_s.wbGainMode = false;
        } else {
            const double ref = std::max({b, g, rr});
            gains[0] = int(std::lround(std::clamp(127.0 * std::log2(ref / rr), -127.0, 127.0)));
            gains[1] = int(std::lround(std::clamp(127.0 * std::log2(ref / g), -127.0, 127.0)));
            gains[2] = int(std::lround(std::clamp(127.0 * std::log2(ref / b), -127.0, 127.0)));
            m_s.wbGain = {gains[0], gains[1], gains[2]};
            m_s.wbGainMode = true;
        }
    } else if (push == OnePush::Black) {
        const int depthShift = m_model.bitDepth - OutputDepth(m_model, m_s);
        const int maxOffset = (1 << OutputDepth(m_model, m_s)) - 1;
        for (int i = 0; i < 3; ++i) {
            const double v = meas.blackRaw[std::size_t(2 - i)] / double(1 << depthShift);
            offsets[i] = std::uint16_t(std::clamp(int(std::lround(v)), 0, maxOffset));
        }
        m_s.blackBalance = {offsets[0], offsets[1], offsets[2]};
    }

    // Automatic levels.
    bool levelsChanged = false;
    const bool continuous = m_model.has(kModelFlagLevelRangeV2) && m_s.levelMode == 2;
    if (m_levelOnce || continuous) {
        m_levelOnce = false;
        for (int c = 0; c < 4; ++c) {
            const auto& h = meas.histogram[std::size_t(c)];
            unsigned long long total = 0;
            for (unsigned n : h)
                total += n;
            if (total == 0)
                continue;
            unsigned long long acc = 0;
            int low = 0, high = 255;
            for (int i = 0; i < 256; ++i) {
                acc += h[std::size_t(i)];
                if (acc * 1000 <= total * 5)
                    low = i;
                if (acc * 1000 < total * 995)
                    high = i + 1;
            }
            high = std::max(high, low + 1);
            const int ch = c < 3 ? c : 3;
            if (m_s.levelLow[std::size_t(ch)] != low || m_s.levelHigh[std::size_t(ch)] != high)
                levelsChanged = true;
            m_s.levelLow[std::size_t(ch)] = std::uint16_t(low);
            m_s.levelHigh[std::size_t(ch)] = std::uint16_t(std::min(255, high));
        }
    }

    // Focus motor in automatic mode walks towards the sharpest position.
    int focusEvent = -1;
    if (m_model.has(kModelFlagAutoFocus) && (m_s.focusMode == 1 || m_s.focusMode == 3)) {
        const int best = m_model.focus[2] + (m_model.focus[1] - m_model.focus[0]) / 7;
        if (m_s.focusPosition != best) {
            const int step = std::clamp(best - m_s.focusPosition, -10, 10);
            m_s.focusPosition += step;
            focusEvent = m_s.focusPosition;
        } else if (m_s.focusMode == 3) {
            m_s.focusMode = 0;
        }
    }

    m_mutex.unlock();
    {
        std::lock_guard callbacks(m_callbackMutex);
        if (exposureChanged && m_exposureCallback)
            m_exposureCallback(m_exposureContext);
        if (m_histogram) {
            const auto& h = meas.histogram;
            m_histogram(h[0].data(), h[1].data(), h[2].data(), h[3].data(), m_histogramContext);
        }
        if (m_liveHistogram) {
            const unsigned format = 8u | (m_model.isMono() ? kLiveHistogramMono : 0u);
            if (m_model.isMono()) {
                m_liveHistogram(meas.histogram[3].data(), format, m_liveHistogramContext);
            } else {
                std::array<unsigned, 768> planes{};
                for (int i = 0; i < 256; ++i) {
                    planes[std::size_t(i)] = meas.histogram[2][std::size_t(i)];
                    planes[std::size_t(256 + i)] = meas.histogram[1][std::size_t(i)];
                    planes[std::size_t(512 + i)] = meas.histogram[0][std::size_t(i)];
                }
                m_liveHistogram(planes.data(), format, m_liveHistogramContext);
            }
        }
        if (push == OnePush::TempTint && pushCallback)
            reinterpret_cast<TempTintCallback>(pushCallback)(temp, tint, pushContext);
        else if (push == OnePush::Gains && pushCallback)
            reinterpret_cast<WhiteBalanceGainCallback>(pushCallback)(gains, pushContext);
        else if (push == OnePush::Black && pushCallback)
            reinterpret_cast<BlackBalanceCallback>(pushCallback)(offsets, pushContext);
    }
    if (fieldEvent)
        emitEvent(fieldEvent, fieldValue);
    if (levelsChanged && continuous)
        emitEvent(kCameraEventLevelRange, 0);
    if (focusEvent >= 0)
        emitEvent(kCameraEventFocusPosition, focusEvent);
    m_mutex.lock();
}

void SimCamera::autoExpose(double mean)
{
    const double target = m_s.aeTarget;
    if (std::abs(mean - target) <= std::max(1, m_s.aeThreshold))
        return;
    const double ratio = std::clamp(target / std::max(mean, 0.5), 0.125, 8.0);
    // Damped step on the product of time and gain.
    const double product = double(m_s.exposureUs[0]) * m_s.gain * std::pow(ratio, 0.8);
    const double maxTime = std::clamp(double(m_s.aeMaxTimeUs), double(m_model.exposureMin), double(m_model.exposureMax));
    const double maxGain = std::clamp(double(m_s.aeMaxGain), double(m_model.gainMin), double(m_model.gainMax));
    double time = m_s.exposureUs[0], gain = m_s.gain;
    switch (m_s.aePolicy) {
    case 0: time = product / gain; break;
    case 2: gain = product / time; break;
    default:
        time = product / m_model.gainMin;
        gain = m_model.gainMin;
        if (time > maxTime) {
            time = maxTime;
            gain = product / time;
        }
        break;
    }
    time = std::clamp(time, double(m_model.exposureMin), maxTime);
    gain = std::clamp(gain, double(m_model.gainMin), maxGain);
    m_s.exposureUs[0] = unsigned(std::lround(time));
    m_s.gain = std::uint16_t(std::lround(gain));
}

// --- Model and sizes ---

const CameraModel* SimCamera::GetModel()
{
    return &m_model.record;
}

HRESULT SimCamera::NotifyAttach(int)
{
    return S_OK;
}

int SimCamera::GetResolutionCount()
{
    return int(m_model.resolutions.size());
}

HRESULT SimCamera::GetResolution(unsigned index, int* width, int* height)
{
    return SizeAt(m_model.resolutions, index, width, height);
}

HRESULT SimCamera::GetResolutionIndex(unsigned* index)
{
    return readSetting(index, &CameraSettings::resolution);
}

void SimCamera::resetRects()
{
    const auto& r = m_model.resolutions[m_s.resolution];
    const CameraRect centre{int(r.width * 2 / 5), int(r.height * 2 / 5), int(r.width * 3 / 5), int(r.height * 3 / 5)};
    m_s.wbRect = m_s.bbRect = m_s.aeRect = centre;
}

void SimCamera::sizeMayHaveChanged(int oldWidth, int oldHeight)
{
    int w = 0, h = 0;
    DeliveredSize(m_model, m_s, false, w, h);
    if ((w != oldWidth || h != oldHeight) && m_thread.joinable()) {
        // Raised from the stream thread's context is not needed: the callback may
        // run on the caller's thread here, before the next frame.
        auto cb = m_eventCallback;
        auto ctx = m_eventContext;
        m_mutex.unlock();
        if (cb)
            cb(kCameraEventSizeChanged, 0, ctx);
        m_mutex.lock();
    }
}

HRESULT SimCamera::SetResolution(unsigned index)
{
    if (index >= m_model.resolutions.size())
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    if (index == m_s.resolution)
        return S_OK;
    int w = 0, h = 0;
    DeliveredSize(m_model, m_s, false, w, h);
    m_s.resolution = index;
    m_s.roiX = m_s.roiY = m_s.roiW = m_s.roiH = 0;
    resetRects();
    m_dark.reset();
    m_flat.reset();
    m_s.dfcOn = m_s.ffcOn = false;
    sizeMayHaveChanged(w, h);
    return S_OK;
}

HRESULT SimCamera::GetResolutionRatio(unsigned index, int* first, int* second)
{
    if (!first || !second)
        return E_POINTER;
    if (index >= m_model.resolutions.size())
        return E_INVALIDARG;
    int a = int(m_model.resolutions[0].width), b = int(m_model.resolutions[index].width);
    const int g = std::gcd(a, b);
    *first = a / g;
    *second = b / g;
    return S_OK;
}

HRESULT SimCamera::GetSize(int* width, int* height)
{
    if (!width || !height)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    *width = int(m_model.resolutions[m_s.resolution].width);
    *height = int(m_model.resolutions[m_s.resolution].height);
    return S_OK;
}

HRESULT SimCamera::SetSize(int width, int height)
{
    for (unsigned i = 0; i < m_model.resolutions.size(); ++i)
        if (int(m_model.resolutions[i].width) == width && int(m_model.resolutions[i].height) == height)
            return SetResolution(i);
    return E_INVALIDARG;
}

HRESULT SimCamera::GetPixelSize(unsigned index, float* x, float* y)
{
    if (!x || !y)
        return E_POINTER;
    if (index >= m_model.resolutions.size())
        return E_INVALIDARG;
    const float ratio = float(m_model.resolutions[0].width) / float(m_model.resolutions[index].width);
    *x = m_model.pixelSizeX * ratio;
    *y = m_model.pixelSizeY * ratio;
    return S_OK;
}

HRESULT SimCamera::GetRawFormat(unsigned* fourCc, unsigned* bitDepth)
{
    if (!fourCc || !bitDepth)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    *fourCc = DeliveredFourCc(m_model, m_s);
    *bitDepth = unsigned(OutputDepth(m_model, m_s));
    return S_OK;
}

int SimCamera::GetMaxBitDepth()
{
    return m_model.bitDepth;
}

HRESULT SimCamera::GetHighBitDepth(int* high)
{
    if (!high)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    *high = OutputDepth(m_model, m_s) > 8 ? 1 : 0;
    return S_OK;
}

int SimCamera::IsMonochrome()
{
    return m_model.isMono() ? 1 : 0;
}

int SimCamera::IsIspCapable()
{
    return m_model.has(kModelFlagIsp) ? 1 : 0;
}

// --- Options ---

bool SimCamera::optionSupported(unsigned option) const
{
    const ModelSpec& m = m_model;
    if ((option & 0xFF000000u) == kOptionSequenceExposure || (option & 0xFF000000u) == kOptionSequenceGain)
        return m.sequencer;
    switch (option) {
    case kOptionHighBitDepth: return m.bitDepth > 8 && FormatTypeFlags(m) == 1;
    case kOptionToneCurve: case kOptionAutoExposurePolicy: case kOptionBinning: case kOptionRotate:
    case kOptionFlatField: case kOptionDarkField: case kOptionSharpening: case kOptionAutoExposureThreshold:
    case kOptionDynamicDefect:
        return true;
    case kOptionTrigger: return m.has(kModelFlagsTrigger);
    case kOptionTargetTemperature: return m.has(kModelFlagTecOnOff);
    case kOptionDemosaic: return !m.isMono();
    case kOptionBlackLevel: return m.has(kModelFlagBlackLevel);
    case kOptionConversionGain: return m.has(kModelFlagCg);
    case kOptionPixelFormat: return FormatTypeFlags(m) == 2;
    case kOptionTecVoltage: case kOptionTecVoltageMax: return m.has(kModelFlagTec);
    case kOptionFocusPosition: return m.has(kModelFlagFocusMotor);
    case kOptionFocusMode: case kOptionAutoFocusZone: case kOptionAutoFocusState:
        return m.has(kModelFlagAutoFocus);
    case kOptionFrameRateMax: case kOptionFrameRate: case kOptionBandwidth: case kOptionFrameRateMin:
        return m.has(kModelFlagPrecise);
    case kOptionSequencer: case kOptionSequencerSteps: return m.sequencer;
    case kOptionNoiseReduction: case kOptionLowNoise: return m.has(kModelFlagLowNoise);
    case kOptionHeaterMax: case kOptionHeater: return m.has(kModelFlagHeater);
    case kOptionShutterMode: case kOptionAntiShutterEffect: return m.ioLines > 0;
    case kOptionLightSourceMax: case kOptionLightSource: return m.has(kModelFlagLightSource);
    case kOptionHighFullWell: return m.has(kModelFlagHighFullWell);
    case kOptionHdrThresholdK: case kOptionHdrB: return m.has(kModelFlagCgHdr);
    default: return false;
    }
}

HRESULT SimCamera::SetOption(unsigned option, int value)
{
    if (!optionSupported(option))
        return E_NOTIMPL;
    std::unique_lock lock(m_mutex);
    CameraSettings& s = m_s;
    const ModelSpec& m = m_model;
    int oldW = 0, oldH = 0;
    DeliveredSize(m, s, false, oldW, oldH);
    if ((option & 0xFF000000u) == kOptionSequenceExposure) {
        if (!inRange(unsigned(value), m.exposureMin, m.exposureMax) || (option & 0xFFFFFF) > 254)
            return E_INVALIDARG;
        s.sequenceSteps[option] = value;
        return S_OK;
    }
    if ((option & 0xFF000000u) == kOptionSequenceGain) {
        if (!inRange(value, int(m.gainMin), int(m.gainMax)) || (option & 0xFFFFFF) > 254)
            return E_INVALIDARG;
        s.sequenceSteps[option] = value;
        return S_OK;
    }
    auto set = [&](int& field, int lo, int hi) {
        if (!inRange(value, lo, hi))
            return E_INVALIDARG;
        field = value;
        return S_OK;
    };
    switch (option) {
    case kOptionHighBitDepth: {
        if (!inRange(value, 0, 1))
            return E_INVALIDARG;
        s.highBitDepth = value != 0;
        s.blackLevel = std::min(s.blackLevel, 31 << (OutputDepth(m, s) - 8));
        return S_OK;
    }
    case kOptionToneCurve: return set(s.toneCurve, 0, 2);
    case kOptionTrigger: {
        const int top = m.sequencer ? 3 : (m.has(kModelFlagTriggerExternal) ? 2 : 1);
        if (!inRange(value, 0, top))
            return E_INVALIDARG;
        s.triggerMode = value;
        m_pendingTriggers = 0;
        m_continuousTrigger = false;
        m_triggerFrame = 0;
        m_nextExternalTrigger = Clock::now() + std::chrono::milliseconds(kExternalTriggerPeriodMs);
        m_wake.notify_all();
        return S_OK;
    }
    case kOptionTargetTemperature:
        if (!inRange(value, -300, 400))
            return E_INVALIDARG;
        updateTemperature();
        s.targetTemperature = short(value);
        return S_OK;
    case kOptionAutoExposurePolicy: return set(s.aePolicy, 0, 3);
    case kOptionDemosaic:
        if (value != 0 && value != 1 && value != 3 && value != 4)
            return E_INVALIDARG;
        s.demosaic = value;
        return S_OK;
    case kOptionBlackLevel: return set(s.blackLevel, 0, 31 << (OutputDepth(m, s) - 8));
    case kOptionBinning: {
        const int n = value & 0x7F;
        if ((value & ~0xFF) || !inRange(n, 1, 8))
            return E_INVALIDARG;
        s.binning = value;
        m_dark.reset();
        m_flat.reset();
        sizeMayHaveChanged(oldW, oldH);
        return S_OK;
    }
    case kOptionRotate:
        if (value != 0 && value != 90 && value != 180 && value != 270)
            return E_INVALIDARG;
        s.rotation = value;
        sizeMayHaveChanged(oldW, oldH);
        return S_OK;
    case kOptionConversionGain: return set(s.conversionGain, 0, m.has(kModelFlagCgHdr) ? 2 : 1);
    case kOptionPixelFormat: {
        const bool ok = (value == 0 && m.has(kModelFlagRaw8)) || (value == 1 && m.has(kModelFlagRaw10))
            || (value == 2 && m.has(kModelFlagRaw12)) || (value == 3 && m.has(kModelFlagRaw14))
            || (value == 4 && m.has(kModelFlagRaw16)) || (value == 5 && m.has(kModelFlagYuv411))
            || (value == 6 && m.has(kModelFlagYuv422)) || (value == 8 && m.has(kModelFlagRgb888))
            || (value == 10 && m.has(kModelFlagRaw12Alt));
        if (!ok)
            return E_INVALIDARG;
        s.pixelFormat = value;
        s.blackLevel = std::min(s.blackLevel, 31 << (OutputDepth(m, s) - 8));
        return S_OK;
    }
    case kOptionFlatField:
    case kOptionDarkField: {
        const bool dark = option == kOptionDarkField;
        if ((unsigned(value) & 0xFF000000u) == 0xFF000000u) {
            const int count = value & 0xFF;
            if (!inRange(count, 1, 99))
                return E_INVALIDARG;
            m_fieldTarget[dark ? 0 : 1] = count;
            return S_OK;
        }
        if (!inRange(value, 0, 1))
            return E_INVALIDARG;
        if (value && !(dark ? m_dark : m_flat))
            return E_FAIL;
        (dark ? s.dfcOn : s.ffcOn) = value != 0;
        return S_OK;
    }
    case kOptionSharpening: {
        const int strength = value & 0xFFFF;
        if ((value & ~0x2FFFF) || !inRange(strength, 0, 500))
            return E_INVALIDARG;
        s.sharpening = strength;
        return S_OK;
    }
    case kOptionFocusPosition: return set(s.focusPosition, m.focus[0], m.focus[1]);
    case kOptionFocusMode:
        if (value != 0 && value != 1 && value != 3)
            return E_INVALIDARG;
        s.focusMode = value;
        return S_OK;
    case kOptionAutoFocusZone: return set(s.afZone, 0, 15);
    case kOptionAutoExposureThreshold: return set(s.aeThreshold, 1, 30);
    case kOptionFrameRate: return set(s.frameRate, 10, m.maxFps * 10);
    case kOptionBandwidth: return set(s.bandwidth, 1, 100);
    case kOptionSequencer: {
        if (!inRange(value, 0, 1))
            return E_INVALIDARG;
        s.sequencer = value != 0;
        return S_OK;
    }
    case kOptionSequencerSteps: return set(s.sequencerSteps, 1, 255);
    case kOptionNoiseReduction: return set(s.noiseReduction, 0, 100);
    case kOptionHeater: return set(s.heater, 0, m.heaterMax);
    case kOptionLowNoise: return set(s.lowNoise, 0, 1);
    case kOptionShutterMode: return set(s.shutterMode, 0, 1);
    case kOptionLightSource: return set(s.lightSource, 0, m.lightSourceMax);
    case kOptionAntiShutterEffect: return set(s.antiShutter, 0, 1);
    case kOptionHighFullWell: return set(s.highFullWell, 0, 1);
    case kOptionDynamicDefect: {
        const int threshold = (value >> 16) & 0xFFFF, amount = value & 0xFFFF;
        if (!inRange(threshold, 10, 100) || !inRange(amount, 0, 100))
            return E_INVALIDARG;
        s.dynamicDefect = value;
        return S_OK;
    }
    case kOptionHdrThresholdK: {
        if (value == -1) {
            s.hdrThresholdK = CameraSettings{}.hdrThresholdK;
            return S_OK;
        }
        const int threshold = (value >> 16) & 0xFFFF;
        if (!inRange(threshold, 1, 25500))
            return E_INVALIDARG;
        s.hdrThresholdK = value;
        return S_OK;
    }
    case kOptionHdrB:
        if (value == -1) {
            s.hdrB = CameraSettings{}.hdrB;
            return S_OK;
        }
        return set(s.hdrB, 0, 4094);
    default:
        // Read-only values.
        return E_INVALIDARG;
    }
}

HRESULT SimCamera::GetOption(unsigned option, int* value)
{
    if (!optionSupported(option))
        return E_NOTIMPL;
    if (!value)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    const CameraSettings& s = m_s;
    const ModelSpec& m = m_model;
    if ((option & 0xFF000000u) == kOptionSequenceExposure || (option & 0xFF000000u) == kOptionSequenceGain) {
        auto it = s.sequenceSteps.find(option);
        *value = it == s.sequenceSteps.end() ? 0 : it->second;
        return S_OK;
    }
    auto fieldState = [&](bool dark) {
        const bool present = bool(dark ? m_dark : m_flat);
        int state = present ? ((dark ? s.dfcOn : s.ffcOn) ? 1 : 2) : 0;
        if (m_fieldCapturing == (dark ? 0 : 1))
            state |= (m_fieldDone & 0xFF) << 8 | (m_fieldTarget[dark ? 0 : 1] & 0xFF) << 16;
        return state;
    };
    switch (option) {
    case kOptionHighBitDepth: *value = s.highBitDepth; break;
    case kOptionToneCurve: *value = s.toneCurve; break;
    case kOptionTrigger: *value = s.triggerMode; break;
    case kOptionTargetTemperature: *value = s.targetTemperature; break;
    case kOptionAutoExposurePolicy: *value = s.aePolicy; break;
    case kOptionDemosaic: *value = s.demosaic; break;
    case kOptionBlackLevel: *value = s.blackLevel; break;
    case kOptionBinning: *value = s.binning; break;
    case kOptionRotate: *value = s.rotation; break;
    case kOptionConversionGain: *value = s.conversionGain; break;
    case kOptionPixelFormat: *value = s.pixelFormat; break;
    case kOptionFlatField: *value = fieldState(false); break;
    case kOptionDarkField: *value = fieldState(true); break;
    case kOptionSharpening: *value = s.sharpening; break;
    case kOptionTecVoltageMax: *value = m.tecVoltageMax > 0 ? m.tecVoltageMax : 1000; break;
    case kOptionTecVoltage: {
        const int maximum = m.tecVoltageMax > 0 ? m.tecVoltageMax : 1000;
        // Power follows how far the cooler pulls below the surroundings.
        const double pull = s.tecOn ? std::clamp((25.0 - s.targetTemperature / 10.0) / 45.0, 0.05, 1.0) : 0.0;
        *value = int(std::lround(maximum * pull));
        break;
    }
    case kOptionFocusPosition: *value = s.focusPosition; break;
    case kOptionFocusMode: *value = s.focusMode; break;
    case kOptionAutoFocusZone: *value = s.afZone; break;
    case kOptionAutoFocusState: {
        const int best = m.focus[2] + (m.focus[1] - m.focus[0]) / 7;
        *value = (s.focusMode == 1 || s.focusMode == 3) ? (s.focusPosition == best ? 1 : 2)
                                                         : (std::abs(s.focusPosition - best) < 5 ? 1 : 3);
        break;
    }
    case kOptionAutoExposureThreshold: *value = s.aeThreshold; break;
    case kOptionFrameRateMax: *value = m.maxFps * 10; break;
    case kOptionFrameRateMin: *value = 10; break;
    case kOptionFrameRate: *value = s.frameRate > 0 ? s.frameRate : m.maxFps * 10; break;
    case kOptionBandwidth: *value = s.bandwidth; break;
    case kOptionSequencer: *value = s.sequencer; break;
    case kOptionSequencerSteps: *value = s.sequencerSteps; break;
    case kOptionNoiseReduction: *value = s.noiseReduction; break;
    case kOptionHeaterMax: *value = m.heaterMax; break;
    case kOptionHeater: *value = s.heater; break;
    case kOptionLowNoise: *value = s.lowNoise; break;
    case kOptionShutterMode: *value = s.shutterMode; break;
    case kOptionLightSourceMax: *value = m.lightSourceMax; break;
    case kOptionLightSource: *value = s.lightSource; break;
    case kOptionAntiShutterEffect: *value = s.antiShutter; break;
    case kOptionHighFullWell: *value = s.highFullWell; break;
    case kOptionDynamicDefect: *value = s.dynamicDefect; break;
    case kOptionHdrThresholdK: *value = s.hdrThresholdK; break;
    case kOptionHdrB: *value = s.hdrB; break;
    default: return E_NOTIMPL;
    }
    return S_OK;
}

// --- Exposure and gain ---

HRESULT SimCamera::GetExposureTime(unsigned* us)
{
    if (!us)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    *us = m_s.exposureUs[m_s.triggerMode ? 1 : 0];
    return S_OK;
}

HRESULT SimCamera::SetExposureTime(unsigned us)
{
    std::lock_guard lock(m_mutex);
    if (!inRange(us, m_model.exposureMin, m_model.exposureMax))
        return E_INVALIDARG;
    m_s.exposureUs[m_s.triggerMode ? 1 : 0] = us;
    return S_OK;
}

HRESULT SimCamera::GetExposureTimeRange(unsigned* minimum, unsigned* maximum, unsigned* defaultValue)
{
    if (!minimum || !maximum || !defaultValue)
        return E_POINTER;
    *minimum = m_model.exposureMin;
    *maximum = m_model.exposureMax;
    *defaultValue = m_model.exposureDefault;
    return S_OK;
}

HRESULT SimCamera::GetGain(unsigned short* percent)
{
    return readSetting(percent, &CameraSettings::gain);
}

HRESULT SimCamera::SetGain(unsigned short percent)
{
    if (!inRange(percent, m_model.gainMin, m_model.gainMax))
        return E_INVALIDARG;
    return writeSetting(&CameraSettings::gain, percent);
}

HRESULT SimCamera::GetGainRange(unsigned short* minimum, unsigned short* maximum, unsigned short* defaultValue)
{
    if (!minimum || !maximum || !defaultValue)
        return E_POINTER;
    *minimum = m_model.gainMin;
    *maximum = m_model.gainMax;
    *defaultValue = m_model.gainDefault;
    return S_OK;
}

HRESULT SimCamera::GetAutoExposure(int* on)
{
    return readSetting(on, &CameraSettings::autoExposure);
}

HRESULT SimCamera::SetAutoExposure(int on)
{
    return writeSetting(&CameraSettings::autoExposure, on);
}

HRESULT SimCamera::GetAutoExposureTarget(unsigned short* target)
{
    return readSetting(target, &CameraSettings::aeTarget);
}

HRESULT SimCamera::SetAutoExposureTarget(unsigned short target)
{
    if (!inRange<unsigned short>(target, 16, 220))
        return E_INVALIDARG;
    return writeSetting(&CameraSettings::aeTarget, target);
}

HRESULT SimCamera::SetAutoExposureLimits(unsigned maxTimeUs, unsigned short maxGain)
{
    std::lock_guard lock(m_mutex);
    m_s.aeMaxTimeUs = std::clamp(maxTimeUs, m_model.exposureMin, m_model.exposureMax);
    m_s.aeMaxGain = std::clamp(maxGain, m_model.gainMin, m_model.gainMax);
    return S_OK;
}

HRESULT SimCamera::SetExposureCallback(ExposureCallback callback, void* context)
{
    return setCallback(m_exposureCallback, m_exposureContext, callback, context);
}

// --- White balance, black balance and colour ---

HRESULT SimCamera::checkColour() const
{
    return m_model.isMono() ? E_NOTIMPL : S_OK;
}

// The next frame's measurements answer a one-push request; it needs a running
// stream to have a next frame.
HRESULT SimCamera::requestOnePush(OnePush kind, void* callback, void* context)
{
    std::lock_guard lock(m_mutex);
    if (!m_thread.joinable())
        return E_FAIL;
    std::lock_guard callbacks(m_callbackMutex);
    m_onePush = kind;
    m_onePushCallback = callback;
    m_onePushContext = context;
    return S_OK;
}

HRESULT SimCamera::GetTempTint(int* temperature, int* tint)
{
    if (FAILED(checkColour()))
        return E_NOTIMPL;
    if (!temperature || !tint)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    *temperature = m_s.temperature;
    *tint = m_s.tint;
    return S_OK;
}

HRESULT SimCamera::SetTempTint(int temperature, int tint)
{
    if (FAILED(checkColour()))
        return E_NOTIMPL;
    if (!inRange(temperature, 2000, 15000) || !inRange(tint, 200, 2500))
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    m_s.temperature = temperature;
    m_s.tint = tint;
    m_s.wbGainMode = false;
    return S_OK;
}

HRESULT SimCamera::WhiteBalanceOnce(TempTintCallback callback, void* context)
{
    if (FAILED(checkColour()))
        return E_NOTIMPL;
    return requestOnePush(OnePush::TempTint, reinterpret_cast<void*>(callback), context);
}

HRESULT SimCamera::GetWhiteBalanceGain(int gain[3])
{
    if (FAILED(checkColour()))
        return E_NOTIMPL;
    if (!gain)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    std::copy(m_s.wbGain.begin(), m_s.wbGain.end(), gain);
    return S_OK;
}

HRESULT SimCamera::SetWhiteBalanceGain(const int gain[3])
{
    if (FAILED(checkColour()))
        return E_NOTIMPL;
    if (!gain)
        return E_POINTER;
    for (int i = 0; i < 3; ++i)
        if (!inRange(gain[i], -127, 127))
            return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    m_s.wbGain = {gain[0], gain[1], gain[2]};
    m_s.wbGainMode = true;
    return S_OK;
}

HRESULT SimCamera::WhiteBalanceOnceGain(WhiteBalanceGainCallback callback, void* context)
{
    if (FAILED(checkColour()))
        return E_NOTIMPL;
    return requestOnePush(OnePush::Gains, reinterpret_cast<void*>(callback), context);
}

HRESULT SimCamera::GetBlackBalance(unsigned short offset[3])
{
    if (!offset)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    std::copy(m_s.blackBalance.begin(), m_s.blackBalance.end(), offset);
    return S_OK;
}

HRESULT SimCamera::SetBlackBalance(const unsigned short offset[3])
{
    if (!offset)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    const int maximum = (1 << OutputDepth(m_model, m_s)) - 1;
    for (int i = 0; i < 3; ++i)
        if (offset[i] > maximum)
            return E_INVALIDARG;
    m_s.blackBalance = {offset[0], offset[1], offset[2]};
    return S_OK;
}

HRESULT SimCamera::BlackBalanceOnce(BlackBalanceCallback callback, void* context)
{
    return requestOnePush(OnePush::Black, reinterpret_cast<void*>(callback), context);
}

#define WRENLOX_INT_PROPERTY(Name, field, lo, hi, colourOnly)                                   \
    HRESULT SimCamera::Get##Name(int* value)                                                    \
    {                                                                                           \
        if (colourOnly && FAILED(checkColour()))                                                \
            return E_NOTIMPL;                                                                   \
        return readSetting(value, &CameraSettings::field);                                      \
    }                                                                                           \
    HRESULT SimCamera::Set##Name(int value)                                                     \
    {                                                                                           \
        if (colourOnly && FAILED(checkColour()))                                                \
            return E_NOTIMPL;                                                                   \
        if (!inRange(value, lo, hi))                                                            \
            return E_INVALIDARG;                                                                \
        return writeSetting(&CameraSettings::field, value);                                     \
    }

WRENLOX_INT_PROPERTY(Hue, hue, -180, 180, true)
WRENLOX_INT_PROPERTY(Saturation, saturation, 0, 255, true)
WRENLOX_INT_PROPERTY(Brightness, brightness, -64, 64, false)
WRENLOX_INT_PROPERTY(Contrast, contrast, -100, 100, false)
WRENLOX_INT_PROPERTY(Gamma, gamma, 20, 180, false)
WRENLOX_INT_PROPERTY(AntiFlicker, antiFlicker, 0, 2, false)
#undef WRENLOX_INT_PROPERTY

HRESULT SimCamera::GetChrome(int* grey)
{
    if (!grey)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    *grey = m_model.isMono() || m_s.grey ? 1 : 0;
    return S_OK;
}

HRESULT SimCamera::SetChrome(int grey)
{
    if (FAILED(checkColour()))
        return E_NOTIMPL;
    if (!inRange(grey, 0, 1))
        return E_INVALIDARG;
    bool changed;
    {
        std::lock_guard lock(m_mutex);
        changed = m_s.grey != (grey != 0);
        m_s.grey = grey != 0;
    }
    if (changed) {
        std::lock_guard callbacks(m_callbackMutex);
        if (m_chromeCallback)
            m_chromeCallback(m_chromeContext);
    }
    return S_OK;
}

HRESULT SimCamera::SetChromeCallback(ChromeCallback callback, void* context)
{
    return setCallback(m_chromeCallback, m_chromeContext, callback, context);
}

HRESULT SimCamera::GetNegative(int* on)
{
    return readSetting(on, &CameraSettings::negative);
}

HRESULT SimCamera::SetNegative(int on)
{
    return writeSetting(&CameraSettings::negative, on);
}

HRESULT SimCamera::SetLiveHistogramCallback(LiveHistogramCallback callback, void* context)
{
    return setCallback(m_liveHistogram, m_liveHistogramContext, callback, context);
}

HRESULT SimCamera::GetHFlip(int* on)
{
    return readSetting(on, &CameraSettings::hflip);
}

HRESULT SimCamera::SetHFlip(int on)
{
    return writeSetting(&CameraSettings::hflip, on);
}

HRESULT SimCamera::GetVFlip(int* on)
{
    return readSetting(on, &CameraSettings::vflip);
}

HRESULT SimCamera::SetVFlip(int on)
{
    return writeSetting(&CameraSettings::vflip, on);
}

// --- Region of interest and rectangles ---

HRESULT SimCamera::GetRoi(unsigned* x, unsigned* y, unsigned* width, unsigned* height)
{
    std::lock_guard lock(m_mutex);
    const auto& r = m_model.resolutions[m_s.resolution];
    const bool set = m_s.roiW && m_s.roiH;
    if (x)
        *x = set ? m_s.roiX : 0;
    if (y)
        *y = set ? m_s.roiY : 0;
    if (width)
        *width = set ? m_s.roiW : r.width;
    if (height)
        *height = set ? m_s.roiH : r.height;
    return S_OK;
}

HRESULT SimCamera::SetRoi(unsigned x, unsigned y, unsigned width, unsigned height)
{
    std::lock_guard lock(m_mutex);
    int oldW = 0, oldH = 0;
    DeliveredSize(m_model, m_s, false, oldW, oldH);
    const auto& r = m_model.resolutions[m_s.resolution];
    if (x == 0 && y == 0 && width == 0 && height == 0) {
        m_s.roiX = m_s.roiY = m_s.roiW = m_s.roiH = 0;
    } else {
        x &= ~1u;
        y &= ~1u;
        width = (width + 1) & ~1u;
        height = (height + 1) & ~1u;
        if (width < 16 || height < 16 || x >= r.width || y >= r.height || width > r.width - x || height > r.height - y)
            return E_INVALIDARG;
        if (width == r.width && height == r.height)
            m_s.roiX = m_s.roiY = m_s.roiW = m_s.roiH = 0;
        else {
            m_s.roiX = x;
            m_s.roiY = y;
            m_s.roiW = width;
            m_s.roiH = height;
        }
    }
    m_dark.reset();
    m_flat.reset();
    sizeMayHaveChanged(oldW, oldH);
    return S_OK;
}

#define WRENLOX_RECT_PROPERTY(Name, field, colourOnly)                                          \
    HRESULT SimCamera::Get##Name(CameraRect* rect)                                              \
    {                                                                                           \
        if (colourOnly && FAILED(checkColour()))                                                \
            return E_NOTIMPL;                                                                   \
        return readSetting(rect, &CameraSettings::field);                                       \
    }                                                                                           \
    HRESULT SimCamera::Set##Name(const CameraRect* rect)                                        \
    {                                                                                           \
        if (colourOnly && FAILED(checkColour()))                                                \
            return E_NOTIMPL;                                                                   \
        if (!rect)                                                                              \
            return E_POINTER;                                                                   \
        std::lock_guard lock(m_mutex);                                                          \
        const auto& r = m_model.resolutions[m_s.resolution];                                    \
        if (rect->left < 0 || rect->top < 0 || rect->right > int(r.width)                       \
            || rect->bottom > int(r.height) || rect->right - rect->left < 8                     \
            || rect->bottom - rect->top < 8)                                                    \
            return E_INVALIDARG;                                                                \
        m_s.field = *rect;                                                                      \
        return S_OK;                                                                            \
    }

WRENLOX_RECT_PROPERTY(WhiteBalanceRect, wbRect, true)
WRENLOX_RECT_PROPERTY(BlackBalanceRect, bbRect, false)
WRENLOX_RECT_PROPERTY(ExposureRect, aeRect, false)
#undef WRENLOX_RECT_PROPERTY

// --- Levels ---

HRESULT SimCamera::GetLevelRange(unsigned short low[4], unsigned short high[4])
{
    if (!m_model.has(kModelFlagLevelRange))
        return E_NOTIMPL;
    if (!low || !high)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    std::copy(m_s.levelLow.begin(), m_s.levelLow.end(), low);
    std::copy(m_s.levelHigh.begin(), m_s.levelHigh.end(), high);
    return S_OK;
}

HRESULT SimCamera::SetLevelRange(const unsigned short low[4], const unsigned short high[4])
{
    if (!m_model.has(kModelFlagLevelRange))
        return E_NOTIMPL;
    if (!low || !high)
        return E_POINTER;
    if (!ValidLevels(low, high))
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    std::copy(low, low + 4, m_s.levelLow.begin());
    std::copy(high, high + 4, m_s.levelHigh.begin());
    m_s.levelMode = 0;
    return S_OK;
}

HRESULT SimCamera::LevelRangeAuto()
{
    if (!m_model.has(kModelFlagLevelRange))
        return E_NOTIMPL;
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable())
        return E_FAIL;
    // The levels follow from the next frame; wait for it so a read afterwards
    // sees them.
    m_levelOnce = true;
    const auto until = Clock::now() + std::chrono::milliseconds(2000);
    while (m_levelOnce && Clock::now() < until) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        lock.lock();
    }
    return m_levelOnce ? E_FAIL : S_OK;
}

HRESULT SimCamera::GetLevelRangeV2(unsigned short* mode, CameraRect* area, unsigned short low[4],
                                   unsigned short high[4])
{
    if (!m_model.has(kModelFlagLevelRangeV2))
        return E_NOTIMPL;
    std::lock_guard lock(m_mutex);
    if (mode)
        *mode = m_s.levelMode;
    if (area)
        *area = m_s.aeRect;
    if (low)
        std::copy(m_s.levelLow.begin(), m_s.levelLow.end(), low);
    if (high)
        std::copy(m_s.levelHigh.begin(), m_s.levelHigh.end(), high);
    return S_OK;
}

HRESULT SimCamera::SetLevelRangeV2(unsigned short mode, const CameraRect*, const unsigned short low[4],
                                   const unsigned short high[4])
{
    if (!m_model.has(kModelFlagLevelRangeV2))
        return E_NOTIMPL;
    if (mode != 0 && mode != 1 && mode != 2 && mode != 0xFFFE)
        return E_INVALIDARG;
    if (low && high && !ValidLevels(low, high))
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    if (low && high) {
        std::copy(low, low + 4, m_s.levelLow.begin());
        std::copy(high, high + 4, m_s.levelHigh.begin());
    }
    if (mode == 1) {
        m_levelOnce = true;
        m_s.levelMode = 0;
    } else {
        m_s.levelMode = mode;
    }
    return S_OK;
}

// --- Cooling, fan and heater ---

void SimCamera::updateTemperature()
{
    const auto now = Clock::now();
    const double dt = std::chrono::duration<double>(now - m_temperatureTime).count();
    m_temperatureTime = now;
    const bool cooling = m_model.has(kModelFlagTec) && (m_s.tecOn || !m_model.has(kModelFlagTecOnOff));
    double target = 25.0;
    if (cooling)
        target = std::max(m_model.has(kModelFlagTecOnOff) ? m_s.targetTemperature / 10.0 : 0.0, 25.0 - 45.0);
    // The sensor approaches its target with a time constant of a few seconds.
    m_temperatureC += (target - m_temperatureC) * (1.0 - std::exp(-dt / 4.0));
}

HRESULT SimCamera::GetTemperature(short* temperature)
{
    if (!m_model.has(kModelFlagGetTemperature))
        return E_NOTIMPL;
    if (!temperature)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    updateTemperature();
    *temperature = short(std::lround(m_temperatureC * 10.0));
    return S_OK;
}

HRESULT SimCamera::GetTargetTemperature(short* temperature)
{
    if (!m_model.has(kModelFlagTecOnOff))
        return E_NOTIMPL;
    return readSetting(temperature, &CameraSettings::targetTemperature);
}

HRESULT SimCamera::SetTargetTemperature(short temperature)
{
    if (!m_model.has(kModelFlagTecOnOff))
        return E_NOTIMPL;
    if (!inRange<short>(temperature, -300, 400))
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    updateTemperature();
    m_s.targetTemperature = temperature;
    return S_OK;
}

HRESULT SimCamera::GetTecOn(int* on)
{
    if (!m_model.has(kModelFlagTecOnOff))
        return E_NOTIMPL;
    return readSetting(on, &CameraSettings::tecOn);
}

HRESULT SimCamera::SetTecOn(int on)
{
    if (!m_model.has(kModelFlagTecOnOff))
        return E_NOTIMPL;
    std::lock_guard lock(m_mutex);
    updateTemperature();
    m_s.tecOn = on != 0;
    return S_OK;
}

HRESULT SimCamera::GetFanSpeed(unsigned short* speed)
{
    if (!m_model.has(kModelFlagFan))
        return E_NOTIMPL;
    return readSetting(speed, &CameraSettings::fanSpeed);
}

HRESULT SimCamera::SetFanSpeed(unsigned short speed)
{
    if (!m_model.has(kModelFlagFan))
        return E_NOTIMPL;
    if (speed > m_model.fanMaxSpeed)
        return E_INVALIDARG;
    return writeSetting(&CameraSettings::fanSpeed, speed);
}

int SimCamera::GetFanMaxSpeed()
{
    return m_model.has(kModelFlagFan) ? m_model.fanMaxSpeed : 0;
}

// --- Dark and flat field ---

HRESULT SimCamera::startFieldCapture(bool dark)
{
    std::lock_guard lock(m_mutex);
    const int index = dark ? 0 : 1;
    if (m_fieldTarget[index] <= 0 || !m_thread.joinable())
        return E_FAIL;
    m_fieldCapturing = index;
    m_fieldDone = 0;
    m_fieldSum = FieldData{};
    return S_OK;
}

HRESULT SimCamera::CaptureDarkField() { return startFieldCapture(true); }
HRESULT SimCamera::CaptureFlatField() { return startFieldCapture(false); }

HRESULT SimCamera::importField(const char16_t* path, bool dark)
{
    if (!path)
        return E_POINTER;
    FieldData field;
    const int read = ReadFieldFile(PathFromUtf16(path), dark, field);
    if (read < 0)
        return kFileNotFound;
    if (read == 0)
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    int w = 0, h = 0;
    int channels = m_model.isMono() ? 1 : 3;
    // The window the field must fit: the delivered size before rotation.
    CameraSettings upright = m_s;
    upright.rotation = 0;
    DeliveredSize(m_model, upright, false, w, h);
    if (!field.fits(w, h, channels))
        return E_INVALIDARG;
    (dark ? m_dark : m_flat) = std::make_shared<const FieldData>(std::move(field));
    (dark ? m_s.dfcOn : m_s.ffcOn) = true;
    return S_OK;
}

HRESULT SimCamera::exportField(const char16_t* path, bool dark)
{
    if (!path)
        return E_POINTER;
    std::shared_ptr<const FieldData> field;
    {
        std::lock_guard lock(m_mutex);
        field = dark ? m_dark : m_flat;
    }
    if (!field)
        return E_FAIL;
    return WriteFieldFile(PathFromUtf16(path), *field, dark) ? S_OK : E_FAIL;
}

HRESULT SimCamera::ImportDarkField(const char16_t* path) { return importField(path, true); }
HRESULT SimCamera::ExportDarkField(const char16_t* path) { return exportField(path, true); }
HRESULT SimCamera::ImportFlatField(const char16_t* path) { return importField(path, false); }
HRESULT SimCamera::ExportFlatField(const char16_t* path) { return exportField(path, false); }

// --- Trigger and input/output lines ---

HRESULT SimCamera::IoControl(unsigned line, unsigned type, int value, int* out)
{
    const int lines = m_model.ioLines;
    if (lines == 0)
        return E_NOTIMPL;
    if (line >= unsigned(std::max(lines, 1)))
        return E_INVALIDARG;
    struct Range
    {
        unsigned type;
        int lo, hi;
    };
    static constexpr Range ranges[] = {
        {4, 0, 1}, {8, 0, 1}, {10, 0, 1}, {12, 0, 20000}, {14, 0, 5}, {16, 0, 5000000}, {18, 1, 65534},
        {20, 0, 2}, {22, 1, 1023}, {24, 0, 0}, {30, 0, 2}, {32, 0, 3}, {34, 0, 1}, {36, 0, 5000000},
        {38, 0, 5000000}, {40, 0, 7}, {42, 0, 1}, {44, 0, 4}, {46, 0, 1}, {48, 0, 1}, {50, 0, 65535},
        {52, 0, 65535},
    };
    std::lock_guard lock(m_mutex);
    const unsigned key = line << 8 | (type & ~1u);
    if (type & 1) {
        if (!out)
            return E_POINTER;
        if (type == 1) {
            *out = line == 0 ? 1 : line == 1 ? 2 : 3;
            return S_OK;
        }
        const unsigned writeType = type + 1;
        if (std::none_of(std::begin(ranges), std::end(ranges), [&](const Range& r) { return r.type == writeType; }))
            return E_NOTIMPL;
        auto it = m_s.io.find(line << 8 | writeType);
        int defaultValue = writeType == 22 ? 1 : writeType == 34 ? 1 : writeType == 52 ? 0 : 0;
        if (writeType == 18)
            defaultValue = m_s.framesPerTrigger;
        *out = it == m_s.io.end() ? defaultValue : it->second;
        return S_OK;
    }
    auto r = std::find_if(std::begin(ranges), std::end(ranges), [&](const Range& x) { return x.type == type; });
    if (r == std::end(ranges))
        return E_NOTIMPL;
    if (!inRange(value, r->lo, r->hi))
        return E_INVALIDARG;
    if (type == 24) {
        m_s.io.erase(line << 8 | 22);
        return S_OK;
    }
    if (type == 18)
        m_s.framesPerTrigger = value;
    if (type == 42 && value == 0)
        m_uart.clear();
    m_s.io[key] = value;
    return S_OK;
}

HRESULT SimCamera::GetTriggerTimeout(unsigned* percent, unsigned* extraMs, unsigned* minimumMs)
{
    if (!m_model.has(kModelFlagsTrigger))
        return E_NOTIMPL;
    if (!percent || !extraMs || !minimumMs)
        return E_POINTER;
    // The caller's figures suit the simulated readout; keep them.
    return S_OK;
}

HRESULT SimCamera::GetFramesPerTrigger(unsigned short* frames)
{
    if (!m_model.has(kModelFlagsTrigger))
        return E_NOTIMPL;
    return readSetting(frames, &CameraSettings::framesPerTrigger);
}

int SimCamera::NeedsSingleTriggers()
{
    return m_model.has(kModelFlagTriggerSingle) ? 1 : 0;
}

// --- Focus, speed and sampling ---

HRESULT SimCamera::GetFocusRange(FocusRange* range)
{
    if (!m_model.has(kModelFlagFocusMotor))
        return E_NOTIMPL;
    if (!range)
        return E_POINTER;
    range->greatest = m_model.focus[1];
    range->smallest = m_model.focus[0];
    range->step = 1;
    range->distanceAtGreatestUm = m_model.focus[4];
    range->distanceAtSmallestUm = m_model.focus[3];
    range->defaultPosition = m_model.focus[2];
    range->reserved = 0;
    return S_OK;
}

HRESULT SimCamera::GetSpeed(unsigned short* speed)
{
    return readSetting(speed, &CameraSettings::speed);
}

HRESULT SimCamera::SetSpeed(unsigned short speed)
{
    if (speed > m_model.maxSpeed)
        return E_INVALIDARG;
    return writeSetting(&CameraSettings::speed, speed);
}

int SimCamera::GetMaxSpeed()
{
    return m_model.maxSpeed;
}

HRESULT SimCamera::GetSampleMode(int* mode)
{
    if (!m_model.has(kModelFlagBinSkip))
        return E_NOTIMPL;
    return readSetting(mode, &CameraSettings::sampleMode);
}

HRESULT SimCamera::SetSampleMode(int mode)
{
    if (!m_model.has(kModelFlagBinSkip))
        return E_NOTIMPL;
    if (!inRange(mode, 0, 1))
        return E_INVALIDARG;
    return writeSetting(&CameraSettings::sampleMode, mode);
}

// --- Service ---

HRESULT SimCamera::ExportSettings(const char16_t* path)
{
    if (!path)
        return E_POINTER;
    CameraSettings copy;
    {
        std::lock_guard lock(m_mutex);
        copy = m_s;
        if (path[0] == u'*' && path[1] == 0) {
            std::array<std::uint8_t, kPresetBlockSize> block{};
            WritePresetBlock(copy, block.data());
            m_settingsMemory.assign(block.begin(), block.end());
            return S_OK;
        }
    }
    const auto file = PathFromUtf16(path);
    if (file.empty())
        return E_INVALIDARG;
    auto ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::string text = ext == ".json" ? SettingsToJson(m_model, copy) : SettingsToIni(m_model, copy);
    return WriteFileAtomically(file, text.data(), text.size()) ? S_OK : E_FAIL;
}

HRESULT SimCamera::ReadBytes(unsigned offset, void* buffer, unsigned length)
{
    if (!buffer)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    if (offset >= m_settingsMemory.size())
        return E_INVALIDARG;
    const unsigned count = std::min<unsigned>(length, unsigned(m_settingsMemory.size()) - offset);
    std::memcpy(buffer, m_settingsMemory.data() + offset, count);
    return HRESULT(count);
}

HRESULT SimCamera::VendorRequest(int, unsigned char request, int direction, unsigned short value,
                                 unsigned short index, void* buffer, unsigned length, unsigned* transferred)
{
    if (direction != 0 && direction != 1)
        return E_INVALIDARG;
    if (length > 4096 || (length && !buffer))
        return E_INVALIDARG;
    if (direction == 1) {
        // The simulated firmware answers with a pattern made of the request.
        auto* bytes = static_cast<unsigned char*>(buffer);
        for (unsigned i = 0; i < length; ++i)
            bytes[i] = (unsigned char)(request + value + index + i);
    }
    if (transferred)
        *transferred = length;
    return S_OK;
}

HRESULT SimCamera::SetAdOffset(short offset)
{
    if (offset != -32768 && !inRange<short>(offset, -255, 255))
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    m_adOffset = offset == -32768 ? 0 : offset;
    return S_OK;
}

// --- Companion interfaces ---

HRESULT SimCamera::GetModeExposureTime(int mode, unsigned* us)
{
    if (mode != 0 && mode != 1)
        return E_INVALIDARG;
    if (!us)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    *us = m_s.exposureUs[mode];
    return S_OK;
}

HRESULT SimCamera::SetModeExposureTime(int mode, unsigned us)
{
    if (mode != 0 && mode != 1)
        return E_INVALIDARG;
    if (!inRange(us, m_model.exposureMin, m_model.exposureMax))
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    m_s.exposureUs[mode] = us;
    return S_OK;
}

HRESULT SimCamera::SetHistogramCallback(HistogramCallback callback, void* context, int flags)
{
    return setCallback(m_histogram, m_histogramContext, flags ? callback : nullptr, flags ? context : nullptr);
}

int SimCamera::GetPresetCount()
{
    std::lock_guard lock(m_mutex);
    return int(m_presets.size());
}

HRESULT SimCamera::GetPresetModelName(char16_t name[64])
{
    if (!name)
        return E_POINTER;
    std::fill(name, name + 64, u'\0');
    const auto& n = m_model.name16;
    std::copy(n.begin(), n.begin() + std::min<std::size_t>(n.size(), 63), name);
    return S_OK;
}

HRESULT SimCamera::GetPreset(unsigned index, void* record)
{
    if (!record)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    if (index >= m_presets.size())
        return E_INVALIDARG;
    std::memcpy(record, m_presets[index].data(), kCameraPresetSize);
    return S_OK;
}

HRESULT SimCamera::SavePreset(const char16_t* name)
{
    if (!name || !*name)
        return -2;
    std::u16string n(name);
    if (n.size() > 127)
        n.resize(127);
    std::lock_guard lock(m_mutex);
    for (const auto& p : m_presets)
        if (std::u16string(reinterpret_cast<const char16_t*>(p.data())) == n)
            return -3;
    if (m_presets.size() >= kMaxPresets)
        return -1;
    std::array<std::uint8_t, kCameraPresetSize> record{};
    for (std::size_t i = 0; i < n.size(); ++i) {
        record[2 * i] = std::uint8_t(n[i] & 0xFF);
        record[2 * i + 1] = std::uint8_t(n[i] >> 8);
    }
    WritePresetBlock(m_s, record.data() + kCameraPresetNameBytes);
    m_presets.push_back(record);
    return S_OK;
}

HRESULT SimCamera::LoadPreset(int index)
{
    std::lock_guard lock(m_mutex);
    int oldW = 0, oldH = 0;
    DeliveredSize(m_model, m_s, false, oldW, oldH);
    if (index == -1) {
        const int trigger = m_s.triggerMode;
        m_s.resetToFactory(m_model);
        m_s.triggerMode = trigger;
        sizeMayHaveChanged(oldW, oldH);
        return S_OK;
    }
    if (index < 0 || unsigned(index) >= m_presets.size())
        return E_INVALIDARG;
    if (!ReadPresetBlock(m_presets[std::size_t(index)].data() + kCameraPresetNameBytes, m_model, m_s))
        return E_FAIL;
    return S_OK;
}

HRESULT SimCamera::OverwritePreset(unsigned index)
{
    std::lock_guard lock(m_mutex);
    if (index >= m_presets.size())
        return E_INVALIDARG;
    WritePresetBlock(m_s, m_presets[index].data() + kCameraPresetNameBytes);
    return S_OK;
}

HRESULT SimCamera::SetPresets(const void* records, unsigned count)
{
    if (count && !records)
        return E_POINTER;
    if (count > kMaxPresets)
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    m_presets.assign(count, {});
    for (unsigned i = 0; i < count; ++i) {
        std::memcpy(m_presets[i].data(), static_cast<const std::uint8_t*>(records) + std::size_t(i) * kCameraPresetSize,
                    kCameraPresetSize);
        // A name always ends inside its field.
        m_presets[i][kCameraPresetNameBytes - 2] = m_presets[i][kCameraPresetNameBytes - 1] = 0;
    }
    return S_OK;
}

int SimCamera::GetStillResolutionCount()
{
    return int(m_model.stills.size());
}

HRESULT SimCamera::GetStillResolution(unsigned* index)
{
    return readSetting(index, &CameraSettings::stillResolution);
}

HRESULT SimCamera::SetStillResolution(unsigned index)
{
    if (index >= m_model.stills.size())
        return E_INVALIDARG;
    return writeSetting(&CameraSettings::stillResolution, index);
}

HRESULT SimCamera::GetStillResolutionSize(unsigned index, int* width, int* height)
{
    return SizeAt(m_model.stills, index, width, height);
}

HRESULT SimCamera::GetStillSize(int* width, int* height)
{
    if (!width || !height)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    DeliveredSize(m_model, m_s, true, *width, *height);
    return S_OK;
}

HRESULT SimCamera::GetRevisionDate(char date[64])
{
    if (!date)
        return E_POINTER;
    std::memset(date, 0, 64);
    std::strcpy(date, "20210415");
    return S_OK;
}

HRESULT SimCamera::GetSerialNumber(char serial[32])
{
    if (!serial)
        return E_POINTER;
    std::memset(serial, 0, 32);
    unsigned hash = 2166136261u;
    for (char c : m_id)
        hash = (hash ^ unsigned(std::uint8_t(c))) * 16777619u;
    std::snprintf(serial, 32, "WX%08X", hash);
    return S_OK;
}

HRESULT SimCamera::St4Pulse(int direction, int milliseconds)
{
    std::lock_guard lock(m_mutex);
    if (direction == 4 && milliseconds == 0) {
        m_st4Until = Clock::now();
        return S_OK;
    }
    if (!inRange(direction, 0, 3) || !inRange(milliseconds, 1, 60000))
        return E_INVALIDARG;
    m_st4Until = Clock::now() + std::chrono::milliseconds(milliseconds);
    return S_OK;
}

int SimCamera::St4IsIdle()
{
    std::lock_guard lock(m_mutex);
    return Clock::now() >= m_st4Until ? 1 : 0;
}

// --- Serial port: what goes out comes straight back (a loop-back plug) ---

bool SimCamera::uartEnabled() const
{
    // The port is switched on through line 0's input/output control.
    auto enabled = m_s.io.find(0u << 8 | 42u);
    return enabled != m_s.io.end() && enabled->second != 0;
}

int SimCamera::UartWrite(const unsigned char* data, int length)
{
    if (!m_model.sequencer)
        return E_NOTIMPL;
    if (length < 0 || (length && !data))
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    if (!uartEnabled())
        return E_FAIL;
    if (m_uart.size() + std::size_t(length) > 4096)
        return E_FAIL;
    m_uart.insert(m_uart.end(), data, data + length);
    return length;
}

int SimCamera::UartRead(unsigned char* buffer, int length)
{
    if (!m_model.sequencer)
        return E_NOTIMPL;
    if (length < 0 || (length && !buffer))
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    if (!uartEnabled())
        return E_FAIL;
    int count = 0;
    while (count < length && !m_uart.empty()) {
        buffer[count++] = m_uart.front();
        m_uart.pop_front();
    }
    return count;
}

} // namespace wrenlox

namespace wrenlox {

HRESULT SimCamera::SetName(const char* name)
{
    if (!name || !*name || std::strlen(name) > 255)
        return E_INVALIDARG;
    SetDeviceName(m_id, name);
    return S_OK;
}

} // namespace wrenlox
