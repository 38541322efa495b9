/*
 * Passes each call made on a companion interface to the one SimCamera that owns it. The shared
 * template sends interface lookup and reference counting there, and the small classes add the
 * calls of their own interface, with arguments and results handed through unchanged. The faces
 * defined here keep no state besides the reference to their owner, so any argument check or change
 * of behaviour belongs in the camera.
 */
#include "libs/wrenlox/SimCameraInterfaces.h"

#include "libs/wrenlox/SimCamera.h"

namespace wrenlox {

// The camera answers the lookup, so the result for an iid does not depend on which face was asked.
template <class Interface>
HRESULT CompanionInterface<Interface>::QueryInterface(const camsdk::CameraIid& iid, void** out)
{
    return m_owner.QueryInterface(iid, out);
}

template <class Interface>
unsigned CompanionInterface<Interface>::AddRef()
{
    return m_owner.AddRef();
}

// This call can end the camera's life, so nothing may use m_owner after it returns.
template <class Interface>
unsigned CompanionInterface<Interface>::Release()
{
    return m_owner.Release();
}

// The member bodies are in this source file, out of reach of other translation units. A further
// companion interface needs its own line here, or code elsewhere that uses these members can fail
// to link.
template class CompanionInterface<camsdk::ICameraDeviceEx>;
template class CompanionInterface<camsdk::ICameraPresets>;
template class CompanionInterface<camsdk::ICameraStillResolution>;
template class CompanionInterface<camsdk::ICameraRevision>;
template class CompanionInterface<camsdk::ICameraSerial>;
template class CompanionInterface<camsdk::ICameraSt4>;

HRESULT CameraDeviceExImpl::GetModeExposureTime(int mode, unsigned* us) { return m_owner.GetModeExposureTime(mode, us); }
HRESULT CameraDeviceExImpl::SetModeExposureTime(int mode, unsigned us) { return m_owner.SetModeExposureTime(mode, us); }
HRESULT CameraDeviceExImpl::SetHistogramCallback(camsdk::HistogramCallback callback, void* context, int flags)
{
    return m_owner.SetHistogramCallback(callback, context, flags);
}

int CameraPresetsImpl::GetCount() { return m_owner.GetPresetCount(); }
// The array bound is not enforced: the parameter is a plain pointer, and the 64 elements are the
// caller's to provide.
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
// The camera holds the calls of all its faces in one class, so general names gain a prefix there:
// Pulse becomes St4Pulse.
HRESULT CameraSt4Impl::Pulse(int direction, int milliseconds) { return m_owner.St4Pulse(direction, milliseconds); }
int CameraSt4Impl::IsIdle() { return m_owner.St4IsIdle(); }

} // namespace wrenlox
