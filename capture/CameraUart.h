#pragma once
// The camera SDK's serial-port calls. The application looks them up as it loads
// the SDK (which lives above this layer) and hands them to the camera pane, whose
// trigger group passes them on to the I/O page. Either may be null: the SDK lacks it.

#include "libs/camsdk/WrenloxExports.h"

struct CameraUartCalls
{
    WrenloxWriteUartFn write = nullptr; // "<prefix>_write_UART"
    WrenloxReadUartFn read = nullptr;   // "<prefix>_read_UART"
};
