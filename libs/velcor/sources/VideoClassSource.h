#pragma once
// The source of a video-class camera (kind 3): drives a VideoClassDevice on a
// thread of its own, lets the camera's bridge chip process each frame, and serves
// format, codec and still requests. Format changes restart the stream.

#include "libs/velcor/bridge/BridgeChip.h"
#include "libs/velcor/sources/FrameSource.h"
#include "libs/velcor/sources/VideoClassDevice.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace velcor {

class VideoClassSource final : public FrameSource
{
public:
    // bridge: 0 none, 1 fbs, 2 his (hisVersion), 3 sam.
    VideoClassSource(std::unique_ptr<VideoClassDevice> device, int bridge, int hisVersion);
    ~VideoClassSource() override;

    HResult Start(FrameSink& sink) override;
    void Stop() override;
    QString Describe() const override;

    bool VideoSize(int& width, int& height) const override;
    bool StillSize(int& width, int& height) const override;
    bool HasStill() const override;
    std::vector<SourceFormat> Capabilities() const override { return m_device->Formats(); }
    std::vector<SourceFormat> StillCapabilities() const override { return m_device->StillFormats(); }
    HResult SelectFormat(int index, bool still) override;
    HResult SetCodec(int codec) override;
    std::uint32_t FourCC() const override { return m_device->CurrentFormat().fourcc; }
    HResult RequestStill(bool raw) override;

    BridgeChip* Bridge() override { return m_bridge.get(); }
    std::shared_ptr<DeviceControls> Controls() override { return m_device->Controls(); }
    bool HasDriverDialogs() const override { return true; }
    void SetRatePercent(unsigned percent) override { m_device->SetRatePercent(percent); }

private:
    void Run();
    HResult StartStream();
    void StopStream();

    std::unique_ptr<VideoClassDevice> m_device;
    std::unique_ptr<BridgeChip> m_bridge;
    FrameSink* m_sink = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_stillRequested{false};
    mutable std::mutex m_mutex;
    int m_stillIndex = -1; // into the still formats; -1: the largest
    bool m_open = false;
};

} // namespace velcor
