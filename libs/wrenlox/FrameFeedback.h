#pragma once
// What a fresh video frame's measurements change in the camera: automatic
// exposure, the one-push white and black balance, automatic levels and the focus
// motor's walk. It returns what happened, for the camera to call back and raise
// events with its lock released. Plain state: the camera calls it under its lock.

#include "libs/wrenlox/CameraSettings.h"
#include "libs/wrenlox/FramePipeline.h"

namespace wrenlox {

class FrameFeedback
{
public:
    enum class OnePush { None, TempTint, Gains, Black };

    struct Outcome
    {
        bool exposureChanged = false;
        // The one-push operation answered by this frame, with its caller's callback.
        OnePush push = OnePush::None;
        void* pushCallback = nullptr;
        void* pushContext = nullptr;
        int temperature = 0, tint = 0;
        int gains[3] = {};
        unsigned short offsets[3] = {};
        bool continuousLevelsChanged = false;
        int focusPosition = -1; // the motor's new position, or -1 when it did not move
    };

    explicit FrameFeedback(const ModelSpec& model);

    // The next frame answers this one-push request (replacing one not answered yet).
    void requestOnePush(OnePush kind, void* callback, void* context);
    // The next frame sets the levels once.
    void requestLevels() { m_levelsOnce = true; }
    bool levelsPending() const { return m_levelsOnce; }

    Outcome apply(const FrameMeasurements& m, CameraSettings& s);

private:
    bool autoExpose(double mean, CameraSettings& s) const;
    void answerOnePush(const FrameMeasurements& m, CameraSettings& s, Outcome& out) const;
    bool setLevels(const FrameMeasurements& m, CameraSettings& s) const;
    int walkFocus(CameraSettings& s) const;

    const ModelSpec& m_model;
    OnePush m_onePush = OnePush::None;
    void* m_onePushCallback = nullptr;
    void* m_onePushContext = nullptr;
    bool m_levelsOnce = false;
};

} // namespace wrenlox
