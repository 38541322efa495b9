#include "libs/wrenlox/FrameFeedback.h"

#include <algorithm>
#include <cmath>

namespace wrenlox {

using namespace camsdk;

FrameFeedback::FrameFeedback(const ModelSpec& model)
    : m_model(model)
{
}

void FrameFeedback::requestOnePush(OnePush kind, void* callback, void* context)
{
    m_onePush = kind;
    m_onePushCallback = callback;
    m_onePushContext = context;
}

FrameFeedback::Outcome FrameFeedback::apply(const FrameMeasurements& m, CameraSettings& s)
{
    Outcome out;
    if (s.autoExposure && s.triggerMode == 0)
        out.exposureChanged = autoExpose(m.exposureMean8, s);

    out.push = m_onePush;
    out.pushCallback = m_onePushCallback;
    out.pushContext = m_onePushContext;
    m_onePush = OnePush::None;
    answerOnePush(m, s, out);

    const bool continuous = m_model.has(kModelFlagLevelRangeV2) && s.levelMode == 2;
    if (m_levelsOnce || continuous) {
        m_levelsOnce = false;
        out.continuousLevelsChanged = setLevels(m, s) && continuous;
    }
    out.focusPosition = walkFocus(s);
    return out;
}

// A damped step on the product of time and gain; true when either changed.
bool FrameFeedback::autoExpose(double mean, CameraSettings& s) const
{
    const double target = s.aeTarget;
    // A time of at least a half period that is not a whole number of them (the
    // mains frequency changed since it was chosen) is moved even when the
    // brightness is right.
    const double half = s.antiFlicker == 1 ? 10000.0 : s.antiFlicker == 0 ? 1e6 / 120.0 : 0.0;
    const double current = s.exposureUs[0];
    const bool offPeriod = half > 0.0 && current >= half && std::abs(current - std::round(current / half) * half) > 1.0;
    const bool onTarget = std::abs(mean - target) <= std::max(1, s.aeThreshold);
    if (onTarget && !offPeriod)
        return false;
    const unsigned oldTime = s.exposureUs[0];
    const unsigned short oldGain = s.gain;
    const double ratio = onTarget ? 1.0 : std::clamp(target / std::max(mean, 0.5), 0.125, 8.0);
    const double product = double(s.exposureUs[0]) * s.gain * std::pow(ratio, 0.8);
    const double maxTime = std::clamp(double(s.aeMaxTimeUs), double(m_model.exposureMin), double(m_model.exposureMax));
    const double maxGain = std::clamp(double(s.aeMaxGain), double(m_model.gainMin), double(m_model.gainMax));
    double time = s.exposureUs[0], gain = s.gain;
    switch (s.aePolicy) {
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
    // Under mains light (50 Hz: 1, 60 Hz: 0) a time of at least a half period is
    // held at whole half periods; the gain makes up the rest.
    if (half > 0.0) {
        // Times are whole microseconds: allow for the rounding of 1000/120 ms.
        if (time + 1.0 >= half) {
            const double held = std::max(1.0, std::floor(time / half + 1e-3)) * half;
            gain = gain * time / held;
            time = held;
        }
    }
    gain = std::clamp(gain, double(m_model.gainMin), maxGain);
    s.exposureUs[0] = unsigned(std::lround(time));
    s.gain = std::uint16_t(std::lround(gain));
    return oldTime != s.exposureUs[0] || oldGain != s.gain;
}

void FrameFeedback::answerOnePush(const FrameMeasurements& m, CameraSettings& s, Outcome& out) const
{
    if (out.push == OnePush::TempTint || out.push == OnePush::Gains) {
        const double b = std::max(1.0, m.whiteLinear[0]), g = std::max(1.0, m.whiteLinear[1]),
                     r = std::max(1.0, m.whiteLinear[2]);
        if (out.push == OnePush::TempTint) {
            // Inverse of TempTintGains: equal red and blue after the gains, green
            // brought to their geometric mean.
            out.temperature = int(std::lround(std::clamp(6503.0 * std::pow(b / r, 1.0 / 1.6), 2000.0, 15000.0)));
            out.tint = int(std::lround(std::clamp(1000.0 * std::pow(std::sqrt(r * b) / g, 2.0), 200.0, 2500.0)));
            s.temperature = out.temperature;
            s.tint = out.tint;
            s.wbGainMode = false;
        } else {
            const double ref = std::max({b, g, r});
            out.gains[0] = int(std::lround(std::clamp(127.0 * std::log2(ref / r), -127.0, 127.0)));
            out.gains[1] = int(std::lround(std::clamp(127.0 * std::log2(ref / g), -127.0, 127.0)));
            out.gains[2] = int(std::lround(std::clamp(127.0 * std::log2(ref / b), -127.0, 127.0)));
            s.wbGain = {out.gains[0], out.gains[1], out.gains[2]};
            s.wbGainMode = true;
        }
    } else if (out.push == OnePush::Black) {
        const int depthShift = m_model.bitDepth - OutputDepth(m_model, s);
        const int maxOffset = (1 << OutputDepth(m_model, s)) - 1;
        for (int i = 0; i < 3; ++i) {
            const double v = m.blackRaw[std::size_t(2 - i)] / double(1 << depthShift);
            out.offsets[i] = std::uint16_t(std::clamp(int(std::lround(v)), 0, maxOffset));
        }
        s.blackBalance = {out.offsets[0], out.offsets[1], out.offsets[2]};
    }
}

// Each channel's levels clip 0.5 % of the pixels at either end; true when any moved.
bool FrameFeedback::setLevels(const FrameMeasurements& m, CameraSettings& s) const
{
    bool changed = false;
    for (int c = 0; c < 4; ++c) {
        const auto& h = m.histogram[std::size_t(c)];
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
        if (s.levelLow[std::size_t(ch)] != low || s.levelHigh[std::size_t(ch)] != high)
            changed = true;
        s.levelLow[std::size_t(ch)] = std::uint16_t(low);
        s.levelHigh[std::size_t(ch)] = std::uint16_t(std::min(255, high));
    }
    return changed;
}

// In automatic mode the motor walks towards the sharpest position; a single
// focus run (mode 3) ends there.
int FrameFeedback::walkFocus(CameraSettings& s) const
{
    if (!m_model.has(kModelFlagAutoFocus) || (s.focusMode != 1 && s.focusMode != 3))
        return -1;
    const int best = m_model.bestFocus();
    if (s.focusPosition != best) {
        s.focusPosition += std::clamp(best - s.focusPosition, -10, 10);
        return s.focusPosition;
    }
    if (s.focusMode == 3)
        s.focusMode = 0;
    return -1;
}

} // namespace wrenlox
