#pragma once
// What the live window and its view ask of the parts above them: the camera's
// focus state, whether a still can be grabbed, and the camera's record button that
// starts and stops a recording.

// Fills those entries of the live hook tables (main window start-up).
void InstallLiveDialogHooks();
