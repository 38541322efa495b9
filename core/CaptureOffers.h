#pragma once
// What the program decided once at start-up about capturing and naming its
// captures, handed to the camera pane, the capture commands, the naming pages and
// the automatic saves. The defaults are the microscopy program's.

#include "core/SaveTypes.h"

#include <QString>

struct CaptureOffers
{
    // The camera pane's telescope groups (live stacking, the telescope options, white
    // balance by gains), gains shown as factors, recordings named by the record
    // settings, the automatic capture of the astronomy settings, and a histogram
    // that follows the camera.
    bool telescopeCameras = false;
    // The types captures are saved in; with the telescope's files, RAW frames and
    // deep images are kept as FITS and FITS is among the types offered.
    SaveTypes saveTypes;
    // Automatic captures go to sub-folders by target and date rather than by date.
    bool targetSubfolders = false;
    // Automatic captures carry the length calibration of the magnification.
    bool measures = true;
    // The profile section of the automatic captures' folder ("Path") and sub-folder.
    QString autoSaveSection = QStringLiteral("Auto");
    // The name style of automatic captures until the user picks one: 0-5 time
    // stamps, 6 a running number.
    int autoSaveNameStyle = 4;
};
