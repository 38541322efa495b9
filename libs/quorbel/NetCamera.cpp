/*
 * Simulates a network camera whose stream thread renders frames from the current parameters. For
 * each streamed frame the parameters become render settings, the frame is rendered, the automatic
 * functions correct the parameters for the next one, and the frame is kept as the newest before
 * the event callback is told; the receiver then fetches it with pull(). Stills take a turn in the
 * same loop but go straight to their own callback. One mutex guards parameters, callbacks and the
 * newest frame, and is released while rendering and calling back. capture() needs a started
 * stream, and stop() joins the thread before it clears the callbacks.
 */
#include "libs/quorbel/NetCamera.h"

#include "libs/quorbel/Bgr24Image.h"
#include "libs/wrenlox/SceneTexture.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace quorbel {

using namespace camsdk;
using Clock = std::chrono::steady_clock;

namespace {
// Failure codes for the caller: the first two come from start(), the other two from pull().
constexpr int kNotConnected = int(0x8007048Fu);
constexpr int kBusy = int(0x800700AAu);
constexpr int kShortFrame = int(0x80070026u);
constexpr int kDamagedFrame = int(0x80070017u);
// How long the SDK waits for a frame of a running stream before it gives the
// camera up as disconnected.
constexpr auto kLinkTimeout = std::chrono::milliseconds(2000);
constexpr int kDarkOffset = 3; // the camera's own black offset in 8-bit steps
constexpr std::uint32_t kJpegCompression = 0x4745504a; // "JPEG"

// The manager must stay the first member: libjpeg knows only a pointer to it, and OnJpegError
// casts that pointer back to the whole struct to find the jump target.
struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which would end the process. An error_exit handler must not
// return, so it jumps back into EncodeJpeg.
void OnJpegError(j_common_ptr codec)
{
    std::longjmp(reinterpret_cast<JpegError*>(codec->err)->jump, 1);
}

// Bottom-up BGR rows as a JPEG stream, as the 4K camera sends its stills; empty
// when the encoder fails.
std::vector<std::uint8_t> EncodeJpeg(const std::uint8_t* rows, int width, int height, std::size_t stride)
{
    jpeg_compress_struct codec{};
    JpegError error{};
    codec.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    unsigned char* stream = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> out;
    if (setjmp(error.jump) == 0) {
        jpeg_create_compress(&codec);
        // With a null buffer libjpeg allocates the output and enlarges it as needed; the memory is
        // the caller's to release with free.
        jpeg_mem_dest(&codec, &stream, &size);
        codec.image_width = JDIMENSION(width);
        codec.image_height = JDIMENSION(height);
        codec.input_components = 3;
        // The rows are already in BGR order, so libjpeg-turbo's extended colour space saves
        // swapping the channels.
        codec.in_color_space = JCS_EXT_BGR;
        jpeg_set_defaults(&codec);
        jpeg_set_quality(&codec, 92, TRUE);
        jpeg_start_compress(&codec, TRUE);
        while (codec.next_scanline < codec.image_height) {
            // JPEG runs from the top down and the rows from the bottom up: scanline 0 of a
            // 960-line image is read from row 959. The cast is there because the library takes
            // non-const rows, though it only reads them here.
            auto* row = const_cast<JSAMPLE*>(rows + stride * std::size_t(height - 1 - int(codec.next_scanline)));
            jpeg_write_scanlines(&codec, &row, 1);
        }
        jpeg_finish_compress(&codec);
        out.assign(stream, stream + size);
    }
    jpeg_destroy_compress(&codec);
    std::free(stream);
    return out;
}
} // namespace

// The model is held by reference and must outlive the camera. The link is looked up by the
// camera's id, so the fault state belongs to that id and not to this object. Without a scene the
// camera can still be built, but start() refuses it.
NetCamera::NetCamera(const NetModel& model)
    : m_model(model)
    , m_scene(wrenlox::SceneTexture::forModel(model.sensor))
    , m_line(wrenlox::LineOf(NetCameraId(model)))
{
    // Entries the model does not offer get their default too, so settingsFromParameters() can read
    // them without asking whether they exist.
    for (int id = 0; id < kNetParamCount; ++id)
        m_params[std::size_t(id)] = model.info.params[id].defaultValue;
}

NetCamera::~NetCamera()
{
    stop();
}

int NetCamera::getPara(int id, int* value)
{
    if (!value)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    // These ids are answered before the range check because they are not entries of the parameter
    // table. They report the current state that run() leaves out of a still.
    switch (id) {
    // What the receiver of a still must still apply itself.
    case kNetStillGrey: *value = m_params[kNetChrome]; return 0;
    // A model has its flips either in the dedicated calls or in the parameters; the value is taken
    // from the one that applies, as settingsFromParameters() does.
    case kNetStillVFlip: *value = m_model.info.vflipCalls ? m_vflip : m_params[kNetVFlip]; return 0;
    case kNetStillHFlip: *value = m_model.info.hflipCalls ? m_hflip : m_params[kNetHFlip]; return 0;
    case kNetStillNegative: *value = m_negative; return 0;
    default: break;
    }
    if (id < 0 || id >= kNetParamCount || m_model.info.params[id].fixed)
        return E_NOTIMPL;
    *value = m_params[std::size_t(id)];
    return 0;
}

int NetCamera::putPara(int id, int value)
{
    // The autofocus state can be read but not set: automatics() alone changes it after
    // construction.
    if (id < 0 || id >= kNetParamCount || m_model.info.params[id].fixed || id == kNetAfState)
        return E_NOTIMPL;
    const NetParamEntry& e = m_model.info.params[id];
    // A value out of range is refused, not clamped: with a gain range of 100 to 1600, 1601 fails
    // and the old gain stays.
    if (value < e.minimum || value > e.maximum)
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    // The stream is not woken; the value counts from the next frame whose settings are gathered.
    m_params[std::size_t(id)] = value;
    return 0;
}

int NetCamera::getFlip(bool horizontal, int* on)
{
    if (!on)
        return E_POINTER;
    if (!(horizontal ? m_model.info.hflipCalls : m_model.info.vflipCalls))
        return E_NOTIMPL;
    std::lock_guard lock(m_mutex);
    *on = horizontal ? m_hflip : m_vflip;
    return 0;
}

int NetCamera::putFlip(bool horizontal, int on)
{
    if (!(horizontal ? m_model.info.hflipCalls : m_model.info.vflipCalls))
        return E_NOTIMPL;
    std::lock_guard lock(m_mutex);
    (horizontal ? m_hflip : m_vflip) = on != 0;
    return 0;
}

int NetCamera::getNegative(int* on)
{
    if (!on)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    *on = m_negative;
    return 0;
}

int NetCamera::putNegative(int on)
{
    std::lock_guard lock(m_mutex);
    m_negative = on != 0;
    return 0;
}

// The dedicated calls reach the grey mode whether or not parameter 38 is offered.
int NetCamera::getChrome(int* grey)
{
    if (!grey)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    *grey = m_params[kNetChrome];
    return 0;
}

int NetCamera::putChrome(int grey)
{
    std::lock_guard lock(m_mutex);
    // Stored as 0 or 1, since this write passes by the range check of putPara().
    m_params[kNetChrome] = grey ? 1 : 0;
    return 0;
}

int NetCamera::getSize(int* width, int* height)
{
    if (!width || !height)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    // The index needs no check here: the entry's range ends at the last size, and putPara()
    // refuses anything beyond it.
    const auto& s = m_model.info.sizes[m_params[kNetResolution]];
    *width = int(s.width);
    *height = int(s.height);
    return 0;
}

int NetCamera::getCapSize(int* width, int* height)
{
    // Models without a still size of their own report 0 by 0. The model does not change, so no
    // lock is taken.
    if (!width || !height)
        return E_POINTER;
    *width = int(m_model.info.stillWidth);
    *height = int(m_model.info.stillHeight);
    return 0;
}

int NetCamera::getCodecs(const char** names)
{
    if (!names)
        return E_POINTER;
    int n = 0;
    // The caller's array must have room for the names, of which at most 64 are written. The
    // pointers lead into the model's own strings and are not to be freed. A model that names no
    // codec gives 0.
    for (const auto& c : m_model.codecs)
        if (n < 64)
            names[n++] = c.c_str();
    return n;
}

wrenlox::CameraSettings NetCamera::settingsFromParameters() const
{
    wrenlox::CameraSettings s;
    // Start from the factory state, so settings that no parameter covers have a defined value.
    s.resetToFactory(m_model.sensor);
    const auto& p = m_params;
    s.resolution = unsigned(p[kNetResolution]);
    s.exposureUs[0] = unsigned(p[kNetExposureTime]);
    s.gain = std::uint16_t(p[kNetGain]);
    s.aeTarget = std::uint16_t(p[kNetAeTarget]);
    if (m_model.info.flags & kNetFlagWbGain) {
        s.wbGainMode = true;
        // The parameters run from 0 to 255 with 128 as neutral, the settings around 0: 128 becomes
        // 0 and 255 becomes 127.
        s.wbGain = {p[kNetRedGain] - 128, p[kNetGreenGain] - 128, p[kNetBlueGain] - 128};
    } else {
        s.temperature = p[kNetTemperature];
        s.tint = p[kNetTint];
    }
    // Mode 2 balances on the camera's white-balance rectangle instead of the centre.
    if ((m_model.info.flags & kNetFlagWbHis) && p[kNetWhiteBalanceMode] == 2)
        s.wbRect = {p[kNetWbRoiX], p[kNetWbRoiY], p[kNetWbRoiX] + p[kNetWbRoiWidth],
                    p[kNetWbRoiY] + p[kNetWbRoiHeight]};
    s.hue = p[kNetHue];
    s.saturation = p[kNetSaturation];
    s.brightness = p[kNetBrightness];
    s.contrast = p[kNetContrast];
    s.gamma = p[kNetGamma];
    // Sharpness and denoise act above their factory values only: the factory picture stays as it is.
    const NetParamEntry& sharpness = m_model.info.params[kNetSharpness];
    const NetParamEntry& denoise = m_model.info.params[kNetDenoise];
    // With a factory sharpness of 3, a value of 7 gives 240 and anything up to 3 gives 0. Denoise,
    // with a factory value of 2, reaches 100 at 7.
    s.sharpening = std::max(0, p[kNetSharpness] - sharpness.defaultValue) * 60;
    s.noiseReduction = std::max(0, p[kNetDenoise] - denoise.defaultValue) * 20;
    s.grey = p[kNetChrome] != 0;
    s.negative = m_negative;
    s.hflip = m_model.info.hflipCalls ? m_hflip : p[kNetHFlip] != 0;
    s.vflip = m_model.info.vflipCalls ? m_vflip : p[kNetVFlip] != 0;
    // The same offset that darkField() takes off again.
    s.blackLevel = kDarkOffset;
    s.antiFlicker = mainsCode();
    if (m_model.sensor.has(kModelFlagLightSource))
        s.lightSource = p[kNetLightSource];
    return s;
}

// What the lens does to the picture: out of focus away from its factory
// position, the centre magnified by the zoom (tenths: 10 shows the whole field).
void NetCamera::lensOptics(wrenlox::RenderRequest& rq) const
{
    const auto flags = m_model.info.flags;
    if (flags & (kNetFlagAutoFocus | kNetFlagAutoFocusZoom)) {
        const NetParamEntry& focus = m_model.info.params[kNetFocusPosition];
        // Defocus depends on the distance from the factory position and the length of the focus
        // range, here 500 and 1000. Models without a motor lens keep the request's own values.
        rq.defocus = wrenlox::LensDefocus(m_params[kNetFocusPosition], focus.defaultValue,
                                          focus.maximum - focus.minimum);
    }
    if (flags & kNetFlagAutoFocusZoom)
        rq.zoom = std::max(1.0, m_params[kNetZoom] / 10.0);
}

// The mains frequency the camera exposes for, in the camera SDK's codes (50 Hz 1,
// 60 Hz 0, DC 2). A model whose record marks anti-flicker unsupported exposes
// freely, as under DC.
int NetCamera::mainsCode() const
{
    return m_model.info.antiFlickerUnsupported ? 2 : m_params[kNetAntiFlicker];
}

// Under mains light a time of at least one half period (10 ms at 50 Hz,
// 1000/120 ms at 60 Hz) is held at whole half periods and the gain makes up the
// rest, so the lamps' flicker averages out in every frame.
void NetCamera::holdToMains(double& time, double& gain) const
{
    // At 50 Hz a time of 25000 with gain 100 holds two half periods: 20000 with gain 125. The
    // product of time and gain, and so the brightness, stays the same.
    const int code = mainsCode();
    const double half = code == 1 ? 10000.0 : code == 0 ? 1e6 / 120.0 : 0.0;
    // Times are whole microseconds: allow for the rounding of 1000/120 ms.
    if (half <= 0.0 || time + 1.0 < half)
        return;
    // The small addition absorbs the rounding to whole microseconds. At 60 Hz four half periods
    // are stored as 33333, which divides to 3.99996; without it the time would drop to three half
    // periods on the next frame.
    const double held = std::max(1.0, std::floor(time / half + 1e-3)) * half;
    gain = gain * time / held;
    time = held;
}

// The camera's own automatic functions; each value they change is reported.
void NetCamera::automatics(const wrenlox::FrameMeasurements& m, std::vector<std::pair<int, int>>& changes)
{
    // Clamps to the model's range and notes a change only when the stored value really differs, so
    // a settled camera sends no parameter events.
    auto set = [&](int id, int value) {
        const NetParamEntry& e = m_model.info.params[id];
        value = std::clamp(value, e.minimum, e.maximum);
        if (m_params[std::size_t(id)] != value) {
            m_params[std::size_t(id)] = value;
            changes.emplace_back(id, value);
        }
    };
    if (m_params[kNetAutoExposure]) {
        // The floor keeps a black picture from dividing by zero below.
        const double mean = std::max(m.exposureMean8, 0.5);
        const double target = m_params[kNetAeTarget];
        // Within four steps of the target the brightness is left alone, which keeps the exposure
        // from hunting.
        if (std::abs(mean - target) > 4) {
            // The exponent damps the correction and the clamp limits it to a factor of 8 either
            // way. A mean of 60 against a target of 120 multiplies by about 1.74: 20000 at gain
            // 100 asks for about 34822, which 50 Hz holds at 30000 with gain 116.
            const double product = double(m_params[kNetExposureTime]) * m_params[kNetGain]
                * std::pow(std::clamp(target / mean, 0.125, 8.0), 0.8);
            double time = product / 100.0, gain = 100.0;
            // Time is used first, with gain at its base of 100; beyond 200 ms the gain carries the
            // rest. A product of 40000000 gives 200 ms at gain 200.
            if (time > 200000.0) {
                time = 200000.0;
                gain = product / time;
            }
            holdToMains(time, gain);
            set(kNetExposureTime, int(std::lround(time)));
            set(kNetGain, int(std::lround(gain)));
        } else {
            // On target, yet a time chosen under another mains setting is moved
            // onto the present one's half periods.
            double time = m_params[kNetExposureTime], gain = m_params[kNetGain];
            holdToMains(time, gain);
            set(kNetExposureTime, int(std::lround(time)));
            set(kNetGain, int(std::lround(gain)));
        }
    }
    // A model without the mode parameter counts as manual.
    const int wbMode = m_model.info.params[kNetWhiteBalanceMode].fixed ? 0 : m_params[kNetWhiteBalanceMode];
    if (wbMode != 0) {
        // The measurements come in the order blue, green, red; the floor of 1 keeps the ratios and
        // logarithms below finite.
        const double b = std::max(1.0, m.whiteLinear[0]), g = std::max(1.0, m.whiteLinear[1]),
                     r = std::max(1.0, m.whiteLinear[2]);
        if (m_model.info.flags & kNetFlagWbGain) {
            const double ref = std::max({b, g, r});
            // The strongest channel gets the neutral 128, one half as strong gets 255, and weaker
            // ones are clamped there.
            auto gain = [&](double c) { return 128 + int(std::lround(127.0 * std::log2(ref / c))); };
            set(kNetRedGain, gain(r));
            set(kNetGreenGain, gain(g));
            set(kNetBlueGain, gain(b));
        } else {
            set(kNetTemperature, int(std::lround(6503.0 * std::pow(b / r, 1.0 / 1.6))));
            set(kNetTint, int(std::lround(1000.0 * std::pow(std::sqrt(r * b) / g, 2.0))));
        }
        // A one-push camera goes back to manual; a switchable one keeps balancing.
        if (!(m_model.info.flags & (kNetFlagWbCheck | kNetFlagWbHis)))
            set(kNetWhiteBalanceMode, 0);
    }
    if (!m_model.info.params[kNetFocusMode].fixed) {
        // The position is read before it is moved, and moves by at most 20 a frame: from 450 to
        // 500 it takes 470, 490, 500. Arrival is noticed one frame later; then mode 2 returns to
        // manual while mode 1 keeps following.
        const int mode = m_params[kNetFocusMode];
        // The lens is sharpest at its factory position.
        const int best = m_model.info.params[kNetFocusPosition].defaultValue;
        const int pos = m_params[kNetFocusPosition];
        if (mode == 1 || mode == 2) {
            set(kNetAfState, pos == best ? 1 : 2);
            if (pos != best)
                set(kNetFocusPosition, pos + std::clamp(best - pos, -20, 20));
            else if (mode == 2)
                set(kNetFocusMode, 0);
        } else if (mode == 3 && (m_model.info.flags & kNetFlagAutoFocusZoom)) {
            // A lens reset: focus and zoom walk home, then the focus is manual again.
            const int zoomHome = m_model.info.params[kNetZoom].defaultValue;
            // Zoom walks by at most 5 a frame. Both values were read before the moves, so the mode
            // ends on the frame after both are home.
            const int zoom = m_params[kNetZoom];
            if (pos != best)
                set(kNetFocusPosition, pos + std::clamp(best - pos, -20, 20));
            if (zoom != zoomHome)
                set(kNetZoom, zoom + std::clamp(zoomHome - zoom, -5, 5));
            if (pos == best && zoom == zoomHome)
                set(kNetFocusMode, 0);
        }
    }
}

std::string NetCameraId(const NetModel& model)
{
    return "quorbel:" + std::string(model.info.address);
}

int NetCamera::start(QuorbelEventCallback callback, void* context)
{
    std::lock_guard lock(m_mutex);
    // A thread that ended with a disconnect still counts as joinable, so stop() must come before a
    // new start.
    if (m_thread.joinable() || !m_scene)
        return E_FAIL;
    if (m_line->unplugged)
        return kNotConnected;
    if (m_line->busy)
        return kBusy;
    // Clears a stall left by an earlier run, which nothing else does. The sequence number is not
    // reset and runs on across restarts.
    m_stalledSince = {};
    m_callback = callback;
    m_context = context;
    m_stop = false;
    m_start = Clock::now();
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::exception&) {
        return E_OUTOFMEMORY;
    }
    return 0;
}

void NetCamera::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // Joined without the lock, since the thread needs it to leave its loop.
    if (m_thread.joinable())
        m_thread.join();
    // Cleared only after the join, when no thread can use them any more. A still not yet delivered
    // is dropped without a call.
    std::lock_guard lock(m_mutex);
    m_callback = nullptr;
    m_stillCallback = nullptr;
    m_stillPending = false;
}

bool NetCamera::linkLost(Clock::time_point now)
{
    // A pulled cable counts at once, without the waiting time of a stall.
    if (m_line->unplugged)
        return true;
    int timeout = int(wrenlox::LineFault::FrameTimeout);
    // Swapping the pending fault takes it, so one order causes one stall. The stall then lasts
    // until start() clears it or the time-out gives the link up.
    if (m_line->pending.compare_exchange_strong(timeout, int(wrenlox::LineFault::Replug)))
        m_stalledSince = now;
    return m_stalledSince != Clock::time_point{} && now - m_stalledSince >= kLinkTimeout;
}

void NetCamera::run()
{
    std::unique_lock lock(m_mutex);
    auto next = Clock::now();
    while (!m_stop) {
        // A requested still wakes the thread early; otherwise it sleeps until the next frame is
        // due.
        m_wake.wait_until(lock, next, [&] { return m_stop || m_stillPending; });
        if (m_stop)
            break;
        if (linkLost(Clock::now())) {
            // The stream ends with the one event that says so; the camera stays
            // open (and silent) until the receiver closes it.
            auto callback = m_callback;
            void* context = m_context;
            m_stillPending = false;
            m_stillCallback = nullptr;
            lock.unlock();
            if (callback)
                callback(kQuorbelEventDisconnected, 0, context);
            return;
        }
        if (m_stalledSince != Clock::time_point{}) {
            // Nothing comes while the stream stalls; the time-out is watched.
            next = Clock::now() + std::chrono::milliseconds(50);
            continue;
        }
        const bool still = m_stillPending;
        if (!still && Clock::now() < next)
            continue;

        wrenlox::RenderRequest rq;
        rq.model = &m_model.sensor;
        rq.scene = m_scene.get();
        rq.settings = settingsFromParameters();
        rq.seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
        rq.seed = m_sequence + 1;
        lensOptics(rq);
        if (still) {
            // Stills leave grey, negative and flips to the receiver.
            rq.still = true;
            rq.settings.grey = rq.settings.negative = rq.settings.hflip = rq.settings.vflip = false;
        }
        // At most 25 frames a second, and fewer when the exposure is longer: 100000 microseconds
        // allow ten at the most.
        const unsigned interval = std::max(40000u, rq.settings.exposureUs[0]);
        // The request carries its own copy of the settings, and model and scene are constant, so
        // rendering needs no lock and callers are not held up.
        lock.unlock();
        wrenlox::RenderResult r = wrenlox::RenderFrame(rq);
        lock.lock();
        if (m_stop)
            break;

        std::vector<std::pair<int, int>> changes;
        if (still) {
            auto callback = m_stillCallback;
            void* context = m_stillContext;
            // Cleared before the callback runs, so the receiver may ask for the next still from
            // inside it.
            m_stillPending = false;
            m_stillCallback = nullptr;
            lock.unlock();
            const auto& f = r.frame;
            const std::size_t stride = Bgr24Stride(f.width);
            std::vector<std::uint8_t> pixels(stride * std::size_t(f.height));
            wrenlox::CopyFrame(f, pixels.data(), 24, -int(stride));
            BITMAPINFOHEADER header = Bgr24Header(f.width, f.height);
            if (m_model.jpegStills) {
                pixels = EncodeJpeg(pixels.data(), f.width, f.height, stride);
                header.biCompression = kJpegCompression;
                // The header then carries the compressed length, which no longer follows from
                // width and height.
                header.biSizeImage = std::uint32_t(pixels.size());
            }
            if (callback)
                callback(pixels.data(), unsigned(pixels.size()), &header, context);
            lock.lock();
            // The due time is left as it was, so a still does not put off the next stream frame.
            continue;
        }
        // The corrected values take effect on the next frame; the one just rendered still shows
        // the old ones.
        automatics(r.measurements, changes);
        r.frame.info.sequence = m_sequence++;
        // Replaces a frame nobody fetched, so only the newest is kept. A pull() still copying the
        // old one holds its own reference.
        m_ready = std::make_shared<const wrenlox::Frame>(std::move(r.frame));
        m_readyFresh = true;
        next = Clock::now() + std::chrono::microseconds(interval);
        auto callback = m_callback;
        void* context = m_context;
        lock.unlock();
        if (callback) {
            // Parameter events come before the image event of the same frame. The lock is free
            // here, so the receiver may call pull() or getPara() from the callback.
            for (const auto& [id, value] : changes)
                callback(id, value, context);
            callback(kQuorbelEventImage, 0, context);
        }
        lock.lock();
    }
}

int NetCamera::pull(void* buffer, int* width, int* height)
{
    if (!buffer || !width || !height)
        return E_POINTER;
    std::shared_ptr<const wrenlox::Frame> frame;
    {
        std::lock_guard lock(m_mutex);
        if (!m_ready)
            return E_FAIL;
        // Each frame can be fetched once; 1 means that nothing new has come since, as opposed to a
        // failure.
        if (!m_readyFresh)
            return 1;
        frame = m_ready;
        // Marked as fetched before the faults are looked at, so a spoilt frame is lost and not
        // offered again.
        m_readyFresh = false;
        // A frame cut short or damaged on the way cannot be pulled; the next one
        // comes as before.
        for (const auto& [fault, result] : {std::pair{wrenlox::LineFault::ShortFrame, kShortFrame},
                                           std::pair{wrenlox::LineFault::DamagedFrame, kDamagedFrame}}) {
            // Set anew for each fault, because a failed exchange overwrites it with the value it
            // found.
            int expected = int(fault);
            if (m_line->pending.compare_exchange_strong(expected, int(wrenlox::LineFault::Replug)))
                return result;
        }
    }
    const int stride = int(Bgr24Stride(frame->width));
    // Copied outside the lock from the shared frame. The negative stride asks for bottom-up rows,
    // and the buffer must hold the full stride times the height.
    wrenlox::CopyFrame(*frame, buffer, 24, -stride);
    *width = frame->width;
    *height = frame->height;
    return 0;
}

int NetCamera::capture(QuorbelStillCallback callback, void* context)
{
    if (!callback)
        return E_POINTER;
    if (!(m_model.info.flags & kNetFlagStill))
        return E_NOTIMPL;
    std::lock_guard lock(m_mutex);
    // One still at a time: a second request fails until the first has been rendered. The stream
    // thread delivers it, so the stream must have been started.
    if (!m_thread.joinable() || m_stillPending)
        return E_FAIL;
    m_stillCallback = callback;
    m_stillContext = context;
    m_stillPending = true;
    m_wake.notify_all();
    return 0;
}

int NetCamera::darkField(void* bits, int width, int height)
{
    if (!bits || width < 1 || height < 1)
        return E_INVALIDARG;
    // The camera's dark frame is its black offset: take it off every sample.
    const std::size_t stride = Bgr24Stride(width);
    auto* base = static_cast<std::uint8_t*>(bits);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = base + stride * std::size_t(y);
        // Only the samples are touched, not the padding at the end of a row. Dark values stop at
        // 0: 10 becomes 7 and 2 becomes 0, where an unchecked subtraction would wrap round to 255.
        for (int i = 0; i < width * 3; ++i)
            row[i] = std::uint8_t(std::max(0, int(row[i]) - kDarkOffset));
    }
    return 0;
}

} // namespace quorbel
