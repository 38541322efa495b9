#pragma once
// When a window without an image becomes the active view (the folder browser, the
// compare window), the image windows' side panes and dialogs let go of the view
// that was active before.

// Empties the undo pane and makes it forget its view, drops the active layer set
// (the measurement panes then show nothing) and attaches the count results to no
// view.
void DetachPanesFromActiveView();

// Closes the counting dialogs of the open image windows (not of one whose modal
// child needs its owner).
void CloseImageCountDialogs();
