#include "view/UndoHistory.h"

#include "view/ScopeView.h"
#include "view/UndoList.h"
#include "view/ViewUndo.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<std::vector<UndoHistory>> g_histories;
// Shared by the automatic ids of pushed entries and the split ids of the counting,
// so ids are unique across all views.
std::uint32_t g_stepCounter = 0;

IUndoList* g_paneList = nullptr;
std::function<void()> g_makePaneList;
CScopeView* g_paneView = nullptr;

UndoHistory* FindHistory(const CScopeView* view)
{
    if (!g_histories || !view)
        return nullptr;
    for (UndoHistory& history : *g_histories)
        if (history.owner == view)
            return &history;
    return nullptr;
}

// The list, when it shows this history; rows of another view's history never
// reach the pane.
IUndoList* ListOf(const UndoHistory& history)
{
    return history.owner == g_paneView ? UndoPaneList() : nullptr;
}

QPoint OriginOfView(const CScopeView* view)
{
    return view ? view->Document()->ImageOrigin() : QPoint();
}

UndoHistoryCallbacks ViewCallbacks()
{
    UndoHistoryCallbacks callbacks;
    callbacks.applyEntry = &ApplyViewUndoEntry;
    callbacks.restoreImage = &RestoreViewUndoImage;
    callbacks.openImage = &OpenUndoImageInNewWindow;
    callbacks.copyViewImage = &CopyViewImage;
    callbacks.splitRemoved = &RemoveViewUndoSplit;
    callbacks.viewOrigin = &OriginOfView;
    return callbacks;
}

int Apply(UndoHistory& history, int index)
{
    if (!history.callbacks.applyEntry || index < 0 || index >= int(history.entries.size()))
        return 0;
    const UndoEntry& e = history.entries[std::size_t(index)];
    const std::size_t size = e.image ? DibBlockSize(e.image.get()) : 0;
    return history.callbacks.applyEntry(history.owner, e.label, e.image.get(), size, e.kind, e.originX, e.originY,
                                        e.id);
}

void SetMarks(const UndoHistory& history)
{
    if (IUndoList* list = ListOf(history))
        list->SetMarks(history.current);
}

void SetSelectionMode(const UndoHistory& history)
{
    if (IUndoList* list = ListOf(history))
        list->SetSingleSelection(history.HasSegmentationEntries());
}

void EraseEntry(UndoHistory& history, int index)
{
    if (IUndoList* list = ListOf(history))
        list->DeleteRow(index);
    history.entries.erase(history.entries.begin() + index);
}

// The road of the delete command while the history holds segmentation entries:
// one selected row, whose kind decides. False for an image row, which takes the
// ordinary road.
bool DeleteSegmentationRow(UndoHistory& history, int row)
{
    const UndoEntry& entry = history.entries[std::size_t(row)];
    if (entry.kind == UndoSegmentationStart) {
        // The start of a segmentation stays; the state before it becomes current.
        if (row != 0) {
            history.current = row - 1;
            Apply(history, history.current);
        }
    } else if (entry.kind == UndoObjectSplit) {
        const std::uint32_t id = entry.id;
        EraseEntry(history, row);
        if (history.current >= row && history.current != 0)
            history.current -= 1;
        if (history.callbacks.splitRemoved)
            history.callbacks.splitRemoved(history.owner, UndoObjectSplit, id);
    } else {
        return false;
    }
    SetMarks(history);
    SetSelectionMode(history);
    return true;
}

void DeleteImageRows(UndoHistory& history, const std::vector<int>& selected)
{
    if (history.entries.size() < 2)
        return;
    bool currentDeleted = false;
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const int row = *it;
        if (row < 1 || row >= int(history.entries.size()))
            continue;
        EraseEntry(history, row);
        if (row <= history.current && history.current != 0) {
            if (row == history.current)
                currentDeleted = true;
            history.current -= 1;
        }
    }
    if (currentDeleted)
        Apply(history, history.current);
    SetMarks(history);
}

} // namespace

UndoCallbacksRecord& UndoCallbacks()
{
    static UndoCallbacksRecord record;
    return record;
}

void UndoHistory::EnsureOriginalCopy()
{
    if (entries.empty() || entries.front().image || !callbacks.copyViewImage)
        return;
    entries.front().image.reset(callbacks.copyViewImage(owner));
}

bool UndoHistory::HasSegmentationEntries() const
{
    return std::any_of(entries.begin(), entries.end(), [](const UndoEntry& e) { return e.kind != UndoImageState; });
}

void InitUndoHistories()
{
    if (!g_histories)
        g_histories = std::make_unique<std::vector<UndoHistory>>();
}

void CreateUndoHistory(const QString& path, CScopeView* view)
{
    CreateUndoHistory(path, view, ViewCallbacks());
}

void CreateUndoHistory(const QString& path, CScopeView* view, const UndoHistoryCallbacks& callbacks)
{
    if (!g_histories)
        return;
    UndoHistory history;
    history.owner = view;
    history.name = path;
    history.callbacks = callbacks;
    // A second record of the view would never be found and never freed: the new
    // history takes the old one's place.
    if (UndoHistory* old = FindHistory(view)) {
        if (IUndoList* list = ListOf(*old))
            list->DeleteAllRows();
        *old = std::move(history);
        return;
    }
    g_histories->push_back(std::move(history));
}

const UndoHistory& GetUndoHistory(const CScopeView* view)
{
    static const UndoHistory empty;
    const UndoHistory* history = FindHistory(view);
    return history ? *history : empty;
}

int UndoHistoryPush(CScopeView* view, const QString& label, const PackedDib* image, unsigned kind, unsigned id)
{
    if (!g_histories)
        return 0;
    std::size_t size = 0;
    if (kind == UndoImageState) {
        size = image ? DibBlockSize(image) : 0;
        if (size == 0)
            return 0;
    }
    UndoHistory* history = FindHistory(view);
    if (!history)
        return 0;
    IUndoList* list = ListOf(*history);
    const bool wasSegmented = history->HasSegmentationEntries();
    const bool hadEntries = !history->entries.empty();
    // A new state drops the states that were undone.
    for (int i = int(history->entries.size()) - 1; i > history->current; --i)
        EraseEntry(*history, i);

    UndoEntry entry;
    entry.kind = kind;
    entry.id = id != 0 ? id : NextUndoStepId();
    entry.label = label.left(kUndoLabelLength);
    // Recording where the image lies lets Undo and Redo across a crop move the
    // layers by the right amount; the crop writes its own origin afterwards.
    if (history->callbacks.viewOrigin) {
        const QPoint origin = history->callbacks.viewOrigin(view);
        entry.originX = origin.x();
        entry.originY = origin.y();
    }
    if (hadEntries && image && size != 0) {
        entry.image.reset(DibAllocate(size));
        if (!entry.image) {
            // The tail is gone already; the last remaining entry stays current.
            history->current = int(history->entries.size()) - 1;
            SetMarks(*history);
            return 0;
        }
        std::memcpy(entry.image.get(), image, size);
    }
    history->entries.push_back(std::move(entry));
    history->current = int(history->entries.size()) - 1;

    if (list) {
        if (history->HasSegmentationEntries() != wasSegmented)
            list->SetSingleSelection(!wasSegmented);
        list->InsertRow(history->current, history->current + 1, history->entries.back().label);
        list->SetMarks(history->current);
    }
    return 1;
}

int UndoHistorySaveOriginal(CScopeView* view, const PackedDib* image)
{
    if (!g_histories || !image)
        return 0;
    const std::size_t size = DibBlockSize(image);
    UndoHistory* history = FindHistory(view);
    if (size == 0 || !history || history->entries.size() != 1 || history->entries.front().image)
        return 0;
    DibHandle copy(DibAllocate(size));
    if (!copy)
        return 0;
    std::memcpy(copy.get(), image, size);
    history->entries.front().image = std::move(copy);
    return 1;
}

void DeleteUndoHistory(const CScopeView* view)
{
    if (!g_histories)
        return;
    const auto it = std::find_if(g_histories->begin(), g_histories->end(),
                                 [view](const UndoHistory& h) { return h.owner == view; });
    if (it != g_histories->end())
        g_histories->erase(it);
    if (view && view == g_paneView) {
        g_paneView = nullptr;
        if (g_paneList)
            g_paneList->DeleteAllRows();
    }
}

int UndoRestoreCurrent(CScopeView* view)
{
    UndoHistory* history = FindHistory(view);
    if (!history || !history->callbacks.restoreImage || history->current < 0 ||
        history->current >= int(history->entries.size()))
        return 0;
    const UndoEntry& entry = history->entries[std::size_t(history->current)];
    if (!entry.image)
        return 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(entry.image.get());
    return history->callbacks.restoreImage(view, bytes, DibBlockSize(entry.image.get())) != 0 ? 1 : 0;
}

void UndoRemoveLast(CScopeView* view)
{
    UndoHistory* history = FindHistory(view);
    if (!history || history->entries.size() < 2)
        return;
    const int last = int(history->entries.size()) - 1;
    const bool currentWasLast = history->current == last;
    if (currentWasLast)
        history->current -= 1;
    EraseEntry(*history, last);
    if (currentWasLast)
        Apply(*history, history->current);
    SetMarks(*history);
    SetSelectionMode(*history);
}

std::uint32_t NextUndoStepId()
{
    return ++g_stepCounter;
}

void SetUndoPaneList(IUndoList* list)
{
    g_paneList = list;
    if (!list)
        g_paneView = nullptr;
}

IUndoList* UndoPaneList()
{
    if (!g_paneList && g_makePaneList)
        g_makePaneList();
    return g_paneList;
}

void SetUndoPaneListMaker(std::function<void()> make)
{
    g_makePaneList = std::move(make);
}

void ForgetUndoPaneList(const IUndoList* list)
{
    if (g_paneList == list)
        SetUndoPaneList(nullptr);
}

CScopeView* UndoPaneView()
{
    return g_paneView;
}

void ShowUndoHistoryInPane(CScopeView* view)
{
    g_paneView = view;
    // A list not made yet starts empty: only a view with a history needs it.
    IUndoList* list = view ? UndoPaneList() : g_paneList;
    if (!list)
        return;
    list->DeleteAllRows();
    if (view)
        FillUndoList(view);
}

void FillUndoList(CScopeView* view)
{
    UndoHistory* history = FindHistory(view);
    IUndoList* list = history ? ListOf(*history) : nullptr;
    if (!list)
        return;
    list->SetSingleSelection(history->HasSegmentationEntries());
    for (std::size_t i = 0; i < history->entries.size(); ++i)
        list->InsertRow(int(i), int(i) + 1, history->entries[i].label);
    list->SetMarks(history->current);
}

bool CanUndoStep(const CScopeView* view)
{
    const UndoHistory* history = FindHistory(view);
    return history && history->current > 0;
}

bool CanRedoStep(const CScopeView* view)
{
    const UndoHistory* history = FindHistory(view);
    return history && history->current < int(history->entries.size()) - 1;
}

bool CanOpenCurrentUndoState(const CScopeView* view)
{
    const UndoHistory* history = FindHistory(view);
    return history && history->current >= 0 && history->current < int(history->entries.size()) &&
           history->entries[std::size_t(history->current)].kind == UndoImageState;
}

bool CanDeleteUndoRows(const CScopeView* view, int selectedRows)
{
    const UndoHistory* history = FindHistory(view);
    if (!history || history->entries.size() < 2)
        return false;
    return history->HasSegmentationEntries() ? selectedRows == 1 : selectedRows >= 1;
}

void UndoStepBack(CScopeView* view)
{
    UndoHistory* history = FindHistory(view);
    if (!history || history->current <= 0)
        return;
    history->current -= 1;
    Apply(*history, history->current);
    SetMarks(*history);
}

void UndoHistoryCutSegmentation(CScopeView* view)
{
    UndoHistory* history = FindHistory(view);
    if (!history)
        return;
    const auto first = std::find_if(history->entries.begin(), history->entries.end(),
                                    [](const UndoEntry& e) { return e.kind == UndoSegmentationStart; });
    if (first == history->entries.end())
        return;
    const int i = int(first - history->entries.begin());
    // The index compares unsigned: -1 (empty) is above every i - 1.
    if (i > 0 && unsigned(history->current) > unsigned(i - 1))
        history->current = i - 1;
    history->entries.erase(first, history->entries.end());
    if (IUndoList* list = ListOf(*history)) {
        while (list->RowCount() > history->current + 1 && list->RowCount() > 0)
            list->DeleteRow(list->RowCount() - 1);
        list->SetMarks(history->current);
    }
    SetSelectionMode(*history);
}

void UndoStepForward(CScopeView* view)
{
    UndoHistory* history = FindHistory(view);
    if (!history || history->current >= int(history->entries.size()) - 1)
        return;
    history->current += 1;
    // A state that could not be put back keeps the mark where the view still is.
    if (Apply(*history, history->current) != 0)
        SetMarks(*history);
}

void UndoJumpTo(CScopeView* view, int row)
{
    UndoHistory* history = FindHistory(view);
    // A row past the entries would leave current on no entry.
    if (!history || history->entries.empty() || row < 0 || row >= int(history->entries.size()))
        return;
    if (IUndoList* list = ListOf(*history))
        list->SetMarks(row);
    if (row == history->current)
        return;
    history->current = row;
    Apply(*history, row);
}

void UndoDeleteSelected(CScopeView* view)
{
    UndoHistory* history = FindHistory(view);
    IUndoList* list = history ? ListOf(*history) : nullptr;
    if (!list || history->entries.empty())
        return;
    const std::vector<int> selected = list->SelectedRows();
    if (history->HasSegmentationEntries()) {
        if (selected.empty() || selected.front() >= int(history->entries.size()))
            return;
        const int row = selected.front();
        if (!DeleteSegmentationRow(*history, row))
            DeleteImageRows(*history, {row});
    } else {
        DeleteImageRows(*history, selected);
    }
    list->Renumber();
}

CScopeView* OpenCurrentUndoState(CScopeView* view)
{
    UndoHistory* history = FindHistory(view);
    if (!history || !CanOpenCurrentUndoState(view) || !history->callbacks.openImage)
        return nullptr;
    history->EnsureOriginalCopy();
    const UndoEntry& entry = history->entries[std::size_t(history->current)];
    if (!entry.image)
        return nullptr;
    // The callback may open a window whose view gets a history of its own, which
    // can move this record: nothing of it is used afterwards.
    return history->callbacks.openImage(entry.image.get());
}

const UndoEntry* UndoDragEntry(CScopeView* view, int row)
{
    UndoHistory* history = FindHistory(view);
    if (!history || row < 0 || row >= int(history->entries.size()))
        return nullptr;
    if (history->entries[std::size_t(row)].kind == UndoImageState)
        history->EnsureOriginalCopy();
    const UndoEntry& entry = history->entries[std::size_t(row)];
    return entry.image && DibBlockSize(entry.image.get()) != 0 ? &entry : nullptr;
}
