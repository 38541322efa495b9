#pragma once
// The frame stepping of a SER view: Next and Previous Frame and the seek slider.
// The view owns one and the commands register on it.

#include "view/ViewCollaborator.h"

class ViewSerCommands : private ViewCollaborator
{
public:
    explicit ViewSerCommands(CScopeView& view);

    // The next and the previous frame of a SER view.
    void OnNextSerFrame();
    void OnPreviousSerFrame();
    // The SER frame's seek slider moved to `position`: frame position - 1 (0 for 0).
    void OnSerSeek(int position);

private:
    void Register();
    // Reads a SER frame by its selector; the image changes only when one comes, the
    // slider and the status pane follow the current index either way.
    void StepSerFrame(int which, bool moveSlider);

};
