#pragma once
// The sensor's temperature: it follows the cooler's target, or the surroundings
// when the cooler is off, with a time constant of a few seconds. Plain state: the
// camera calls it under its lock.

#include "libs/wrenlox/CameraSettings.h"
#include "libs/wrenlox/SimClock.h"

namespace wrenlox {

class ThermalModel
{
public:
    ThermalModel(const ModelSpec& model, const SimClock& clock);

    // Brings the temperature up to now under the settings that held since the
    // last call. Call it before changing what the cooler aims at.
    void update(const CameraSettings& s);
    // The temperature now, in tenths of a degree.
    short tenths(const CameraSettings& s);
    // The cooler's drive in the model's units: it grows with how far the target
    // lies below the surroundings.
    int tecVoltage(const CameraSettings& s) const;
    int tecVoltageMax() const;

private:
    const ModelSpec& m_model;
    const SimClock& m_clock;
    double m_celsius = 25.0;
    SimClock::time_point m_updated;
};

} // namespace wrenlox
