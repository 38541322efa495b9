#pragma once
// The undo histories of the image views, and the record of functions through which
// the image-processing dialogs reach the active view.
//
// Every image view gets a linear history of the states of its image when it first
// receives an image. Entry 0 is the state the image was opened in; it holds no copy
// until the first change, so an opened but unchanged image is in memory once.

#include "imaging/PackedDib.h"

#include <QString>

#include <cstdint>
#include <vector>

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
    int (*restoreImage)(CScopeView* view, const std::uint8_t* bytes, std::size_t size) = nullptr;
    CScopeView* (*openImage)(const PackedDib* image) = nullptr;
    PackedDib* (*copyViewImage)(const CScopeView* view) = nullptr;
};

struct UndoHistory
{
    CScopeView* owner = nullptr;
    int current = -1;            // -1 while the history is empty
    QString name;                // the view's path when the history was made
    std::vector<UndoEntry> entries;
    UndoHistoryCallbacks callbacks;
};

// Creates the empty list of histories; a second call does nothing.
void InitUndoHistories();
// Appends a history for the view, named by its path, with the view's callbacks.
void CreateUndoHistory(const QString& path, CScopeView* view);
// The first history of the view, else an empty history without owner. The result
// is valid until the next change of the list.
const UndoHistory& GetUndoHistory(const CScopeView* view);
// Pushes a new state of the view's image (the states after the current one go); 1
// when pushed. The first entry of a history keeps no copy of its image.
int UndoHistoryPush(CScopeView* view, const QString& label, const PackedDib* image, unsigned kind, unsigned id);
// Removes the view's history and frees its copies (the view is going).
void DeleteUndoHistory(const CScopeView* view);
// Puts the current entry's image back into the view; 1 when done.
int UndoRestoreCurrent(CScopeView* view);
// Drops the newest entry of the view's history.
void UndoRemoveLast(CScopeView* view);
