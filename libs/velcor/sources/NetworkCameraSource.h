#pragma once
// A network camera of the network SDK (kind 2): the SDK runs the stream; the
// source pulls each frame it announces and forwards the camera's parameter
// changes and its disconnection as camera events.

#include "libs/velcor/sources/CameraSdks.h"
#include "libs/velcor/sources/FrameSource.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace velcor {

class NetworkCameraSource final : public FrameSource
{
public:
    // Takes over the open camera.
    explicit NetworkCameraSource(QuorbelCamera* camera);
    ~NetworkCameraSource() override;

    HResult Start(FrameSink& sink) override;
    void Stop() override;
    QString Describe() const override { return QStringLiteral("Network camera"); }
    bool VideoSize(int& width, int& height) const override;
    HResult SelectFormat(int index, bool still) override;
    HResult SetCodec(int codec) override;
    void* CameraObject() override { return m_camera; }

private:
    static void EventCallback(int event, int value, void* context);
    void OnEvent(int event, int value);
    void Deliver(int event, int value);

    QuorbelCamera* m_camera;
    FrameSink* m_sink = nullptr;
    std::atomic<bool> m_running{false};
    // Held by the SDK's thread while a callback reaches the sink, so that Stop()
    // can wait for it: the sink may be freed once Stop() has returned.
    std::mutex m_callbackMutex;
    std::atomic<std::thread::id> m_callbackThread{};
    std::vector<std::uint8_t> m_buffer;
};

} // namespace velcor
