#pragma once
// A video-class camera as the video-class source drives it: formats, streaming,
// stills and controls. The V4L2 device and the simulated device both implement
// it, so everything above this line runs the same with or without hardware.

#include "libs/velcor/sources/FrameSource.h"

#include <QString>

#include <memory>
#include <vector>

namespace velcor {

class DeviceControls;

class VideoClassDevice
{
public:
    virtual ~VideoClassDevice() = default;

    // Failures: not found, access denied, busy.
    virtual HResult Open() = 0;
    virtual void Close() = 0;
    virtual QString Describe() const = 0;

    virtual std::vector<SourceFormat> Formats() const = 0;
    virtual std::vector<SourceFormat> StillFormats() const { return {}; }
    virtual HResult SetFormat(const SourceFormat& format) = 0;
    virtual SourceFormat CurrentFormat() const = 0;

    virtual HResult StartStreaming() = 0;
    virtual void StopStreaming() = 0;
    // Waits up to `timeoutMs` for the next frame and writes it into `frame`, which
    // has the current format's size and 8 bits a channel. 1 a frame, 0 none yet,
    // negative when the device is gone.
    virtual int ReadFrame(Picture& frame, int timeoutMs) = 0;
    // Takes a still of that format into `frame` (sized for it by the caller).
    virtual HResult CaptureStill(const SourceFormat& format, Picture& frame)
    {
        (void)format;
        (void)frame;
        return FrameSource::kNotImplemented;
    }

    virtual std::shared_ptr<DeviceControls> Controls() = 0;
    // Frame rate in percent of the nominal one (simulated devices).
    virtual void SetRatePercent(unsigned percent) { (void)percent; }
};

} // namespace velcor
