#pragma once
// What an image or video window offers, as the program decided it once at
// start-up, and the slot of the live frame: the main window makes one value and
// hands it to every window it makes, and a window hands it on to its view, rulers
// and document. The defaults are the microscopy program's, without a slot.

#include "core/LiveFrameSlot.h"
#include "core/SaveTypes.h"

#include <memory>

struct WindowOffers
{
    // Images carry measurement layers and a length calibration: the measurement
    // commands and panes, the drawing tools, calibrated grids and rulers.
    bool measures = true;
    // The centre marker of the live picture, which keeps a star in the middle.
    bool marksCentre = false;
    // The telescope program's popup menus.
    bool telescopeMenus = false;
    // The live window drives a telescope camera: no anti-flicker (the sky has no
    // mains light), and a picture that freezes only while it records.
    bool telescopeCameras = false;
    // The types images are saved in. Its telescopeFiles also makes FITS images and
    // SER movies the program's own files to open and describe in their own words,
    // with the telescope's metadata fields.
    SaveTypes saveTypes;
    // The main window's live frame: a live window made with these offers enters it,
    // and the windows that follow the live picture read it. Null for windows made
    // without a main window (tests of one window alone).
    std::shared_ptr<LiveFrameSlot> liveFrame;

    // The live window now; null while there is none or without a slot.
    CScopeFrame* LiveWindow() const { return liveFrame ? liveFrame->Get() : nullptr; }

    bool operator==(const WindowOffers&) const = default;
};
