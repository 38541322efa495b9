#pragma once
// The window of a live focus stacking.

#include "view/ScopeFrame.h"

class CEdfFrame : public CScopeFrame
{
    Q_OBJECT
public:
    CEdfFrame();
    // Makes a new frame with its view (the runtime-class creation of frames).
    static CScopeFrame* CreateObject();
};
