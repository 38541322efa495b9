#pragma once
// What the library asks of every kind of live source. A source runs a thread of
// its own and hands each frame to its sink on that thread (the frame thread);
// every other member is called from the UI thread.

#include "libs/velcor/core/FramePool.h"
#include "libs/velcor/velcor.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace velcor {

class BridgeChip;
class DeviceControls;

using HResult = std::int32_t;

// One format a source can deliver (an entry of the capability lists).
struct SourceFormat
{
    int width = 0;
    int height = 0;
    std::uint32_t fourcc = 0; // 0: uncompressed RGB
    int bitCount = 24;
    std::int64_t frameTime = 0; // 100 ns units, 0 unknown
};

class FrameSink
{
public:
    virtual ~FrameSink() = default;
    // Frames come from the sink's pool so that their buffers are used again.
    virtual FramePool& Pool() = 0;
    // A new frame (frame thread).
    virtual void OnFrame(FramePtr frame) = 0;
    // The still asked for with RequestStill (any library thread).
    virtual void OnStill(FramePtr frame) = 0;
    // The source stopped by itself: the end of a file, a lost stream or device.
    virtual void OnEnded(HResult reason) = 0;
    // An event of the camera (code, value), posted to the view as a camera event.
    virtual void OnCameraEvent(int code, int value) = 0;
    // Event bits of a bridge chip.
    virtual void OnBridgeEvent(std::uint32_t bits) = 0;
};

class FrameSource
{
public:
    virtual ~FrameSource() = default;

    // Opens the device, file or stream and starts delivering frames. Failures are
    // the codes the live window tells apart (not found, unsupported, busy, ...).
    virtual HResult Start(FrameSink& sink) = 0;
    // Stops delivering and joins the source's thread; safe to call twice.
    virtual void Stop() = 0;
    // Pauses or resumes delivery. Sources that cannot pause keep running and the
    // session holds the display instead.
    virtual bool CanPause() const { return false; }
    virtual void SetPaused(bool paused) { (void)paused; }

    // A short description for the diagnosis dialog.
    virtual QString Describe() const = 0;

    // Sizes and formats. A camera that keeps its own geometry (resolution, region,
    // binning, rotation) reports the size of its resolution and its own size
    // changes; for the others the size of the delivered frames is the video size.
    virtual bool OwnsGeometry() const { return false; }
    virtual bool VideoSize(int& width, int& height) const = 0;
    virtual bool StillSize(int& width, int& height) const { (void)width; (void)height; return false; }
    virtual bool HasStill() const { return false; }
    virtual std::vector<SourceFormat> Capabilities() const { return {}; }
    virtual std::vector<SourceFormat> StillCapabilities() const { return {}; }
    virtual HResult SelectFormat(int index, bool still) { (void)index; (void)still; return kNotImplemented; }
    virtual HResult SetCodec(int codec) { (void)codec; return kNotImplemented; }
    virtual std::uint32_t FourCC() const { return 0; }
    // Asks for a separate still; it arrives through FrameSink::OnStill.
    virtual HResult RequestStill(bool raw) { (void)raw; return kNotImplemented; }
    virtual bool CanProcessRawOnCamera() const { return false; }

    // Playback of files (positions in 100 ns units).
    virtual bool Seekable() const { return false; }
    virtual std::int64_t Duration() const { return 0; }
    virtual std::int64_t Position() const { return -1; }
    virtual HResult Seek(std::int64_t position) { (void)position; return kNotImplemented; }
    virtual void SetSpeed(int speed) { (void)speed; }
    // Delivers one frame while paused.
    virtual HResult Step() { return kNotImplemented; }
    // A file at its end starts again from the beginning.
    virtual HResult Rewind() { return kNotImplemented; }

    // Devices.
    virtual BridgeChip* Bridge() { return nullptr; }
    // The video-class controls; shared, as the interfaces handed out keep them.
    virtual std::shared_ptr<DeviceControls> Controls() { return nullptr; }
    virtual bool HasDriverDialogs() const { return false; }
    // The SDK object of kind-1 and kind-2 cameras (referenced for the caller).
    virtual void* CameraObject() { return nullptr; }
    // Nominal frame rate scaled by the library-wide percentage.
    virtual void SetRatePercent(unsigned percent) { (void)percent; }
    // The capture format (0 RGB24, 1 RAW, 2 RGB48): raw cameras then keep their
    // mosaic with every frame.
    virtual void SetCaptureFormat(int format) { (void)format; }
    // Applies the default region of interest of the current resolution: `rois`
    // holds one rectangle per resolution of the camera; an empty one means none.
    virtual void ApplyDefaultRois(const VelcorRect* rois) { (void)rois; }

    static constexpr HResult kNotImplemented = HResult(0x80004001u);
};

} // namespace velcor
