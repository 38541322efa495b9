/*
 * Emulates the control and picture side of a camera's bridge chip in three families, turning
 * settings written by id into changes of the pixels. Construction fills a table of values, each
 * with its range and default, for the family and version; callers then read and write that table
 * while Process runs on each frame. Process works in a fixed order: lens, white balance, exposure,
 * gains and levels, picture adjustment, flips, then events to the host. The table and the pending
 * flags are shared between callers and the frame path under m_mutex. That lock is released before
 * the host is called, and frames are measured without it, so the results of a measurement are
 * stored under a fresh lock.
 */
#include "libs/velcor/bridge/BridgeChip.h"

#include "libs/velcor/bridge/LensOptics.h"
#include "libs/velcor/sources/TestPattern.h"

#include "libs/velcor/core/PixelOps.h"
#include "libs/velcor/core/ResultCodes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace velcor {

namespace {

// The chips alive in the process, for their buttons, with the lock that guards
// the list.
struct ChipList
{
    std::mutex mutex;
    std::vector<BridgeChip*> chips;
};

// The list is built on first use, and C++ makes that initialisation thread-safe, so chips may be
// created from several threads at once.
ChipList& Chips()
{
    static ChipList list;
    return list;
}

// Value ids of the three families.
namespace fbs {
// The same number means different things in different families: 6 is AntiFlicker here, WbX in his
// and Exposure in sam. Code that tests an id therefore has to test m_family as well.
enum : int { Mode = 1, HFlip = 3, VFlip = 4, AntiFlicker = 6, AutoExposure = 7, WbMode = 8, Exposure = 12,
             Gain = 14, Sharpness = 65, Saturation = 66, Contrast = 67, Target = 68, RedGain = 69,
             BlueGain = 71, Gamma = 72, Denoise = 73, WbLeft = 113, WbRight = 114, WbTop = 115,
             WbBottom = 116 };
}
namespace his {
enum : int { HFlip = 2, VFlip = 3, Target = 4, Denoise = 5, WbX = 6, WbWidth = 7, WbY = 8, WbHeight = 10,
             NxpGains = 14, WbMode = 16, Exposure = 17, Indicator = 18, AutoExposure = 19, Version = 20,
             Sharpness = 22, Saturation = 23, Gamma = 24, Contrast = 25, Brightness = 26, AntiFlicker = 27,
             RedGain = 28, GreenGain = 29, BlueGain = 30, Chrome = 32, Focus = 33, FocusMode = 34,
             AfZone = 35, AfState = 36, FocusDistance = 37, Serial = 39, BitRate = 50, LightSource = 51,
             Zoom = 52 };
}
namespace sam {
// FlatState and FlatStart are not filled in by DefineSam; Get and Put treat them separately, since
// flat-field work belongs to the host.
enum : int { Gain = 5, Exposure = 6, AutoExposure = 7, Target = 8, ExpLeft = 9, ExpTop = 10, ExpRight = 11,
             ExpBottom = 12, WbMode = 13, WbLeft = 14, WbTop = 15, WbRight = 16, WbBottom = 17,
             RedGain = 18, GreenGain = 19, BlueGain = 20, VFlip = 21, HFlip = 22, FlatState = 23,
             FlatStart = 24, LevelsAuto = 25, LevelsLow = 26, LevelsHigh = 27, LightSource = 39 };
// A value of sam::WbMode, not an id.
constexpr int kOnePush = 3;
}

} // namespace

// Only the his family has versions: a his chip given 0 becomes version 1, while the other families
// store 0 whatever was passed.
BridgeChip::BridgeChip(BridgeFamily family, int version, int sensorWidth, int sensorHeight)
    : m_family(family), m_version(family == BridgeFamily::His ? std::max(1, version) : 0)
{
    switch (family) {
    case BridgeFamily::Fbs: DefineFbs(sensorWidth, sensorHeight); break;
    case BridgeFamily::His: DefineHis(sensorWidth, sensorHeight); break;
    case BridgeFamily::Sam: DefineSam(sensorWidth, sensorHeight); break;
    }
    // The chip joins the list only once its table is filled, because from here on other threads
    // can reach it.
    std::lock_guard lock(Chips().mutex);
    Chips().chips.push_back(this);
}

// Taking the list lock makes destruction wait for a running PressButtonsOfOpenCameras, so that
// loop cannot call a chip whose members are already gone.
BridgeChip::~BridgeChip()
{
    std::lock_guard lock(Chips().mutex);
    std::erase(Chips().chips, this);
}

// Presses collect here until the next Process takes them, so two presses of one button between
// frames count as one. Bits other than capture and record are dropped.
void BridgeChip::PressButtons(std::uint32_t events)
{
    std::lock_guard lock(m_mutex);
    m_pressedButtons |= events & (kBridgeEventCapture | kBridgeEventRecord);
}

// Returns how many chips were reached, 0 when none is alive. The list lock is held while each
// chip's own lock is taken; code that holds m_mutex must therefore not ask for the list lock, or
// the two could deadlock.
int BridgeChip::PressButtonsOfOpenCameras(std::uint32_t events)
{
    std::lock_guard lock(Chips().mutex);
    for (BridgeChip* chip : Chips().chips)
        chip->PressButtons(events);
    return int(Chips().chips.size());
}

// The current value starts at the default. Defining an id again replaces the whole record,
// including a value set since.
void BridgeChip::Define(int id, int minimum, int maximum, int defaultValue, bool readOnly)
{
    m_values[id] = Value{minimum, maximum, defaultValue, defaultValue, readOnly};
}

// A metering window given by its edges starts as the central fifth of the sensor.
void BridgeChip::DefineCentralWindow(int left, int top, int right, int bottom, int w, int h)
{
    // For a sensor 640 wide the edges are 256 and 384, so the window is 128 wide, a fifth of the
    // width; the height works the same way.
    Define(left, 0, w, w * 2 / 5);
    Define(top, 0, h, h * 2 / 5);
    Define(right, 0, w, w * 3 / 5);
    Define(bottom, 0, h, h * 3 / 5);
}

// Times are in milliseconds, as IdsOf states. The colour gains have their unity at 32, which
// Process multiplies by 8 to reach 256; the maximum of 63 gives 504/256, a little under twofold.
void BridgeChip::DefineFbs(int w, int h)
{
    Define(fbs::Mode, 0, 2, 0);
    Define(fbs::HFlip, 0, 1, 0);
    Define(fbs::VFlip, 0, 1, 0);
    Define(fbs::AntiFlicker, 0, 2, 0);
    Define(fbs::AutoExposure, 0, 1, 1);
    Define(fbs::WbMode, 0, 2, 1);
    Define(fbs::Exposure, 1, 999, 16);
    Define(fbs::Gain, 0, 63, 0);
    Define(fbs::Sharpness, 0, 7, 3);
    Define(fbs::Saturation, 0, 15, 8);
    Define(fbs::Contrast, 0, 15, 8);
    Define(fbs::Target, 0, 19, 9);
    Define(fbs::RedGain, 0, 63, 32);
    Define(fbs::BlueGain, 0, 63, 32);
    Define(fbs::Gamma, 0, 63, 32);
    Define(fbs::Denoise, 0, 7, 5);
    DefineCentralWindow(fbs::WbLeft, fbs::WbTop, fbs::WbRight, fbs::WbBottom, w, h);
}

// The version decides which ids exist. An id left out here makes Get, Put and Range answer
// kNotImpl, while ValueOf and OffsetOf read it as 0, so the picture code treats it as neutral or
// off.
void BridgeChip::DefineHis(int w, int h)
{
    const int v = m_version;
    Define(his::HFlip, 0, 1, 0);
    Define(his::VFlip, 0, 1, 0);
    Define(his::Target, 16, 235, 120);
    Define(his::Denoise, 0, 100, 50);
    // This family keeps the window as start and length, not as two edges; BalanceWhite adds them
    // up. With w = 640 the start is 256 and the width 128.
    Define(his::WbX, 0, w, w * 2 / 5);
    Define(his::WbWidth, 0, w, w / 5);
    Define(his::WbY, 0, h, h * 2 / 5);
    Define(his::WbHeight, 0, h, h / 5);
    Define(his::WbMode, 0, 2, 1);
    Define(his::Exposure, 1, 1000, 33);
    Define(his::Indicator, 0, 1, 1);
    Define(his::Version, v, v, v, true);
    Define(his::Saturation, 0, 255, 128);
    Define(his::Gamma, 20, 180, 100);
    Define(his::Contrast, -100, 100, 0);
    Define(his::LightSource, 0, 100, 50);
    // Version 1 has no automatic exposure, so Expose takes its manual path there.
    if (v >= 2)
        Define(his::AutoExposure, 0, 1, 1);
    if (v < 10) {
        // The older (nxp) form packs both gains: red in bits 0-7, blue in 8-15.
        Define(his::NxpGains, 0, 0xFFFF, 0x8080);
    } else {
        Define(his::Sharpness, 0, 100, 50);
        Define(his::Brightness, -64, 64, 0);
        Define(his::AntiFlicker, 0, 2, 1);
        Define(his::RedGain, 0, 255, 128);
        Define(his::GreenGain, 0, 255, 128);
        Define(his::BlueGain, 0, 255, 128);
        Define(his::BitRate, 1000, 20000, 8000);
    }
    if (v > 10) {
        Define(his::Chrome, 0, 1, 0);
        Define(his::Serial, 0, 0x7FFFFFFF, 0x2A17C0DE, true);
    }
    // StepLens and Process test for the same version 40 and then index these entries directly. The
    // conditions have to stay in step, or indexing would insert entries that were never defined.
    if (v >= 40) {
        Define(his::Focus, 0, 1000, 500);
        Define(his::FocusMode, 0, 3, 0);
        // The zone grid: columns in the low byte of the maximum, rows in the high one.
        Define(his::AfZone, 0, 0x0505, 12);
        Define(his::AfState, 1, 5, 1, true);
        Define(his::FocusDistance, 30, 2000, 100, true);
    }
    if (v >= 60)
        Define(his::Zoom, 10, 100, 10);
}

// Exposure counts microseconds and Gain hundredths, so the defaults are about a thirtieth of a
// second and a gain of 1.0.
void BridgeChip::DefineSam(int w, int h)
{
    Define(sam::Gain, 100, 1600, 100);
    Define(sam::Exposure, 100, 2000000, 33333);
    Define(sam::AutoExposure, 0, 1, 1);
    Define(sam::Target, 16, 208, 120);
    DefineCentralWindow(sam::ExpLeft, sam::ExpTop, sam::ExpRight, sam::ExpBottom, w, h);
    Define(sam::WbMode, 0, 3, 1);
    DefineCentralWindow(sam::WbLeft, sam::WbTop, sam::WbRight, sam::WbBottom, w, h);
    Define(sam::RedGain, 1, 255, 128);
    Define(sam::GreenGain, 1, 255, 128);
    Define(sam::BlueGain, 1, 255, 128);
    Define(sam::VFlip, 0, 1, 0);
    Define(sam::HFlip, 0, 1, 0);
    // The range 0 to 0 lets only a 0 be written. The write itself is the command: Put sets
    // m_levelsPending and the next frame is measured.
    Define(sam::LevelsAuto, 0, 0, 0);
    // The limits hold four packed bytes, so the full int range is needed: a top byte of 128 or
    // more makes the number negative. The defaults, 0 and -1 (all bits set), unpack to 0 and 255
    // per channel, which stretches nothing.
    Define(sam::LevelsLow, INT32_MIN, INT32_MAX, 0);
    Define(sam::LevelsHigh, INT32_MIN, INT32_MAX, -1);
    Define(sam::LightSource, 0, 100, 50);
}

// Takes no lock, so the caller must hold m_mutex. An id this family or version lacks reads as 0.
int BridgeChip::ValueOf(int id) const
{
    const auto it = m_values.find(id);
    return it == m_values.end() ? 0 : it->second.value;
}

// Distance from the default, 0 for a missing id, so an absent control leaves the picture as it is.
// The caller holds m_mutex.
int BridgeChip::OffsetOf(int id) const
{
    const auto it = m_values.find(id);
    return it == m_values.end() ? 0 : it->second.value - it->second.defaultValue;
}

// Turns the family's own scales into one neutral form in which the table defaults mean no change.
// The sam family keeps the default adjustment, as its table has no such controls. The caller holds
// m_mutex.
PictureAdjustment BridgeChip::Adjustment() const
{
    PictureAdjustment a;
    switch (m_family) {
    case BridgeFamily::Fbs:
        // Sharpness 0..7 about 3, denoise 0..7 about 5, the rest in eighths / 32nds.
        a.saturation = 1.0 + OffsetOf(fbs::Saturation) / 8.0;
        a.contrast = 1.0 + OffsetOf(fbs::Contrast) / 8.0;
        // A setting of 32 gives 1.0. Zero is raised to 1 so that the gamma stays above zero.
        a.gamma = std::max(1, ValueOf(fbs::Gamma)) / 32.0;
        a.detail = OffsetOf(fbs::Sharpness) / 4.0 - OffsetOf(fbs::Denoise) / 2.0;
        break;
    case BridgeFamily::His:
        // Saturation 0 gives 1 - 128/128 = 0, and 255 gives nearly 2.
        a.saturation = 1.0 + OffsetOf(his::Saturation) / 128.0;
        a.gamma = 1.0 + OffsetOf(his::Gamma) / 100.0;
        a.contrast = 1.0 + OffsetOf(his::Contrast) / 100.0;
        a.brightness = OffsetOf(his::Brightness);
        a.detail = OffsetOf(his::Sharpness) / 50.0 - OffsetOf(his::Denoise) / 50.0;
        break;
    case BridgeFamily::Sam: break;
    }
    // Softening stops at -1. On the fbs chip, sharpness 0 with denoise 7 would give -0.75 - 1.0 =
    // -1.75 and becomes -1.
    a.detail = std::max(-1.0, a.detail);
    return a;
}

// On failure `value` is left untouched. The flat-field state comes from the host and is asked for
// without m_mutex; the start value reads 0 even while a capture is prepared.
HResult BridgeChip::Get(int id, int& value)
{
    if (m_family == BridgeFamily::Sam && id == sam::FlatState) {
        if (!m_host)
            return kNotImpl;
        value = m_host->FlatFieldState();
        return kOk;
    }
    if (m_family == BridgeFamily::Sam && id == sam::FlatStart) {
        value = 0;
        return kOk;
    }
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(id);
    if (it == m_values.end())
        return kNotImpl;
    value = it->second.value;
    return kOk;
}

// FlatState has no table entry and so answers kNotImpl; FlatStart gets one only when Put prepares
// a capture.
HResult BridgeChip::Range(int id, int& minimum, int& maximum, int& defaultValue) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(id);
    if (it == m_values.end())
        return kNotImpl;
    minimum = it->second.minimum;
    maximum = it->second.maximum;
    defaultValue = it->second.defaultValue;
    return kOk;
}

// Checks run from unknown id to read-only to range, and a refused write changes nothing. What has
// to reach the host is called after the lock is released, so a host that calls back into Get or
// Put does not meet a lock this thread holds.
HResult BridgeChip::Put(int id, int value)
{
    if (m_family == BridgeFamily::Sam && (id == sam::FlatState || id == sam::FlatStart)) {
        if (!m_host)
            return kNotImpl;
        // The state word takes 0 or 1 to switch, count | 0xFF000000 to prepare a
        // capture that writing 1 to the start value runs.
        if (id == sam::FlatState) {
            // The low byte is the frame count: 0xFF00000A prepares ten frames, and a count of 0 is
            // refused.
            if ((std::uint32_t(value) & 0xFF000000u) == 0xFF000000u) {
                const int frames = value & 0xFF;
                if (frames < 1)
                    return kInvalidArg;
                std::lock_guard lock(m_mutex);
                // The prepared count becomes the current value of the FlatStart entry. It is not
                // cleared by a capture, so another write of 1 runs one with the same count.
                m_values[sam::FlatStart] = Value{0, 99, 0, frames, false};
                return kOk;
            }
            if (value != 0 && value != 1)
                return kInvalidArg;
            m_host->SwitchFlatField(value == 1);
            return kOk;
        }
        // The count is copied out under the lock, so the capture itself runs without it. Without a
        // prepared count it stays 0 and the write is refused.
        int frames = 0;
        {
            std::lock_guard lock(m_mutex);
            const auto it = m_values.find(sam::FlatStart);
            frames = it == m_values.end() ? 0 : it->second.value;
        }
        if (value != 1 || frames < 1)
            return kInvalidArg;
        return m_host->CaptureFlatField(frames) ? kOk : kInvalidArg;
    }
    std::uint32_t raise = 0;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_values.find(id);
        if (it == m_values.end())
            return kNotImpl;
        Value& v = it->second;
        if (v.readOnly)
            return kAccessDenied;
        if (value < v.minimum || value > v.maximum)
            return kInvalidArg;
        v.value = value;
        // Only a flag is set here, since there is no frame to measure; Process takes it with the
        // next one.
        if (m_family == BridgeFamily::Sam && id == sam::LevelsAuto)
            m_levelsPending = true;
        // Writes the entry directly, because the read-only flag binds callers and not the chip.
        // FocusMode exists only from version 40, where AfState exists too.
        if (m_family == BridgeFamily::His && id == his::FocusMode)
            m_values[his::AfState].value = value == 0 ? 3 : 1; // manual: defocused until moved
        if (m_family == BridgeFamily::Sam && (id == sam::HFlip || id == sam::VFlip))
            raise = kBridgeEventFlip;
        // ROI mode written (again) to the fbs chip or the nxp form measures the window once.
        if ((m_family == BridgeFamily::Fbs && id == fbs::WbMode) || (m_family == BridgeFamily::His && id == his::WbMode) ||
            (m_family == BridgeFamily::Sam && id == sam::WbMode))
            ++m_balanceModeWrites;
        if (value == 2 && ((m_family == BridgeFamily::Fbs && id == fbs::WbMode) ||
                           (m_family == BridgeFamily::His && m_version < 10 && id == his::WbMode)))
            m_measureWindowOnce = true;
    }
    if (raise)
        Raise(raise);
    return kOk;
}

// Must be called without m_mutex held. With no host the bits are lost.
void BridgeChip::Raise(std::uint32_t bits)
{
    if (m_host)
        m_host->OnBridgeEvent(bits);
}

namespace {

// Sums of B, G, R over a window of an 8-bit frame (clipped to the frame).
std::array<std::uint64_t, 3> WindowSums(const Picture& frame, int left, int top, int right, int bottom)
{
    // An inverted or fully outside window leaves the loops empty and the sums 0, which
    // BalancedGain answers by keeping the current gain.
    const int l = std::clamp(left, 0, frame.Width()), r = std::clamp(right, 0, frame.Width());
    const int t = std::clamp(top, 0, frame.Height()), b = std::clamp(bottom, 0, frame.Height());
    std::array<std::uint64_t, 3> sum{0, 0, 0};
    for (int y = t; y < b; ++y) {
        const std::uint8_t* p = frame.Row(y) + std::size_t(l) * 3;
        for (int x = l; x < r; ++x, p += 3)
            for (int c = 0; c < 3; ++c)
                sum[c] += p[c];
    }
    return sum;
}

// The gain value (unity at `unity`) that brings a channel's sum to green's; a
// change of under 2 % keeps the current value, so a grey picture keeps unity.
int BalancedGain(std::uint64_t channel, std::uint64_t green, int unity, int current, int minimum, int maximum)
{
    // Keeps the gain for an empty window or a channel without light, and keeps the division below
    // from dividing by zero.
    if (channel == 0 || green == 0)
        return current;
    // The sums come from the frame before gains are applied, so the result is an absolute gain and
    // not a correction of the current one. With unity 128, green 1000 and channel 800 it is 160; a
    // current 158 would stay, being within 2 %.
    const double wanted = double(unity) * double(green) / double(channel);
    if (std::abs(wanted - current) <= 0.02 * current)
        return current;
    return std::clamp(int(std::lround(wanted)), minimum, maximum);
}

} // namespace

// Works in three steps: read mode and window under the lock, sum the pixels without it, store the
// gains under it again. Thus callers are not held up by the pixel loop. Frames that are not 8-bit
// are left alone, and the return value is 0 on every path.
std::uint32_t BridgeChip::BalanceWhite(const Picture& frame)
{
    if (frame.BitsPerChannel() != 8)
        return 0;
    enum class Area { None, Frame, Window } area = Area::None;
    int l = 0, t = 0, r = 0, b = 0;
    std::uint32_t modeWrites = 0;
    {
        std::lock_guard lock(m_mutex);
        modeWrites = m_balanceModeWrites;
        switch (m_family) {
        case BridgeFamily::Fbs:
            if (ValueOf(fbs::WbMode) == 1)
                area = Area::Frame;
            else if (ValueOf(fbs::WbMode) == 2 && m_measureWindowOnce)
                area = Area::Window;
            l = ValueOf(fbs::WbLeft), t = ValueOf(fbs::WbTop), r = ValueOf(fbs::WbRight), b = ValueOf(fbs::WbBottom);
            break;
        case BridgeFamily::His:
            l = ValueOf(his::WbX), t = ValueOf(his::WbY);
            // The sums may run past the frame, as start and length are checked separately in Put;
            // WindowSums cuts them off.
            r = l + ValueOf(his::WbWidth), b = t + ValueOf(his::WbHeight);
            if (ValueOf(his::WbMode) == 1)
                area = Area::Frame;
            else if (ValueOf(his::WbMode) == 2 && (m_version >= 10 || m_measureWindowOnce))
                area = Area::Window;
            break;
        // One push, the other measuring mode of this family, is handled in Process because it also
        // resets the mode and raises an event.
        case BridgeFamily::Sam:
            if (ValueOf(sam::WbMode) == 1)
                area = Area::Frame;
            break;
        }
        // The request is used up by this frame, so the older chips measure a window once per mode
        // write, whereas his chips from version 10 measure it on each 8-bit frame.
        m_measureWindowOnce = false;
    }
    if (area == Area::None)
        return 0;
    const auto sum = area == Area::Frame ? WindowSums(frame, 0, 0, frame.Width(), frame.Height())
                                         : WindowSums(frame, l, t, r, b);
    std::lock_guard lock(m_mutex);
    // Without this test, gains a caller set right after switching to manual mode would be
    // overwritten by the old measurement.
    if (modeWrites != m_balanceModeWrites)
        return 0; // the mode changed while the frame was measured
    auto balance = [&](int id, std::uint64_t channel, int unity) {
        Value& v = m_values[id];
        v.value = BalancedGain(channel, sum[1], unity, v.value, v.minimum, v.maximum);
    };
    switch (m_family) {
    case BridgeFamily::Fbs:
        balance(fbs::RedGain, sum[2], 32);
        balance(fbs::BlueGain, sum[0], 32);
        break;
    case BridgeFamily::His:
        if (m_version < 10) {
            Value& v = m_values[his::NxpGains];
            const int red = BalancedGain(sum[2], sum[1], 128, v.value & 0xFF, 0, 255);
            const int blue = BalancedGain(sum[0], sum[1], 128, (v.value >> 8) & 0xFF, 0, 255);
            // Red 160 and blue 100 pack to 100 * 256 + 160 = 25760, the layout Process unpacks.
            v.value = blue * 256 + red;
        } else {
            // Green has a gain of its own here, so it serves as unity: with green at 100, a red
            // channel that needs 1.25 times the light gets 125.
            const int green = m_values[his::GreenGain].value;
            balance(his::RedGain, sum[2], green);
            balance(his::BlueGain, sum[0], green);
        }
        break;
    case BridgeFamily::Sam:
        balance(sam::RedGain, sum[2], m_values[sam::GreenGain].value);
        balance(sam::BlueGain, sum[0], m_values[sam::GreenGain].value);
        break;
    }
    return 0;
}

// The his lens (chip version 40 and up) moves a step a frame: automatic focusing
// (mode 1) and a single run (mode 2, then manual) walk the focus to the lens's
// sharpest position, its factory one; mode 3 calibrates the autofocus lens or
// resets the zoom lens, focus and zoom walking home, and ends in manual mode.
void BridgeChip::StepLens()
{
    // The caller holds m_mutex, as Process does.
    if (m_family != BridgeFamily::His || m_version < 40)
        return;
    enum : int { kFocused = 1, kFocusing = 2 };
    // Moves at most `step` towards the default and tells whether it is there. From 970 to 500 in
    // steps of 20 takes 24 calls, the last one moving only 10.
    auto walk = [](Value& v, int step) {
        v.value += std::clamp(v.defaultValue - v.value, -step, step);
        return v.value == v.defaultValue;
    };
    Value& mode = m_values[his::FocusMode];
    Value& focus = m_values[his::Focus];
    Value& state = m_values[his::AfState];
    const auto zoom = m_values.find(his::Zoom);
    switch (mode.value) {
    case 1:
    case 2:
        // The test comes before the move, so the frame on which the lens arrives still reports
        // focusing, and the next one reports focused and ends a single run.
        if (focus.value != focus.defaultValue) {
            walk(focus, 20);
            state.value = kFocusing;
        } else {
            state.value = kFocused;
            if (mode.value == 2)
                mode.value = 0;
        }
        break;
    case 3: {
        // Both walks run before the test, so focus and zoom travel together. Chaining them in one
        // condition would hold the zoom until the focus was home. A lens without zoom counts as
        // home.
        const bool focusHome = walk(focus, 20);
        const bool zoomHome = zoom == m_values.end() || walk(zoom->second, 5);
        if (focusHome && zoomHome) {
            mode.value = 0;
            state.value = kFocused;
        }
        break;
    }
    default: break;
    }
}

// Settings are copied into locals under the lock and the pixels are worked on without it, so a Put
// during a frame does not mix old and new settings within its pixel loops.
void BridgeChip::Process(Picture& frame)
{
    // The lens acts on the light before the chip sees it.
    double defocus = 0.0, zoom = 1.0;
    std::uint32_t buttons = 0;
    {
        std::lock_guard lock(m_mutex);
        // Taking and clearing in one locked step reports a press with one frame only; the bits go
        // out at the end.
        buttons = std::exchange(m_pressedButtons, 0);
        StepLens();
        if (m_family == BridgeFamily::His && m_version >= 40) {
            const Value& focus = m_values[his::Focus];
            defocus = LensDefocus(focus.value, focus.defaultValue, focus.maximum - focus.minimum);
            // Zoom is in tenths: 10 is 1.0 and 25 is 2.5.
            if (const auto it = m_values.find(his::Zoom); it != m_values.end())
                zoom = it->second.value / 10.0;
        }
    }
    ApplyLensOptics(frame, defocus, zoom);
    // Runs before the gains are copied below, so this frame already uses the balance measured on
    // it.
    BalanceWhite(frame);
    bool hflip = false, vflip = false, grey = false, negative = false;
    std::array<int, 3> gain{256, 256, 256}; // B, G, R in 1/256
    bool onePush = false, levels = false;
    std::array<int, 4> low{0, 0, 0, 0}, high{255, 255, 255, 255};
    struct { int left, top, right, bottom; } wb{0, 0, 0, 0};
    PictureAdjustment adjustment;
    {
        std::lock_guard lock(m_mutex);
        adjustment = Adjustment();
        switch (m_family) {
        case BridgeFamily::Fbs:
            hflip = ValueOf(fbs::HFlip);
            vflip = ValueOf(fbs::VFlip);
            grey = ValueOf(fbs::Mode) == 1;
            negative = ValueOf(fbs::Mode) == 2;
            gain = {ValueOf(fbs::BlueGain) * 8, 256, ValueOf(fbs::RedGain) * 8};
            break;
        case BridgeFamily::His:
            hflip = ValueOf(his::HFlip);
            vflip = ValueOf(his::VFlip);
            grey = ValueOf(his::Chrome) == 1;
            if (m_version < 10) {
                // The array runs blue, green, red, so the high byte comes first. Doubling takes
                // the unity of 128 to 256.
                const int packed = ValueOf(his::NxpGains);
                gain = {((packed >> 8) & 0xFF) * 2, 256, (packed & 0xFF) * 2};
            } else {
                gain = {ValueOf(his::BlueGain) * 2, ValueOf(his::GreenGain) * 2, ValueOf(his::RedGain) * 2};
            }
            break;
        case BridgeFamily::Sam:
            hflip = ValueOf(sam::HFlip);
            vflip = ValueOf(sam::VFlip);
            gain = {ValueOf(sam::BlueGain) * 2, ValueOf(sam::GreenGain) * 2, ValueOf(sam::RedGain) * 2};
            onePush = ValueOf(sam::WbMode) == sam::kOnePush;
            wb = {ValueOf(sam::WbLeft), ValueOf(sam::WbTop), ValueOf(sam::WbRight), ValueOf(sam::WbBottom)};
            levels = m_levelsPending;
            m_levelsPending = false;
            for (int c = 0; c < 4; ++c) {
                // The unsigned cast keeps a negative value from spreading its sign bit in the
                // shift. Byte c belongs to blue, green, red, grey in that order, as AutoLevels
                // packs them.
                low[c] = (std::uint32_t(ValueOf(sam::LevelsLow)) >> (8 * c)) & 0xFF;
                high[c] = (std::uint32_t(ValueOf(sam::LevelsHigh)) >> (8 * c)) & 0xFF;
            }
            break;
        }
    }
    {
        // Expose moves the stored time and gain, so it needs the lock and must run once per frame;
        // a second call would advance automatic exposure twice.
        std::lock_guard lock(m_mutex);
        // The light source lights the scene: its level scales what the chip's
        // time and gain collect.
        const double light = Expose(frame.sequence) * LightSourceFactor();
        // Exposure acts as a common factor on all three gains, so it brightens or darkens without
        // shifting the colour.
        for (int& g : gain)
            g = int(std::lround(g * light));
    }
    std::uint32_t events = 0;
    // The gains were copied before this point, so the new ones show from the next frame. On other
    // bit depths the mode stays set and waits for an 8-bit frame.
    if (onePush && frame.BitsPerChannel() == 8) {
        // One push: make the window's average grey with the green gain fixed.
        const int l = std::clamp(wb.left, 0, frame.Width()), r = std::clamp(wb.right, 0, frame.Width());
        const int t = std::clamp(wb.top, 0, frame.Height()), b = std::clamp(wb.bottom, 0, frame.Height());
        std::uint64_t sum[3] = {0, 0, 0};
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                for (int c = 0; c < 3; ++c)
                    sum[c] += frame.Row(y)[x * 3 + c];
        std::lock_guard lock(m_mutex);
        // With no blue or no red light the gains stay as they were, yet the push still ends and is
        // reported. Otherwise sums of 1000 green and 800 red give 128 * 1000 / 800 = 160.
        if (sum[0] && sum[2]) {
            m_values[sam::RedGain].value = int(std::clamp<std::uint64_t>(128 * sum[1] / sum[2], 1, 255));
            m_values[sam::BlueGain].value = int(std::clamp<std::uint64_t>(128 * sum[1] / sum[0], 1, 255));
            m_values[sam::GreenGain].value = 128;
        }
        m_values[sam::WbMode].value = 0;
        events |= kBridgeEventGains;
    }
    if (frame.BitsPerChannel() == 8) {
        // At unity with the full level range the table would map each value to itself, so the
        // pixel pass is skipped.
        const bool unity = gain[0] == 256 && gain[1] == 256 && gain[2] == 256;
        const bool stretch = low != std::array<int, 4>{0, 0, 0, 0} || high != std::array<int, 4>{255, 255, 255, 255};
        if (!unity || stretch) {
            std::array<std::array<std::uint8_t, 256>, 3> lut;
            for (int c = 0; c < 3; ++c)
                for (int v = 0; v < 256; ++v) {
                    // Adding 128 before the shift rounds to nearest: value 100 at gain 384 gives
                    // 150. Results above 255 are cut off.
                    int o = std::min(255, (v * gain[c] + 128) >> 8);
                    // A channel whose limits are equal or reversed is not stretched, which also
                    // avoids dividing by zero. With limits 20 and 220, a value of 120 becomes 100
                    // * 255 / 200 = 127.
                    if (high[c] > low[c])
                        o = std::clamp((o - low[c]) * 255 / (high[c] - low[c]), 0, 255);
                    lut[c][v] = std::uint8_t(o);
                }
            for (int y = 0; y < frame.Height(); ++y) {
                std::uint8_t* p = frame.Row(y);
                for (int x = 0; x < frame.Width(); ++x, p += 3) {
                    p[0] = lut[0][p[0]];
                    p[1] = lut[1][p[1]];
                    p[2] = lut[2][p[2]];
                }
            }
        }
    }
    ApplyPictureAdjustment(frame, adjustment);
    // The limits found here serve from the next frame on, as this frame's were already copied and
    // applied.
    if (levels) {
        AutoLevels(frame);
        events |= kBridgeEventLevels;
    }
    if (grey)
        MakeGrey(frame.Data(), frame.Width(), frame.Height(), frame.BitsPerPixel());
    if (negative)
        MakeNegative(frame.Data(), frame.Width(), frame.Height(), frame.BitsPerPixel());
    // Flipping comes after the measurements, so the windows above refer to the picture as the
    // sensor delivers it and not to the mirrored one.
    if (hflip || vflip) {
        FlipRows(frame.Data(), frame.Width(), frame.Height(), frame.BitsPerPixel(), hflip, vflip);
        if (frame.HasRaw()) {
            FlipMosaic(frame.Raw(), frame.Width(), frame.Height(), frame.RawBytesPerSample(), hflip, vflip);
            // Mirroring an even width brings a column of the other parity to the front, so the
            // mosaic's colour pattern changes with it. With an odd width the first and last
            // columns have the same parity and the pattern stays. Rows follow the same rule.
            frame.AttachRaw(MirrorPattern(frame.RawPattern(), hflip && frame.Width() % 2 == 0,
                                          vflip && frame.Height() % 2 == 0),
                            frame.RawBits());
        }
    }
    // Events of the whole frame go out together once its pixels are final.
    events |= buttons;
    if (events)
        Raise(events);
}

// Finds a low and a high limit per channel and packs them one byte each. It takes the lock only to
// store them, so it must be called without it.
void BridgeChip::AutoLevels(const Picture& frame)
{
    HistogramPlanes planes;
    ComputeHistogram(frame, planes);
    // Channels in the order blue, green, red, grey; the 0.5 % tails are cut.
    const int order[4] = {2, 1, 0, 3};
    // A 640 by 480 frame has 307200 pixels, so up to 1536 are ignored at each end.
    const std::uint64_t cut = std::uint64_t(frame.Width()) * frame.Height() / 200;
    std::uint32_t lowPacked = 0, highPacked = 0;
    for (int c = 0; c < 4; ++c) {
        const auto& bins = planes[order[c]];
        std::uint64_t acc = 0;
        int lo = 0, hi = 255;
        for (int i = 0; i < 256; ++i) {
            acc += bins[i];
            // The comparison is strict, so with fewer than 200 pixels, where the cut is 0, the
            // first bin in use is taken instead of bin 0.
            if (acc > cut) {
                lo = i;
                break;
            }
        }
        acc = 0;
        for (int i = 255; i >= 0; --i) {
            acc += bins[i];
            if (acc > cut) {
                hi = i;
                break;
            }
        }
        // A flat channel finds the same bin from both ends; one step is added to keep a range. At
        // 255 there is no room, the limits stay equal, and Process leaves such a channel
        // unstretched.
        if (hi <= lo)
            hi = std::min(255, lo + 1);
        lowPacked |= std::uint32_t(lo) << (8 * c);
        highPacked |= std::uint32_t(hi) << (8 * c);
    }
    std::lock_guard lock(m_mutex);
    m_values[sam::LevelsLow].value = int(lowPacked);
    m_values[sam::LevelsHigh].value = int(highPacked);
}

namespace {

// Where each family keeps what exposes its frames. `gain` is -1 where the gain is
// the camera's video-class control (the his family), outside the chip.
struct ExposureIds
{
    // An id of -1 means the family lacks that value; Expose checks for it before use.
    int automatic, time, gain, target, flicker;
    double secondsPerUnit;
    int flicker50, flicker60; // the flicker value's codes for 50 Hz and 60 Hz
};

// The two flicker codes are swapped between fbs (0 is 50 Hz) and his (1 is 50 Hz). A code matching
// neither, such as 2, leaves exposure times free.
ExposureIds IdsOf(BridgeFamily family)
{
    switch (family) {
    case BridgeFamily::Fbs:
        return {fbs::AutoExposure, fbs::Exposure, fbs::Gain, fbs::Target, fbs::AntiFlicker, 1e-3, 0, 1};
    case BridgeFamily::His:
        return {his::AutoExposure, his::Exposure, -1, his::Target, his::AntiFlicker, 1e-3, 1, 0};
    case BridgeFamily::Sam:
        break;
    }
    return {sam::AutoExposure, sam::Exposure, sam::Gain, sam::Target, -1, 1e-6, -1, -1};
}

// A step toward `goal`: a quarter of the way, at least one unit.
int StepToward(int value, int goal)
{
    if (value == goal)
        return value;
    // Integer division gives 0 for distances under 4, so the last steps move by one unit;
    // otherwise the value would stop short of its goal. From 100 towards 60 the first step is -10.
    const int move = (goal - value) / 4;
    return value + (move != 0 ? move : (goal > value ? 1 : -1));
}

} // namespace

// Relative to the default level: with a default of 50, a level of 100 doubles the light and 0
// gives black. A family without a light source gets 1.0. The caller holds m_mutex.
double BridgeChip::LightSourceFactor() const
{
    const int id = m_family == BridgeFamily::Sam ? sam::LightSource
                   : m_family == BridgeFamily::His ? his::LightSource
                                                   : -1;
    const auto it = m_values.find(id);
    if (it == m_values.end() || it->second.defaultValue <= 0)
        return 1.0;
    return double(std::max(0, it->second.value)) / it->second.defaultValue;
}

// Returns the light of this frame relative to the default settings, and with automatic exposure on
// also moves the stored time and gain one step. The caller holds m_mutex. Turning automatic off
// leaves both where they last stood.
double BridgeChip::Expose(std::uint32_t sequence)
{
    const ExposureIds ids = IdsOf(m_family);
    auto found = [this](int id) { return id >= 0 && m_values.count(id) != 0; };
    if (!found(ids.time))
        return 1.0;
    Value& time = m_values[ids.time];
    Value* gain = found(ids.gain) ? &m_values[ids.gain] : nullptr;
    // The gain's unit: the fbs chip adds a 32nd of the light a step; the sam
    // chip's gain is in hundredths.
    auto gainFactor = [&](int g) {
        if (!gain)
            return 1.0;
        // Doubling the light takes 200 instead of 100 on the sam chip, and 32 steps above the
        // default on the fbs chip.
        return m_family == BridgeFamily::Sam ? double(g) / std::max(1, gain->defaultValue)
                                             : 1.0 + (g - gain->defaultValue) / 32.0;
    };
    double automatic = 0.0; // the brightness automatic exposure holds, 0 when it is off
    if (found(ids.automatic) && ValueOf(ids.automatic) != 0 && found(ids.target)) {
        // Adding one to both sides below keeps the ratio above zero at target 0: the fbs range 0
        // to 19 about 9 gives 0.1 to 2.0.
        const Value& target = m_values[ids.target];
        // The brightness the target asks for, relative to the default target.
        const double wanted = double(target.value + 1) / (target.defaultValue + 1);
        const double gainNow = gainFactor(gain ? gain->value : 0);
        // Gain already in use shortens the time needed. At an fbs target of 19 and no gain, the
        // goal is 16 * 2 = 32 ms.
        double goal = time.defaultValue * wanted / gainNow;
        double halfSeconds = 0.0; // the mains half period the time is held at, 0 for free times
        if (found(ids.flicker)) {
            const int flicker = ValueOf(ids.flicker);
            halfSeconds = flicker == ids.flicker50 ? 0.01 : flicker == ids.flicker60 ? 1.0 / 120 : 0.0;
        }
        // A time of whole mains half periods collects the same light wherever it starts, which
        // avoids flicker. At 50 Hz a goal of 33 ms drops to 30, at 60 Hz to 25. Goals shorter than
        // one half period stay as they are, as rounding down would give 0.
        if (halfSeconds > 0.0) {
            const double half = halfSeconds / ids.secondsPerUnit;
            if (goal >= half)
                goal = std::floor(goal / half) * half;
        }
        const int timeGoal = std::clamp(int(std::lround(goal)), time.minimum, time.maximum);
        time.value = StepToward(time.value, timeGoal);
        // What the time cannot give, the gain makes up once the time is there.
        if (gain && time.value == timeGoal) {
            // If the time settles at 30 ms where 32 was wanted (fbs, default 16), the rest is 2 /
            // 1.875 = 1.067, which rounds to two gain steps. The gain waits for the time so that
            // the two do not chase each other.
            const double rest = wanted / (double(time.value) / time.defaultValue);
            const int gainGoal = m_family == BridgeFamily::Sam
                                     ? int(std::lround(rest * gain->defaultValue))
                                     : int(std::lround((rest - 1.0) * 32.0)) + gain->defaultValue;
            gain->value = StepToward(gain->value, std::clamp(gainGoal, gain->minimum, gain->maximum));
        }
        // The chip's sensor gain covers what its values do not (the his chips have
        // no gain value of their own), so the picture stays at the target.
        automatic = wanted;
    }
    // The time really set, not the goal, decides how the mains light shows, so flicker can appear
    // while the time is still moving. Frames are taken as thirty a second.
    const double seconds = time.value * ids.secondsPerUnit;
    const double light = TestPattern::MainsLight(sequence / 30.0, seconds, TestPattern::MainsHz());
    if (automatic > 0.0)
        return automatic * light;
    // In manual mode the factor follows the settings directly: twice the default time at default
    // gain gives 2.0, before the mains light.
    return double(time.value) / std::max(1, time.defaultValue) * gainFactor(gain ? gain->value : 0) * light;
}

} // namespace velcor
