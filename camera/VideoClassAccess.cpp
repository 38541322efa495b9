/*
 * Routes each exposure, gain, compensation and power-line call to one interface of the session and
 * keeps no state between calls. Where the maker has an interface for the value, it is tried first;
 * once it is found its answer is final, and a failed call is not repeated on the standard set.
 * Otherwise SetRange, SetGet and SetPut take over, their last argument choosing between the two
 * standard interfaces. A null session yields false from a range or read call and no action from a
 * write.
 */
#include "camera/VideoClassAccess.h"

#include "libs/velcor/velcor.h"

namespace videoclass {

namespace {

// Owns one interface pointer for the length of a scope. T must be the type that belongs to the iid
// passed in, because the static_cast does not check it.
template <class T>
class Ref
{
public:
    Ref(VelcorSession* capture, const camsdk::CameraIid& iid)
        : m_p(capture ? static_cast<T*>(velcor_get_interface(capture, &iid)) : nullptr)
    {
    }
    ~Ref()
    {
        // Null when there was no session or the session lacks the interface; there is nothing to
        // release then.
        if (m_p)
            m_p->Release();
    }
    // A copy would release the same pointer a second time when it is destroyed.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    explicit operator bool() const { return m_p != nullptr; }
    T* operator->() const { return m_p; }

private:
    T* m_p;
};

// The two standard sets number their properties separately, so a VideoProcAmp id needs
// `processing` true and a CameraControl id needs it false. A result of zero or more counts as
// success; a missing interface gives false just like a failed call.
bool SetRange(VelcorSession* capture, std::int32_t property, Range& r, bool processing)
{
    if (processing) {
        Ref<IAMVideoProcAmp> set(capture, velcor_iid::kAMVideoProcAmp);
        return set && set->GetRange(property, &r.minimum, &r.maximum, &r.step, &r.defaultValue, &r.caps) >= 0;
    }
    Ref<IAMCameraControl> set(capture, velcor_iid::kAMCameraControl);
    return set && set->GetRange(property, &r.minimum, &r.maximum, &r.step, &r.defaultValue, &r.caps) >= 0;
}

bool SetGet(VelcorSession* capture, std::int32_t property, std::int32_t& value, std::int32_t& flags, bool processing)
{
    if (processing) {
        Ref<IAMVideoProcAmp> set(capture, velcor_iid::kAMVideoProcAmp);
        return set && set->Get(property, &value, &flags) >= 0;
    }
    Ref<IAMCameraControl> set(capture, velcor_iid::kAMCameraControl);
    return set && set->Get(property, &value, &flags) >= 0;
}

// Nothing is reported back: a caller that must know what the camera took has to read the value
// again.
void SetPut(VelcorSession* capture, std::int32_t property, std::int32_t value, std::int32_t flags, bool processing)
{
    if (processing) {
        if (Ref<IAMVideoProcAmp> set(capture, velcor_iid::kAMVideoProcAmp); set)
            set->Set(property, value, flags);
        return;
    }
    if (Ref<IAMCameraControl> set(capture, velcor_iid::kAMCameraControl); set)
        set->Set(property, value, flags);
}

} // namespace

bool ExposureRange(VelcorSession* capture, Range& r)
{
    if (Ref<IExposureControl> exposure(capture, velcor_iid::kExposureControl); exposure)
        return exposure->GetRange(&r.minimum, &r.maximum, &r.step, &r.defaultValue, &r.caps) >= 0;
    return SetRange(capture, CameraControl_Exposure, r, false);
}

// The mode comes with the value: callers test `flags` for VelcorFlagsAuto or VelcorFlagsManual to
// learn who sets the time.
bool ReadExposure(VelcorSession* capture, std::int32_t& value, std::int32_t& flags)
{
    if (Ref<IExposureControl> exposure(capture, velcor_iid::kExposureControl); exposure)
        return exposure->Get(&value, &flags) >= 0;
    return SetGet(capture, CameraControl_Exposure, value, flags, false);
}

// Value and mode are written in one call, so a caller that wants to change only the mode still has
// to supply a time.
void WriteExposure(VelcorSession* capture, std::int32_t value, std::int32_t flags)
{
    if (Ref<IExposureControl> exposure(capture, velcor_iid::kExposureControl); exposure) {
        exposure->Set(value, flags);
        return;
    }
    SetPut(capture, CameraControl_Exposure, value, flags, false);
}

bool GainRange(VelcorSession* capture, Range& r)
{
    if (Ref<IProcAmpControl> procAmp(capture, velcor_iid::kProcAmpControl); procAmp)
        return procAmp->GetGainRange(&r.minimum, &r.maximum, &r.step, &r.defaultValue, &r.caps) >= 0;
    return SetRange(capture, VideoProcAmp_Gain, r, true);
}

bool ReadGain(VelcorSession* capture, std::int32_t& value)
{
    // The calls below need a place for the flags; the gain's mode is dropped here and the caller
    // gets the value alone.
    std::int32_t flags = 0;
    if (Ref<IProcAmpControl> procAmp(capture, velcor_iid::kProcAmpControl); procAmp)
        return procAmp->GetGain(&value, &flags) >= 0;
    return SetGet(capture, VideoProcAmp_Gain, value, flags, true);
}

void WriteGain(VelcorSession* capture, std::int32_t value, std::int32_t flags)
{
    if (Ref<IProcAmpControl> procAmp(capture, velcor_iid::kProcAmpControl); procAmp) {
        procAmp->SetGain(value, flags);
        return;
    }
    SetPut(capture, VideoProcAmp_Gain, value, flags, true);
}

bool CompensationRange(VelcorSession* capture, Range& r)
{
    return SetRange(capture, CameraControl_LowLightCompensation, r, false);
}

bool ReadCompensation(VelcorSession* capture, std::int32_t& value)
{
    std::int32_t flags = 0;
    return SetGet(capture, CameraControl_LowLightCompensation, value, flags, false);
}

void WriteCompensation(VelcorSession* capture, std::int32_t value, std::int32_t flags)
{
    SetPut(capture, CameraControl_LowLightCompensation, value, flags, false);
}

// Without the maker's interface this is a property of the processing set, like the gain, hence
// `true` in the fallback.
bool PowerLineRange(VelcorSession* capture, Range& r)
{
    if (Ref<IProcAmpControl> procAmp(capture, velcor_iid::kProcAmpControl); procAmp)
        return procAmp->GetPowerLineFrequencyRange(&r.minimum, &r.maximum, &r.step, &r.defaultValue, &r.caps) >= 0;
    return SetRange(capture, VideoProcAmp_PowerLineFrequency, r, true);
}

bool ReadPowerLine(VelcorSession* capture, std::int32_t& value)
{
    std::int32_t flags = 0;
    if (Ref<IProcAmpControl> procAmp(capture, velcor_iid::kProcAmpControl); procAmp)
        return procAmp->GetPowerLineFrequency(&value, &flags) >= 0;
    return SetGet(capture, VideoProcAmp_PowerLineFrequency, value, flags, true);
}

void WritePowerLine(VelcorSession* capture, std::int32_t value, std::int32_t flags)
{
    if (Ref<IProcAmpControl> procAmp(capture, velcor_iid::kProcAmpControl); procAmp) {
        procAmp->SetPowerLineFrequency(value, flags);
        return;
    }
    SetPut(capture, VideoProcAmp_PowerLineFrequency, value, flags, true);
}

} // namespace videoclass
