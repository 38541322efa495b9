#include "view/UndoHistory.h"

#include "view/ScopeView.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<std::vector<UndoHistory>> g_histories;
// Shared by the automatic ids of pushed entries and the split ids of the counting,
// so ids are unique across all views.
std::uint32_t g_stepCounter = 0;

UndoHistory* FindHistory(const CScopeView* view)
{
    if (!g_histories || !view)
        return nullptr;
    for (UndoHistory& history : *g_histories)
        if (history.owner == view)
            return &history;
    return nullptr;
}

} // namespace

UndoCallbacksRecord& UndoCallbacks()
{
    static UndoCallbacksRecord record;
    return record;
}

void InitUndoHistories()
{
    if (!g_histories)
        g_histories = std::make_unique<std::vector<UndoHistory>>();
}

void CreateUndoHistory(const QString& path, CScopeView* view)
{
    if (!g_histories)
        return;
    UndoHistory history;
    history.owner = view;
    history.name = path;
    history.callbacks.restoreImage = &CScopeView::RestoreUndoImage;
    history.callbacks.openImage = &OpenUndoImageInNewWindow;
    history.callbacks.copyViewImage = &CopyViewImage;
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
    const bool hadEntries = !history->entries.empty();
    // A new state drops the states that were undone.
    history->entries.resize(std::size_t(history->current + 1));
    history->current += 1;

    UndoEntry entry;
    entry.kind = kind;
    entry.id = id != 0 ? id : ++g_stepCounter;
    entry.label = label.left(kUndoLabelLength);
    if (hadEntries && image && size != 0) {
        entry.image.reset(DibAllocate(size));
        if (!entry.image) {
            history->current -= 1;
            return 0;
        }
        std::memcpy(entry.image.get(), image, size);
    }
    history->entries.push_back(std::move(entry));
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
    const bool currentWasLast = history->current == int(history->entries.size()) - 1;
    if (currentWasLast)
        history->current -= 1;
    history->entries.pop_back();
    if (currentWasLast)
        UndoRestoreCurrent(view);
}
