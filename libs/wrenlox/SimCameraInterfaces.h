#pragma once
// The companion interfaces of a simulated camera. Each one is a thin face of the
// camera: it shares the camera's reference count and forwards to it.

#include "libs/camsdk/CameraDevice.h"

namespace wrenlox {

class SimCamera;

// Reference counting shared with the owning camera.
#define WRENLOX_FORWARD_UNKNOWN                                                                 \
    HRESULT QueryInterface(const camsdk::CameraIid& iid, void** out) override;                \
    unsigned AddRef() override;                                                                 \
    unsigned Release() override;

class CameraDeviceExImpl final : public camsdk::ICameraDeviceEx
{
public:
    explicit CameraDeviceExImpl(SimCamera& owner) : m_owner(owner) {}
    WRENLOX_FORWARD_UNKNOWN
    HRESULT GetModeExposureTime(int mode, unsigned* us) override;
    HRESULT SetModeExposureTime(int mode, unsigned us) override;
    HRESULT SetHistogramCallback(camsdk::HistogramCallback callback, void* context, int flags) override;

private:
    SimCamera& m_owner;
};

class CameraPresetsImpl final : public camsdk::ICameraPresets
{
public:
    explicit CameraPresetsImpl(SimCamera& owner) : m_owner(owner) {}
    WRENLOX_FORWARD_UNKNOWN
    int GetCount() override;
    HRESULT GetModelName(char16_t name[64]) override;
    HRESULT GetPreset(unsigned index, void* record) override;
    HRESULT SavePreset(const char16_t* name) override;
    HRESULT LoadPreset(int index) override;
    HRESULT OverwritePreset(unsigned index) override;
    HRESULT SetPresets(const void* records, unsigned count) override;

private:
    SimCamera& m_owner;
};

class CameraStillResolutionImpl final : public camsdk::ICameraStillResolution
{
public:
    explicit CameraStillResolutionImpl(SimCamera& owner) : m_owner(owner) {}
    WRENLOX_FORWARD_UNKNOWN
    int GetStillResolutionCount() override;
    HRESULT GetStillResolution(unsigned* index) override;
    HRESULT SetStillResolution(unsigned index) override;
    HRESULT GetStillResolutionSize(unsigned index, int* width, int* height) override;
    HRESULT GetStillSize(int* width, int* height) override;

private:
    SimCamera& m_owner;
};

class CameraRevisionImpl final : public camsdk::ICameraRevision
{
public:
    explicit CameraRevisionImpl(SimCamera& owner) : m_owner(owner) {}
    WRENLOX_FORWARD_UNKNOWN
    HRESULT GetRevisionDate(char date[64]) override;

private:
    SimCamera& m_owner;
};

class CameraSerialImpl final : public camsdk::ICameraSerial
{
public:
    explicit CameraSerialImpl(SimCamera& owner) : m_owner(owner) {}
    WRENLOX_FORWARD_UNKNOWN
    HRESULT GetSerialNumber(char serial[32]) override;

private:
    SimCamera& m_owner;
};

class CameraSt4Impl final : public camsdk::ICameraSt4
{
public:
    explicit CameraSt4Impl(SimCamera& owner) : m_owner(owner) {}
    WRENLOX_FORWARD_UNKNOWN
    HRESULT Pulse(int direction, int milliseconds) override;
    int IsIdle() override;

private:
    SimCamera& m_owner;
};

#undef WRENLOX_FORWARD_UNKNOWN

} // namespace wrenlox
