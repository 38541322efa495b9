#include "libs/wrenlox/SimCamera.h"

#include "libs/wrenlox/DeviceNames.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace wrenlox {

using namespace camsdk;
// The stream paces its frames and its trigger input in real time; what the
// frames show and when they were taken follow the camera's clock.
using StreamClock = std::chrono::steady_clock;

namespace {

// HRESULTs of the Windows errors a camera reports on its line: the device was
// unplugged, another program holds it, a frame arrived short or failed its check.
constexpr HRESULT kNotConnected = HRESULT(0x8007048F);
constexpr HRESULT kBusy = HRESULT(0x800700AA);
constexpr HRESULT kShortFrame = HRESULT(0x80070026);
constexpr HRESULT kDamagedFrame = HRESULT(0x80070017);

CameraSettings FactorySettings(const ModelSpec& model)
{
    CameraSettings s;
    s.resetToFactory(model);
    return s;
}


} // namespace

SimCamera::SimCamera(const ModelSpec& model, std::string id, std::shared_ptr<const SceneTexture> scene,
                     std::shared_ptr<const SimClock> clock)
    : m_model(model)
    , m_id(std::move(id))
    , m_line(LineOf(m_id))
    , m_scene(std::move(scene))
    , m_clock(clock ? std::move(clock) : SimClock::steady())
    , m_motion(SceneMotion::fromEnvironment())
    , m_moving(m_motion.kind == SceneMotionKind::Drift)
    , m_s(FactorySettings(model))
    , m_feedback(model)
    , m_thermal(model, *m_clock)
    , m_presets(m_s)
    , m_ports(model, *m_clock)
{
    m_loseEvery = model.loseTrigger;
    m_loseSilently = model.loseSilently;
    // WRENLOX_LOSE_TRIGGER="n" or "n,silent" loses every n-th software trigger of
    // any model, for runs that have no catalogue of their own.
    if (const char* lose = std::getenv("WRENLOX_LOSE_TRIGGER"); lose && *lose) {
        const std::string text(lose);
        m_loseEvery = std::max(0, std::atoi(text.c_str()));
        m_loseSilently = text.find("silent") != std::string::npos;
    }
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
    else if (iid == kIidCameraPresets && m_model.presets)
        found = static_cast<ICameraPresets*>(&m_presetsInterface);
    else if (iid == kIidCameraStillResolution && !m_model.stills.empty())
        found = static_cast<ICameraStillResolution*>(&m_stillInterface);
    else if (iid == kIidCameraRevision && !m_model.revision.empty())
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
    // A model of the catalogue may stand for a camera that cannot start.
    if (m_model.startFailure != 0)
        return HRESULT(m_model.startFailure);
    if (m_line->unplugged)
        return kNotConnected;
    if (m_line->busy)
        return kBusy;
    m_eventCallback = callback;
    m_eventContext = context;
    m_stopRequested = false;
    m_paused = false;
    m_sequence = 0;
    m_ready = {};
    m_still.fresh = false;
    m_reportedMaxRate = m_model.has(kModelFlagPrecise) ? PreciseMaxRate(m_model, m_s) : 0;
    m_streamStart = m_clock->now();
    m_triggers.armInput(StreamClock::now());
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
    m_triggers.cancel();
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
HRESULT SimCamera::pullFrame(FrameSlot& slot, void* buffer, int bits, int rowPitch, FrameInfo* info)
{
    std::shared_ptr<const Frame> frame;
    {
        std::lock_guard lock(m_mutex);
        if (!slot.frame)
            return E_FAIL;
        if (!slot.fresh && buffer)
            return S_FALSE;
        frame = slot.frame;
        if (buffer)
            slot.fresh = false;
        if (slot.damage != S_OK)
            return slot.damage;
    }
    if (info)
        *info = frame->info;
    if (buffer && !CopyFrame(*frame, buffer, bits, rowPitch))
        return E_INVALIDARG;
    return S_OK;
}

HRESULT SimCamera::PullImage(void* buffer, int bits, int rowPitch, FrameInfo* info)
{
    return pullFrame(m_ready, buffer, bits, rowPitch, info);
}

HRESULT SimCamera::PullStillImage(void* buffer, int bits, int rowPitch, FrameInfo* info)
{
    return pullFrame(m_still, buffer, bits, rowPitch, info);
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
    std::lock_guard lock(m_mutex);
    ++m_triggerCalls[count];
    if (!m_model.has(kModelFlagsTrigger))
        return E_NOTIMPL;
    if (m_s.triggerMode == 0)
        return E_FAIL;
    if (count != 0 && count != 0xFFFF && m_loseEvery > 0 && ++m_softwareTriggers % unsigned(m_loseEvery) == 0) {
        // This trigger is lost: no frame comes; the stream thread reports it.
        if (!m_loseSilently) {
            ++m_lostEvents;
            m_wake.notify_all();
        }
        return S_OK;
    }
    m_triggers.request(count);
    m_wake.notify_all();
    return S_OK;
}

unsigned SimCamera::TriggerCalls(unsigned short count) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_triggerCalls.find(count);
    return it == m_triggerCalls.end() ? 0 : it->second;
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
        fps = std::min(fps, PreciseMaxRate(m_model, m_s) / 10.0);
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

// Waits until the next video frame is due: its time has come (free running) or
// a trigger asks for it (trigger mode). Returns false when the loop is to look
// again (paused, woken early, nothing owed); a still request ends the wait at once.
bool SimCamera::waitForNextFrame(std::unique_lock<std::mutex>& lock, StreamClock::time_point& next)
{
    if (m_s.triggerMode == 0) {
        m_wake.wait_until(lock, next, [&] { return m_stopRequested || m_stillRequest >= 0; });
        if (m_stopRequested || m_stillRequest >= 0)
            return true;
        if (m_paused) {
            next = StreamClock::now() + std::chrono::milliseconds(20);
            return false;
        }
        return StreamClock::now() >= next;
    }
    const bool external = m_s.triggerMode >= 2;
    const auto wakeAt = external ? m_triggers.nextInputPulse() : StreamClock::now() + std::chrono::seconds(1);
    m_wake.wait_until(lock, std::max(next, wakeAt), [&] {
        return m_stopRequested || m_stillRequest >= 0 || m_s.triggerMode == 0 || m_lostEvents > 0
            || (!m_paused && m_triggers.owesFrames() && StreamClock::now() >= next);
    });
    if (m_stopRequested || m_stillRequest >= 0)
        return true;
    if (m_s.triggerMode == 0)
        return false;
    if (m_lostEvents > 0) {
        --m_lostEvents;
        lock.unlock();
        emitEvent(kCameraEventTriggerNoFrame, 0);
        lock.lock();
        return false;
    }
    const auto now = StreamClock::now();
    if (external) // a pulse on the simulated trigger input asks for a burst of frames
        m_triggers.takeInputPulse(now, m_s.framesPerTrigger);
    if (m_paused || !m_triggers.owesFrames() || now < next)
        return false;
    m_triggers.consume();
    return true;
}

void SimCamera::run()
{
    std::unique_lock lock(m_mutex);
    auto next = StreamClock::now();
    while (!m_stopRequested) {
        if (const int failure = lineFailure()) {
            // A camera off its line says so once and delivers nothing more until
            // the caller stops it.
            lock.unlock();
            emitEvent(failure, 0);
            lock.lock();
            m_wake.wait(lock, [&] { return m_stopRequested; });
            break;
        }
        if (m_stillRequest < 0 && !waitForNextFrame(lock, next))
            continue;
        if (m_stopRequested)
            break;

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
        } else {
            m_triggers.applySequencerStep(m_s, rq.settings);
        }
        rq.still = still;
        rq.moving = m_moving;
        rq.motion = still ? SceneMotionKind::Still : m_motion.kind;
        if (m_motion.kind == SceneMotionKind::Pan && m_scene) {
            const PanOffset pan = PanOffsetAt(m_sequence, m_motion.panStep, m_scene->width(), m_scene->height());
            rq.panX = pan.x;
            rq.panY = pan.y;
        } else if (m_motion.kind == SceneMotionKind::Focus && m_scene) {
            rq.focusCentre = FocusBandCentre(m_sequence, m_motion.focusFrames, m_scene->height());
        }
        if (m_model.has(kModelFlagFocusMotor))
            rq.defocus = LensDefocus(rq.settings.focusPosition, m_model.bestFocus(), m_model.focus[1] - m_model.focus[0]);
        rq.seconds = std::chrono::duration<double>(m_clock->now() - m_streamStart).count();
        rq.seed = m_sequence + 1;
        rq.keepWindow = !still && m_fields.capturing();
        // A field capture sees what the user was asked to show: the covered lens
        // for a dark field, an even bright field for a flat field.
        if (rq.keepWindow)
            rq.view = m_fields.capturingDark() ? SceneView::LensCovered : SceneView::EvenField;
        rq.sensorCelsius = m_model.has(kModelFlagTec) ? m_thermal.tenths(m_s) / 10.0 : kAmbientCelsius;
        const std::shared_ptr<const FieldData> dark = m_fields.field(true), flat = m_fields.field(false);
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
            rendered.frame.info.shutterSequence = m_triggers.takeFrameNumber();
            rendered.frame.info.flags |= kFrameInfoShutterSequence;
        }
        afterFrame(rendered, still);
        auto frame = std::make_shared<const Frame>(std::move(rendered.frame));
        if (still) {
            m_still = {frame, true};
            m_stillRequest = -1;
        } else {
            m_ready = {frame, true, frameDamage()}; // an unpulled frame is simply replaced
            // The next frame is due one interval after this one was: the time the
            // render took is part of the interval, not added to it. A camera that
            // fell behind delivers at once instead of catching up in a burst.
            const auto now = StreamClock::now();
            next = m_s.triggerMode == 0 ? std::max(next + std::chrono::microseconds(interval), now)
                                        : now + std::chrono::microseconds(interval);
        }
        lock.unlock();

        emitEvent(still ? kCameraEventStillImage : kCameraEventImage, 0);
        lock.lock();
    }
}

int SimCamera::lineFailure()
{
    if (m_line->unplugged)
        return kCameraEventDisconnected;
    int timeout = int(LineFault::FrameTimeout);
    if (m_line->pending.compare_exchange_strong(timeout, int(LineFault::Replug)))
        return kCameraEventNoFrameTimeout;
    return 0;
}

HRESULT SimCamera::frameDamage()
{
    for (const auto& [fault, result] : {std::pair{LineFault::ShortFrame, kShortFrame},
                                       std::pair{LineFault::DamagedFrame, kDamagedFrame}}) {
        int expected = int(fault);
        if (m_line->pending.compare_exchange_strong(expected, int(LineFault::Replug)))
            return result;
    }
    return S_OK;
}

// What a fresh video frame's measurements change, then the callbacks and events
// that report it. Lock held on entry and exit; callbacks run with it released.
void SimCamera::afterFrame(const RenderResult& r, bool still)
{
    if (still)
        return;
    const auto& meas = r.measurements;
    const FieldCorrection::Progress field = m_fields.addFrame(r.window);
    const FrameFeedback::Outcome fed = m_feedback.apply(meas, m_s);
    // The greatest frame rate follows the bandwidth and the sample depth: the
    // stream reports a new range once, after the next frame it delivers.
    bool rateRangeChanged = false;
    if (m_model.has(kModelFlagPrecise)) {
        const int maxRate = PreciseMaxRate(m_model, m_s);
        rateRangeChanged = maxRate != m_reportedMaxRate;
        m_reportedMaxRate = maxRate;
    }

    m_mutex.unlock();
    {
        std::lock_guard callbacks(m_callbackMutex);
        if (fed.exposureChanged && m_exposureCallback)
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
        using OnePush = FrameFeedback::OnePush;
        if (fed.push == OnePush::TempTint && fed.pushCallback)
            reinterpret_cast<TempTintCallback>(fed.pushCallback)(fed.temperature, fed.tint, fed.pushContext);
        else if (fed.push == OnePush::Gains && fed.pushCallback)
            reinterpret_cast<WhiteBalanceGainCallback>(fed.pushCallback)(fed.gains, fed.pushContext);
        else if (fed.push == OnePush::Black && fed.pushCallback)
            reinterpret_cast<BlackBalanceCallback>(fed.pushCallback)(fed.offsets, fed.pushContext);
    }
    if (field.event)
        emitEvent(field.event, field.value);
    if (fed.continuousLevelsChanged)
        emitEvent(kCameraEventLevelRange, 0);
    if (fed.focusPosition >= 0)
        emitEvent(kCameraEventFocusPosition, fed.focusPosition);
    if (rateRangeChanged)
        emitEvent(kCameraEventFrameRateRange, 0);
    m_mutex.lock();
}

HRESULT SimCamera::SetName(const char* name)
{
    if (!name || !*name || std::strlen(name) > 255)
        return E_INVALIDARG;
    if (!IsDevicePresent(m_id))
        return kNotConnected;
    SetDeviceName(m_id, name);
    return S_OK;
}

} // namespace wrenlox
