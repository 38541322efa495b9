#pragma once
// The window of a video file being played back: a video window with a playback
// toolbar and a seek slider.

#include "view/VideoFrame.h"

class CPlaybackFrame : public CVideoFrame
{
    Q_OBJECT
public:
    explicit CPlaybackFrame(ProgramSettings& settings, const WindowOffers& offers = {}, const WindowServices& services = {});
    ~CPlaybackFrame() override;
    static CScopeFrame* CreateObject(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services);

protected:
    void FollowSeekSlider(QSlider& slider) override;
    // Playback pauses whenever the video runs, whatever camera the program drives.
    bool FreezeAllowed(bool telescopeCamera, bool previewing, bool recording) const override;
    void ShowPauseState(bool paused) override;
};
