#pragma once
// What the program lends every image and video window it makes, for as long as
// the window is open: start-up makes these once, the main window hands them to
// each frame, and the frame to its view. Unlike the offers they are not values
// but the program's running state, shared by all its windows.

class ToolChoice;

struct WindowServices
{
    // The drawing tool chosen and the mode of the next view; a frame made without
    // one keeps a choice of its own.
    ToolChoice* tools = nullptr;
};
