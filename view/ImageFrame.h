#pragma once
// The window of a still image.

#include "view/ScopeFrame.h"

class CImageFrame : public CScopeFrame
{
    Q_OBJECT
public:
    explicit CImageFrame(Edition edition = Edition::Ordinary);
    // Makes a new frame with its view (the runtime-class creation of frames).
    static CScopeFrame* CreateObject(Edition edition);
};
