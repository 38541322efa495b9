#pragma once
// Why the capture library's files stopped: the system's reason for a recording that
// could not start or go on, and for a video file that stopped growing.

#include "libs/velcor/velcor.h"

extern "C" {

// Why the last recording could not start or stopped by itself: the system's error
// number (errno), a negative HRESULT when the system gave none, 0 when nothing
// failed. The file then keeps the frames written before the failure.
std::int32_t velcor_get_capture_error(HVELCOR h);

// The system's error number (errno) that stopped the file growing; 0 without one.
// A failed write stops the file at its last whole frame, which closing keeps.
std::int32_t velcor_avi_error(const VelcorAviWriter* writer);

} // extern "C"
