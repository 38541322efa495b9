/*
 * Wraps one set of device controls in reference-counted interface objects.
 * CreateVideoClassInterface picks the class by interface id, and the object passes its calls to
 * its own PropertyMapper, adding the property set and, where the interface implies it, the
 * property. The objects keep no control values of their own, so several made from the same
 * controls see each other's changes. The shared pointer keeps the controls alive as long as one of
 * the objects exists.
 */
#include "libs/velcor/controls/VideoClassObjects.h"

#include "libs/velcor/VideoClassInterfaces.h"
#include "libs/velcor/controls/PropertyMapper.h"

#include <atomic>
#include <new>

namespace velcor {

namespace {

// Reference counting and QueryInterface shared by the four objects.
template <class Interface>
class Counted : public Interface
{
public:
    // The copy into m_controls comes before the move because members are initialised in
    // declaration order. Declaring m_mapper first would leave m_controls empty.
    explicit Counted(std::shared_ptr<DeviceControls> controls)
        : m_controls(controls), m_mapper(std::move(controls))
    {
    }
    // Virtual so that the delete in Release runs the destructor of the derived class.
    virtual ~Counted() = default;

    HRESULT QueryInterface(const camsdk::CameraIid& iid, void** out) override
    {
        // Makes a new object with a count of its own instead of adding a reference to this one, so
        // the caller must release both. An unknown id and a failed allocation both end as
        // kE_NoInterface.
        if (!out)
            return E_POINTER;
        *out = CreateVideoClassInterface(m_controls, iid);
        return *out ? S_OK : camsdk::kE_NoInterface;
    }
    unsigned AddRef() override { return ++m_refs; }
    unsigned Release() override
    {
        // The count is kept in a local because the member is gone after the delete. The atomic
        // decrement lets just one thread see 0.
        const unsigned left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    // Kept beside the mapper's copy so that QueryInterface can build further objects on the same
    // controls.
    std::shared_ptr<DeviceControls> m_controls;
    PropertyMapper m_mapper;

private:
    // Starts at 1: the creator already owns a reference and needs no AddRef.
    std::atomic<unsigned> m_refs{1};
};

// The property set is fixed at compile time, while the caller names the property in each call. The
// base depends on a template parameter, so its members are found only through this->.
template <class Interface, PropertySet Kind>
class PropertySetObject final : public Counted<Interface>
{
public:
    using Counted<Interface>::Counted;
    HRESULT GetRange(std::int32_t property, std::int32_t* minimum, std::int32_t* maximum, std::int32_t* step,
                     std::int32_t* defaultValue, std::int32_t* capsFlags) override
    {
        return this->m_mapper.GetRange(Kind, property, minimum, maximum, step, defaultValue, capsFlags);
    }
    HRESULT Set(std::int32_t property, std::int32_t value, std::int32_t flags) override
    {
        return this->m_mapper.Set(Kind, property, value, flags);
    }
    HRESULT Get(std::int32_t property, std::int32_t* value, std::int32_t* flags) override
    {
        return this->m_mapper.Get(Kind, property, value, flags);
    }
};

// Fixes both set and property, leaving the caller just value and flags. Values are log2 seconds:
// Set with -6 asks the device for 156 units of 100 microseconds.
class ExposureObject final : public Counted<IExposureControl>
{
public:
    using Counted::Counted;
    HRESULT GetRange(std::int32_t* minimum, std::int32_t* maximum, std::int32_t* step, std::int32_t* defaultValue,
                     std::int32_t* capsFlags) override
    {
        return m_mapper.GetRange(PropertySet::CameraControl, CameraControl_Exposure, minimum, maximum, step,
                                 defaultValue, capsFlags);
    }
    HRESULT Set(std::int32_t value, std::int32_t flags) override
    {
        return m_mapper.Set(PropertySet::CameraControl, CameraControl_Exposure, value, flags);
    }
    HRESULT Get(std::int32_t* value, std::int32_t* flags) override
    {
        return m_mapper.Get(PropertySet::CameraControl, CameraControl_Exposure, value, flags);
    }
};

class ProcAmpObject final : public Counted<IProcAmpControl>
{
public:
    using Counted::Counted;
// Each use defines three methods: for Gain they are GetGain, SetGain and GetGainRange. Because of
// override, a name that does not match the interface fails to compile.
#define VELCOR_PROCAMP_IMPL(Name, Property)                                                                 \
    HRESULT Get##Name(std::int32_t* value, std::int32_t* flags) override                                   \
    {                                                                                                      \
        return m_mapper.Get(PropertySet::VideoProcAmp, Property, value, flags);                            \
    }                                                                                                      \
    HRESULT Set##Name(std::int32_t value, std::int32_t flags) override                                     \
    {                                                                                                      \
        return m_mapper.Set(PropertySet::VideoProcAmp, Property, value, flags);                            \
    }                                                                                                      \
    HRESULT Get##Name##Range(std::int32_t* minimum, std::int32_t* maximum, std::int32_t* step,             \
                             std::int32_t* defaultValue, std::int32_t* capsFlags) override                 \
    {                                                                                                      \
        return m_mapper.GetRange(PropertySet::VideoProcAmp, Property, minimum, maximum, step, defaultValue, \
                                 capsFlags);                                                               \
    }
    // Backlight compensation has no methods here; it is reached by property number through
    // IAMVideoProcAmp.
    VELCOR_PROCAMP_IMPL(Brightness, VideoProcAmp_Brightness)
    VELCOR_PROCAMP_IMPL(Contrast, VideoProcAmp_Contrast)
    VELCOR_PROCAMP_IMPL(Hue, VideoProcAmp_Hue)
    VELCOR_PROCAMP_IMPL(Saturation, VideoProcAmp_Saturation)
    VELCOR_PROCAMP_IMPL(Sharpness, VideoProcAmp_Sharpness)
    VELCOR_PROCAMP_IMPL(Gamma, VideoProcAmp_Gamma)
    VELCOR_PROCAMP_IMPL(WhiteBalance, VideoProcAmp_WhiteBalance)
    VELCOR_PROCAMP_IMPL(Gain, VideoProcAmp_Gain)
    VELCOR_PROCAMP_IMPL(PowerLineFrequency, VideoProcAmp_PowerLineFrequency)
#undef VELCOR_PROCAMP_IMPL
};

} // namespace

// Returns an object whose single reference belongs to the caller, or null for an unknown id or a
// failed allocation. The cast to the interface must come before the conversion to void*, since the
// caller can only cast back to that interface type.
void* CreateVideoClassInterface(std::shared_ptr<DeviceControls> controls, const camsdk::CameraIid& iid)
{
    // Refused here because the mapper uses its controls without testing the pointer.
    if (!controls)
        return nullptr;
    // The pointer handed out is the interface's own (it is also its ICameraUnknown).
    if (iid == velcor_iid::kExposureControl)
        return static_cast<IExposureControl*>(new (std::nothrow) ExposureObject(std::move(controls)));
    if (iid == velcor_iid::kProcAmpControl)
        return static_cast<IProcAmpControl*>(new (std::nothrow) ProcAmpObject(std::move(controls)));
    // This object and the next share one template and differ only in the interface and the
    // property set.
    if (iid == velcor_iid::kAMCameraControl)
        return static_cast<IAMCameraControl*>(
            new (std::nothrow) PropertySetObject<IAMCameraControl, PropertySet::CameraControl>(std::move(controls)));
    if (iid == velcor_iid::kAMVideoProcAmp)
        return static_cast<IAMVideoProcAmp*>(
            new (std::nothrow) PropertySetObject<IAMVideoProcAmp, PropertySet::VideoProcAmp>(std::move(controls)));
    return nullptr;
}

} // namespace velcor
