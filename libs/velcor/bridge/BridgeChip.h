#pragma once
// The bridge chip between a video-class camera's sensor and its USB interface, as
// the library sees it: numbered values with ranges and defaults, some read only,
// some with an effect on the picture (flips, colour mode, white-balance gains),
// some handed to the library (flat field, levels), and event bits that the chip
// raises. There are three families: fbs, his (whose values depend on its version)
// and sam. The library keeps the values itself: cameras without a chip protocol
// of their own behave as the chip would.

#include "libs/velcor/core/PictureAdjust.h"
#include "libs/velcor/core/Picture.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace velcor {

using HResult = std::int32_t;

// What a chip asks of the source it belongs to (called with no lock held).
class BridgeHost
{
public:
    virtual ~BridgeHost() = default;
    virtual void OnBridgeEvent(std::uint32_t bits) = 0;
    // Flat-field correction of the sam chip: its state word (bits 0-7: 0 none,
    // 1 on, 2 off; 8-15 frames taken; 16-23 frames to take), the switch, and a
    // capture of `frames` frames.
    virtual int FlatFieldState() = 0;
    virtual void SwitchFlatField(bool on) = 0;
    virtual bool CaptureFlatField(int frames) = 0;
};

enum class BridgeFamily { Fbs = 1, His = 2, Sam = 3 };

// Event bits of the bridge notice.
enum : std::uint32_t {
    kBridgeEventGains = 0x1,      // white-balance gains changed (one push finished)
    kBridgeEventFlatField = 0x2,
    kBridgeEventLevels = 0x4,
    kBridgeEventCapture = 0x10,   // the camera's button asks for a capture
    kBridgeEventFlip = 0x20,
    kBridgeEventRecord = 0x400,   // the camera's button asks for a recording
};

class BridgeChip
{
public:
    // version: the his chip's version (1 and up); ignored for the others.
    BridgeChip(BridgeFamily family, int version, int sensorWidth, int sensorHeight);
    ~BridgeChip();
    BridgeChip(const BridgeChip&) = delete;
    BridgeChip& operator=(const BridgeChip&) = delete;

    BridgeFamily Family() const { return m_family; }
    int Version() const { return m_version; }
    void SetHost(BridgeHost* host) { m_host = host; }

    HResult Get(int id, int& value);
    HResult Put(int id, int value);
    HResult Range(int id, int& minimum, int& maximum, int& defaultValue) const;

    // The chip's own processing of a frame: flips, grey or negative mode and the
    // white-balance gains (frame thread).
    void Process(Picture& frame);
    // The sam chip's levels: packed low and high bytes of four channels.
    void AutoLevels(const Picture& frame);

    // The camera's buttons (kBridgeEventCapture, kBridgeEventRecord) pressed: the
    // chip reports them with the next frame it processes, as the camera does.
    void PressButtons(std::uint32_t events);
    // Presses the buttons of every chip of an open camera; the number of chips.
    // Simulated cameras have no hands to press them, so tests and tools do.
    static int PressButtonsOfOpenCameras(std::uint32_t events);

private:
    struct Value
    {
        int minimum = 0;
        int maximum = 0;
        int defaultValue = 0;
        int value = 0;
        bool readOnly = false;
    };
    void Define(int id, int minimum, int maximum, int defaultValue, bool readOnly = false);
    void DefineCentralWindow(int left, int top, int right, int bottom, int w, int h);
    void DefineFbs(int w, int h);
    void DefineHis(int w, int h);
    void DefineSam(int w, int h);
    int ValueOf(int id) const; // under the lock
    int OffsetOf(int id) const; // value less default, 0 when the chip lacks it (under the lock)
    // The chip's picture controls: saturation, contrast, gamma, brightness,
    // sharpness and noise reduction (under the lock).
    PictureAdjustment Adjustment() const;
    // The chip's automatic white balance on this frame (before its gains apply):
    // the gains that make the measured area grey become the chip's. Returns the
    // event bits to raise.
    std::uint32_t BalanceWhite(const Picture& frame);
    void Raise(std::uint32_t bits);
    // One frame's step of the his lens's focus and zoom motors (under the lock).
    void StepLens();
    // The light the chip's time and gain collect on frame `sequence`, relative to
    // their defaults, under the scene's mains flicker when there is some. With its
    // automatic exposure on, the chip first moves its time, then its gain, a step
    // toward its target (under the lock).
    double Expose(std::uint32_t sequence);
    // The light the chip's light source gives the scene, relative to its default
    // level: 0 leaves it dark (under the lock).
    double LightSourceFactor() const;

    BridgeFamily m_family;
    int m_version;
    BridgeHost* m_host = nullptr;
    mutable std::mutex m_mutex;
    std::map<int, Value> m_values;
    bool m_levelsPending = false;
    bool m_measureWindowOnce = false; // a one-shot white balance on the window is due
    // Counts writes of the white-balance mode: a measurement taken under an
    // older mode is dropped, so a manual setting is not overwritten by it.
    std::uint32_t m_balanceModeWrites = 0;
    std::uint32_t m_pressedButtons = 0;   // reported with the next frame (under the lock)
};

} // namespace velcor
