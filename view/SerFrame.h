#pragma once
// The window of a SER sequence.

#include "view/ScopeFrame.h"

class CSerFrame : public CScopeFrame
{
    Q_OBJECT
public:
    explicit CSerFrame(ProgramSettings& settings, const WindowOffers& offers = {}, const WindowServices& services = {});
    // Makes a new frame with its view (the runtime-class creation of frames).
    static CScopeFrame* CreateObject(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services);
};
