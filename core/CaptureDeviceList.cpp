#include "core/CaptureDeviceList.h"

namespace {

CaptureDeviceList& DeviceList()
{
    static CaptureDeviceList list;
    return list;
}

bool SameDevices(const CaptureDeviceList& a, const CaptureDeviceList& b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    if (a->size() != b->size())
        return false;
    for (size_t i = 0; i < a->size(); ++i)
        if ((*a)[i].path != (*b)[i].path || (*a)[i].name != (*b)[i].name)
            return false;
    return true;
}

} // namespace

const CaptureDeviceList& EnumeratedCaptureDevices()
{
    return DeviceList();
}

bool SetEnumeratedCaptureDevices(CaptureDeviceList devices)
{
    const bool changed = !SameDevices(DeviceList(), devices);
    DeviceList() = std::move(devices);
    return changed;
}
