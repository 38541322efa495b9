// The entry points of libwrenlox.so, looked up by name. Everything else in the
// library is hidden.

#include "libs/camsdk/WrenloxExports.h"
#include "libs/wrenlox/DeviceLine.h"
#include "libs/wrenlox/DeviceNames.h"
#include "libs/wrenlox/ImageOps.h"
#include "libs/wrenlox/ModelCatalogue.h"
#include "libs/wrenlox/SceneTexture.h"
#include "libs/wrenlox/SimCamera.h"

#include <atomic>
#include <cstring>
#include <map>
#include <new>
#include <string>

#define WRENLOX_EXPORT extern "C" __attribute__((visibility("default")))

using namespace wrenlox;

namespace {

std::atomic<unsigned> g_privateFlags{0};

void CopyName(char16_t* dst, const std::string& utf8Name, const std::u16string& fallback)
{
    std::u16string name;
    if (utf8Name.empty()) {
        name = fallback;
    } else {
        for (unsigned char c : utf8Name)
            name.push_back(c < 0x80 ? char16_t(c) : u'?');
    }
    std::fill(dst, dst + 64, u'\0');
    std::copy(name.begin(), name.begin() + std::min<std::size_t>(name.size(), 63), dst);
}

} // namespace

WRENLOX_EXPORT const char* DllPrefix()
{
    return "Wrenlox";
}

WRENLOX_EXPORT int Wrenlox_deBayerV2(unsigned pattern, int width, int height, const void* raw, void* out,
                                     unsigned char rawBits, unsigned char outBits)
{
    return DeBayer(pattern, width, height, raw, out, rawBits, outBits);
}

WRENLOX_EXPORT int Wrenlox_write_UART(camsdk::ICameraDevice* camera, const unsigned char* data, int length)
{
    auto* sim = dynamic_cast<SimCamera*>(camera);
    return sim ? sim->UartWrite(data, length) : E_POINTER;
}

WRENLOX_EXPORT int Wrenlox_read_UART(camsdk::ICameraDevice* camera, unsigned char* buffer, int length)
{
    auto* sim = dynamic_cast<SimCamera*>(camera);
    return sim ? sim->UartRead(buffer, length) : E_POINTER;
}

// Not part of the SDK: how often a simulated camera was triggered with `count`,
// so that tests can see what a caller asked of the camera.
WRENLOX_EXPORT unsigned WrenloxSim_TriggerCalls(camsdk::ICameraDevice* camera, unsigned short count)
{
    auto* sim = dynamic_cast<SimCamera*>(camera);
    return sim ? sim->TriggerCalls(count) : 0;
}

// Not part of the SDK: what happens to a camera's line, as a user pulls its
// cable, another program takes it, or its link garbles a frame (the numbers of
// wrenlox::LineFault; 0 plugs it in again). 0, or E_INVALIDARG for an unknown
// fault or no id.
WRENLOX_EXPORT HRESULT WrenloxSim_Fault(const char* id, int fault)
{
    if (!id || !*id || !ApplyLineFault(id, fault))
        return E_INVALIDARG;
    return S_OK;
}

WRENLOX_EXPORT void DllputPrivateFlag(unsigned value, unsigned mask)
{
    unsigned current = g_privateFlags.load();
    while (!g_privateFlags.compare_exchange_weak(current, ((current & ~mask) | (value & mask)) & 0xFFFF)) {
    }
}

WRENLOX_EXPORT unsigned DllgetPrivateFlag()
{
    return g_privateFlags.load();
}

WRENLOX_EXPORT HRESULT DllGetDefAE(unsigned* maxExposureUs, unsigned short* maxGain)
{
    if (!maxExposureUs || !maxGain)
        return E_POINTER;
    *maxExposureUs = 350000;
    *maxGain = 500;
    return S_OK;
}

WRENLOX_EXPORT int DllAwbOnce(int bitsPerPixel, void* pixels, int width, int height, int left, int top, int right,
                              int bottom, int bitsPerChannel)
{
    return AwbOnce(bitsPerPixel, pixels, width, height, left, top, right, bottom, bitsPerChannel);
}

WRENLOX_EXPORT unsigned Wrenlox_EnumV2(WrenloxDeviceEntry* list)
{
    if (!list)
        return 0;
    unsigned count = 0;
    for (const auto& d : PresentDevices()) {
        if (count >= unsigned(kWrenloxMaxDevices))
            break;
        WrenloxDeviceEntry& e = list[count++];
        std::memset(&e, 0, sizeof e);
        CopyName(e.displayName, DeviceName(d.id), d.model->name16);
        std::strncpy(e.id, d.id.c_str(), sizeof e.id - 1);
        e.model = &d.model->record;
    }
    return count;
}

WRENLOX_EXPORT camsdk::ICameraDevice* Wrenlox_Open(const char* id)
{
    for (const auto& d : PresentDevices()) {
        if (id && *id && d.id != id)
            continue;
        auto scene = SceneTexture::forModel(*d.model);
        if (!scene)
            return nullptr;
        return new (std::nothrow) SimCamera(*d.model, d.id, std::move(scene));
    }
    return nullptr;
}
