/*
 * Compares the old device list with the new one by path and name, in order, and then replaces it.
 */
#include "core/CaptureDeviceList.h"

namespace {

bool SameDevices(const CaptureDeviceList& a, const CaptureDeviceList& b)
{
    // "Not enumerated yet" differs from "found nothing", so a first empty result counts as a
    // change.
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

bool CaptureDevices::Replace(CaptureDeviceList devices)
{
    const bool changed = !SameDevices(m_list, devices);
    m_list = std::move(devices);
    return changed;
}
