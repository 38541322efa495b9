#pragma once
// What the image and live views ask of the browse window: showing the folder of
// their file in it, and the properties window of that file.

class QString;

// Fills the entries of the views' service table at start-up.
void InstallViewBrowseServices();

// The folders pane selects the folder and shows itself when hidden, the browse
// window comes up, and with the folders-pane option set the main window is asked
// to show that pane too.
void BrowseToFolder(const QString& folder);
