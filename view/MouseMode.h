#pragma once
// What the left button does in an image or live view. A new view starts in the
// mode of the program's tool choice (view/ViewTools.h); the mode commands change
// both.

enum MouseMode : int
{
    MouseModeTrack = 0,         // dragging scrolls the image
    MouseModeSelect = 1,        // rectangle selection
    MouseModeTool = 2,          // the current measurement tool
    MouseModeCrossMarker = 3,   // centre marker styles 1 to 3 (astronomy live view)
    MouseModeCircleMarker = 4,
    MouseModeHoleMarker = 5,
    MouseModePipette = 6,       // colour read-out, image views only
};
