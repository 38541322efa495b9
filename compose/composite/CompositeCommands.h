#pragma once
// The view's Color Composite command: on an image view it composes the open images
// of that size, on the live window the live camera's frames.

#include "compose/composite/CompositeMath.h"

#include <atomic>
#include <vector>

class ColorComposites;
class CScopeView;
class QWidget;

// Adds the commands (Color Composite and Dyeing) to every image view made from now
// on (start-up), after the commands already installed; they open the dialogs of
// `composites`, which must outlive the views.
void InstallCompositeCommands(ColorComposites& composites);
void AddCompositeCommands(CScopeView* view, ColorComposites& composites);

// The command's update rule and the command itself.
bool ColorCompositeAllowed(CScopeView* view, const ColorComposites& composites);
void OnColorComposite(CScopeView* view, ColorComposites& composites);
// The composite of files mode over the views, in order: a view's image is taken
// when it passes CheckCompositeSourceImage and has the first taken image's size;
// taken views are locked while the composite uses them. Nothing opens while a
// composite dialog is open or no image was taken. True when the dialog opened.
bool OpenFilesCompositeWith(const std::vector<CScopeView*>& views, QWidget* owner, ColorComposites& composites);
// The live window goes: when the live composite is open, the composite of open
// images closes if open, then the live one, while the live source still exists for
// the live one to take its frame hook off.
void CloseColorCompositesOfLiveSource(ColorComposites& composites);
// The files-mode composite over `views` in their order: each image the composite
// accepts is used when it has the first used one's size, and its window is locked
// until the composite lets it go. False when none was used or the dialog failed.
bool OpenColorCompositeWith(const std::vector<CScopeView*>& views, QWidget* main, ColorComposites& composites);

// The dye tint of a live view: the colour the live frames are multiplied by
// (kNoColor: off) and the source the tint callback is installed on.
struct LiveDyeTint
{
    std::atomic<COLORREF> colour{kNoColor};
    void* source = nullptr;
};
// The tint of a view (made on first use, dropped with the view).
LiveDyeTint& LiveDyeTintOf(CScopeView* view);
// The capture library's per-frame callback of the tint; `user` is the LiveDyeTint.
void TintLiveFrameCallback(void* user, std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                           std::int32_t bitsPerChannel);
// Switches a live view's tint off and removes its callback.
void StopLiveDyeTint(CScopeView* view);
