/*
 * Gathers what has to be asked of the attached camera and returns it as one CameraProbeAnswers
 * value. The request's kind picks the path: kind 1 reads options through the SDK device, kind 3
 * reads ranges and interfaces through the velcor handle, and other kinds get the default answers.
 * On the kind 3 path the bridge flags decide which questions are put. Nothing is kept between
 * calls, and interfaces and lists obtained here are released before returning.
 */
#include "camera/CameraProbes.h"

#include "libs/camsdk/CameraDevice.h"
#include "libs/velcor/VideoClassInterfaces.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kModelFocus = 0x2000000000;
constexpr std::uint32_t kCameraProbesBridgeHisFamily = 0x2;
constexpr std::uint32_t kCameraProbesBridgeSam = 0x8;
constexpr std::uint32_t kCameraProbesBridgeHis = 0x10;
constexpr std::uint32_t kBridgeAny = 0x1 | kCameraProbesBridgeHisFamily | kCameraProbesBridgeSam | kCameraProbesBridgeHis;

constexpr std::int32_t kCameraProbesHisBitRate = 50;
constexpr std::int32_t kHisLightSource = 51;
constexpr std::int32_t kSamLightSource = 39;

bool HisRangeOpens(HVELCOR handle, std::int32_t id)
{
    std::int32_t minimum = 0, maximum = 0, defaultValue = 0;
    // A range with equal ends counts as closed, since it leaves nothing to adjust.
    return velcor_range_his(handle, id, &minimum, &maximum, &defaultValue) >= 0 && maximum > minimum;
}

// The white-balance capability flags: the maker's amplifier first, else the
// standard property set; 0 when neither answers.
std::int32_t WhiteBalanceCaps(HVELCOR handle)
{
    std::int32_t minimum = 0, maximum = 0, step = 0, defaultValue = 0, caps = 0;
    // The fallback below depends on this interface being absent, not on its call failing: a failed
    // range call returns 0 at once.
    if (auto* amp = static_cast<IProcAmpControl*>(velcor_get_interface(handle, &velcor_iid::kProcAmpControl))) {
        const HRESULT hr = amp->GetWhiteBalanceRange(&minimum, &maximum, &step, &defaultValue, &caps);
        amp->Release();
        return hr >= 0 ? caps : 0;
    }
    if (auto* amp = static_cast<IAMVideoProcAmp*>(velcor_get_interface(handle, &velcor_iid::kAMVideoProcAmp))) {
        const HRESULT hr = amp->GetRange(VideoProcAmp_WhiteBalance, &minimum, &maximum, &step, &defaultValue, &caps);
        amp->Release();
        return hr >= 0 ? caps : 0;
    }
    return 0;
}

} // namespace

std::vector<std::uint32_t> VideoClassCodecList(HVELCOR handle)
{
    std::vector<std::uint32_t> codecs;
    VelcorCapability* list = nullptr;
    const std::int32_t count = velcor_get_capability(handle, &list);
    // A null list or a count of zero or less gives an empty result. Formats A, B, A give A, B.
    for (std::int32_t i = 0; list && i < count; ++i)
        if (std::find(codecs.begin(), codecs.end(), list[i].fourcc) == codecs.end())
            codecs.push_back(list[i].fourcc);
    if (list)
        velcor_free_capability(list);
    return codecs;
}

CameraProbeAnswers ProbeCamera(const CameraProbeRequest& r)
{
    CameraProbeAnswers a;
    if (r.kind == 1 && r.camera) {
        auto* camera = static_cast<camsdk::ICameraDevice*>(r.camera);
        int value = 0;
        // The raw result code is kept here, while the two options below are reduced to success or
        // failure.
        if (r.modelFlags & kModelFocus)
            a.focusModeAnswer = camera->GetOption(camsdk::kOptionFocusMode, &value);
        a.noiseReductionOption = camera->GetOption(camsdk::kOptionNoiseReduction, &value) >= 0;
        a.hdrOption = camera->GetOption(camsdk::kOptionHdrThresholdK, &value) >= 0;
    }
    if (r.kind != 3 || !r.handle)
        return a;
    if (!(r.bridgeFlags & kBridgeAny))
        a.whiteBalanceCaps = WhiteBalanceCaps(r.handle);
    // Bit 0x1 overrides the his bit: flags 0x10 ask for the range, 0x11 do not.
    if (!(r.bridgeFlags & 0x1) && (r.bridgeFlags & kCameraProbesBridgeHis))
        a.hisBitRateRange = HisRangeOpens(r.handle, kCameraProbesHisBitRate);
    // The sam bit wins over the his family bit, so flags 0xA take only this branch.
    if (r.bridgeFlags & kCameraProbesBridgeSam) {
        std::int32_t minimum = 0, maximum = 0, defaultValue = 0;
        a.samLightSourceRange = velcor_range_sam(r.handle, kSamLightSource, &minimum, &maximum, &defaultValue) >= 0;
        if (r.liveFrame)
            a.samCodecCount = int(VideoClassCodecList(r.handle).size());
    } else if (r.bridgeFlags & kCameraProbesBridgeHisFamily) {
        a.hisLightSourceRange = HisRangeOpens(r.handle, kHisLightSource);
        a.vendorA547 = r.devicePath.contains(QLatin1String("vid_a547"));
    }
    return a;
}
