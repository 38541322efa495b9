#pragma once
// The undo histories of the image views, and the record through which the
// image-processing dialogs share their preview with the active view.
//
// Every image view gets a linear history of the states of its image when it first
// receives an image. Entry 0 is the state the image was opened in; it holds no copy
// until the first change, so an opened but unchanged image is in memory once.
//
// The history is a plain store: every effect on a view goes through the callbacks
// that the history holds (UndoHistoryCallbacks), and the undo pane's list hears of every change through
// IUndoList. Only the history of the pane view reaches the list.

#include "imaging/PackedDib.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class CScopeView;
class IUndoList;

struct UndoCallbacksRecord
{
    // Opens a copy of an image in a window of its own, which the main frame makes.
    CScopeView* (*openImage)(const PackedDib* image) = nullptr;

    // The preview state of the processing dialogs; one modal preview at a time.
    // Non-zero once a page of the filter sheet applied a filter during its run.
    std::int32_t SheetApplied = 0;
    // The filter sheet being shown, null otherwise.
    void* ActiveSheet = nullptr;
    // Byte size of SavedImage.
    std::int32_t SavedImageSize = 0;
    // The view whose image the open preview dialog edits.
    CScopeView* PreviewView = nullptr;
    // 1 once the dialog's result was kept.
    std::int32_t Applied = 0;
    // The image as it was when the preview dialog opened; only while it is open.
    PackedDib* SavedImage = nullptr;
    // The one modeless line profile dialog, created on first use and kept.
    void* ProfileDialog = nullptr;
};
// Filled at start-up (open image) and by the processing dialogs (the preview state).
UndoCallbacksRecord& UndoCallbacks();

// Entry kinds.
enum : std::uint32_t
{
    UndoImageState = 0,
    UndoObjectSplit = 1,
    UndoSegmentationStart = 2,
};

// The most characters of an entry's label.
inline constexpr int kUndoLabelLength = 79;

struct UndoEntry
{
    std::uint32_t kind = UndoImageState;
    std::uint32_t id = 0;
    DibHandle image;           // the state's own copy; none for kinds 1 and 2
    std::int32_t originX = 0;  // the image's top-left in the image as opened
    std::int32_t originY = 0;
    QString label;
};

// How a history reaches its view.
struct UndoHistoryCallbacks
{
    // Puts an entry's state into the view; nonzero when applied.
    int (*applyEntry)(CScopeView* view, const QString& label, const PackedDib* image, std::size_t size,
                      unsigned kind, int originX, int originY, unsigned id) = nullptr;
    int (*restoreImage)(CScopeView* view, const std::uint8_t* bytes, std::size_t size) = nullptr;
    CScopeView* (*openImage)(const PackedDib* image) = nullptr;
    PackedDib* (*copyViewImage)(const CScopeView* view) = nullptr;
    // A split entry was deleted from the history.
    void (*splitRemoved)(CScopeView* view, unsigned kind, unsigned id) = nullptr;
    // Where the view's image lies in the image as opened; every push records it.
    QPoint (*viewOrigin)(const CScopeView* view) = nullptr;
};

struct UndoHistory
{
    CScopeView* owner = nullptr;
    int current = -1;            // -1 while the history is empty
    QString name;                // the view's path when the history was made
    std::vector<UndoEntry> entries;
    UndoHistoryCallbacks callbacks;

    // Gives entry 0 a copy of the view's image when it has none.
    void EnsureOriginalCopy();
    // Whether an entry of the segmentation (kind 1 or 2) is present.
    bool HasSegmentationEntries() const;
};

// Creates the empty list of histories; a second call does nothing.
void InitUndoHistories();
// Gives the view a new, empty history named by its path, with the view's callbacks
// (or the given ones). A history the view had before is replaced and its copies freed.
void CreateUndoHistory(const QString& path, CScopeView* view);
void CreateUndoHistory(const QString& path, CScopeView* view, const UndoHistoryCallbacks& callbacks);
// The history of the view, else an empty history without owner. The result is valid
// until the next change of the list.
const UndoHistory& GetUndoHistory(const CScopeView* view);
// Pushes a new state of the view's image (the states after the current one go); 1
// when pushed. The first entry of a history keeps no copy of its image. A push whose
// copy cannot be made adds nothing and leaves the last remaining entry current.
int UndoHistoryPush(CScopeView* view, const QString& label, const PackedDib* image, unsigned kind, unsigned id);
// Called before a processing step changes the image: the opened state gets its copy
// while it is the only entry and has none; nonzero when a copy was stored.
int UndoHistorySaveOriginal(CScopeView* view, const PackedDib* image);
// The segmentation of the view ended: its entries, from the first segmentation
// start on, leave the history and the pane's list (no callback is called); the
// current index falls back to the entry before them.
void UndoHistoryCutSegmentation(CScopeView* view);
// Removes the view's history and frees its copies (the view is going).
void DeleteUndoHistory(const CScopeView* view);
// Puts the current entry's image back into the view; 1 when done.
int UndoRestoreCurrent(CScopeView* view);
// Drops the newest entry of the view's history; when it was current, the entry
// before is applied.
void UndoRemoveLast(CScopeView* view);
// A new id from the step counter, which pushed entries and the counting's splits
// share, so that ids are unique across all views.
std::uint32_t NextUndoStepId();

// --- The pane's list and what the pane does with it --------------------------

// The list that shows the pane view's history; null while there is no pane. A pane
// that has not made its list yet makes it through the maker it installs.
void SetUndoPaneList(IUndoList* list);
IUndoList* UndoPaneList();
void SetUndoPaneListMaker(std::function<void()> make);
// Forgets the list when it is the pane's (its destruction).
void ForgetUndoPaneList(const IUndoList* list);
// The view whose history the pane shows.
CScopeView* UndoPaneView();
// Makes the view the pane view: the list is emptied and filled with its history.
// A null view only empties the list.
void ShowUndoHistoryInPane(CScopeView* view);
// Writes the rows of the view's history into the list; the caller empties it first.
void FillUndoList(CScopeView* view);

// The pane's commands on the pane view's history.
bool CanUndoStep(const CScopeView* view);
bool CanRedoStep(const CScopeView* view);
bool CanOpenCurrentUndoState(const CScopeView* view);
// `selectedRows` is the number of rows selected in the list.
bool CanDeleteUndoRows(const CScopeView* view, int selectedRows);
void UndoStepBack(CScopeView* view);
void UndoStepForward(CScopeView* view);
// A click on a row's mark or a double click on the row.
void UndoJumpTo(CScopeView* view, int row);
// Deletes the rows selected in the list (row 0 always stays) and renumbers.
void UndoDeleteSelected(CScopeView* view);
// Opens the current state as a new image window; the new view or null.
CScopeView* OpenCurrentUndoState(CScopeView* view);
// The entry that a drag of `row` carries out, its copy made on demand; null when
// the row has no image.
const UndoEntry* UndoDragEntry(CScopeView* view, int row);
