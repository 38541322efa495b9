#include "app/CaptureDevices.h"

// The device list is filled through the capture library, which comes with the live
// windows.
void EnumerateCameras() {}
