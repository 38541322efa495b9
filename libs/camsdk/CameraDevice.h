#pragma once
// The camera object of the camera SDK and its companion interfaces.
//
// How a camera is reached (the SDK is loaded by name and its entry points looked
// up by name; see WrenloxExports.h for the exact signatures):
//   1. "Wrenlox_EnumV2" fills an array of WrenloxDeviceEntry (id, display name,
//      model record) and returns the count.
//   2. "Wrenlox_Open" takes an entry's id and returns an ICameraDevice with one
//      reference; the caller releases it with Release().
//   3. StartPullMode(callback, context) starts the stream on the SDK's own thread.
//      The callback gets kCameraEventImage whenever a new frame is ready and the
//      consumer fetches it with PullImage; a frame that is not pulled before the
//      next one is ready is dropped, so a slow consumer never holds the camera up.
//      Other events (below) report stills, trigger and correction progress, size
//      changes and failures.
//   4. Stop() ends the stream; once it returns no callback of any kind runs again
//      (the same holds after the last Release()).
//
// Conventions: every operation returns an HRESULT: S_OK (or S_FALSE / a count
// where stated) on success, E_NOTIMPL when the model lacks the feature (callers
// take that as absence), E_INVALIDARG for a value out of range (nothing changes),
// E_POINTER for a missing output, other negative codes for failures. Outputs are
// left as they were on failure. Callbacks run on the SDK's thread and must not
// call back into the camera. All other calls may come from any thread.

#include "libs/camsdk/CameraModel.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <cstring>

namespace camsdk {

constexpr HRESULT kE_NoInterface = HRESULT(0x80004002u);

// An interface id: the 16 bytes of a GUID in memory order.
struct CameraIid
{
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};
static_assert(sizeof(CameraIid) == 16);
inline bool operator==(const CameraIid& a, const CameraIid& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

constexpr CameraIid kIidCameraDevice = {0x1E6A7C3D, 0x5B2F, 0x4C61, {0x9E, 0x0A, 0x37, 0xD4, 0x82, 0x15, 0xC6, 0x9B}};
constexpr CameraIid kIidCameraDeviceEx = {0xF58A8E13, 0x175A, 0x40DB, {0xA2, 0xB2, 0x41, 0xCA, 0x34, 0x07, 0xCB, 0x96}};
constexpr CameraIid kIidCameraPresets = {0x6462E923, 0x5FB3, 0x449B, {0xBA, 0x1B, 0x48, 0xA7, 0x9F, 0xB8, 0x0A, 0x8A}};
constexpr CameraIid kIidCameraStillResolution = {0xE978EEA0, 0xA0FF, 0x465F, {0xAB, 0x35, 0x65, 0x90, 0x7B, 0x8C, 0x62, 0xAC}};
constexpr CameraIid kIidCameraRevision = {0xFC69B0C7, 0x6140, 0x4FE7, {0xB3, 0x85, 0x47, 0x3E, 0x5E, 0xA8, 0x78, 0x87}};
constexpr CameraIid kIidCameraSerial = {0xE12D4B13, 0x333F, 0x4EAE, {0xBC, 0x89, 0x04, 0x46, 0xD1, 0xFC, 0x63, 0x4D}};
constexpr CameraIid kIidCameraSt4 = {0x29867037, 0x78A9, 0x432F, {0xBF, 0x33, 0xA3, 0xCF, 0xE0, 0xD6, 0xC9, 0xB3}};

// Option ids of SetOption / GetOption.
enum CameraOption : unsigned {
    kOptionHighBitDepth = 6,       // 0 eight bits, 1 the sensor's bit depth
    kOptionToneCurve = 10,         // 0 off, 1 polynomial, 2 logarithmic
    kOptionTrigger = 11,           // 0 video, 1 software, 2 external, 3 external and software
    kOptionTargetTemperature = 15, // tenths of a degree Celsius (read only; see SetTargetTemperature)
    kOptionAutoExposurePolicy = 16,// 0 time only, 1 time and gain, 2 gain only, 3 time and gain
    kOptionDemosaic = 18,          // 0 bilinear, 1 VNG, 3 AHD, 4 EA
    kOptionBlackLevel = 21,
    kOptionBinning = 23,           // bits 0-3 factor 1..8, bit 7 average instead of sum
    kOptionRotate = 24,            // 0, 90, 180, 270
    kOptionConversionGain = 25,    // 0 LCG, 1 HCG, 2 HDR
    kOptionPixelFormat = 26,       // 0 RAW8, 1 RAW10, 2 RAW12, 3 RAW14, 4 RAW16, 5 YUV411, 6 YUV422, 8 RGB888, 10 RAW12 (alt)
    kOptionFlatField = 27,         // state word (read); 0/1 switch, count | 0xFF000000 prepares a capture
    kOptionDarkField = 29,         // as kOptionFlatField
    kOptionSharpening = 30,        // strength 0..500 in the low 16 bits; bit 17 may be set on writes
    kOptionTecVoltage = 32,        // read only
    kOptionTecVoltageMax = 33,     // read only
    kOptionFocusPosition = 36,
    kOptionFocusMode = 37,         // 0 manual, 1 automatic, 3 calibration
    kOptionAutoFocusZone = 38,
    kOptionAutoFocusState = 39,    // read only: 1 focused, 2 focusing, 3 defocused, 4 up, 5 down
    kOptionAutoExposureThreshold = 41,
    kOptionFrameRateMax = 44,      // tenths of a frame per second, read only
    kOptionFrameRate = 45,         // tenths of a frame per second
    kOptionBandwidth = 46,         // percent 1..100
    kOptionFrameRateMin = 50,      // read only
    kOptionSequencer = 51,         // 0 off, 1 the camera runs the sequence itself
    kOptionSequencerSteps = 52,    // 1..255; step i's exposure is option i | 0x1000000, its gain i | 0x2000000
    kOptionNoiseReduction = 53,    // 0..100
    kOptionHeaterMax = 54,         // read only
    kOptionHeater = 55,
    kOptionLowNoise = 56,
    kOptionShutterMode = 58,       // 0 rolling, 1 global reset
    kOptionLightSourceMax = 66,    // read only
    kOptionLightSource = 67,
    kOptionAntiShutterEffect = 75,
    kOptionHighFullWell = 85,
    kOptionDynamicDefect = 86,     // bits 16-31 threshold x 10, bits 0-15 value x 100
    kOptionHdrThresholdK = 87,     // bits 16-31 threshold x 100, bits 0-15 K; -1 restores the defaults
    kOptionHdrB = 88,              // -1 restores the default
};
constexpr unsigned kOptionSequenceExposure = 0x1000000; // | step index
constexpr unsigned kOptionSequenceGain = 0x2000000;     // | step index

// Events of StartPullMode's callback. Values below kCameraEventImage are the
// notice codes that the capture library forwards unchanged (camera event, value).
enum CameraEvent : int {
    kCameraEventTriggerNoFrame = 7,    // a software trigger ended without a frame
    kCameraEventFlatField = 9,         // flat-field capture progress or end (read option 27)
    kCameraEventDarkField = 10,        // dark-field capture progress or end (read option 29)
    kCameraEventFrameRateRange = 11,   // the frame-rate range changed (options 44, 45, 50)
    kCameraEventLevelRange = 12,       // automatic levels changed the level range
    kCameraEventError = 128,
    kCameraEventDisconnected = 129,
    kCameraEventNoFrameTimeout = 130,
    kCameraEventFocusPosition = 132,   // the focus position moved; value = position
    kCameraEventExposureTimeout = 133, // an external trigger did not arrive in time
    kCameraEventSizeChanged = 32769,   // the delivered frame size changed
    kCameraEventImage = 0x10000,       // a frame is ready: PullImage
    kCameraEventStillImage = 0x10001,  // a still is ready: PullStillImage
};

// Callback signatures; the last argument is the context given with the callback.
using CameraEventCallback = void (*)(int event, int value, void* context);
using ExposureCallback = void (*)(void* context);
using ChromeCallback = void (*)(void* context);
using TempTintCallback = void (*)(int temperature, int tint, void* context);
using WhiteBalanceGainCallback = void (*)(const int gain[3], void* context);
using BlackBalanceCallback = void (*)(const unsigned short offset[3], void* context);
// Histogram of the delivered frames as four planes of 256 counts (blue, green, red,
// grey), each plane 1024 bytes.
using HistogramCallback = void (*)(const unsigned* blue, const unsigned* green,
                                   const unsigned* red, const unsigned* grey, void* context);
// Histogram at the frame's own depth: format bits 0-7 are the sample bits (8..16),
// bit 15 is set for one plane (grey); data holds one or three planes (red, green,
// blue) of 2^bits counts each.
using LiveHistogramCallback = void (*)(const unsigned* data, unsigned format, void* context);
constexpr unsigned kLiveHistogramMono = 0x8000;

// Pixel layouts of PullImage and PullStillImage.
enum PullBits : int {
    kPullGrey8 = 8,     // one byte per pixel (luminance, or the grey sample of a mono camera)
    kPullGrey16 = 16,   // one 16-bit sample per pixel at the camera's bit depth
    kPullRgb24 = 24,    // B, G, R bytes
    kPullRgb32 = 32,    // B, G, R, 0xFF
    kPullRgb48 = 48,    // B, G, R as 16-bit samples at the camera's bit depth
    kPullRaw = 0,       // the sensor's samples (GetRawFormat): 1 byte up to 8 bits, else 2
};

class ICameraUnknown
{
public:
    // Hands out another interface of the same camera with one reference, or
    // kE_NoInterface when the camera has none.
    virtual HRESULT QueryInterface(const CameraIid& iid, void** out) = 0;
    virtual unsigned AddRef() = 0;
    virtual unsigned Release() = 0;

protected:
    ~ICameraUnknown() = default;
};

class ICameraDevice : public ICameraUnknown
{
public:
    // --- Stream (used by the capture library) ---
    virtual HRESULT StartPullMode(CameraEventCallback callback, void* context) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Pause(int pause) = 0;
    // Copies the newest frame. rowPitch 0 means rows padded to 4 bytes (kPullRaw:
    // rows packed), a positive value that many bytes per row, a negative value
    // |rowPitch| bytes per row with the rows stored bottom row first. S_FALSE when
    // no new frame is waiting: each frame is handed out once. A null buffer only
    // fills `info` from the newest frame.
    virtual HRESULT PullImage(void* buffer, int bits, int rowPitch, FrameInfo* info) = 0;
    virtual HRESULT PullStillImage(void* buffer, int bits, int rowPitch, FrameInfo* info) = 0;
    // Takes a still at still resolution `index` (0xFFFFFFFF: the current one);
    // kCameraEventStillImage follows.
    virtual HRESULT Snap(unsigned index) = 0;
    // 0 cancels triggering, 0xFFFF triggers continuously, n triggers n frames.
    virtual HRESULT Trigger(unsigned short count) = 0;
    // Size of the frames now delivered (after ROI, binning and rotation).
    virtual HRESULT GetFrameSize(int* width, int* height) = 0;
    virtual HRESULT SetName(const char* name) = 0;

    // --- Model, resolutions and sizes ---
    virtual const CameraModel* GetModel() = 0;
    virtual HRESULT NotifyAttach(int reserved) = 0;
    virtual int GetResolutionCount() = 0;
    virtual HRESULT GetResolution(unsigned index, int* width, int* height) = 0;
    virtual HRESULT GetResolutionIndex(unsigned* index) = 0;
    virtual HRESULT SetResolution(unsigned index) = 0;
    // Binning-like ratio of a resolution to the full sensor: first / second.
    virtual HRESULT GetResolutionRatio(unsigned index, int* first, int* second) = 0;
    virtual HRESULT GetSize(int* width, int* height) = 0;
    virtual HRESULT SetSize(int width, int height) = 0;
    virtual HRESULT GetPixelSize(unsigned index, float* x, float* y) = 0;
    virtual HRESULT GetRawFormat(unsigned* fourCc, unsigned* bitDepth) = 0;
    virtual int GetMaxBitDepth() = 0;
    virtual HRESULT GetHighBitDepth(int* high) = 0;
    virtual int IsMonochrome() = 0;
    virtual int IsIspCapable() = 0;

    // --- Options ---
    virtual HRESULT SetOption(unsigned option, int value) = 0;
    virtual HRESULT GetOption(unsigned option, int* value) = 0;

    // --- Exposure and gain ---
    virtual HRESULT GetExposureTime(unsigned* us) = 0;
    virtual HRESULT SetExposureTime(unsigned us) = 0;
    virtual HRESULT GetExposureTimeRange(unsigned* minimum, unsigned* maximum, unsigned* defaultValue) = 0;
    virtual HRESULT GetGain(unsigned short* percent) = 0;
    virtual HRESULT SetGain(unsigned short percent) = 0;
    virtual HRESULT GetGainRange(unsigned short* minimum, unsigned short* maximum, unsigned short* defaultValue) = 0;
    virtual HRESULT GetAutoExposure(int* on) = 0;
    virtual HRESULT SetAutoExposure(int on) = 0;
    virtual HRESULT GetAutoExposureTarget(unsigned short* target) = 0;
    virtual HRESULT SetAutoExposureTarget(unsigned short target) = 0;   // 16..220
    virtual HRESULT SetAutoExposureLimits(unsigned maxTimeUs, unsigned short maxGain) = 0;
    // Called whenever automatic exposure changes time or gain.
    virtual HRESULT SetExposureCallback(ExposureCallback callback, void* context) = 0;

    // --- White balance, black balance and colour ---
    virtual HRESULT GetTempTint(int* temperature, int* tint) = 0;     // 2000..15000, 200..2500
    virtual HRESULT SetTempTint(int temperature, int tint) = 0;
    virtual HRESULT WhiteBalanceOnce(TempTintCallback callback, void* context) = 0;
    virtual HRESULT GetWhiteBalanceGain(int gain[3]) = 0;             // -127..127 each
    virtual HRESULT SetWhiteBalanceGain(const int gain[3]) = 0;
    virtual HRESULT WhiteBalanceOnceGain(WhiteBalanceGainCallback callback, void* context) = 0;
    virtual HRESULT GetBlackBalance(unsigned short offset[3]) = 0;
    virtual HRESULT SetBlackBalance(const unsigned short offset[3]) = 0;
    virtual HRESULT BlackBalanceOnce(BlackBalanceCallback callback, void* context) = 0;
    virtual HRESULT GetHue(int* value) = 0;                           // -180..180
    virtual HRESULT SetHue(int value) = 0;
    virtual HRESULT GetSaturation(int* value) = 0;                    // 0..255
    virtual HRESULT SetSaturation(int value) = 0;
    virtual HRESULT GetBrightness(int* value) = 0;                    // -64..64
    virtual HRESULT SetBrightness(int value) = 0;
    virtual HRESULT GetContrast(int* value) = 0;                      // -100..100
    virtual HRESULT SetContrast(int value) = 0;
    virtual HRESULT GetGamma(int* value) = 0;                         // 20..180
    virtual HRESULT SetGamma(int value) = 0;
    virtual HRESULT GetChrome(int* grey) = 0;                         // 0 colour, 1 grey
    virtual HRESULT SetChrome(int grey) = 0;
    virtual HRESULT SetChromeCallback(ChromeCallback callback, void* context) = 0;
    virtual HRESULT GetNegative(int* on) = 0;
    virtual HRESULT SetNegative(int on) = 0;
    virtual HRESULT SetLiveHistogramCallback(LiveHistogramCallback callback, void* context) = 0;

    // --- Flip, anti-flicker ---
    virtual HRESULT GetHFlip(int* on) = 0;
    virtual HRESULT SetHFlip(int on) = 0;
    virtual HRESULT GetVFlip(int* on) = 0;
    virtual HRESULT SetVFlip(int on) = 0;
    virtual HRESULT GetAntiFlicker(int* mode) = 0;                    // 0 60 Hz, 1 50 Hz, 2 DC
    virtual HRESULT SetAntiFlicker(int mode) = 0;

    // --- Region of interest and measuring rectangles (sensor pixels) ---
    // Outputs may be null. Without a region the whole resolution is reported.
    virtual HRESULT GetRoi(unsigned* x, unsigned* y, unsigned* width, unsigned* height) = 0;
    // (0, 0, 0, 0) clears the region; x and y are rounded down and the size up to
    // even numbers; at least 16 x 16 inside the current resolution.
    virtual HRESULT SetRoi(unsigned x, unsigned y, unsigned width, unsigned height) = 0;
    virtual HRESULT GetWhiteBalanceRect(CameraRect* rect) = 0;
    virtual HRESULT SetWhiteBalanceRect(const CameraRect* rect) = 0;
    virtual HRESULT GetBlackBalanceRect(CameraRect* rect) = 0;
    virtual HRESULT SetBlackBalanceRect(const CameraRect* rect) = 0;
    virtual HRESULT GetExposureRect(CameraRect* rect) = 0;
    virtual HRESULT SetExposureRect(const CameraRect* rect) = 0;

    // --- Levels (four entries: blue, green, red, grey; 0..255) ---
    virtual HRESULT GetLevelRange(unsigned short low[4], unsigned short high[4]) = 0;
    virtual HRESULT SetLevelRange(const unsigned short low[4], const unsigned short high[4]) = 0;
    virtual HRESULT LevelRangeAuto() = 0;
    // mode 0 manual, 1 automatic once, 2 automatic continuous, 0xFFFE reset
    // (levels off). Null arrays leave the levels as they are.
    virtual HRESULT GetLevelRangeV2(unsigned short* mode, CameraRect* area,
                                    unsigned short low[4], unsigned short high[4]) = 0;
    virtual HRESULT SetLevelRangeV2(unsigned short mode, const CameraRect* area,
                                    const unsigned short low[4], const unsigned short high[4]) = 0;

    // --- Cooling, fan and heater (temperatures in tenths of a degree Celsius) ---
    virtual HRESULT GetTemperature(short* temperature) = 0;
    virtual HRESULT GetTargetTemperature(short* temperature) = 0;
    virtual HRESULT SetTargetTemperature(short temperature) = 0;   // -300..400
    virtual HRESULT GetTecOn(int* on) = 0;
    virtual HRESULT SetTecOn(int on) = 0;
    virtual HRESULT GetFanSpeed(unsigned short* speed) = 0;
    virtual HRESULT SetFanSpeed(unsigned short speed) = 0;
    virtual int GetFanMaxSpeed() = 0;

    // --- Dark and flat field (paths are UTF-16; ".dfc" and ".ffc" files) ---
    // Capture after SetOption(29 / 27, count | 0xFF000000); progress arrives as
    // kCameraEventDarkField / kCameraEventFlatField. Import answers E_INVALIDARG
    // for a file that does not fit the camera.
    virtual HRESULT CaptureDarkField() = 0;
    virtual HRESULT ImportDarkField(const char16_t* path) = 0;
    virtual HRESULT ExportDarkField(const char16_t* path) = 0;
    virtual HRESULT CaptureFlatField() = 0;
    virtual HRESULT ImportFlatField(const char16_t* path) = 0;
    virtual HRESULT ExportFlatField(const char16_t* path) = 0;

    // --- Trigger and input/output lines ---
    // Odd types read into *out, even types write value (see the I/O control table).
    virtual HRESULT IoControl(unsigned line, unsigned type, int value, int* out) = 0;
    // Watchdog figures for software triggers; the caller pre-fills them.
    virtual HRESULT GetTriggerTimeout(unsigned* percent, unsigned* extraMs, unsigned* minimumMs) = 0;
    virtual HRESULT GetFramesPerTrigger(unsigned short* frames) = 0;
    virtual int NeedsSingleTriggers() = 0;

    // --- Focus, speed and sampling ---
    virtual HRESULT GetFocusRange(FocusRange* range) = 0;
    virtual HRESULT GetSpeed(unsigned short* speed) = 0;
    virtual HRESULT SetSpeed(unsigned short speed) = 0;
    virtual int GetMaxSpeed() = 0;
    virtual HRESULT GetSampleMode(int* mode) = 0;                 // 0 bin, 1 skip
    virtual HRESULT SetSampleMode(int mode) = 0;

    // --- Service ---
    // Writes the settings to a file (".json" gives JSON, anything else INI), or
    // into the camera's own memory for the path "*".
    virtual HRESULT ExportSettings(const char16_t* path) = 0;
    // Reads the camera's settings memory; the result is the number of bytes read.
    virtual HRESULT ReadBytes(unsigned offset, void* buffer, unsigned length) = 0;
    virtual HRESULT VendorRequest(int obscure, unsigned char request, int direction,
                                  unsigned short value, unsigned short index,
                                  void* buffer, unsigned length, unsigned* transferred) = 0;
    virtual HRESULT SetAdOffset(short offset) = 0;                // -255..255, -32768 the default

protected:
    ~ICameraDevice() = default;
};

class ICameraDeviceEx : public ICameraUnknown
{
public:
    // mode 0 video, 1 trigger: each mode keeps its own exposure time.
    virtual HRESULT GetModeExposureTime(int mode, unsigned* us) = 0;
    virtual HRESULT SetModeExposureTime(int mode, unsigned us) = 0;
    // flags 3 starts the histogram data, 0 stops it.
    virtual HRESULT SetHistogramCallback(HistogramCallback callback, void* context, int flags) = 0;

protected:
    ~ICameraDeviceEx() = default;
};

class ICameraPresets : public ICameraUnknown
{
public:
    virtual int GetCount() = 0;
    virtual HRESULT GetModelName(char16_t name[64]) = 0;
    virtual HRESULT GetPreset(unsigned index, void* record) = 0;          // 480 bytes
    // Negative results are preset error codes: -2 empty name, -3 name in use.
    virtual HRESULT SavePreset(const char16_t* name) = 0;
    virtual HRESULT LoadPreset(int index) = 0;                            // -1: factory settings
    virtual HRESULT OverwritePreset(unsigned index) = 0;
    virtual HRESULT SetPresets(const void* records, unsigned count) = 0;  // replaces the list

protected:
    ~ICameraPresets() = default;
};

class ICameraStillResolution : public ICameraUnknown
{
public:
    virtual int GetStillResolutionCount() = 0;
    virtual HRESULT GetStillResolution(unsigned* index) = 0;
    virtual HRESULT SetStillResolution(unsigned index) = 0;
    virtual HRESULT GetStillResolutionSize(unsigned index, int* width, int* height) = 0;
    virtual HRESULT GetStillSize(int* width, int* height) = 0;

protected:
    ~ICameraStillResolution() = default;
};

class ICameraRevision : public ICameraUnknown
{
public:
    // Firmware date "YYYYMMDD" into a 64-byte buffer.
    virtual HRESULT GetRevisionDate(char date[64]) = 0;

protected:
    ~ICameraRevision() = default;
};

class ICameraSerial : public ICameraUnknown
{
public:
    // Serial number into a 32-byte buffer.
    virtual HRESULT GetSerialNumber(char serial[32]) = 0;

protected:
    ~ICameraSerial() = default;
};

class ICameraSt4 : public ICameraUnknown
{
public:
    // direction 0..3 pulses for `milliseconds`; direction 4 with 0 stops.
    virtual HRESULT Pulse(int direction, int milliseconds) = 0;
    virtual int IsIdle() = 0;

protected:
    ~ICameraSt4() = default;
};

// Releases an interface when it goes out of scope.
template <class T>
class CameraRef
{
public:
    CameraRef() = default;
    explicit CameraRef(T* p) : m_p(p) {}
    CameraRef(const CameraRef&) = delete;
    CameraRef& operator=(const CameraRef&) = delete;
    CameraRef(CameraRef&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    CameraRef& operator=(CameraRef&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_p = other.m_p;
            other.m_p = nullptr;
        }
        return *this;
    }
    ~CameraRef() { reset(); }
    void reset()
    {
        if (m_p)
            m_p->Release();
        m_p = nullptr;
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void** out() { reset(); return reinterpret_cast<void**>(&m_p); }

private:
    T* m_p = nullptr;
};

} // namespace camsdk
