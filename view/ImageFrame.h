#pragma once
// The window of a still image.

#include "view/ScopeFrame.h"

class CImageFrame : public CScopeFrame
{
    Q_OBJECT
public:
    explicit CImageFrame(ProgramSettings& settings, const WindowOffers& offers = {}, const WindowServices& services = {});
    // Makes a new frame with its view (the runtime-class creation of frames).
    static CScopeFrame* CreateObject(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services);
};
