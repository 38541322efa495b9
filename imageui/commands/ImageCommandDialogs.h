#pragma once
// What the Image and Process commands hand the parameter dialogs they open, and the
// steps those commands share. The dialogs lie in the layers above, which register
// their commands (RegisterImageCommands): until then a command's menu item stays
// hidden. Dialogs return their result (IDOK, IDCANCEL, ...); dialogs that preview on
// the view's image restore it themselves on anything but IDOK.

#include "imaging/PackedDib.h"
#include "platform/WinTypes.h"

#include <QString>

#include <cstddef>
#include <functional>

class CScopeView;

// What every previewing dialog is handed: the image slot, the refresh callback
// (redraws the view after a preview) and the view.
struct ImageDialogContext
{
    PackedDib** slot = nullptr;
    void (*refresh)(CScopeView* view) = nullptr;
    CScopeView* view = nullptr;
};

// The state the library's filter dialogs start from.
struct FilterDialogState
{
    void (*refresh)(CScopeView* view) = nullptr;
    CScopeView* view = nullptr;
    int pending = 1;
};

// The steps the dialog commands share, for the layers above that register them
// (RegisterImageCommands) with their dialogs. Each checks the view first and does
// nothing when its image does not qualify; a dialog ended other than with IDOK
// changes nothing.

// Colour, HMS, brightness/contrast, gamma and pseudo colour: the untouched image
// saved, the dialog on the view's image (it previews and restores itself), then
// the entry pushed with the label and the image marked modified; `refreshFirst`
// redraws the image before the push.
void RunAdjustDialog(CScopeView* view, const std::function<int(const ImageDialogContext&)>& dialog,
                     const std::function<QString()>& label, bool refreshFirst = false);

// A helper that builds its dialog's record and pushes its own entry (curve,
// threshold, range, image size); `relayout` lays the view out again after it.
void RunHelperDialog(CScopeView* view, int (*helper)(PackedDib** slot, CScopeView* view), bool relayout);

// Color Quantize: asks only CanEditImage (high-depth images become 24 bits); the
// helper pushes its own entry.
void RunColorBitsCommand(CScopeView* view, int (*helper)(PackedDib** slot, CScopeView* view));

// Which images a filter dialog of the library takes.
enum class FilterTest
{
    ProcessRgb24OrGray8, // Non Local Means, Histogram Equalization, Local Color Correction
    EditFilterable,      // Bilateral Filter, UnSharp Mask
    EditDeepOrRgb24,     // Edge Preserving Smooth, Detail Enhance: silent
    Bm3d,
};
void RunFilterDialog(CScopeView* view, int (*dialog)(const FilterDialogState& state), FilterTest test,
                     const QString& label);

// Extract Color and Filter Color: the channel dialog opens with red; *channel
// (1 red, 2 green, 3 blue) on IDOK.
void RunChannelCommand(CScopeView* view, bool extract, int (*chooseChannel)(int initialChannel, int* channel));

// The filter sheet: its caption, the image's block size and the page to open.
void RunFilterSheetCommand(CScopeView* view, int (*sheet)(const ImageDialogContext& context, const QString& caption,
                                                          std::size_t blockSize, int page));

// The surface plot of a 24-bit image, on a copy freed afterwards.
void RunSurfacePlotCommand(CScopeView* view, int (*plot)(PackedDib* copy));

// Rotate by any angle: the rotate dialog opens with the direction (1 clockwise),
// the angle and the method; on IDOK the image turns by the user's choice.
void RunRotateDialogCommand(CScopeView* view, int (*rotate)(int* direction, float* angle, int* method));

// The Profile command's rule on the view.
bool ProfileCommandAllowed(const CScopeView* view);
