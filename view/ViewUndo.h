#pragma once
// The view's side of its document's undo history: how an entry's state goes back
// into the document and what the window refreshes of it, and the entry points that
// the processing dialogs call.

#include "imaging/PackedDib.h"

#include <QString>

#include <cstddef>
#include <cstdint>

class CScopeView;
class UndoHistory;
struct UndoEntry;
struct UndoHistoryCallbacks;

// The history of the document the view shows; null for no view. For the
// processing dialogs, which hold the view they edit only as a pointer and need
// none of its code.
UndoHistory* UndoHistoryOf(CScopeView* view);

// Starts the history of the view's document with the view's callbacks: kind 0
// (UndoImageState) with the opened state "ids_open", other kinds with an entry of
// that kind; the pane shows it.
void StartViewUndoHistory(CScopeView* view, int undoKind);
// The callbacks through which the document's history reaches the view: the
// document's own, with the view's refresh, its layers and its counting added.
UndoHistoryCallbacks ViewUndoCallbacks(CScopeView* view);
// The history's apply callback: puts an entry's state into the view; nonzero when
// applied.
int ApplyViewUndoEntry(CScopeView* view, const UndoEntry& entry);
// The history's way back: the view's image becomes a copy of the bytes; 1 when done.
int RestoreViewUndoImage(CScopeView* view, const std::uint8_t* bytes, std::size_t size);
// The history's callback for a deleted split entry.
void RemoveViewUndoSplit(CScopeView* view, unsigned kind, unsigned id);

// The refresh that processing dialogs hand to the undo history: the full update
// without geometry change (nothing for no view).
void RefreshViewCallback(CScopeView* view);
// A heap copy of the view's image, of the image block's own size; null without an
// image or memory. The undo history keeps it as the state of an entry.
PackedDib* CopyViewImage(const CScopeView* view);
// Opens a copy of an undo state in a new untitled image window.
CScopeView* OpenUndoImageInNewWindow(const PackedDib* image);
// The profile along the view's line selection, as the profile dialog shows it: the
// full-scale value of the image with the samples, or -1 without one.
int LineProfileCallback(CScopeView* view, void* samples);
