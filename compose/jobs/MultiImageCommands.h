#pragma once
// The commands that start the multi-image operations (focus stacking, stitching,
// high dynamic range, colour composite) from where the user is: the active image
// or video window and the application (open images and the live camera), and the
// folder browser (files). The live modes run in their own windows (CEdfView,
// CStitchView); the rest goes to the wizards and jobs of this module.

#include "imaging/PackedDib.h"
#include "view/OpenImageRef.h"
#include "view/WindowOffers.h"
#include "view/WindowServices.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class ColorComposites;
class CScopeView;
struct ProgramSettings;
class CScopeFrame;
class QWidget;

// Opens an image in a new untitled window, which takes it over; false when no
// window was made (the caller still owns the image). The application's.
using ImageWindowOpener = std::function<bool(DibHandle& image, bool captured, double resolution)>;

// The refs' common resolution, 0 when they differ (or there is none).
double CommonResolution(const OpenImageRefs& refs);

// Registers the frames' focus-stacking command with the frames (start-up).
void InstallLiveCompositions();

// The windows of the live modes, made with their views.
CScopeFrame* CreateLiveEdfFrame(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services);
CScopeFrame* CreateLiveStitchFrame(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services);

// The live modes run (their window exists and is still live).
bool LiveEdfRunning();
bool LiveStitchRunning();
// The live window goes: both modes stop keeping what they made.
void StopLiveCompositions();

// Process > EDF... of the image and video windows (`mainWindow` owns its
// dialogs), and its enable rule.
bool UpdateEdfCommand();
void StartExtendedDepthOfField(QWidget* mainWindow);

// Process > Stitch... and Process > High Dynamic Range (HDR)... of the
// application, with the stitch command's enable rule.
bool StitchCommandEnabled();
void OnStitchCommand(QWidget* mainWindow);
bool HdrCommandEnabled();
void OnHdrCommand(QWidget* mainWindow, const ImageWindowOpener& openInNewWindow);

// --- The folder browser --------------------------------------------------------

// What the browser's commands read of one item of its list.
struct BrowserItem
{
    QString path;
    QString shortcutTarget; // empty unless the item is a shortcut
    bool selected = false;
    int width = 0;
    int height = 0;
    int bits = 0;
    bool greyPalette = false;
    int selectionOrder = 0;
};
using BrowserItems = std::vector<BrowserItem>;

// The files a browser command works on: every item when fewer than two are
// selected, else the selected ones; in list order, shortcuts by their targets.
QStringList BrowserPaths(const BrowserItems& items);

void BrowserStitch(const BrowserItems& items, QWidget* mainWindow);
void BrowserHdr(const BrowserItems& items, QWidget* mainWindow);
bool BrowserEdfEnabled(const BrowserItems& items);
void BrowserEdf(const BrowserItems& items, QWidget* mainWindow);
// `selectionOneSize`: every selected item has been read, they share one size and
// there is at least one. `open` opens a file in a window and returns its view
// (null when it cannot be opened).
bool BrowserColorCompositeEnabled(const BrowserItems& items, bool selectionOneSize);
void BrowserColorComposite(const BrowserItems& items, bool selectionOneSize,
                           const std::function<CScopeView*(const QString& path)>& open, QWidget* mainWindow,
                           ColorComposites& composites);
