#pragma once
// The camera a trigger group and its pages work on: the pane's device and capture
// handle, what the camera's model can trigger, the extended device interface the
// group holds while a camera is attached, and the gain and time ranges last read.
// The group owns one and hands it to each of its pages.

#include <QChar>

#include <cstdint>

struct CameraState;
class CVideoFrame;

namespace camsdk {
class ICameraDevice;
class ICameraDeviceEx;
}

// The camera's ranges as last read; all 0 without a camera.
struct TriggerCameraRanges
{
    std::uint16_t gainMin = 0, gainMax = 0, gainDefault = 0;
    std::uint32_t exposureMin = 0, exposureMax = 0, exposureDefault = 0;
};

class TriggerGroupCamera
{
public:
    explicit TriggerGroupCamera(const CameraState& state) : m_state(state) {}
    ~TriggerGroupCamera();
    TriggerGroupCamera(const TriggerGroupCamera&) = delete;
    TriggerGroupCamera& operator=(const TriggerGroupCamera&) = delete;

    // The pane drives telescope cameras: gains show as factors.
    bool Telescope() const;
    // The separator the pane writes numbers with.
    QChar DecimalSeparator() const;
    // The device object of a camera driven through the SDK, else null.
    camsdk::ICameraDevice* Device() const;
    // Null until TakeExtended found it on the device.
    camsdk::ICameraDeviceEx* DeviceEx() const { return m_ex; }
    // The capture library's open source, or null.
    void* Handle() const;
    std::uint32_t BusyBits() const;

    std::uint64_t ModelFlags() const;
    int IoLineCount() const;
    bool HasExternal() const;
    bool HasAnyTrigger() const;
    bool SingleFrameOnly() const;

    // The live frame and the trigger sequence it holds for the camera.
    CVideoFrame* LiveFrame() const;
    int SequenceMode() const;
    unsigned SequenceSteps() const;
    bool SequenceActive() const { return SequenceMode() != 0 && SequenceSteps() > 0; }

    // Software triggers: `count` frames (or TriggerRunController::kContinuous).
    void Trigger(unsigned short count) const;
    // The capture library's trigger switch for the current mode.
    void PutTrigger(int state) const;

    // Lets go of the extended interface and takes the attached device's, if any.
    void TakeExtended();
    // Reads the gain range (kept when the camera does not say) and the time range.
    void ReadRanges();
    void ClearRanges() { m_ranges = {}; }
    const TriggerCameraRanges& Ranges() const { return m_ranges; }

private:
    const CameraState& m_state;
    camsdk::ICameraDeviceEx* m_ex = nullptr;
    TriggerCameraRanges m_ranges;
};
