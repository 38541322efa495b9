#pragma once
// The window of a live camera or stream: the process-wide live frame from its
// creation until its destruction (at most one video window exists).

#include "view/ScopeFrame.h"

class CVideoFrame : public CScopeFrame
{
    Q_OBJECT
public:
    CVideoFrame();
    ~CVideoFrame() override;
    static CScopeFrame* CreateObject();

protected:
    // Playback windows are video windows of their own kind.
    explicit CVideoFrame(ViewKind kind);
};
