#pragma once
// The dark and the flat field: the frame counts asked for, a capture that averages
// that many frames' uncorrected windows, and the fields in use, whether captured
// or imported. Whether each correction is switched on stays with the settings.
// Plain state: the camera calls it under its lock.

#include "libs/wrenlox/CameraSettings.h"
#include "libs/wrenlox/FramePipeline.h"

#include <memory>

namespace wrenlox {

class FieldCorrection
{
public:
    // What one frame did to a capture, for the camera to report: no event, or
    // the dark- or flat-field event with the frames averaged so far (0 = done).
    struct Progress
    {
        int event = 0;
        int value = 0;
    };

    // Frames to average for the next capture; false when out of 1..99.
    bool setFrameCount(bool dark, int count);
    // Starts averaging; false when no frame count was set.
    bool startCapture(bool dark);
    bool capturing() const { return m_capturing >= 0; }
    bool capturingDark() const { return m_capturing == 0; }
    // Adds a frame's uncorrected window to a capture in progress. The last frame
    // makes the field; its correction stays off until it is switched on.
    Progress addFrame(const FieldData& window);

    std::shared_ptr<const FieldData> field(bool dark) const { return dark ? m_dark : m_flat; }
    // An imported field, which also switches its correction on in `s`.
    void install(bool dark, FieldData field, CameraSettings& s);
    // The frame's geometry changed: the fields taken at the old one no longer fit.
    void discard();
    // The option's reading: 0 none, 1 on, 2 present but off; while capturing,
    // frames done in bits 8-15 and frames asked for in bits 16-23.
    int state(bool dark, const CameraSettings& s) const;

private:
    static int index(bool dark) { return dark ? 0 : 1; }

    std::shared_ptr<const FieldData> m_dark, m_flat;
    FieldData m_sum;
    int m_frameCount[2] = {0, 0};
    int m_done = 0;
    int m_capturing = -1; // -1 none, 0 dark, 1 flat
};

} // namespace wrenlox
