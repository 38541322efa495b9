#pragma once
// The camera SDK's serial-port calls, looked up by the application at start-up
// (which lives above this layer) and reached here by the pages that use them.
// Either may be null: the SDK lacks it.

#include "libs/camsdk/WrenloxExports.h"

struct CameraUartCalls
{
    WrenloxWriteUartFn write = nullptr; // "<prefix>_write_UART"
    WrenloxReadUartFn read = nullptr;   // "<prefix>_read_UART"
};

inline CameraUartCalls& CameraUart()
{
    static CameraUartCalls calls;
    return calls;
}
