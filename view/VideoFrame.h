#pragma once
// The window of a live camera or stream: the process-wide live frame from its
// creation until its destruction (at most one video window exists). It owns the
// capture library's handle of its source.

#include "libs/velcor/velcor.h"
#include "view/ScopeFrame.h"

#include <atomic>

class CVideoFrame : public CScopeFrame
{
    Q_OBJECT
public:
    CVideoFrame();
    ~CVideoFrame() override;
    static CScopeFrame* CreateObject();

    // The capture library's handle of the window's source; null while none is open.
    // The library's callbacks read it on their threads while they visit the window.
    HVELCOR CaptureHandle() const { return m_captureHandle.load(); }
    // Takes over the handle of a newly opened source; one held before is freed.
    void SetCaptureHandle(HVELCOR handle);

protected:
    // Playback windows are video windows of their own kind.
    explicit CVideoFrame(ViewKind kind);
    // The first step of the window's destruction, taken by the most derived
    // destructor while the whole window still exists: the capture library's
    // callbacks stop reaching the window, then its source stops. Later calls do
    // nothing.
    void EndLiveSource();

private:
    std::atomic<HVELCOR> m_captureHandle{nullptr};
};
