#pragma once
// The undo history of an image document, and the record through which the
// image-processing dialogs share their preview with the active view.
//
// Every document shown in an image window gets a linear history of the states of
// its image when the window first receives the image. Entry 0 is the state the
// image was opened in; it holds no copy until the first change, so an opened but
// unchanged image is in memory once. The history has no bound on its length or on
// the memory of its copies: states go only when the user deletes them, a new step
// drops the undone ones, a segmentation ends, or the document closes.
//
// The history is a plain store: every effect on the image goes through the
// callbacks that the history holds (UndoHistoryCallbacks), and the undo pane's list
// hears of every change through IUndoList. Only the history the pane shows reaches
// the list: the pane's UndoPaneLink tells a history when it is the one shown.

#include "imaging/PackedDib.h"

#include <QPoint>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CScopeView;
class IUndoList;
class UndoPaneLink;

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

// How a history puts its states back. The document's owner supplies them when it
// starts the history: a window refreshes itself and its counting, a document
// without a window only takes the image back.
struct UndoHistoryCallbacks
{
    // Puts an entry's state back; nonzero when applied.
    std::function<int(const UndoEntry& entry)> applyEntry;
    // The image becomes a copy of the bytes; nonzero when done.
    std::function<int(const std::uint8_t* bytes, std::size_t size)> restoreImage;
    // Opens a copy of a state in a window of its own; the new view or null.
    std::function<CScopeView*(const PackedDib* image)> openImage;
    // A heap copy of the image as it is now, or null.
    std::function<PackedDib*()> copyImage;
    // A split entry was deleted from the history.
    std::function<void(unsigned kind, unsigned id)> splitRemoved;
    // Where the image lies in the image as opened; every push records it.
    std::function<QPoint()> imageOrigin;
};

// The linear history of the states of one document's image. The document owns it,
// so its copies live as long as the document's content and go when it closes. A
// history does nothing until it is started: a document whose image never entered
// a window's history (a live picture, a SER frame) records no states.
//
// The undo pane shows one history at a time; only that history writes its rows
// into the pane's list.
class UndoHistory
{
public:
    UndoHistory() = default;
    ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // Begins a new, empty history named by the image's path; the states held
    // before are freed (the pane's rows of them go).
    void Start(const QString& path, UndoHistoryCallbacks callbacks);
    // Frees every state and stops recording (the image's window goes).
    void Clear();
    bool IsStarted() const { return m_started; }

    // -1 while the history is empty.
    int Current() const { return m_current; }
    const std::vector<UndoEntry>& Entries() const { return m_entries; }
    // The image's path when the history was started.
    const QString& Name() const { return m_name; }
    // Whether an entry of the segmentation (kind 1 or 2) is present.
    bool HasSegmentationEntries() const;

    // Pushes a new state of the image (the states after the current one go); 1
    // when pushed. The first entry keeps no copy of its image. A push whose copy
    // cannot be made adds nothing and leaves the last remaining entry current.
    int Push(const QString& label, const PackedDib* image, unsigned kind, unsigned id);
    // Called before a processing step changes the image: the opened state gets its
    // copy while it is the only entry and has none; nonzero when a copy was stored.
    int SaveOriginal(const PackedDib* image);
    // Gives entry 0 a copy of the image as it is now when it has none.
    void EnsureOriginalCopy();
    // The segmentation ended: its entries, from the first segmentation start on,
    // leave the history and the pane's list (no callback is called); the current
    // index falls back to the entry before them.
    void CutSegmentation();
    // Puts the current entry's image back; 1 when done.
    int RestoreCurrent();
    // Drops the newest entry; when it was current, the entry before is applied.
    void RemoveLast();

    // --- The pane's commands ---------------------------------------------------
    bool CanUndo() const;
    bool CanRedo() const;
    bool CanOpenCurrent() const;
    // `selectedRows` is the number of rows selected in the list.
    bool CanDeleteRows(int selectedRows) const;
    void StepBack();
    void StepForward();
    // A click on a row's mark or a double click on the row.
    void JumpTo(int row);
    // Deletes the rows selected in the pane's list (row 0 always stays) and
    // renumbers; nothing unless this history is the one shown.
    void DeleteSelected();
    // Opens the current state as a new image window; the new view or null.
    CScopeView* OpenCurrent();
    // The entry that a drag of `row` carries out, its copy made on demand; null
    // when the row has no image.
    const UndoEntry* DragEntry(int row);
    // Writes the rows of the history into the pane's list when this history is the
    // one shown; the caller empties the list first.
    void FillList();

private:
    friend class UndoPaneLink;

    IUndoList* List() const;
    int Apply(int index);
    void SetMarks() const;
    void SetSelectionMode() const;
    void EraseEntry(int index);
    bool DeleteSegmentationRow(int row);
    void DeleteImageRows(const std::vector<int>& selected);

    bool m_started = false;
    int m_current = -1;
    QString m_name;
    std::vector<UndoEntry> m_entries;
    UndoHistoryCallbacks m_callbacks;
    // The pane that shows this history, or null.
    UndoPaneLink* m_pane = nullptr;
};

// A new id from the step counter, which pushed entries and the counting's splits
// share, so that ids are unique across all histories.
std::uint32_t NextUndoStepId();

// --- The pane's list and which history it shows ------------------------------

// Which history the undo pane shows (the active view's document's) and the list
// it shows it in. The pane owns its link; a history shown in it writes its rows
// there until another is shown, either goes, or the list is dropped.
class UndoPaneLink
{
public:
    // `makeList` makes the list (and hands it to SetList) when a history to show
    // needs it and none has been made yet: the pane makes its content late.
    explicit UndoPaneLink(std::function<void()> makeList = {});
    ~UndoPaneLink();
    UndoPaneLink(const UndoPaneLink&) = delete;
    UndoPaneLink& operator=(const UndoPaneLink&) = delete;

    // The list, made first when it is not there yet; null without one.
    IUndoList* List();
    // Null drops the list, and the history shown with it.
    void SetList(IUndoList* list);
    // The history shown, or null.
    UndoHistory* Shown() const { return m_history; }
    // Makes the history the one shown: the list is emptied and filled with it. Null
    // only empties the list.
    void Show(UndoHistory* history);

private:
    void Forget();

    std::function<void()> m_makeList;
    IUndoList* m_list = nullptr;
    UndoHistory* m_history = nullptr;
};
