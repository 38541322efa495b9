#pragma once
// A camera of the camera SDK (kind 1) through its camera object: the stream runs
// on the SDK's thread, which tells the source when a frame or a still is ready;
// the source pulls it into a frame of the sink (24 bits, 48 at high bit depth,
// and with the mosaic when RAW captures are wanted) and forwards the camera's
// other events unchanged.

#include "libs/camsdk/CameraDevice.h"
#include "libs/velcor/sources/FrameSource.h"

#include <atomic>
#include <mutex>

namespace velcor {

class CameraSdkSource final : public FrameSource
{
public:
    // Takes over one reference of the camera.
    explicit CameraSdkSource(camsdk::ICameraDevice* camera);
    ~CameraSdkSource() override;

    HResult Start(FrameSink& sink) override;
    void Stop() override;
    bool CanPause() const override { return false; }
    QString Describe() const override;

    bool OwnsGeometry() const override { return true; }
    bool VideoSize(int& width, int& height) const override;
    bool StillSize(int& width, int& height) const override;
    bool HasStill() const override;
    HResult SelectFormat(int index, bool still) override;
    HResult RequestStill(bool raw) override;
    bool CanProcessRawOnCamera() const override;
    void* CameraObject() override;
    void SetCaptureFormat(int format) override { m_captureFormat = format; }
    void ApplyDefaultRois(const VelcorRect* rois) override;

    camsdk::ICameraDevice* Camera() const { return m_camera; }

private:
    static void EventCallback(int event, int value, void* context);
    void OnEvent(int event, int value);
    FramePtr Pull(bool still);

    camsdk::ICameraDevice* m_camera;
    FrameSink* m_sink = nullptr;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_captureFormat{0};
    std::atomic<bool> m_stillRaw{false};
    std::mutex m_pullMutex;
};

} // namespace velcor
