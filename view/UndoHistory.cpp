#include "view/UndoHistory.h"

#include "imaging/DibGeometry.h"
#include "view/UndoList.h"

#include <algorithm>
#include <cstring>

namespace {

// Shared by the automatic ids of pushed entries and the split ids of the counting,
// so ids are unique across all histories.
std::uint32_t g_stepCounter = 0;

} // namespace

UndoCallbacksRecord& UndoCallbacks()
{
    static UndoCallbacksRecord record;
    return record;
}

UndoHistory::~UndoHistory()
{
    // A history that goes while shown leaves an empty pane, never a dangling one.
    if (m_pane)
        m_pane->Show(nullptr);
}

// The list, when it shows this history; rows of another history never reach the
// pane.
IUndoList* UndoHistory::List() const
{
    return m_pane ? m_pane->List() : nullptr;
}

int UndoHistory::Apply(int index)
{
    if (!m_callbacks.applyEntry || index < 0 || index >= int(m_entries.size()))
        return 0;
    return m_callbacks.applyEntry(m_entries[std::size_t(index)]);
}

void UndoHistory::SetMarks() const
{
    if (IUndoList* list = List())
        list->SetMarks(m_current);
}

void UndoHistory::SetSelectionMode() const
{
    if (IUndoList* list = List())
        list->SetSingleSelection(HasSegmentationEntries());
}

void UndoHistory::EraseEntry(int index)
{
    if (IUndoList* list = List())
        list->DeleteRow(index);
    m_entries.erase(m_entries.begin() + index);
}

// The road of the delete command while the history holds segmentation entries:
// one selected row, whose kind decides. False for an image row, which takes the
// ordinary road.
bool UndoHistory::DeleteSegmentationRow(int row)
{
    const UndoEntry& entry = m_entries[std::size_t(row)];
    if (entry.kind == UndoSegmentationStart) {
        // The start of a segmentation stays; the state before it becomes current.
        if (row != 0) {
            m_current = row - 1;
            Apply(m_current);
        }
    } else if (entry.kind == UndoObjectSplit) {
        const std::uint32_t id = entry.id;
        EraseEntry(row);
        if (m_current >= row && m_current != 0)
            m_current -= 1;
        if (m_callbacks.splitRemoved)
            m_callbacks.splitRemoved(UndoObjectSplit, id);
    } else {
        return false;
    }
    SetMarks();
    SetSelectionMode();
    return true;
}

void UndoHistory::DeleteImageRows(const std::vector<int>& selected)
{
    if (m_entries.size() < 2)
        return;
    bool currentDeleted = false;
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const int row = *it;
        if (row < 1 || row >= int(m_entries.size()))
            continue;
        EraseEntry(row);
        if (row <= m_current && m_current != 0) {
            if (row == m_current)
                currentDeleted = true;
            m_current -= 1;
        }
    }
    if (currentDeleted)
        Apply(m_current);
    SetMarks();
}

void UndoHistory::Start(const QString& path, UndoHistoryCallbacks callbacks)
{
    if (IUndoList* list = List())
        list->DeleteAllRows();
    m_started = true;
    m_current = -1;
    m_name = path;
    m_entries.clear();
    m_callbacks = std::move(callbacks);
}

void UndoHistory::Clear()
{
    m_started = false;
    m_current = -1;
    m_name.clear();
    m_entries.clear();
    m_callbacks = {};
    if (m_pane)
        m_pane->Show(nullptr);
}

bool UndoHistory::HasSegmentationEntries() const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [](const UndoEntry& e) { return e.kind != UndoImageState; });
}

int UndoHistory::Push(const QString& label, const PackedDib* image, unsigned kind, unsigned id)
{
    if (!m_started)
        return 0;
    std::size_t size = 0;
    if (kind == UndoImageState) {
        size = image ? DibBlockSize(image) : 0;
        if (size == 0)
            return 0;
    }
    IUndoList* list = List();
    const bool wasSegmented = HasSegmentationEntries();
    const bool hadEntries = !m_entries.empty();
    // A new state drops the states that were undone.
    for (int i = int(m_entries.size()) - 1; i > m_current; --i)
        EraseEntry(i);

    UndoEntry entry;
    entry.kind = kind;
    entry.id = id != 0 ? id : NextUndoStepId();
    entry.label = label.left(kUndoLabelLength);
    // Recording where the image lies lets Undo and Redo across a crop move the
    // layers by the right amount; the crop writes its own origin afterwards.
    if (m_callbacks.imageOrigin) {
        const QPoint origin = m_callbacks.imageOrigin();
        entry.originX = origin.x();
        entry.originY = origin.y();
    }
    if (hadEntries && image && size != 0) {
        entry.image.reset(DibAllocate(size));
        if (!entry.image) {
            // The tail is gone already; the last remaining entry stays current.
            m_current = int(m_entries.size()) - 1;
            SetMarks();
            return 0;
        }
        std::memcpy(entry.image.get(), image, size);
    }
    m_entries.push_back(std::move(entry));
    m_current = int(m_entries.size()) - 1;

    if (list) {
        if (HasSegmentationEntries() != wasSegmented)
            list->SetSingleSelection(!wasSegmented);
        list->InsertRow(m_current, m_current + 1, m_entries.back().label);
        list->SetMarks(m_current);
    }
    return 1;
}

int UndoHistory::SaveOriginal(const PackedDib* image)
{
    if (!m_started || !image)
        return 0;
    const std::size_t size = DibBlockSize(image);
    if (size == 0 || m_entries.size() != 1 || m_entries.front().image)
        return 0;
    DibHandle copy(DibDuplicate(image, size));
    if (!copy)
        return 0;
    m_entries.front().image = std::move(copy);
    return 1;
}

void UndoHistory::EnsureOriginalCopy()
{
    if (m_entries.empty() || m_entries.front().image || !m_callbacks.copyImage)
        return;
    m_entries.front().image.reset(m_callbacks.copyImage());
}

int UndoHistory::RestoreCurrent()
{
    if (!m_callbacks.restoreImage || m_current < 0 || m_current >= int(m_entries.size()))
        return 0;
    const UndoEntry& entry = m_entries[std::size_t(m_current)];
    if (!entry.image)
        return 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(entry.image.get());
    return m_callbacks.restoreImage(bytes, DibBlockSize(entry.image.get())) != 0 ? 1 : 0;
}

void UndoHistory::RemoveLast()
{
    if (m_entries.size() < 2)
        return;
    const int last = int(m_entries.size()) - 1;
    const bool currentWasLast = m_current == last;
    if (currentWasLast)
        m_current -= 1;
    EraseEntry(last);
    if (currentWasLast)
        Apply(m_current);
    SetMarks();
    SetSelectionMode();
}

void UndoHistory::CutSegmentation()
{
    const auto first = std::find_if(m_entries.begin(), m_entries.end(),
                                    [](const UndoEntry& e) { return e.kind == UndoSegmentationStart; });
    if (first == m_entries.end())
        return;
    const int i = int(first - m_entries.begin());
    // The index compares unsigned: -1 (empty) is above every i - 1.
    if (i > 0 && unsigned(m_current) > unsigned(i - 1))
        m_current = i - 1;
    m_entries.erase(first, m_entries.end());
    if (IUndoList* list = List()) {
        while (list->RowCount() > m_current + 1 && list->RowCount() > 0)
            list->DeleteRow(list->RowCount() - 1);
        list->SetMarks(m_current);
    }
    SetSelectionMode();
}

bool UndoHistory::CanUndo() const
{
    return m_started && m_current > 0;
}

bool UndoHistory::CanRedo() const
{
    return m_started && m_current < int(m_entries.size()) - 1;
}

bool UndoHistory::CanOpenCurrent() const
{
    return m_started && m_current >= 0 && m_current < int(m_entries.size()) &&
           m_entries[std::size_t(m_current)].kind == UndoImageState;
}

bool UndoHistory::CanDeleteRows(int selectedRows) const
{
    if (!m_started || m_entries.size() < 2)
        return false;
    return HasSegmentationEntries() ? selectedRows == 1 : selectedRows >= 1;
}

void UndoHistory::StepBack()
{
    if (m_current <= 0)
        return;
    m_current -= 1;
    Apply(m_current);
    SetMarks();
}

void UndoHistory::StepForward()
{
    if (m_current >= int(m_entries.size()) - 1)
        return;
    m_current += 1;
    // A state that could not be put back keeps the mark where the image still is.
    if (Apply(m_current) != 0)
        SetMarks();
}

void UndoHistory::JumpTo(int row)
{
    // A row past the entries would leave current on no entry.
    if (m_entries.empty() || row < 0 || row >= int(m_entries.size()))
        return;
    if (IUndoList* list = List())
        list->SetMarks(row);
    if (row == m_current)
        return;
    m_current = row;
    Apply(row);
}

void UndoHistory::DeleteSelected()
{
    IUndoList* list = List();
    if (!list || m_entries.empty())
        return;
    const std::vector<int> selected = list->SelectedRows();
    if (HasSegmentationEntries()) {
        if (selected.empty() || selected.front() >= int(m_entries.size()))
            return;
        const int row = selected.front();
        if (!DeleteSegmentationRow(row))
            DeleteImageRows({row});
    } else {
        DeleteImageRows(selected);
    }
    list->Renumber();
}

CScopeView* UndoHistory::OpenCurrent()
{
    if (!CanOpenCurrent() || !m_callbacks.openImage)
        return nullptr;
    EnsureOriginalCopy();
    const UndoEntry& entry = m_entries[std::size_t(m_current)];
    if (!entry.image)
        return nullptr;
    // The new window's document gets a history of its own; this one is untouched.
    return m_callbacks.openImage(entry.image.get());
}

const UndoEntry* UndoHistory::DragEntry(int row)
{
    if (row < 0 || row >= int(m_entries.size()))
        return nullptr;
    if (m_entries[std::size_t(row)].kind == UndoImageState)
        EnsureOriginalCopy();
    const UndoEntry& entry = m_entries[std::size_t(row)];
    return entry.image && DibBlockSize(entry.image.get()) != 0 ? &entry : nullptr;
}

void UndoHistory::FillList()
{
    IUndoList* list = m_started ? List() : nullptr;
    if (!list)
        return;
    list->SetSingleSelection(HasSegmentationEntries());
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        list->InsertRow(int(i), int(i) + 1, m_entries[i].label);
    list->SetMarks(m_current);
}

std::uint32_t NextUndoStepId()
{
    return ++g_stepCounter;
}

UndoPaneLink::UndoPaneLink(std::function<void()> makeList) : m_makeList(std::move(makeList)) {}

UndoPaneLink::~UndoPaneLink()
{
    Forget();
}

void UndoPaneLink::Forget()
{
    if (m_history)
        m_history->m_pane = nullptr;
    m_history = nullptr;
}

IUndoList* UndoPaneLink::List()
{
    if (!m_list && m_makeList)
        m_makeList();
    return m_list;
}

void UndoPaneLink::SetList(IUndoList* list)
{
    m_list = list;
    if (!list)
        Forget();
}

void UndoPaneLink::Show(UndoHistory* history)
{
    Forget();
    if (history) {
        // One pane shows a history at a time.
        if (history->m_pane)
            history->m_pane->Show(nullptr);
        history->m_pane = this;
        m_history = history;
    }
    // A list not made yet starts empty: only a history to show needs it.
    IUndoList* list = history ? List() : m_list;
    if (!list)
        return;
    list->DeleteAllRows();
    if (history)
        history->FillList();
}
