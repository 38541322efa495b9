#pragma once
// What the live window and its view ask of the parts above them when its source
// changes, closes or goes full screen, when a camera's button or a drag asks for a
// capture: the dialogs that work on the old picture close, the count list and the
// histogram pane follow the new source, the camera pane's texts follow its
// rectangles, and recordings start and stop.

// Fills those entries of the live hook tables (main window start-up).
void InstallLiveDialogHooks();
