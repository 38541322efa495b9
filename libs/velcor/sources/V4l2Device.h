#pragma once
// A video-class camera through V4L2: formats and frame sizes from the driver,
// streaming through memory-mapped buffers, conversion of every native format to
// B, G, R through libv4lconvert, and the driver's controls.

#include "libs/velcor/controls/DeviceControls.h"
#include "libs/velcor/sources/VideoClassDevice.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct v4lconvert_data;

namespace velcor {

// A capture node of a video-class camera.
struct V4l2DeviceInfo
{
    QString node;           // "/dev/video0"
    QString name;           // the driver's card name
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    int usbSpeedMbps = 0;   // 0 unknown
};

// The capture nodes present, from sysfs (USB ids from the device's USB parents).
std::vector<V4l2DeviceInfo> EnumerateV4l2Devices();
// Device paths: "v4l2:/dev/video0#vid_046d&pid_0825"; the node before '#'.
QString V4l2DevicePath(const V4l2DeviceInfo& info);
QString V4l2NodeFromPath(const QString& path);

class V4l2Device final : public VideoClassDevice
{
public:
    explicit V4l2Device(QString node);
    ~V4l2Device() override;

    HResult Open() override;
    void Close() override;
    QString Describe() const override;
    std::vector<SourceFormat> Formats() const override { return m_formats; }
    HResult SetFormat(const SourceFormat& format) override;
    SourceFormat CurrentFormat() const override { return m_current; }
    HResult StartStreaming() override;
    void StopStreaming() override;
    int ReadFrame(Picture& frame, int timeoutMs) override;
    std::shared_ptr<DeviceControls> Controls() override { return m_controls; }

private:
    class DriverControls;
    void ListFormats();
    void ReleaseBuffers();

    QString m_node;
    int m_fd = -1;
    QString m_card;
    std::vector<SourceFormat> m_formats;
    SourceFormat m_current;
    std::uint32_t m_v4l2Format = 0; // the V4L2 pixel format of m_current
    std::uint32_t m_bytesPerLine = 0;
    std::uint32_t m_imageSize = 0;
    struct Buffer
    {
        void* start = nullptr;
        std::size_t length = 0;
    };
    std::vector<Buffer> m_buffers;
    bool m_streaming = false;
    v4lconvert_data* m_convert = nullptr;
    std::vector<std::uint8_t> m_bgr;
    std::shared_ptr<DeviceControls> m_controls;
};

} // namespace velcor
