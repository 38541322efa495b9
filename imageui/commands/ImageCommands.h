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

// Hooks the commands into every image view made from now on (start-up) and
// declares them for the menus; RemoveImageCommands undoes it.
void InstallImageCommands();
void RemoveImageCommands();
// Rotate 90, 180, 270 directly, any other code through `rotate`, the rotate dialog
// (nothing without it); pushes its own entry and returns non-zero when it kept a
// result.
int RunRotateCommand(PackedDib** slot, CScopeView* view, int code,
                     int (*rotate)(int* direction, float* angle, int* method) = nullptr);

// Adds the commands to one view.
void AddImageCommands(CScopeView* view);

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
// Declares the commands for the menus and adds them to every view made from now
// on, after the built-in ones; a command registered again replaces the earlier
// one. Registrations outlive RemoveImageCommands, as the dialogs behind them do.
void RegisterImageCommands(const std::vector<ImageCommand>& commands);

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
