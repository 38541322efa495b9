#include "view/VideoFrame.h"

#include "app/LiveGeometry.h"
#include "app/ProcessState.h"

CVideoFrame::CVideoFrame() : CVideoFrame(ViewKindLive) {}

CVideoFrame::CVideoFrame(ViewKind kind) : CScopeFrame(kind)
{
    // A new live window starts from no known picture.
    ResetLiveGeometry();
    g_pLiveFrame = this;
}

CVideoFrame::~CVideoFrame()
{
    if (g_pLiveFrame == this)
        g_pLiveFrame = nullptr;
}

CScopeFrame* CVideoFrame::CreateObject() { return new CVideoFrame; }
