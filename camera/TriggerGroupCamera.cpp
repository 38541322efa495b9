/*
 * Answers a trigger group's questions about its camera by reading the pane's CameraState afresh on
 * each call, so a change of camera shows at once. The extended interface and the ranges are the
 * exceptions: they are kept here, and TakeExtended and ReadRanges must be called again when the
 * camera changes.
 */
#include "camera/TriggerGroupCamera.h"

#include "core/LiveFrameSlot.h"
#include "camera/CameraState.h"
#include "capture/TriggerState.h"
#include "libs/velcor/velcor.h"
#include "view/VideoFrame.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"

#include <cstring>

bool TriggerGroupCamera::Telescope() const { return m_state.offers.telescopeCameras; }

QChar TriggerGroupCamera::DecimalSeparator() const { return m_state.decimalSeparator; }

TriggerGroupCamera::~TriggerGroupCamera()
{
    // Gives back the reference that TakeExtended got from QueryInterface.
    if (m_ex)
        m_ex->Release();
}

camsdk::ICameraDevice* TriggerGroupCamera::Device() const
{
    // The kind is checked before the cast, because the stored pointer is an ICameraDevice for SDK
    // cameras only.
    if (!m_state.kind || *m_state.kind != CameraKindSdk || !m_state.camera)
        return nullptr;
    return static_cast<camsdk::ICameraDevice*>(*m_state.camera);
}

void* TriggerGroupCamera::Handle() const { return m_state.captureHandle ? *m_state.captureHandle : nullptr; }

std::uint32_t TriggerGroupCamera::BusyBits() const { return m_state.busyBits ? *m_state.busyBits : 0; }

std::uint64_t TriggerGroupCamera::ModelFlags() const
{
    // Starts zeroed, so without a model no flag is set and the trigger questions below answer no.
    camsdk::CameraModel model{};
    if (m_state.model)
        std::memcpy(&model, m_state.model->data(), sizeof model);
    return model.flags;
}

int TriggerGroupCamera::IoLineCount() const
{
    camsdk::CameraModel model{};
    if (m_state.model)
        std::memcpy(&model, m_state.model->data(), sizeof model);
    return int(model.ioLineCount);
}

bool TriggerGroupCamera::HasExternal() const { return (ModelFlags() & camsdk::kModelFlagTriggerExternal) != 0; }
bool TriggerGroupCamera::HasAnyTrigger() const { return (ModelFlags() & camsdk::kModelFlagsTrigger) != 0; }
bool TriggerGroupCamera::SingleFrameOnly() const { return (ModelFlags() & camsdk::kModelFlagTriggerSingle) != 0; }

CVideoFrame* TriggerGroupCamera::LiveFrame() const { return qobject_cast<CVideoFrame*>(m_state.LiveFrame()); }

int TriggerGroupCamera::SequenceMode() const
{
    // Without a live frame the mode is 0, which also makes SequenceActive false.
    const CVideoFrame* frame = LiveFrame();
    return frame ? frame->SequenceMode() : 0;
}

unsigned TriggerGroupCamera::SequenceSteps() const
{
    const CVideoFrame* frame = LiveFrame();
    return frame ? unsigned(frame->TriggerSequence().steps.size()) : 0;
}

void TriggerGroupCamera::Trigger(unsigned short count) const
{
    if (camsdk::ICameraDevice* camera = Device())
        camera->Trigger(count);
}

void TriggerGroupCamera::PutTrigger(int state) const
{
    // Does nothing until a source is open; the mode sent along is the one current at the time of
    // the call.
    if (void* handle = Handle())
        velcor_put_trigger(static_cast<HVELCOR>(handle), TriggerMode(), state);
}

void TriggerGroupCamera::TakeExtended()
{
    // The old reference goes first, so a call after the camera was detached leaves m_ex null.
    if (m_ex) {
        m_ex->Release();
        m_ex = nullptr;
    }
    void* ex = nullptr;
    if (camsdk::ICameraDevice* camera = Device(); camera && camera->QueryInterface(camsdk::kIidCameraDeviceEx, &ex) >= 0)
        m_ex = static_cast<camsdk::ICameraDeviceEx*>(ex);
}

void TriggerGroupCamera::ReadRanges()
{
    camsdk::ICameraDevice* camera = Device();
    if (!camera)
        return;
    // Read into locals so that a failed call keeps the earlier gain range.
    unsigned short gmin = 0, gmax = 0, gdef = 0;
    if (camera->GetGainRange(&gmin, &gmax, &gdef) >= 0)
        m_ranges.gainMin = gmin, m_ranges.gainMax = gmax, m_ranges.gainDefault = gdef;
    camera->GetExposureTimeRange(&m_ranges.exposureMin, &m_ranges.exposureMax, &m_ranges.exposureDefault);
}
