#pragma once
// One open simulated camera: the camera object with every operation of it, its
// settings and the thread that produces its frames. What each part of the camera
// does is kept in a part of its own (triggers, frame feedback, field correction,
// thermal model, presets, ports); the camera holds them under its one lock, so
// that an operation sees and changes them together. The companion interfaces
// (SimCameraInterfaces.h) share its reference count and forward to it. What
// follows the passing of time reads the clock the camera is given (SimClock.h).
// SimCamera.cpp holds the object's life and its stream, SimCameraControls.cpp the
// operations that read and change its settings.

#include "libs/camsdk/CameraDevice.h"
#include "libs/wrenlox/CameraPorts.h"
#include "libs/wrenlox/CameraSettings.h"
#include "libs/wrenlox/DeviceLine.h"
#include "libs/wrenlox/FieldCorrection.h"
#include "libs/wrenlox/FrameFeedback.h"
#include "libs/wrenlox/FramePipeline.h"
#include "libs/wrenlox/PresetStore.h"
#include "libs/wrenlox/SimCameraInterfaces.h"
#include "libs/wrenlox/SimClock.h"
#include "libs/wrenlox/ThermalModel.h"
#include "libs/wrenlox/TriggerSchedule.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace wrenlox {

class SimCamera final : public camsdk::ICameraDevice
{
public:
    SimCamera(const ModelSpec& model, std::string id, std::shared_ptr<const SceneTexture> scene,
              std::shared_ptr<const SimClock> clock = SimClock::steady());

    // ICameraUnknown
    HRESULT QueryInterface(const camsdk::CameraIid& iid, void** out) override;
    unsigned AddRef() override;
    unsigned Release() override;

    // Stream
    HRESULT StartPullMode(camsdk::CameraEventCallback callback, void* context) override;
    HRESULT Stop() override;
    HRESULT Pause(int pause) override;
    HRESULT PullImage(void* buffer, int bits, int rowPitch, camsdk::FrameInfo* info) override;
    HRESULT PullStillImage(void* buffer, int bits, int rowPitch, camsdk::FrameInfo* info) override;
    HRESULT Snap(unsigned index) override;
    HRESULT Trigger(unsigned short count) override;
    // How often Trigger was called with `count` (for tests of the callers).
    unsigned TriggerCalls(unsigned short count) const;
    HRESULT GetFrameSize(int* width, int* height) override;
    HRESULT SetName(const char* name) override;

    // Model and sizes
    const camsdk::CameraModel* GetModel() override;
    HRESULT NotifyAttach(int reserved) override;
    int GetResolutionCount() override;
    HRESULT GetResolution(unsigned index, int* width, int* height) override;
    HRESULT GetResolutionIndex(unsigned* index) override;
    HRESULT SetResolution(unsigned index) override;
    HRESULT GetResolutionRatio(unsigned index, int* first, int* second) override;
    HRESULT GetSize(int* width, int* height) override;
    HRESULT SetSize(int width, int height) override;
    HRESULT GetPixelSize(unsigned index, float* x, float* y) override;
    HRESULT GetRawFormat(unsigned* fourCc, unsigned* bitDepth) override;
    int GetMaxBitDepth() override;
    HRESULT GetHighBitDepth(int* high) override;
    int IsMonochrome() override;
    int IsIspCapable() override;

    HRESULT SetOption(unsigned option, int value) override;
    HRESULT GetOption(unsigned option, int* value) override;

    HRESULT GetExposureTime(unsigned* us) override;
    HRESULT SetExposureTime(unsigned us) override;
    HRESULT GetExposureTimeRange(unsigned* minimum, unsigned* maximum, unsigned* defaultValue) override;
    HRESULT GetGain(unsigned short* percent) override;
    HRESULT SetGain(unsigned short percent) override;
    HRESULT GetGainRange(unsigned short* minimum, unsigned short* maximum, unsigned short* defaultValue) override;
    HRESULT GetAutoExposure(int* on) override;
    HRESULT SetAutoExposure(int on) override;
    HRESULT GetAutoExposureTarget(unsigned short* target) override;
    HRESULT SetAutoExposureTarget(unsigned short target) override;
    HRESULT SetAutoExposureLimits(unsigned maxTimeUs, unsigned short maxGain) override;
    HRESULT SetExposureCallback(camsdk::ExposureCallback callback, void* context) override;

    HRESULT GetTempTint(int* temperature, int* tint) override;
    HRESULT SetTempTint(int temperature, int tint) override;
    HRESULT WhiteBalanceOnce(camsdk::TempTintCallback callback, void* context) override;
    HRESULT GetWhiteBalanceGain(int gain[3]) override;
    HRESULT SetWhiteBalanceGain(const int gain[3]) override;
    HRESULT WhiteBalanceOnceGain(camsdk::WhiteBalanceGainCallback callback, void* context) override;
    HRESULT GetBlackBalance(unsigned short offset[3]) override;
    HRESULT SetBlackBalance(const unsigned short offset[3]) override;
    HRESULT BlackBalanceOnce(camsdk::BlackBalanceCallback callback, void* context) override;
    HRESULT GetHue(int* value) override;
    HRESULT SetHue(int value) override;
    HRESULT GetSaturation(int* value) override;
    HRESULT SetSaturation(int value) override;
    HRESULT GetBrightness(int* value) override;
    HRESULT SetBrightness(int value) override;
    HRESULT GetContrast(int* value) override;
    HRESULT SetContrast(int value) override;
    HRESULT GetGamma(int* value) override;
    HRESULT SetGamma(int value) override;
    HRESULT GetChrome(int* grey) override;
    HRESULT SetChrome(int grey) override;
    HRESULT SetChromeCallback(camsdk::ChromeCallback callback, void* context) override;
    HRESULT GetNegative(int* on) override;
    HRESULT SetNegative(int on) override;
    HRESULT SetLiveHistogramCallback(camsdk::LiveHistogramCallback callback, void* context) override;

    HRESULT GetHFlip(int* on) override;
    HRESULT SetHFlip(int on) override;
    HRESULT GetVFlip(int* on) override;
    HRESULT SetVFlip(int on) override;
    HRESULT GetAntiFlicker(int* mode) override;
    HRESULT SetAntiFlicker(int mode) override;

    HRESULT GetRoi(unsigned* x, unsigned* y, unsigned* width, unsigned* height) override;
    HRESULT SetRoi(unsigned x, unsigned y, unsigned width, unsigned height) override;
    HRESULT GetWhiteBalanceRect(camsdk::CameraRect* rect) override;
    HRESULT SetWhiteBalanceRect(const camsdk::CameraRect* rect) override;
    HRESULT GetBlackBalanceRect(camsdk::CameraRect* rect) override;
    HRESULT SetBlackBalanceRect(const camsdk::CameraRect* rect) override;
    HRESULT GetExposureRect(camsdk::CameraRect* rect) override;
    HRESULT SetExposureRect(const camsdk::CameraRect* rect) override;

    HRESULT GetLevelRange(unsigned short low[4], unsigned short high[4]) override;
    HRESULT SetLevelRange(const unsigned short low[4], const unsigned short high[4]) override;
    HRESULT LevelRangeAuto() override;
    HRESULT GetLevelRangeV2(unsigned short* mode, camsdk::CameraRect* area, unsigned short low[4],
                            unsigned short high[4]) override;
    HRESULT SetLevelRangeV2(unsigned short mode, const camsdk::CameraRect* area, const unsigned short low[4],
                            const unsigned short high[4]) override;

    HRESULT GetTemperature(short* temperature) override;
    HRESULT GetTargetTemperature(short* temperature) override;
    HRESULT SetTargetTemperature(short temperature) override;
    HRESULT GetTecOn(int* on) override;
    HRESULT SetTecOn(int on) override;
    HRESULT GetFanSpeed(unsigned short* speed) override;
    HRESULT SetFanSpeed(unsigned short speed) override;
    int GetFanMaxSpeed() override;

    HRESULT CaptureDarkField() override;
    HRESULT ImportDarkField(const char16_t* path) override;
    HRESULT ExportDarkField(const char16_t* path) override;
    HRESULT CaptureFlatField() override;
    HRESULT ImportFlatField(const char16_t* path) override;
    HRESULT ExportFlatField(const char16_t* path) override;

    HRESULT IoControl(unsigned line, unsigned type, int value, int* out) override;
    HRESULT GetTriggerTimeout(unsigned* percent, unsigned* extraMs, unsigned* minimumMs) override;
    HRESULT GetFramesPerTrigger(unsigned short* frames) override;
    int NeedsSingleTriggers() override;

    HRESULT GetFocusRange(camsdk::FocusRange* range) override;
    HRESULT GetSpeed(unsigned short* speed) override;
    HRESULT SetSpeed(unsigned short speed) override;
    int GetMaxSpeed() override;
    HRESULT GetSampleMode(int* mode) override;
    HRESULT SetSampleMode(int mode) override;

    HRESULT ExportSettings(const char16_t* path) override;
    HRESULT ReadBytes(unsigned offset, void* buffer, unsigned length) override;
    HRESULT VendorRequest(int obscure, unsigned char request, int direction, unsigned short value,
                          unsigned short index, void* buffer, unsigned length, unsigned* transferred) override;
    HRESULT SetAdOffset(short offset) override;

    // Companion interfaces.
    HRESULT GetModeExposureTime(int mode, unsigned* us);
    HRESULT SetModeExposureTime(int mode, unsigned us);
    HRESULT SetHistogramCallback(camsdk::HistogramCallback callback, void* context, int flags);
    int GetPresetCount();
    HRESULT GetPresetModelName(char16_t name[64]);
    HRESULT GetPreset(unsigned index, void* record);
    HRESULT SavePreset(const char16_t* name);
    HRESULT LoadPreset(int index);
    HRESULT OverwritePreset(unsigned index);
    HRESULT SetPresets(const void* records, unsigned count);
    int GetStillResolutionCount();
    HRESULT GetStillResolution(unsigned* index);
    HRESULT SetStillResolution(unsigned index);
    HRESULT GetStillResolutionSize(unsigned index, int* width, int* height);
    HRESULT GetStillSize(int* width, int* height);
    HRESULT GetRevisionDate(char date[64]);
    HRESULT GetSerialNumber(char serial[32]);
    HRESULT St4Pulse(int direction, int milliseconds);
    int St4IsIdle();

    // The serial port behind write_UART / read_UART.
    int UartWrite(const unsigned char* data, int length);
    int UartRead(unsigned char* buffer, int length);

    const ModelSpec& model() const { return m_model; }
    const std::string& id() const { return m_id; }

private:
    ~SimCamera();

    // The newest frame of one kind and whether it was handed out yet.
    struct FrameSlot
    {
        std::shared_ptr<const Frame> frame;
        bool fresh = false;
        // Not S_OK: the frame arrived short or damaged and pulling it fails so.
        HRESULT damage = S_OK;
    };

    void run();
    // The event that ends the stream because of the camera's line (unplugged,
    // or a frame that never comes), or 0. Lock held.
    int lineFailure();
    // What a fault on the line does to the video frame about to be delivered.
    HRESULT frameDamage();
    bool waitForNextFrame(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point& next);
    void stopThread();
    unsigned frameIntervalUs() const;        // lock held
    bool optionSupported(unsigned option) const;
    void sizeMayHaveChanged(int oldWidth, int oldHeight); // lock held
    void afterFrame(const RenderResult& rendered, bool still); // lock held
    void resetRects();                        // lock held
    void emitEvent(int event, int value);
    HRESULT checkColour() const;
    template <class Out, class Field>
    HRESULT readSetting(Out* out, Field CameraSettings::*field) const;
    template <class Field, class In>
    HRESULT writeSetting(Field CameraSettings::*field, In value);
    template <class Callback>
    HRESULT setCallback(Callback& slot, void*& slotContext, Callback callback, void* context);
    HRESULT requestOnePush(FrameFeedback::OnePush kind, void* callback, void* context);
    HRESULT pullFrame(FrameSlot& slot, void* buffer, int bits, int rowPitch, camsdk::FrameInfo* info);
    HRESULT importField(const char16_t* path, bool dark);
    HRESULT exportField(const char16_t* path, bool dark);
    HRESULT startFieldCapture(bool dark);

    std::atomic<unsigned> m_refs{1};
    const ModelSpec& m_model;
    const std::string m_id;
    const std::shared_ptr<DeviceLine> m_line;
    std::shared_ptr<const SceneTexture> m_scene;
    const std::shared_ptr<const SimClock> m_clock;
    const SceneMotion m_motion;
    const bool m_moving;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    CameraSettings m_s;
    // The bytes of the vendor requests written out, by (request, value, index): a
    // request read back with the same three answers them.
    std::map<std::tuple<unsigned char, unsigned short, unsigned short>, std::vector<unsigned char>> m_vendorData;

    // The stream.
    std::thread m_thread;
    bool m_stopRequested = false;
    bool m_paused = false;
    camsdk::CameraEventCallback m_eventCallback = nullptr;
    void* m_eventContext = nullptr;
    SimClock::time_point m_streamStart;
    std::uint32_t m_sequence = 0;
    FrameSlot m_ready;
    FrameSlot m_still;
    int m_stillRequest = -1;                 // -1 none, else the resolution index
    int m_reportedMaxRate = 0;               // the greatest frame rate the stream last reported (precise models)

    // The parts, guarded by m_mutex.
    TriggerSchedule m_triggers;
    // Lost software triggers: every m_loseEvery-th is lost (0 none); m_lostEvents
    // are the reports the stream thread still owes.
    int m_loseEvery = 0;
    bool m_loseSilently = false;
    unsigned m_softwareTriggers = 0;
    unsigned m_lostEvents = 0;
    std::map<unsigned, unsigned> m_triggerCalls; // Trigger calls by argument
    FrameFeedback m_feedback;
    FieldCorrection m_fields;
    ThermalModel m_thermal;
    PresetStore m_presets;
    CameraPorts m_ports;

    // Callbacks other than the stream's; held while one runs, so that clearing a
    // callback waits for a call in progress.
    std::mutex m_callbackMutex;
    camsdk::ExposureCallback m_exposureCallback = nullptr;
    void* m_exposureContext = nullptr;
    camsdk::ChromeCallback m_chromeCallback = nullptr;
    void* m_chromeContext = nullptr;
    camsdk::LiveHistogramCallback m_liveHistogram = nullptr;
    void* m_liveHistogramContext = nullptr;
    camsdk::HistogramCallback m_histogram = nullptr;
    void* m_histogramContext = nullptr;

    CameraDeviceExImpl m_ex{*this};
    CameraPresetsImpl m_presetsInterface{*this};
    CameraStillResolutionImpl m_stillInterface{*this};
    CameraRevisionImpl m_revision{*this};
    CameraSerialImpl m_serial{*this};
    CameraSt4Impl m_st4{*this};
};

} // namespace wrenlox
