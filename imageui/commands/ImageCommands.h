#pragma once
// The Image and Process commands of the image views: every command that changes
// the pixels of a view's image, with its update handler. Each follows one pattern:
// the untouched image is saved in the history's opening entry, the operation runs
// in place or through the image slot, one undo entry is pushed with the command's
// label, the view is laid out again where the size may change, and the image is
// marked modified.

#include "imaging/PackedDib.h"
#include "imageui/commands/ImageFormats.h"
#include "platform/WinTypes.h"

#include <functional>
#include <vector>

class CScopeView;
class CommandUi;

// A command whose dialog lies in a layer above: that layer registers it once its
// dialog is there.
struct ImageCommand
{
    UINT id = 0;
    // Whether the command has an update handler, and its rule.
    bool hasUpdate = true;
    ImageUpdateRule rule = ImageUpdateRule::U1;
    std::function<void(CScopeView* view)> run;
    // The command's own update handler, in place of the rule's.
    std::function<void(CScopeView* view, CommandUi& ui)> update;
};
// The commands the dialog layers registered, in the order they came. The
// application keeps the one of the run; it outlives RemoveImageCommands, as the
// dialogs behind it do.
using ImageCommandTable = std::vector<ImageCommand>;
// Declares the commands for the menus and adds them to the table, after those
// already there; a command registered again replaces the earlier one.
void RegisterImageCommands(ImageCommandTable& table, const std::vector<ImageCommand>& commands);

// Hooks the built-in commands, then those of `registered`, into every image view
// made from now on (start-up) and declares the built-in ones for the menus;
// RemoveImageCommands undoes it. The table must outlive the hook.
void InstallImageCommands(const ImageCommandTable& registered);
void RemoveImageCommands();
// Rotate 90, 180, 270 directly, any other code through `rotate`, the rotate dialog
// (nothing without it); pushes its own entry and returns non-zero when it kept a
// result.
int RunRotateCommand(PackedDib** slot, CScopeView* view, int code,
                     int (*rotate)(int* direction, float* angle, int* method) = nullptr);

// Adds the commands to one view.
void AddImageCommands(CScopeView* view, const ImageCommandTable& registered);


// The view's image is RGB24 or grey 8.
bool IsRgb24OrGray8(const CScopeView* view);
// The view's image can go through the library's filters.
bool IsFilterableImage(const CScopeView* view);

// The box for a negative result of the image-processing library: -2 the
// out-of-memory text, other negative values "ids_actionfailed"; nothing for 0 and
// more.
void ShowProcessingError(int result);


// The preview protocol of the curve, threshold and range helpers: keeps a copy of
// the image in UndoCallbacks().SavedImage for the previews, runs the dialog, calls
// `keep` on IDOK and otherwise, when a preview changed the image, puts back the
// current undo entry and refreshes (without `restore` it only refreshes: the
// dialog has put the copy back itself); frees the copy. Returns UndoCallbacks().Applied (0 without an image
// or when the copy cannot be made).
int RunPreviewDialog(PackedDib** slot, CScopeView* view, const std::function<int()>& dialog,
                     const std::function<void()>& keep, bool restore = true);

// The refresh callback handed to the dialogs: redraws the view's image.
void RefreshViewImage(CScopeView* view);
