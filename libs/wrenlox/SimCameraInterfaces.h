#pragma once
// The companion interfaces of a simulated camera. Each one is a thin face of the
// camera: it shares the camera's reference count and forwards to it.

#include "libs/camsdk/CameraDevice.h"

namespace wrenlox {

class SimCamera;

// One face of the owning camera: interface lookup and the reference count are
// the camera's own, so releasing the last face releases the camera.
template <class Interface>
class CompanionInterface : public Interface
{
public:
    explicit CompanionInterface(SimCamera& owner) : m_owner(owner) {}
    HRESULT QueryInterface(const camsdk::CameraIid& iid, void** out) override;
    unsigned AddRef() override;
    unsigned Release() override;

protected:
    SimCamera& m_owner;
};

class CameraDeviceExImpl final : public CompanionInterface<camsdk::ICameraDeviceEx>
{
public:
    using CompanionInterface::CompanionInterface;
    HRESULT GetModeExposureTime(int mode, unsigned* us) override;
    HRESULT SetModeExposureTime(int mode, unsigned us) override;
    HRESULT SetHistogramCallback(camsdk::HistogramCallback callback, void* context, int flags) override;
};

class CameraPresetsImpl final : public CompanionInterface<camsdk::ICameraPresets>
{
public:
    using CompanionInterface::CompanionInterface;
    int GetCount() override;
    HRESULT GetModelName(char16_t name[64]) override;
    HRESULT GetPreset(unsigned index, void* record) override;
    HRESULT SavePreset(const char16_t* name) override;
    HRESULT LoadPreset(int index) override;
    HRESULT OverwritePreset(unsigned index) override;
    HRESULT SetPresets(const void* records, unsigned count) override;
};

class CameraStillResolutionImpl final : public CompanionInterface<camsdk::ICameraStillResolution>
{
public:
    using CompanionInterface::CompanionInterface;
    int GetStillResolutionCount() override;
    HRESULT GetStillResolution(unsigned* index) override;
    HRESULT SetStillResolution(unsigned index) override;
    HRESULT GetStillResolutionSize(unsigned index, int* width, int* height) override;
    HRESULT GetStillSize(int* width, int* height) override;
};

class CameraRevisionImpl final : public CompanionInterface<camsdk::ICameraRevision>
{
public:
    using CompanionInterface::CompanionInterface;
    HRESULT GetRevisionDate(char date[64]) override;
};

class CameraSerialImpl final : public CompanionInterface<camsdk::ICameraSerial>
{
public:
    using CompanionInterface::CompanionInterface;
    HRESULT GetSerialNumber(char serial[32]) override;
};

class CameraSt4Impl final : public CompanionInterface<camsdk::ICameraSt4>
{
public:
    using CompanionInterface::CompanionInterface;
    HRESULT Pulse(int direction, int milliseconds) override;
    int IsIdle() override;
};

} // namespace wrenlox
