#pragma once
// The window of a live stitching. Its view comes from the factory the composition
// module hands it as it makes the window.

#include "view/ScopeFrame.h"

class CStitchFrame : public CScopeFrame
{
    Q_OBJECT
public:
    // `makeView` makes the stitching view; null: a plain image view.
    explicit CStitchFrame(ProgramSettings& settings, const WindowOffers& offers = {}, const WindowServices& services = {},
                          ViewFactory makeView = nullptr);
    ~CStitchFrame() override;
    // Makes a new frame with a plain image view (the runtime-class creation of frames).
    static CScopeFrame* CreateObject(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services);

protected:
    UINT StatusLayoutMessage() const override;
    void OnActivated() override;
    bool AgreeToClose() override;
};
