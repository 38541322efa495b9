/*
 * Turns a snapshot of a camera's capabilities, or a bridge mode, into the flags that enable each
 * group's controls. The functions keep no state, so callers must ask again when the mode, the
 * automatic box or the camera changes. Network cameras with the gain bit are handled by
 * NetGainEnablesFor and get no sliders from TempTintEnablesFor.
 */
#include "camera/WhiteBalanceRules.h"

namespace wb {

bool NetManualAllowed(const WbCamera& camera)
{
    if (!camera.temperature.supported || !camera.tint.supported)
        return false;
    // An unsupported mode entry still counts through its default: 0 allows manual setting, 1
    // forbids it.
    return camera.mode.supported || camera.mode.defaultValue == 0;
}

TempTintEnables TempTintEnablesFor(const WbCamera& camera, TempTintForm form)
{
    // manualAllowed starts true and is computed only on the network path, so elsewhere it is no
    // answer about the camera.
    TempTintEnables e;
    const bool network = camera.kind == 2 && !(camera.netFlags & kNetGain);
    if (camera.kind == 1) {
        e.sliders = camera.usable;
    } else if (network) {
        e.manualAllowed = NetManualAllowed(camera);
        e.sliders = camera.usable && e.manualAllowed;
    } else {
        // Another path keeps the flag of the last camera that had one.
        e.sliders = false;
    }
    switch (form) {
    case TempTintForm::Sdk:
        e.whiteBalance = camera.kind == 1 && camera.usable;
        break;
    case TempTintForm::NetOnce:
        e.whiteBalance = camera.kind == 2 && !(camera.netFlags & (kNetGain | kNetCheck)) && camera.mode.supported &&
                         camera.usable && e.manualAllowed;
        break;
    case TempTintForm::NetCheck:
        e.autoBox = camera.kind == 2 && !(camera.netFlags & kNetGain) && (camera.netFlags & kNetCheck) &&
                    camera.mode.supported && camera.usable && e.manualAllowed;
        break;
    }
    return e;
}

NetGainEnables NetGainEnablesFor(const WbCamera& camera, const bool channelSupported[3])
{
    NetGainEnables e;
    const bool gains = camera.kind == 2 && (camera.netFlags & kNetGain);
    bool any = false;
    if (gains)
        for (int i = 0; i < 3; ++i) {
            e.settable[i] = channelSupported[i];
            any = any || e.settable[i];
        }
    e.defaults = gains && (camera.mode.supported || any);
    e.whiteBalance = gains && camera.mode.supported && !(camera.netFlags & kNetCheck) && any;
    e.autoBox = gains && (camera.netFlags & kNetCheck) && camera.mode.supported && any;
    // The radios depend on the mode bit alone, not on the gain bit or a settable channel.
    e.radios = camera.kind == 2 && (camera.netFlags & kNetHis);
    return e;
}

UvcEnables UvcEnablesFor(std::uint32_t bits, bool boxChecked)
{
    // With bits 3, checking the box disables the slider but leaves Defaults enabled; bits 1 enable
    // nothing.
    UvcEnables e;
    e.box = (bits & 3) == 3;
    if (bits == 0) {
        e.boxForcedOff = true;
        e.slider = false;
    } else {
        e.slider = !boxChecked && (bits & 2);
    }
    e.defaults = (bits & 2) != 0;
    return e;
}

UvcEnables NetUvcEnablesFor(const WbCamera& camera, bool boxChecked)
{
    UvcEnables e;
    e.box = camera.mode.supported;
    e.slider = camera.temperature.supported && !boxChecked;
    e.defaults = camera.mode.supported || camera.temperature.supported;
    return e;
}

int UvcDefault(int defaultValue, int minimum, int maximum)
{
    // Both limits count as inside: for 2000 to 10000, 10000 is kept and 0 becomes 6503.
    return defaultValue < minimum || defaultValue > maximum ? 6503 : defaultValue;
}

BridgeEnables FbsHisEnablesFor(int mode)
{
    return {mode == kModeManual, mode == kModeRoi, true};
}

BridgeEnables SamEnablesFor(int mode)
{
    // Unlike the fbs and his rule, modes 2 and 3 both enable one push, and Defaults works only in
    // modes 0 and 1.
    return {mode == kModeManual, mode >= kModeRoi, mode == kModeManual || mode == kModeGlobalAuto};
}

int BlackBalanceMaximum(bool highBitDepth, int maxBitDepth)
{
    if (!highBitDepth)
        return 255;
    // Full scale is 2 to the depth, minus 1, so 12 bits give 4095; an unlisted depth such as 11
    // falls back to 255.
    switch (maxBitDepth) {
    case 10: return 1023;
    case 12: return 4095;
    case 14: return 16383;
    case 16: return 65535;
    default: return 255;
    }
}

} // namespace wb
