#pragma once
// The camera's ports: its input/output lines, the serial port behind them (a
// loop-back plug: what goes out comes straight back) and the guide port, whose
// pulses last their time on the camera's clock. Plain state: the camera calls it
// under its lock.

#include "libs/camsdk/CameraDevice.h"
#include "libs/wrenlox/CameraSettings.h"
#include "libs/wrenlox/SimClock.h"

#include <deque>

namespace wrenlox {

class CameraPorts
{
public:
    CameraPorts(const ModelSpec& model, const SimClock& clock);

    // Reads (odd types) or writes (even types) one line's value; written values
    // live in the settings, so that presets and exports carry them.
    HRESULT ioControl(CameraSettings& s, unsigned line, unsigned type, int value, int* out);

    // Bytes written or read, or an error: E_NOTIMPL on a model without the port,
    // E_FAIL while the port is switched off or its buffer is full.
    int serialWrite(const CameraSettings& s, const unsigned char* data, int length);
    int serialRead(const CameraSettings& s, unsigned char* buffer, int length);

    // Direction 0-3 for 1 ms to 1 min; direction 4 with no time ends a pulse.
    HRESULT guidePulse(int direction, int milliseconds);
    bool guideIdle() const;

private:
    bool serialEnabled(const CameraSettings& s) const;

    const ModelSpec& m_model;
    const SimClock& m_clock;
    std::deque<unsigned char> m_serial;
    SimClock::time_point m_guideUntil;
};

} // namespace wrenlox
