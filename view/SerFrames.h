#pragma once
// Changing an open SER movie in place.

#include "view/ViewServices.h"

class QFile;

// Removes the current frame of the SER file: the frames after it move down one frame
// and the file is cut by one frame; then the frame count of the header copy goes down
// by one and the 178 header bytes are written back. When a later frame moved into
// place, the current index goes down by one, so that stepping to the next frame shows
// it. False when the file's size cannot be read, memory runs out or the file cannot
// be changed.
bool DeleteSerFrames(QFile& file, SerState& state);
