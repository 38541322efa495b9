#pragma once
// The frame stepping of a SER view: Next and Previous Frame and the seek slider.
// The view owns one and the commands register on it.

#include "view/ViewCollaborator.h"

#include <Qt>

class ViewSerCommands : private ViewCollaborator
{
public:
    explicit ViewSerCommands(CScopeView& view);

    // The next and the previous frame of a SER view.
    void OnNextSerFrame();
    void OnPreviousSerFrame();
    // The SER frame's seek slider moved to `position`: frame position - 1 (0 for 0).
    void OnSerSeek(int position);
    // A key of the seek slider (an arrow, Page Up or Down, Home or End, without
    // Ctrl, Shift or Alt) pressed on the picture steps as the slider steps with the
    // focus. False for any other key, or while the slider is not shown.
    bool OnSeekKey(int key, Qt::KeyboardModifiers modifiers);

private:
    void Register();
    // Reads a SER frame by its selector; the image changes only when one comes, the
    // slider and the status pane follow the current index either way.
    void StepSerFrame(int which, bool moveSlider);
};
