#pragma once
// The capture devices the program knows, enumerated at start-up and again after
// every device change.

// Enumerates the cameras of both camera SDKs and the video-class devices.
void EnumerateCameras();
