#pragma once
// The two live composition modes (focus stacking and stitching of the live
// camera's frames) as the frames and the live window see them. Their views live in
// compose/, which makes their frames with its views and registers the
// focus-stacking command here; the main frame fills in what it offers them. The
// live window's end stops both modes through the main frame's connection to it.
// Every call is made on the UI thread.

#include "view/ViewKind.h"
#include "view/WindowOffers.h"
#include "view/WindowServices.h"

#include <QString>

#include <cstdint>

class CommandUi;
class CScopeFrame;
class CScopeView;
struct ProgramSettings;
class QWidget;

// What a live composition view offers its frame.
class ILiveCompositionView
{
public:
    virtual ~ILiveCompositionView() = default;
    // Frames are still fed and the view still draws the live picture.
    virtual bool IsLiveMode() const = 0;
    // The frame's close question is open (false) or was answered No (true): no
    // frame is fed meanwhile.
    virtual void SetAccepting(bool accepting) = 0;
    // The frame became the active MDI child while the mode runs.
    virtual void OnFrameActivated() {}
    // The frame is being destroyed (its window closed): the mode stops as the
    // view's window goes.
    virtual void OnFrameDestroying() {}
};

struct LiveCompositionServices
{
    // --- Registered by the composition module ---
    // Process > EDF... of the image and video frames (`mainWindow` owns its
    // dialogs), and its update rule: the composition module decides both, and
    // every image and video frame offers the command.
    void (*startEdf)(QWidget* mainWindow) = nullptr;
    bool (*edfEnabled)() = nullptr;

    // --- Offered by the main frame ---
    // Makes a child frame through the main frame and activates it; null on failure.
    CScopeFrame* (*createChildFrame)(CScopeFrame* (*create)(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services),
                                     unsigned iconId) = nullptr;
    // The active MDI child when it is an image or video window.
    CScopeFrame* (*activeFrame)() = nullptr;

    // --- The main frame's pointers to the running modes' frames ---
    // Set when the frame is made; cleared by its destructor (when it still points
    // to it) and by the command that stops the mode.
    CScopeFrame* edfFrame = nullptr;
    CScopeFrame* stitchFrame = nullptr;
};
LiveCompositionServices& LiveCompositions();

// The views of both frames, when they exist; null otherwise.
CScopeView* LiveEdfView();
CScopeView* LiveStitchView();
