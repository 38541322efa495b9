#include "view/PlaybackFrame.h"

CPlaybackFrame::CPlaybackFrame() : CVideoFrame(ViewKindPlayback) {}

// The most derived destructor ends the source, before the window starts to come
// apart under a callback that is still using it.
CPlaybackFrame::~CPlaybackFrame() { EndLiveSource(); }

CScopeFrame* CPlaybackFrame::CreateObject() { return new CPlaybackFrame; }
