#pragma once
// The camera pane's groups: the table of group ids, which groups the user and the
// brand show, the capability flags that switch optional groups on, and the layouts
// that choose and order the groups of each device type. Everything here is pure:
// the pane turns a layout into task groups.

#include "camera/CameraState.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// One group id: its name in the brand file's hidden list (empty for the groups that
// cannot be hidden; the brand file reader maps the names), the key of its caption
// and its icon.
struct CameraGroupInfo
{
    int id;
    const char* brandName;
    const char* captionKey;
    unsigned icon;
};
constexpr int kCameraGroupCount = 34;
const std::array<CameraGroupInfo, kCameraGroupCount>& CameraGroupTable();

// The capability flags of the last camera seen, in their reading order.
enum CameraCapability {
    CapColorMode,
    CapIsCool,
    CapIsSampling,
    CapIsHeat,
    CapSupportCG,
    CapSupportBps,
    CapSupportLightSource,
    CapSupportAF,
    CapSupportAFDM,
    CapSupportMotor,
    CapPrecise,
    CapSupportNR,
    CapSupportHDR,
    CapSupportCodec,
    CapIsBlackLevel,
    CapCount
};
using CameraCapabilities = std::array<bool, CapCount>;
// The profile key of a flag ("ColorMode", ...) and its value before the profile.
const char* CapabilityKey(CameraCapability flag);
bool CapabilityDefault(CameraCapability flag);
CameraCapabilities DefaultCapabilities();

// The member groups of the pane, in the order the pane declares them.
enum class CameraDialog {
    Preview, WBTemptint, NetOnceWB, NetCheckWB, NetOnceGainWB, NetHisWB, NetCheckGainWB, WBUvc,
    WBRgbgain, WBFbsNxp, WBHis, WBSam, HSB, HSBUvc, HSBFbs, ExposureUvc, ExposureFbsHisSam, Exposure,
    LsUvc, Ls, Histogram, Speed, Precise, Bps, LightSource, Codec, Mode, Flip, Sample, Preset, Rotate,
    ModeFbs, BitDepth, PixelFormat, Dfc, Ffc, MiscMicro, MiscAstro, MiscUvcNet, MiscFbs, Roi, Format,
    Cool, Heat, Trigger1, Trigger2, LiveStack, BlackLevel, Usm, Nr, CG, Binning, AbbRgb, AbbMono, Af,
    Afdm, Motor, DynamicDefect, Hdr,
    None
};
constexpr int kCameraDialogCount = int(CameraDialog::None);

// The groups whose task-group index the pane keeps, in its order.
enum WatchedGroup { WatchWhiteBalance, WatchExposure, WatchHistogram, WatchRoi, WatchAbbRgb, WatchAbbMono, WatchCount };

struct CameraLayoutInput
{
    CameraDeviceType deviceType = 0;
    std::uint8_t formatType = 1;
    CameraCapabilities flags = DefaultCapabilities();
    bool astronomy = false;
    // Whether the group's window was made (edition, RGB-gain mode).
    std::function<bool(CameraDialog)> exists = [](CameraDialog) { return true; };
    // IsCameraGroupShown.
    std::function<bool(int)> shown = [](int) { return true; };
};

struct CameraLayoutGroup
{
    int id;
    CameraDialog dialog;
    QString captionKey;
};

struct CameraLayout
{
    // The groups after the camera list, the capture group first: group i here is
    // task group i + 1.
    std::vector<CameraLayoutGroup> groups;
    // Task-group indexes of the watched groups; -1 when the layout has none.
    std::array<int, WatchCount> watched{-1, -1, -1, -1, -1, -1};
    // Task-group indexes the autofocus, autofocus-with-zoom, cooling and light-source
    // groups are told.
    int afIndex = -1, afdmIndex = -1, coolIndex = -1, lightSourceIndex = -1;
    // The groups the two anti-flicker groups send exposure refreshes to.
    CameraDialog lsExposure = CameraDialog::None;
    CameraDialog lsUvcExposure = CameraDialog::None;
};

// The groups of a device type, in order.
CameraLayout LayOutCameraGroups(const CameraLayoutInput& input);
