/*
 * Links the trigger run controller to the group by forwarding each call: device work and the
 * sequence go to TriggerGroupCamera, edited times, gains and counts to TriggerModePage. It keeps
 * no run state of its own, and both objects must outlive it because it holds references.
 */
#include "camera/TriggerGroupRunTarget.h"

#include "camera/TriggerGroupCamera.h"
#include "camera/TriggerModePage.h"
#include "libs/camsdk/CameraDevice.h"
#include "view/VideoFrame.h"

bool TriggerGroupRunTarget::HasCamera() const { return m_camera.Device() != nullptr; }

bool TriggerGroupRunTarget::HasAnyTrigger() const { return m_camera.HasAnyTrigger(); }

bool TriggerGroupRunTarget::NeedsSingleTriggers() const
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    return camera && camera->NeedsSingleTriggers();
}

// Without a camera the three values stay as the caller set them, so the caller must give them
// defaults first.
void TriggerGroupRunTarget::TriggerTimeout(unsigned& percent, unsigned& extraMs, unsigned& minimumMs) const
{
    if (camsdk::ICameraDevice* camera = m_camera.Device())
        camera->GetTriggerTimeout(&percent, &extraMs, &minimumMs);
}

std::uint32_t TriggerGroupRunTarget::TriggerExposure() const { return m_page.TriggerExposure(); }

void TriggerGroupRunTarget::Trigger(unsigned short count) { m_camera.Trigger(count); }

void TriggerGroupRunTarget::PutTrigger(int state) { m_camera.PutTrigger(state); }

int TriggerGroupRunTarget::SequenceMode() const { return m_camera.SequenceMode(); }

// Returns a copy, so later changes to the frame's sequence do not reach a list already taken; it
// is empty without a live frame.
std::vector<SequenceStep> TriggerGroupRunTarget::SequenceSteps() const
{
    const CVideoFrame* frame = m_camera.LiveFrame();
    return frame ? frame->TriggerSequence().steps : std::vector<SequenceStep>();
}

// A 0 in a step means that the value stays as it is: exposure 20000 with gain 0 sets just the
// time. The time goes to the same mode 1 that TriggerModePage stores its trigger time in.
void TriggerGroupRunTarget::ApplyStepValues(const SequenceStep& step)
{
    if (step.exposure != 0 && m_camera.DeviceEx())
        m_camera.DeviceEx()->SetModeExposureTime(1, step.exposure);
    if (step.gain != 0)
        if (camsdk::ICameraDevice* camera = m_camera.Device())
            camera->SetGain(std::uint16_t(step.gain));
}

void TriggerGroupRunTarget::SetBurst(unsigned count, unsigned done)
{
    if (CVideoFrame* frame = m_camera.LiveFrame())
        frame->SetBurst(count, done);
}

bool TriggerGroupRunTarget::ReadRunEdits(std::uint32_t& exposure, int& gain)
{
    return m_page.ReadRunEdits(exposure, gain);
}

void TriggerGroupRunTarget::ApplyRunEdits(TriggerRun run, std::uint32_t exposure, int gain)
{
    m_page.ApplyRunEdits(run, exposure, gain);
}

bool TriggerGroupRunTarget::PrepareBurst(std::uint32_t exposure, int gain, unsigned& count)
{
    return m_page.PrepareBurst(exposure, gain, count);
}
