#pragma once
// The view's smaller commands: External Application, Deep Copy, the one-shot
// white balance of a selection, Rename of an untitled image and the guide-port
// dialog of a live camera (Setup > ST4 Test). The view owns one and the commands
// register on it.

#include "libs/camsdk/WrenloxExports.h"
#include "view/ViewCollaborator.h"

class ViewExtraCommands : private ViewCollaborator
{
public:
    explicit ViewExtraCommands(CScopeView& view);

    // External Application: the image (quick-saved first) or a live frame opened in
    // the program of ("Settings", "External").
    void OpenInExternalApp();
    // Deep Copy: the image with its overlays burnt in (a live frame on live views).
    void DeepCopy();
    bool CanWhiteBalance() const;
    void OnWhiteBalance();
    // Rename of an untitled image: the name becomes its path and caption.
    void OnRename();
    // Setup > ST4 Test: opens the guiding dialog, or closes it unless pinned.
    void OnSt4Test();
    // A live camera of the camera SDK whose model has a guide port.
    bool CanGuide() const;

private:
    void Register();

};
