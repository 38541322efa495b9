#include "view/PlaybackFrame.h"

CPlaybackFrame::CPlaybackFrame() : CVideoFrame(ViewKindPlayback) {}

CScopeFrame* CPlaybackFrame::CreateObject() { return new CPlaybackFrame; }
