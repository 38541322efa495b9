#pragma once
// What the left button does in one view (view/MouseMode.h): the mode commands
// Track, Select and Pipette with their check marks, the switch between modes that
// ends what the old one showed, and the pipette's read-out in the status bar. The
// view owns one and routes the mouse by its mode.

#include "view/ViewCollaborator.h"

class QPoint;
class ToolChoice;

class ViewMouseMode : private ViewCollaborator
{
public:
    // A new view starts in the mode of the program's tool choice, which its mode
    // commands change with its own; the pipette reads image pixels only, so live
    // views start tracking instead.
    ViewMouseMode(CScopeView& view, ToolChoice& tools);

    void RegisterCommands();
    int Current() const { return m_mode; }
    // Sets the view's mode only.
    void Set(int mode) { m_mode = mode; }
    // Makes a mode the view's and the next view's, ending what the old one showed.
    void Switch(int mode);
    // The mode commands; each does nothing without an image or open source.
    void OnTrackCommand();
    void OnSelectCommand();
    void OnPipetteCommand();
    // The current layer changed: drawing without a layer goes back to tracking, a
    // rectangle selection gives way to a new layer.
    void FitCurrentLayer();
    // The pipette's read-out of the image pixel under a client point.
    void ShowPipetteText(const QPoint& point) const;

private:
    void ClearState();

    ToolChoice& m_tools;
    int m_mode;
};
