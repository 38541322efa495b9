#include "libs/wrenlox/SimCameraInterfaces.h"

#include "libs/wrenlox/SimCamera.h"

namespace wrenlox {

#define WRENLOX_FORWARD_UNKNOWN_IMPL(Class)                                                       \
    HRESULT Class::QueryInterface(const camsdk::CameraIid& iid, void** out)                      \
    {                                                                                             \
        return m_owner.QueryInterface(iid, out);                                                  \
    }                                                                                             \
    unsigned Class::AddRef() { return m_owner.AddRef(); }                                        \
    unsigned Class::Release() { return m_owner.Release(); }

WRENLOX_FORWARD_UNKNOWN_IMPL(CameraDeviceExImpl)
WRENLOX_FORWARD_UNKNOWN_IMPL(CameraPresetsImpl)
WRENLOX_FORWARD_UNKNOWN_IMPL(CameraStillResolutionImpl)
WRENLOX_FORWARD_UNKNOWN_IMPL(CameraRevisionImpl)
WRENLOX_FORWARD_UNKNOWN_IMPL(CameraSerialImpl)
WRENLOX_FORWARD_UNKNOWN_IMPL(CameraSt4Impl)

HRESULT CameraDeviceExImpl::GetModeExposureTime(int mode, unsigned* us) { return m_owner.GetModeExposureTime(mode, us); }
HRESULT CameraDeviceExImpl::SetModeExposureTime(int mode, unsigned us) { return m_owner.SetModeExposureTime(mode, us); }
HRESULT CameraDeviceExImpl::SetHistogramCallback(camsdk::HistogramCallback callback, void* context, int flags)
{
    return m_owner.SetHistogramCallback(callback, context, flags);
}

int CameraPresetsImpl::GetCount() { return m_owner.GetPresetCount(); }
HRESULT CameraPresetsImpl::GetModelName(char16_t name[64]) { return m_owner.GetPresetModelName(name); }
HRESULT CameraPresetsImpl::GetPreset(unsigned index, void* record) { return m_owner.GetPreset(index, record); }
HRESULT CameraPresetsImpl::SavePreset(const char16_t* name) { return m_owner.SavePreset(name); }
HRESULT CameraPresetsImpl::LoadPreset(int index) { return m_owner.LoadPreset(index); }
HRESULT CameraPresetsImpl::OverwritePreset(unsigned index) { return m_owner.OverwritePreset(index); }
HRESULT CameraPresetsImpl::SetPresets(const void* records, unsigned count) { return m_owner.SetPresets(records, count); }

int CameraStillResolutionImpl::GetStillResolutionCount() { return m_owner.GetStillResolutionCount(); }
HRESULT CameraStillResolutionImpl::GetStillResolution(unsigned* index) { return m_owner.GetStillResolution(index); }
HRESULT CameraStillResolutionImpl::SetStillResolution(unsigned index) { return m_owner.SetStillResolution(index); }
HRESULT CameraStillResolutionImpl::GetStillResolutionSize(unsigned index, int* width, int* height)
{
    return m_owner.GetStillResolutionSize(index, width, height);
}
HRESULT CameraStillResolutionImpl::GetStillSize(int* width, int* height) { return m_owner.GetStillSize(width, height); }

HRESULT CameraRevisionImpl::GetRevisionDate(char date[64]) { return m_owner.GetRevisionDate(date); }
HRESULT CameraSerialImpl::GetSerialNumber(char serial[32]) { return m_owner.GetSerialNumber(serial); }
HRESULT CameraSt4Impl::Pulse(int direction, int milliseconds) { return m_owner.St4Pulse(direction, milliseconds); }
int CameraSt4Impl::IsIdle() { return m_owner.St4IsIdle(); }

} // namespace wrenlox
