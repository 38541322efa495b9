#pragma once
// What the trigger run controller reaches through a trigger group: the camera and
// the live frame's sequence through the group's TriggerGroupCamera, the time, gain
// and burst count through its trigger page.

#include "capture/TriggerRunController.h"

#include <functional>

class TriggerGroupCamera;
class TriggerModePage;

class TriggerGroupRunTarget : public TriggerRunTarget
{
public:
    // The page is only used once runs start, so it may still be under construction.
    // `isCurrentGroup` says whether the pane shows this group's device type.
    TriggerGroupRunTarget(TriggerGroupCamera& camera, TriggerModePage& page, std::function<bool()> isCurrentGroup)
        : m_camera(camera), m_page(page), m_isCurrentGroup(std::move(isCurrentGroup))
    {
    }

    bool HasCamera() const override;
    bool HasAnyTrigger() const override;
    bool IsCurrentGroup() const override { return m_isCurrentGroup(); }
    bool NeedsSingleTriggers() const override;
    void TriggerTimeout(unsigned& percent, unsigned& extraMs, unsigned& minimumMs) const override;
    std::uint32_t TriggerExposure() const override;
    void Trigger(unsigned short count) override;
    void PutTrigger(int state) override;
    int SequenceMode() const override;
    std::vector<SequenceStep> SequenceSteps() const override;
    void ApplyStepValues(const SequenceStep& step) override;
    void SetBurst(unsigned count, unsigned done) override;
    bool ReadRunEdits(std::uint32_t& exposure, int& gain) override;
    void ApplyRunEdits(TriggerRun run, std::uint32_t exposure, int gain) override;
    bool PrepareBurst(std::uint32_t exposure, int gain, unsigned& count) override;

private:
    TriggerGroupCamera& m_camera;
    TriggerModePage& m_page;
    std::function<bool()> m_isCurrentGroup;
};
