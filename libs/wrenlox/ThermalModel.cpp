/*
 * Models the sensor's temperature as an exponential approach to a target, worked out only when
 * asked. Each update covers the time since the previous one, so a reading brings the state up to
 * date first.
 */
#include "libs/wrenlox/ThermalModel.h"

#include <algorithm>
#include <cmath>

namespace wrenlox {

namespace {

constexpr double kAmbientC = 25.0;
constexpr double kGreatestPullC = 45.0; // the cooler's reach below the surroundings

} // namespace

ThermalModel::ThermalModel(const ModelSpec& model, const SimClock& clock)
    : m_model(model)
    , m_clock(clock)
    , m_updated(clock.now())
{
}

void ThermalModel::update(const CameraSettings& s)
{
    using namespace camsdk;
    const auto now = m_clock.now();
    const double dt = std::chrono::duration<double>(now - m_updated).count();
    m_updated = now;
    const bool cooling = m_model.has(kModelFlagTec) && (s.tecOn || !m_model.has(kModelFlagTecOnOff));
    double target = kAmbientC;
    // The target is in tenths and is held at 25 - 45 = -20 degrees or above: -300 asks for -30 but
    // gives -20.
    if (cooling)
        target = std::max(m_model.has(kModelFlagTecOnOff) ? s.targetTemperature / 10.0 : 0.0,
                          kAmbientC - kGreatestPullC);
    // Exact for a constant target, however the time is split between calls. From 25 towards -10,
    // one time constant leads to about 2.9.
    m_celsius += (target - m_celsius) * (1.0 - std::exp(-dt / m_model.coolerTimeConstant));
}

short ThermalModel::tenths(const CameraSettings& s)
{
    update(s);
    return short(std::lround(m_celsius * 10.0));
}

int ThermalModel::tecVoltageMax() const
{
    return m_model.tecVoltageMax > 0 ? m_model.tecVoltageMax : 1000;
}

int ThermalModel::tecVoltage(const CameraSettings& s) const
{
    // A target of -100 gives 35 / 45, so 778 of 1000.
    const double pull = s.tecOn
        ? std::clamp((kAmbientC - s.targetTemperature / 10.0) / kGreatestPullC, 0.05, 1.0)
        : 0.0;
    return int(std::lround(tecVoltageMax() * pull));
}

} // namespace wrenlox
