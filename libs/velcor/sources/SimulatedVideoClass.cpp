/*
 * Builds a set of software cameras and plays one of them as a video-class device. Each catalogue
 * model's key leads to a device path, back from the path to the model, and to a line state shared
 * by the devices with that key. A device is opened, optionally given a format, then started; after
 * that ReadFrame paces, draws and numbers the frames. Each drawn frame passes through white
 * balance, exposure and picture adjustment, which read the control store and, in automatic modes,
 * write their next step back to it. A mutex guards the open, streaming, format and schedule state,
 * but drawing runs outside it.
 */
#include "libs/velcor/sources/SimulatedVideoClass.h"

#include "libs/velcor/core/PictureAdjust.h"
#include "libs/velcor/core/PixelOps.h"
#include "libs/velcor/core/ResultCodes.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <thread>

namespace velcor {

namespace {

// 333333 units of 100 ns are 33.3333 ms, or 30 frames a second.
constexpr std::int64_t kFrameTime30 = 333333; // 100 ns units

// Lists three sizes in RGB and then the same three in YUYV. The order matters: the constructor
// takes the first entry, 640x480 RGB, as the starting format.
std::vector<SourceFormat> VideoFormats()
{
    std::vector<SourceFormat> formats;
    for (std::uint32_t fourcc : {0u, SimulatedVideoClassDevice::kFourccYuyv})
        for (auto [w, h] : {std::pair{640, 480}, {1280, 720}, {1920, 1080}})
            formats.push_back({w, h, fourcc, fourcc ? 16 : 24, kFrameTime30});
    return formats;
}

constexpr std::uint16_t kSimVendor = 0x5A50;

// The feature flags after the stills list are left at the defaults of SimulatedCameraModel; the
// wrappers below change them on a copy. The two still sizes carry a frame time of 0, since a still
// has no rate.
SimulatedCameraModel Model(const char* key, const char* name, std::uint16_t product, int bridge,
                           int hisVersion, bool stills, std::uint16_t vendor = kSimVendor)
{
    SimulatedCameraModel m{QString::fromLatin1(key), QString::fromLatin1(name), vendor, product, bridge,
                           hisVersion, VideoFormats(), {}};
    if (stills)
        m.stills = {{1920, 1080, 0, 24, 0}, {2592, 1944, 0, 24, 0}};
    return m;
}

// The temperature at which the simulated light is white.
constexpr int kNeutralTemperature = 4600;

// With the flag off the constructor defines neither white-balance control, so BalanceWhite finds
// no temperature and leaves the picture alone.
SimulatedCameraModel WithoutWhiteBalance(SimulatedCameraModel m)
{
    m.whiteBalance = false;
    return m;
}

// The temperature control still exists and can be read, but it is defined with its last field set,
// and the automatic switch starts on.
SimulatedCameraModel AutomaticWhiteBalanceOnly(SimulatedCameraModel m)
{
    m.whiteBalanceManual = false;
    return m;
}

SimulatedCameraModel AutomaticHueAndSharpness(SimulatedCameraModel m)
{
    m.automaticHueSharpness = true;
    return m;
}

// Without these two controls Expose stays in its manual branch: exposure and gain act directly on
// the brightness.
SimulatedCameraModel ManualExposureOnly(SimulatedCameraModel m)
{
    m.autoExposure = false;
    m.powerLine = false;
    return m;
}

// The exposure (100 us units) and gain at which the picture is the plain pattern.
constexpr int kDefaultExposure = 156;
constexpr int kDefaultGain = 0;
constexpr double kGainPerStep = 0.01; // each step of the gain adds 1 % of light

} // namespace

// The list is built on the first call and never changed afterwards, so the pointers
// FindSimulatedCamera returns stay valid while the program runs.
const std::vector<SimulatedCameraModel>& SimulatedCameraCatalogue()
{
    static const std::vector<SimulatedCameraModel> catalogue = {
        Model("uvc", "Simulated UVC Camera", 0x0100, 0, 0, true),
        Model("fbs", "Simulated UVC Camera (fbs)", 0x0101, 1, 0, false),
        Model("his1", "Simulated UVC Camera (his 1)", 0x0102, 2, 1, false),
        Model("his5", "Simulated UVC Camera (his 5)", 0x0103, 2, 5, false),
        Model("his10", "Simulated UVC Camera (his 10)", 0x0104, 2, 10, false),
        Model("his20", "Simulated UVC Camera (his 20)", 0x0105, 2, 20, false),
        Model("his45", "Simulated UVC Camera (his 45)", 0x0106, 2, 45, false),
        Model("his60", "Simulated UVC Camera (his 60)", 0x0107, 2, 60, false),
        Model("sam", "Simulated UVC Camera (sam)", 0x0108, 3, 0, true),
        WithoutWhiteBalance(Model("nowb", "Simulated UVC Camera (no white balance)", 0x0109, 0, 0, false)),
        // His-bridge cameras of vendor a547, below and from chip version 10.
        Model("a547his5", "Simulated UVC Camera (a547, his 5)", 0x010A, 2, 5, false, 0xA547),
        Model("a547his10", "Simulated UVC Camera (a547, his 10)", 0x010B, 2, 10, false, 0xA547),
        AutomaticWhiteBalanceOnly(
            Model("awb", "Simulated UVC Camera (automatic white balance)", 0x010C, 0, 0, false)),
        ManualExposureOnly(Model("noae", "Simulated UVC Camera (manual exposure)", 0x010D, 0, 0, false)),
        AutomaticHueAndSharpness(
            Model("autohs", "Simulated UVC Camera (automatic hue and sharpness)", 0x010E, 0, 0, false)),
    };
    return catalogue;
}

// Keys are matched exactly here, while FindSimulatedCamera ignores case, so pass the key as the
// model spells it. The map keeps its own reference, so a line's state outlives the devices that
// use it.
std::shared_ptr<SimulatedLine> SimulatedLineOf(const QString& key)
{
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<SimulatedLine>> lines;
    std::lock_guard lock(mutex);
    std::shared_ptr<SimulatedLine>& line = lines[key];
    // Indexing the map with a new key inserts a null pointer, which is filled here under the same
    // lock, so two first callers get one object.
    if (!line)
        line = std::make_shared<SimulatedLine>();
    return line;
}

const SimulatedCameraModel* FindSimulatedCamera(const QString& key)
{
    for (const auto& m : SimulatedCameraCatalogue())
        if (m.key.compare(key, Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

// The ids are written as four lowercase hex digits: the "uvc" model gives
// "sim:vid_5a50&pid_0100#uvc".
QString SimulatedDevicePath(const SimulatedCameraModel& model)
{
    return QStringLiteral("sim:vid_%1&pid_%2#%3")
        .arg(model.vendor, 4, 16, QLatin1Char('0'))
        .arg(model.product, 4, 16, QLatin1Char('0'))
        .arg(model.key);
}

// Gives an empty string for a path without the "sim:" prefix or without a '#'.
QString SimulatedKeyFromPath(const QString& path)
{
    if (!path.startsWith(QLatin1String("sim:")))
        return {};
    const qsizetype hash = path.lastIndexOf(QLatin1Char('#'));
    return hash < 0 ? QString() : path.mid(hash + 1);
}

// The line is looked up through m_model.key because the parameter has already been moved from.
// This needs m_model to stay declared before m_line in the class.
SimulatedVideoClassDevice::SimulatedVideoClassDevice(SimulatedCameraModel model)
    : m_model(std::move(model)), m_line(SimulatedLineOf(m_model.key)), m_controls(std::make_shared<ControlStore>())
{
    m_format = m_model.formats.empty() ? SourceFormat{640, 480, 0, 24, kFrameTime30} : m_model.formats.front();
    // The controls of a typical USB camera.
    m_controls->Define(V4L2_CID_BRIGHTNESS, {-64, 64, 1, 0});
    m_controls->Define(V4L2_CID_CONTRAST, {0, 100, 1, 50});
    m_controls->Define(V4L2_CID_SATURATION, {0, 128, 1, 64});
    m_controls->Define(V4L2_CID_HUE, {-40, 40, 1, 0});
    m_controls->Define(V4L2_CID_GAMMA, {72, 500, 1, 100});
    m_controls->Define(V4L2_CID_GAIN, {0, 100, 1, kDefaultGain});
    m_controls->Define(V4L2_CID_SHARPNESS, {0, 6, 1, 3});
    if (m_model.automaticHueSharpness) {
        m_controls->Define(V4L2_CID_HUE_AUTO, {0, 1, 1, 1});
        m_controls->Define(kSharpnessAutoControl, {0, 1, 1, 1});
    }
    m_controls->Define(V4L2_CID_BACKLIGHT_COMPENSATION, {0, 2, 1, 1});
    if (m_model.whiteBalance) {
        m_controls->Define(V4L2_CID_AUTO_WHITE_BALANCE, {0, 1, 1, 1});
        m_controls->Define(V4L2_CID_WHITE_BALANCE_TEMPERATURE,
                           {2800, 6500, 10, kNeutralTemperature, !m_model.whiteBalanceManual});
    }
    if (m_model.powerLine)
        m_controls->Define(V4L2_CID_POWER_LINE_FREQUENCY, {0, 2, 1, 1});
    // Aperture priority as the default means the camera starts with automatic exposure; Expose
    // treats each mode other than manual as automatic.
    if (m_model.autoExposure)
        m_controls->Define(V4L2_CID_EXPOSURE_AUTO, {0, 3, 1, V4L2_EXPOSURE_APERTURE_PRIORITY});
    m_controls->Define(V4L2_CID_EXPOSURE_ABSOLUTE, {1, 5000, 1, kDefaultExposure});
    m_controls->Define(V4L2_CID_EXPOSURE_AUTO_PRIORITY, {0, 1, 1, 0});
}

// The busy flag is looked at only here, so a device that is already open keeps running when it is
// set. Unplugging is also noticed by ReadFrame.
HResult SimulatedVideoClassDevice::Open()
{
    // The errors of a camera that is gone or that another program holds.
    if (m_line->unplugged)
        return HResult(0x8007048Fu);
    if (m_line->busy)
        return HResult(0x800700AAu);
    std::lock_guard lock(m_mutex);
    m_open = true;
    return kOk;
}

// Closing ends streaming too, so a reopened device needs StartStreaming again. The format, the
// controls and the sequence number are kept.
void SimulatedVideoClassDevice::Close()
{
    std::lock_guard lock(m_mutex);
    m_open = false;
    m_streaming = false;
}

QString SimulatedVideoClassDevice::Describe() const
{
    return QStringLiteral("%1 (%2)").arg(m_model.name, SimulatedDevicePath(m_model));
}

// A format is matched by size and fourcc only; its frame time is taken from the caller and then
// sets the pace of ReadFrame.
HResult SimulatedVideoClassDevice::SetFormat(const SourceFormat& format)
{
    std::lock_guard lock(m_mutex);
    if (m_streaming)
        return kWrongState;
    const bool known = std::any_of(m_model.formats.begin(), m_model.formats.end(), [&](const SourceFormat& f) {
        return f.width == format.width && f.height == format.height && f.fourcc == format.fourcc;
    });
    if (!known)
        return kInvalidArg;
    m_format = format;
    return kOk;
}

SourceFormat SimulatedVideoClassDevice::CurrentFormat() const
{
    std::lock_guard lock(m_mutex);
    return m_format;
}

HResult SimulatedVideoClassDevice::StartStreaming()
{
    std::lock_guard lock(m_mutex);
    if (!m_open)
        return kWrongState;
    m_streaming = true;
    // The first frame is due at once. The sequence number is not reset, so it runs on across
    // restarts while timestamps begin again from m_start.
    m_start = m_next = std::chrono::steady_clock::now();
    return kOk;
}

void SimulatedVideoClassDevice::StopStreaming()
{
    std::lock_guard lock(m_mutex);
    m_streaming = false;
}

// Returns 1 with a frame, 0 when none came this time, and -1 when the camera is unplugged or not
// streaming. The lock is held only to copy or advance the state, so StopStreaming need not wait
// out a sleep.
int SimulatedVideoClassDevice::ReadFrame(Picture& frame, int timeoutMs)
{
    SourceFormat format;
    std::chrono::steady_clock::time_point due;
    std::uint32_t sequence;
    if (m_line->unplugged)
        return -1;
    if (m_line->stalled) {
        // Sleeping for the whole timeout keeps a caller that polls in a loop from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return 0;
    }
    {
        std::lock_guard lock(m_mutex);
        if (!m_streaming)
            return -1;
        format = m_format;
        due = m_next;
        sequence = m_sequence;
    }
    const auto now = std::chrono::steady_clock::now();
    if (due > now) {
        // When the timeout ends before the frame is due, m_next stays as it was and the next call
        // waits for the same frame.
        const auto wait = std::min<std::chrono::steady_clock::duration>(due - now, std::chrono::milliseconds(timeoutMs));
        std::this_thread::sleep_for(wait);
        if (std::chrono::steady_clock::now() < due)
            return 0;
    }
    // At 200 percent, 333333 * 100 / 200 gives 166666 units, about 16.7 ms. The lower bound of 1
    // keeps the schedule moving when the format's frame time is 0.
    const std::int64_t frameTime = std::max<std::int64_t>(1, format.frameTime * 100 / m_ratePercent.load());
    {
        std::lock_guard lock(m_mutex);
        // The number advances before the bad-frame check below, so a dropped frame leaves a gap in
        // the sequence the caller sees.
        ++m_sequence;
        // Stepping from the previous due time keeps the rate from drifting with the reader's
        // delays. A reader that falls a second behind resumes at 100 ms ago, so it catches up on
        // about three frames instead of thirty.
        m_next = std::max(m_next + std::chrono::nanoseconds(frameTime * 100),
                          std::chrono::steady_clock::now() - std::chrono::milliseconds(100));
    }
    // A frame that arrives short or fails its check is dropped, as the driver
    // drops a buffer marked bad.
    for (int bad = m_line->badFrames.load(); bad > 0;)
        if (m_line->badFrames.compare_exchange_weak(bad, bad - 1))
            return 0;
    // The nominal frame time is passed, not the one scaled by the rate, so the same sequence
    // number meets the same flicker at any rate.
    Render(frame, sequence, format.fourcc, format.frameTime);
    frame.sequence = sequence;
    frame.timestampUs = std::uint64_t(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_start).count());
    // Read after Render, so under automatic exposure this is the time the frame was lit with: 156
    // is reported as 15600 us.
    std::int32_t exposure = 0;
    if (m_controls->Read(V4L2_CID_EXPOSURE_ABSOLUTE, exposure))
        frame.exposureUs = std::uint32_t(exposure) * 100;
    return 1;
}

void SimulatedVideoClassDevice::BalanceWhite(Picture& frame)
{
    std::int32_t temperature = kNeutralTemperature, automatic = 0;
    if (!m_controls->Read(V4L2_CID_WHITE_BALANCE_TEMPERATURE, temperature))
        return;
    if (m_controls->Read(V4L2_CID_AUTO_WHITE_BALANCE, automatic) && automatic && temperature != kNeutralTemperature) {
        // An eighth of the way back each frame, at least one step of the control.
        const int distance = kNeutralTemperature - temperature;
        // Rounds the move to the control's step of 10. From 6500 the distance is -1900, an eighth
        // is -237, and the move is -230, giving 6270.
        int move = distance / 8 / 10 * 10;
        // Distances under 80 round to no move at all; this takes a step of 10, or less if neutral
        // is nearer, so the temperature arrives without overshooting.
        if (move == 0)
            move = distance > 0 ? std::min(10, distance) : std::max(-10, distance);
        temperature += move;
        m_controls->Store(V4L2_CID_WHITE_BALANCE_TEMPERATURE, temperature);
    }
    TestPattern::ApplyWhiteBalance(frame, temperature, kNeutralTemperature);
}

void SimulatedVideoClassDevice::Expose(Picture& frame, std::uint32_t sequence, std::int64_t frameTime)
{
    std::int32_t exposure = kDefaultExposure, gain = kDefaultGain, mode = V4L2_EXPOSURE_MANUAL, powerLine = 0;
    if (!m_controls->Read(V4L2_CID_EXPOSURE_ABSOLUTE, exposure))
        return;
    // The starting values above stand for controls the model lacks: no gain, manual mode and no
    // mains setting.
    m_controls->Read(V4L2_CID_GAIN, gain);
    m_controls->Read(V4L2_CID_EXPOSURE_AUTO, mode);
    m_controls->Read(V4L2_CID_POWER_LINE_FREQUENCY, powerLine);
    // The gain range of 0 to 100 gives factors from 1.0 to 2.0.
    const double gainFactor = std::max(0.0, 1.0 + (gain - kDefaultGain) * kGainPerStep);
    // What the camera's own gain adds: under automatic exposure it makes up
    // whatever the time lacks for the default brightness.
    double ownGain = 1.0;
    if (m_model.autoExposure && mode != V4L2_EXPOSURE_MANUAL && gainFactor > 0.0) {
        // The time that gives the default brightness at this gain; under mains
        // light a time of at least a half period is held at whole half periods.
        const double wanted = kDefaultExposure / gainFactor;
        // In units of 100 us, a half period is 100 at 50 Hz and about 83.3 at 60 Hz.
        const double half = powerLine == 1 ? 100.0 : powerLine == 2 ? 1e4 / 120.0 : 0.0;
        double target = wanted;
        // At gain 0 and 50 Hz the wanted 156 is held at 100. At gain 100 the wanted time is 78,
        // shorter than a half period, so it is used as it is.
        if (half > 0.0 && wanted >= half)
            target = std::floor(wanted / half) * half;
        const int goal = std::clamp(int(std::lround(target)), 1, 5000);
        if (goal != exposure) {
            const int distance = goal - exposure;
            // A quarter of the way each frame: from 156 toward 100 the move is -14, giving 142.
            // The least move of 1 below lets the last few units close.
            int move = distance / 4;
            if (move == 0)
                move = distance > 0 ? 1 : -1;
            exposure += move;
            m_controls->Store(V4L2_CID_EXPOSURE_ABSOLUTE, exposure);
        }
        // Computed from the time just moved to, so time and both gains multiply to the default
        // brightness at each step of the approach; only the flicker still shows. At 100 with a
        // wanted 156 it is 1.56.
        ownGain = wanted / exposure;
    }
    // Scene time comes from the sequence number, not the clock, so the flicker of a given frame
    // can be reproduced.
    const double startSeconds = double(sequence) * double(frameTime) * 1e-7;
    // Behind a bridge chip the chip's own time meets the scene's flicker.
    const double light =
        m_model.bridge ? 1.0 : TestPattern::MainsLight(startSeconds, exposure * 1e-4, TestPattern::MainsHz());
    TestPattern::ApplyBrightness(frame, double(exposure) / kDefaultExposure * gainFactor * ownGain * light);
}

void SimulatedVideoClassDevice::Adjust(Picture& frame)
{
    // The value relative to the control's default; 0 when the control is missing
    // or the camera sets it itself.
    const auto offset = [this](std::uint32_t id, std::uint32_t automaticId = 0) {
        ControlInfo info;
        std::int32_t value = 0, automatic = 0;
        if (!m_controls->Query(id, info) || !m_controls->Read(id, value))
            return 0;
        // In automatic mode the stored manual value is ignored, and it takes effect again once the
        // mode is switched off.
        if (automaticId && m_controls->Read(automaticId, automatic) && automatic)
            return 0;
        return value - info.defaultValue;
    };
    PictureAdjustment a;
    a.brightness = offset(V4L2_CID_BRIGHTNESS);
    // The contrast factor runs from 0 at control value 0 to 2 at 100.
    a.contrast = 1.0 + offset(V4L2_CID_CONTRAST) / 50.0;            // 0..100 about 50
    a.saturation = std::max(0.0, 1.0 + offset(V4L2_CID_SATURATION) / 64.0); // 0..128 about 64
    a.hueDegrees = offset(V4L2_CID_HUE, V4L2_CID_HUE_AUTO);
    a.gamma = 1.0 + offset(V4L2_CID_GAMMA) / 100.0;                 // in hundredths about 100
    a.detail = offset(V4L2_CID_SHARPNESS, kSharpnessAutoControl) / 3.0; // 0..6 about 3
    ApplyPictureAdjustment(frame, a);
}

// The light is settled before the picture controls act on it, and the YUYV round trip comes last
// so that its chroma loss falls on the finished picture. Each call also moves the automatic
// controls one step, so frames dropped earlier in ReadFrame do not advance them.
void SimulatedVideoClassDevice::Render(Picture& frame, std::uint32_t sequence, std::uint32_t fourcc,
                                       std::int64_t frameTime)
{
    m_pattern.Render(frame, sequence);
    BalanceWhite(frame);
    Expose(frame, sequence, frameTime);
    Adjust(frame);
    if (fourcc == kFourccYuyv) {
        // Through 4:2:2 and back, as a camera delivering YUYV would give it.
        const std::size_t stride = std::size_t((frame.Width() + 1) / 2) * 4;
        m_yuyv.resize(stride * frame.Height());
        BgrToYuyv(frame, m_yuyv.data(), stride);
        YuyvToBgr(m_yuyv.data(), stride, frame);
    }
}

// Works on an open device whether or not it streams. The still is the plain pattern, untouched by
// the controls, and it carries the next video frame's number without using it up.
HResult SimulatedVideoClassDevice::CaptureStill(const SourceFormat& format, Picture& frame)
{
    std::uint32_t sequence;
    {
        std::lock_guard lock(m_mutex);
        if (!m_open)
            return kWrongState;
        sequence = m_sequence;
    }
    if (frame.Width() != format.width || frame.Height() != format.height)
        return kInvalidArg;
    // A pattern object of its own keeps a still of another size from rebuilding the tables that
    // ReadFrame draws from.
    m_stillPattern.Render(frame, sequence);
    frame.sequence = sequence;
    return kOk;
}

} // namespace velcor
