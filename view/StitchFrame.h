#pragma once
// The window of a live stitching.

#include "view/ScopeFrame.h"

class CStitchFrame : public CScopeFrame
{
    Q_OBJECT
public:
    CStitchFrame();
    // Makes a new frame with its view (the runtime-class creation of frames).
    static CScopeFrame* CreateObject();
};
