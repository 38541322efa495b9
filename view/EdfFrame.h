#pragma once
// The window of a live focus stacking. Its view comes from the factory the
// composition module registers (LiveCompositions()).

#include "view/ScopeFrame.h"

class CEdfFrame : public CScopeFrame
{
    Q_OBJECT
public:
    CEdfFrame();
    ~CEdfFrame() override;
    // Makes a new frame with its view (the runtime-class creation of frames).
    static CScopeFrame* CreateObject();

protected:
    UINT StatusLayoutMessage() const override;
    bool AgreeToClose() override;
};
