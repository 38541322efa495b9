#pragma once
// The undo histories of the image views, and the record of functions through which
// the image-processing dialogs reach the active view.

#include "imaging/PackedDib.h"

#include <QString>

class CScopeView;

struct UndoCallbacksRecord
{
    int (*restoreCurrent)(CScopeView* view) = nullptr;
    void (*removeLast)(CScopeView* view) = nullptr;
    int (*push)(CScopeView* view, const QString& label, const PackedDib* image) = nullptr;
    void (*refresh)(CScopeView* view) = nullptr;
    int (*lineProfile)(CScopeView* view, void* samples) = nullptr;
    CScopeView* (*openImage)(const PackedDib* image) = nullptr;
};
// Filled at start-up (restore current, remove last, push, open image), by each view
// (line profile) and by the processing dialogs (refresh).
UndoCallbacksRecord& UndoCallbacks();

// Creates the empty list of histories; a second call does nothing.
void InitUndoHistories();
// Pushes a new state of the view's image; 1 when pushed.
int UndoHistoryPush(CScopeView* view, const QString& label, const PackedDib* image, unsigned kind, unsigned id);
// Puts the current entry's image back into the view; 1 when done.
int UndoRestoreCurrent(CScopeView* view);
// Drops the newest entry of the view's history.
void UndoRemoveLast(CScopeView* view);
