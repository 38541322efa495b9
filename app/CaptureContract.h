#pragma once
// The capture library's contract record (velcor_init) and the three callbacks
// through which the library reaches back into the program: saving a triggered
// capture, a modal wait, and demosaicing raw frames for the screen.

#include "core/BrandInfo.h"
#include "core/StartupValues.h"
#include "libs/velcor/velcor.h"

#include <cstdint>
#include <memory>
#include <optional>

class LiveFrameSlot;
class QObject;
struct LiveFrameAccess;

// The registry root the maker's capture libraries are handed: the user's store.
constexpr std::uintptr_t kCurrentUserRoot = 0x80000001;

// Fills the record: the brand's names and SDK files (the strings stay owned by
// `brand`, which lives for the whole run), the ten notice numbers, the edition and
// camera switches, the main window and the three callbacks; the demosaic callback
// only with `demosaicSwitch`.
VelcorInitRecord MakeCaptureContractRecord(const BrandInfo& brand, bool astronomy, bool rgbGain,
                                           QObject* mainWindow, bool demosaicSwitch);

// The machine-wide DWORD "OpencvDemosaic" holds the hidden-switch value.
bool DemosaicSwitchOn();

// The library calls back with nothing that says which program part it serves: the
// record's callbacks reach the live frame of the slot handed here last (the main
// window hands its own as it starts the library).
void ConnectCaptureCallbacks(std::shared_ptr<const LiveFrameSlot> liveFrame);

// The callbacks of the record. The two that reach the live window take the live
// window's own steps (the timed capture's RunTriggeredCapture, ReadLiveCameraOption).
void OnTriggeredCapture();
void ShowWaitDialog(std::uint32_t milliseconds);
std::int32_t DemosaicCallback(std::uint32_t a0, std::int32_t a1, std::int32_t a2, const void* a3, void* a4,
                              std::uint32_t a5, std::uint32_t a6);

// The same two through the live window's entries of `access`: each reaches the live
// window of `liveFrame` only while one exists, and holds it for the length of the call.
void RunLiveTriggeredCapture(const LiveFrameSlot& liveFrame, const LiveFrameAccess& access);
std::int32_t DemosaicForLiveFrame(const LiveFrameSlot& liveFrame, const LiveFrameAccess& access, std::uint32_t a0,
                                  std::int32_t a1, std::int32_t a2, const void* a3, void* a4, std::uint32_t a5,
                                  std::uint32_t a6);

// The demosaicing method for the camera's option 18 (none when it cannot be read)
// and the samples' bit depth: EA (4) gives the edge-aware method, VNG (1) gives VNG
// with 8-bit samples, anything else bilinear.
std::int32_t DemosaicMethod(std::optional<int> option18, std::uint32_t bits);

// The image-processing library's demosaicing entry, in the shape of
// ostimar_demosaic.
using DemosaicEntry = std::int32_t (*)(const void* raw, void* bgr, std::int32_t width, std::int32_t height,
                                       std::uint8_t bits, std::uint32_t pattern, std::int32_t reserved,
                                       std::int32_t method);

// The callback's arguments handed on to the entry: (a3, a4, a1, a2, a5 as a byte,
// a0, 0, method). a6 is the pixel size the library expects back; a call whose
// output would have another size is refused (-1) so that the library demosaics
// itself instead of getting a buffer overrun.
std::int32_t ForwardDemosaic(DemosaicEntry entry, std::int32_t method, std::uint32_t a0, std::int32_t a1,
                             std::int32_t a2, const void* a3, void* a4, std::uint32_t a5, std::uint32_t a6);
