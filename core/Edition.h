#pragma once
// Which program this is: the microscopy program ("norvane") or its astronomy copy
// ("calpenor"). The brand file decides it once as the program starts (the "ascom"
// switch); the application object keeps the value and hands it to the main window
// and to the parts it builds, which ask the questions below rather than which
// edition runs. A part that needs only one answer is handed that answer.

#include "core/CaptureOffers.h"

#include <QString>

enum class Edition
{
    Ordinary,  // microscopy: measurements, calibration, magnifications
    Astronomy, // telescopes: targets, FITS and SER files, no measurements
};

// The menus, toolbar and popup menus of the telescope program.
constexpr bool ShowsTelescopeMenus(Edition edition) { return edition == Edition::Astronomy; }

// Whether images carry measurement layers and a length calibration (the
// measurement panes, the drawing tools, the calibrated grids and rulers).
constexpr bool Measures(Edition edition) { return edition == Edition::Ordinary; }

// The camera pane's telescope groups (live stacking, the telescope options, white
// balance by gains) in place of the microscope ones, gains shown as factors and
// recordings named by the record settings.
constexpr bool DrivesTelescopeCameras(Edition edition) { return edition == Edition::Astronomy; }

// The centre marker of the live picture, which keeps a star in the middle.
constexpr bool MarksTheCentre(Edition edition) { return edition == Edition::Astronomy; }

// Whether FITS images and SER movies are the program's own files (opened, saved,
// previewed and described in their own words).
constexpr bool UsesTelescopeFiles(Edition edition) { return edition == Edition::Astronomy; }

// The profile section of the automatic captures' settings ("Path", naming).
inline QString AutoSaveSection(Edition edition)
{
    return edition == Edition::Astronomy ? QStringLiteral("Autoastro") : QStringLiteral("Auto");
}

// The file type of automatic captures until the user picks one, without its dot.
inline QString DefaultAutoSaveType(Edition edition)
{
    return edition == Edition::Astronomy ? QStringLiteral("png") : QStringLiteral("tif");
}

// The image types the edition saves in, made once and handed to the savers.
inline SaveTypes SaveTypesFor(Edition edition)
{
    return {UsesTelescopeFiles(edition), DefaultAutoSaveType(edition),
            edition == Edition::Astronomy ? QStringLiteral(".png") : QStringLiteral(".jpg")};
}

// What the capture side of the program is handed, made once from the edition.
inline CaptureOffers CaptureOffersOf(Edition edition)
{
    CaptureOffers offers;
    offers.telescopeCameras = DrivesTelescopeCameras(edition);
    offers.saveTypes = SaveTypesFor(edition);
    offers.targetSubfolders = edition == Edition::Astronomy;
    offers.measures = Measures(edition);
    offers.autoSaveSection = AutoSaveSection(edition);
    offers.autoSaveNameStyle = edition == Edition::Astronomy ? 0 : 4;
    return offers;
}
