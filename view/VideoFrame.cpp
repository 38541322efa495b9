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

CVideoFrame::~CVideoFrame() { EndLiveSource(); }

CScopeFrame* CVideoFrame::CreateObject() { return new CVideoFrame; }

void CVideoFrame::SetCaptureHandle(HVELCOR handle)
{
    if (HVELCOR previous = m_captureHandle.exchange(handle); previous && previous != handle)
        velcor_free(previous);
}

void CVideoFrame::EndLiveSource()
{
    // A callback under way on a capture thread returns first; later ones find no
    // live frame.
    g_pLiveFrame.Close(this);
    // velcor_free returns once the source's threads have ended: nothing is posted
    // to this window or its view after it.
    if (HVELCOR handle = m_captureHandle.exchange(nullptr))
        velcor_free(handle);
}
