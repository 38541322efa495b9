#pragma once
// The window of a SER sequence.

#include "view/ScopeFrame.h"

class CSerFrame : public CScopeFrame
{
    Q_OBJECT
public:
    explicit CSerFrame(Edition edition = Edition::Ordinary);
    // Makes a new frame with its view (the runtime-class creation of frames).
    static CScopeFrame* CreateObject(Edition edition);
};
