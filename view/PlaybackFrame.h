#pragma once
// The window of a video file being played back: a video window with a playback
// toolbar and a seek slider.

#include "view/VideoFrame.h"

class CPlaybackFrame : public CVideoFrame
{
    Q_OBJECT
public:
    explicit CPlaybackFrame(Edition edition = Edition::Ordinary);
    ~CPlaybackFrame() override;
    static CScopeFrame* CreateObject(Edition edition);

protected:
    void FollowSeekSlider(QSlider& slider) override;
    // Playback pauses whenever the video runs, in either edition.
    bool FreezeAllowed(bool astronomy, bool previewing, bool recording) const override;
    void ShowPauseState(bool paused) override;
};
