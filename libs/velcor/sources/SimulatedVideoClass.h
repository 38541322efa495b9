#pragma once
// Simulated video-class cameras: the test pattern at 30 frames a second in
// uncompressed RGB or YUYV, with the usual controls, optional stills and each
// bridge chip (fbs, his in several versions, sam). They let the whole video-class
// road run without hardware; VELCOR_UVC_MODELS lists them among the
// devices ("all", or a comma-separated list of their keys).

#include "libs/velcor/controls/DeviceControls.h"
#include "libs/velcor/sources/TestPattern.h"
#include "libs/velcor/sources/VideoClassDevice.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace velcor {

struct SimulatedCameraModel
{
    QString key;           // "uvc", "fbs", "his10", "sam", ...
    QString name;          // display name
    std::uint16_t vendor;  // USB ids, shown in the device path
    std::uint16_t product;
    int bridge;            // 0 none, 1 fbs, 2 his, 3 sam
    int hisVersion;        // the his chip's version
    std::vector<SourceFormat> formats;
    std::vector<SourceFormat> stills;
    bool whiteBalance = true; // the white-balance controls exist
    bool whiteBalanceManual = true; // false: the temperature is the camera's alone
    bool autoExposure = true;       // the camera offers automatic exposure
    bool powerLine = true;          // the power-line frequency control exists
    bool automaticHueSharpness = false; // hue and sharpness have an automatic mode too
};

// The catalogue of simulated cameras.
const std::vector<SimulatedCameraModel>& SimulatedCameraCatalogue();
// The model whose key is given, or null.
const SimulatedCameraModel* FindSimulatedCamera(const QString& key);
// Device paths: "sim:vid_5a50&pid_0102#his10"; the key after '#'.
QString SimulatedDevicePath(const SimulatedCameraModel& model);
QString SimulatedKeyFromPath(const QString& path);

// The USB line of a simulated camera, by its key, for the life of the library: a
// test pulls its cable, lets another program hold it, stalls its sensor or garbles
// its next frames here, as a user or a bad cable would; the devices of that key see
// it at once. Plugging it in again clears everything.
struct SimulatedLine
{
    std::atomic<bool> unplugged{false};
    std::atomic<bool> busy{false};
    std::atomic<bool> stalled{false};  // the sensor sends no more frames
    std::atomic<int> badFrames{0};     // the next frames arrive short or damaged
    void Replug()
    {
        badFrames = 0;
        stalled = false;
        busy = false;
        unplugged = false;
    }
};
std::shared_ptr<SimulatedLine> SimulatedLineOf(const QString& key);

class SimulatedVideoClassDevice final : public VideoClassDevice
{
public:
    explicit SimulatedVideoClassDevice(SimulatedCameraModel model);

    HResult Open() override;
    void Close() override;
    QString Describe() const override;
    std::vector<SourceFormat> Formats() const override { return m_model.formats; }
    std::vector<SourceFormat> StillFormats() const override { return m_model.stills; }
    HResult SetFormat(const SourceFormat& format) override;
    SourceFormat CurrentFormat() const override;
    HResult StartStreaming() override;
    void StopStreaming() override;
    int ReadFrame(Picture& frame, int timeoutMs) override;
    HResult CaptureStill(const SourceFormat& format, Picture& frame) override;
    std::shared_ptr<DeviceControls> Controls() override { return m_controls; }
    void SetRatePercent(unsigned percent) override { m_ratePercent = std::max(1u, percent); }

    static constexpr std::uint32_t kFourccYuyv = 0x56595559; // 'YUYV'

private:
    void Render(Picture& frame, std::uint32_t sequence, std::uint32_t fourcc, std::int64_t frameTime);
    // The white-balance temperature seen in the picture; with automatic white
    // balance on, the camera moves it a step back toward neutral each frame.
    void BalanceWhite(Picture& frame);
    // The light the exposure and the gain collect, under the scene's mains
    // flicker when there is some; with automatic exposure on, the camera moves its
    // time a step toward the one that gives the picture its default brightness.
    void Expose(Picture& frame, std::uint32_t sequence, std::int64_t frameTime);
    // Brightness, contrast, gamma, saturation, hue and sharpness; at their defaults
    // (or under the camera's automatic mode) the picture stays as it is.
    void Adjust(Picture& frame);

    SimulatedCameraModel m_model;
    const std::shared_ptr<SimulatedLine> m_line;
    std::shared_ptr<ControlStore> m_controls;
    mutable std::mutex m_mutex;
    SourceFormat m_format;
    bool m_open = false;
    bool m_streaming = false;
    std::uint32_t m_sequence = 0;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_next;
    std::atomic<unsigned> m_ratePercent{100};
    TestPattern m_pattern;
    TestPattern m_stillPattern;
    std::vector<std::uint8_t> m_yuyv;
};

} // namespace velcor
