#pragma once
// The window of a live focus stacking. Its view comes from the factory the
// composition module hands it as it makes the window.

#include "view/ScopeFrame.h"

class CEdfFrame : public CScopeFrame
{
    Q_OBJECT
public:
    // `makeView` makes the stacking view; null: a plain image view.
    explicit CEdfFrame(ProgramSettings& settings, const WindowOffers& offers = {}, const WindowServices& services = {},
                       ViewFactory makeView = nullptr);
    ~CEdfFrame() override;
    // Makes a new frame with a plain image view (the runtime-class creation of frames).
    static CScopeFrame* CreateObject(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services);

protected:
    UINT StatusLayoutMessage() const override;
    bool AgreeToClose() override;
};
