#pragma once
// The window of a live stitching. Its view comes from the factory the composition
// module registers (LiveCompositions()).

#include "view/ScopeFrame.h"

class CStitchFrame : public CScopeFrame
{
    Q_OBJECT
public:
    CStitchFrame();
    ~CStitchFrame() override;
    // Makes a new frame with its view (the runtime-class creation of frames).
    static CScopeFrame* CreateObject();

protected:
    UINT StatusLayoutMessage() const override;
    void OnActivated() override;
    bool AgreeToClose() override;
};
