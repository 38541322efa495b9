/*
 * Keeps the windows of each tab group in order, and computes rectangles for tiled and cascaded
 * windows. Adding, removing, splitting and moving all look a window up first, then edit the group
 * lists and adjust the active index and alignment to match. The active index must name an existing
 * group after each change, because other methods index with it unchecked. Saved arrangements and
 * the rectangle functions work on passed values alone and touch no group state.
 */
#include "ui/MdiGroupLayout.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace {

constexpr quint32 kArrangementMagic = 0x4E4D4731; // "NMG1"
// More groups than any screen could show come from a damaged record.
constexpr int kMaxGroups = 64;

// `length` cut into `parts` pieces; the last one takes what the division leaves.
int PieceStart(int start, int length, int parts, int index) { return start + length * index / parts; }

} // namespace

void MdiGroupLayout::SetActiveGroup(int index)
{
    if (index >= 0 && index < GroupCount())
        m_active = index;
}

int MdiGroupLayout::GroupOf(Window window) const
{
    for (int g = 0; g < GroupCount(); ++g)
        if (std::find(m_groups[size_t(g)].begin(), m_groups[size_t(g)].end(), window) != m_groups[size_t(g)].end())
            return g;
    return -1;
}

void MdiGroupLayout::Add(Window window, int group)
{
    // Refusing null and windows already held keeps each window in one group, so the first match in
    // GroupOf is the only one.
    if (!window || GroupOf(window) >= 0)
        return;
    if (group < 0 || group >= GroupCount())
        group = m_active;
    m_groups[size_t(group)].push_back(window);
}

bool MdiGroupLayout::Remove(Window window)
{
    const int group = GroupOf(window);
    if (group < 0)
        return false;
    auto& windows = m_groups[size_t(group)];
    windows.erase(std::find(windows.begin(), windows.end(), window));
    // The only group stays even when empty, so the active index still has a group to name.
    if (!windows.empty() || GroupCount() == 1)
        return false;
    DropEmptyGroup(group);
    return true;
}

// Needs a second group to exist. If group 2 is active and group 0 goes, the index drops to 1 and
// still names the same group.
void MdiGroupLayout::DropEmptyGroup(int index)
{
    m_groups.erase(m_groups.begin() + index);
    // The group after it takes its place; after the last group, the one before.
    if (m_active > index || m_active >= GroupCount())
        m_active = std::max(0, m_active - 1);
    if (GroupCount() == 1)
        m_alignment = Alignment::None;
}

unsigned MdiGroupLayout::AllowedItems() const
{
    unsigned allowed = 0;
    // While there is no alignment both directions are offered; after the first split only the
    // matching one is.
    if (m_groups[size_t(m_active)].size() > 1) {
        if (m_alignment != Alignment::Horizontal)
            allowed |= AllowVerticalGroup;
        if (m_alignment != Alignment::Vertical)
            allowed |= AllowHorizontalGroup;
    }
    if (m_active > 0)
        allowed |= AllowMoveToPrevious;
    if (m_active < GroupCount() - 1)
        allowed |= AllowMoveToNext;
    return allowed;
}

bool MdiGroupLayout::NewGroup(Window window, Alignment alignment)
{
    const int group = GroupOf(window);
    // A window in no group gives -1, which never equals the active index, so it is refused here
    // too.
    if (group != m_active || alignment == Alignment::None)
        return false;
    const unsigned needed = alignment == Alignment::Vertical ? AllowVerticalGroup : AllowHorizontalGroup;
    if (!(AllowedItems() & needed))
        return false;
    auto& windows = m_groups[size_t(group)];
    // Erase before the insert below, which may reallocate the groups and leave this reference
    // dangling. AllowedItems has ensured that another window stays behind.
    windows.erase(std::find(windows.begin(), windows.end(), window));
    m_groups.insert(m_groups.begin() + group + 1, std::vector<Window>{window});
    m_active = group + 1;
    m_alignment = alignment;
    return true;
}

bool MdiGroupLayout::MoveToNext(Window window)
{
    const int group = GroupOf(window);
    // The check on the group comes first: for an unknown window, -1 + 1 would pass as target 0 and
    // MoveTo would then index with -1.
    return group >= 0 && MoveTo(window, group + 1);
}

bool MdiGroupLayout::MoveToPrevious(Window window)
{
    const int group = GroupOf(window);
    return group >= 0 && MoveTo(window, group - 1);
}

bool MdiGroupLayout::MoveTo(Window window, int target)
{
    if (target < 0 || target >= GroupCount())
        return false;
    const int group = GroupOf(window);
    auto& windows = m_groups[size_t(group)];
    windows.erase(std::find(windows.begin(), windows.end(), window));
    m_groups[size_t(target)].push_back(window);
    m_active = target;
    if (windows.empty()) {
        m_groups.erase(m_groups.begin() + group);
        // Erasing a group in front of the target shifts it down: moving the sole window of group 0
        // to group 1 leaves the target at index 0.
        if (group < target)
            --m_active;
        if (GroupCount() == 1)
            m_alignment = Alignment::None;
    }
    return true;
}

QByteArray MdiGroupLayout::SaveArrangement(const Arrangement& arrangement)
{
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    // Writer and reader fix the same stream version, so the encoding does not depend on the Qt in
    // use. The alignment is stored as its enum number, so reordering the enum would change what
    // old records mean.
    out.setVersion(QDataStream::Qt_6_0);
    out << kArrangementMagic << qint32(arrangement.alignment) << arrangement.sizes << arrangement.files;
    return record;
}

bool MdiGroupLayout::ReadArrangement(const QByteArray& record, Arrangement& arrangement)
{
    QDataStream in(record);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    qint32 align = -1;
    QList<int> sizes;
    QList<QStringList> files;
    in >> magic >> align >> sizes >> files;
    // Everything is read into locals and checked first, so a refused record leaves the caller's
    // arrangement untouched.
    if (in.status() != QDataStream::Ok || magic != kArrangementMagic || align < 0 || align > 2 || sizes.isEmpty() ||
        sizes.size() > kMaxGroups || files.size() != sizes.size() ||
        std::any_of(sizes.begin(), sizes.end(), [](int s) { return s < 0; }))
        return false;
    // One group has no alignment, and several groups have one.
    if ((sizes.size() == 1) != (align == int(Alignment::None)))
        return false;
    arrangement.alignment = Alignment(align);
    arrangement.sizes = sizes;
    arrangement.files = files;
    return true;
}

QList<QRect> TileRects(int count, const QRect& area, bool horizontally)
{
    QList<QRect> rects;
    if (count <= 0 || area.isEmpty())
        return rects;
    // Bands are rows when tiling horizontally, columns when tiling vertically.
    const int bands = count <= 3 ? count : int(std::sqrt(double(count)));
    const int base = count / bands;
    const int extra = count % bands;
    const int bandLength = horizontally ? area.height() : area.width();
    const int crossLength = horizontally ? area.width() : area.height();
    const int bandOrigin = horizontally ? area.top() : area.left();
    const int crossOrigin = horizontally ? area.left() : area.top();
    for (int b = 0; b < bands; ++b) {
        // Five windows make two bands with base 2 and one extra, so the first band holds 2 and the
        // second 3.
        const int inBand = base + (b >= bands - extra ? 1 : 0);
        const int b0 = PieceStart(bandOrigin, bandLength, bands, b);
        // Each band ends where the next starts, so rounding leaves no gap: a length of 100 in
        // three gives starts 0, 33 and 66 and the end 100. The corners given to QRect are
        // inclusive, hence the - 1 below.
        const int b1 = PieceStart(bandOrigin, bandLength, bands, b + 1);
        for (int i = 0; i < inBand; ++i) {
            const int c0 = PieceStart(crossOrigin, crossLength, inBand, i);
            const int c1 = PieceStart(crossOrigin, crossLength, inBand, i + 1);
            rects << (horizontally ? QRect(QPoint(c0, b0), QPoint(c1 - 1, b1 - 1))
                                   : QRect(QPoint(b0, c0), QPoint(b1 - 1, c1 - 1)));
        }
    }
    return rects;
}

QList<QRect> CascadeRects(int count, const QRect& area, int step)
{
    QList<QRect> rects;
    if (count <= 0 || area.isEmpty())
        return rects;
    // The step divides below, so zero must not get through.
    step = std::max(step, 1);
    const int width = std::max(area.width() * 2 / 3, area.width() - (count - 1) * step);
    const int height = std::max(area.height() * 2 / 3, area.height() - (count - 1) * step);
    // How many steps fit before a window would reach past the area's right or bottom.
    const int places = std::min((area.width() - width) / step, (area.height() - height) / step) + 1;
    for (int i = 0; i < count; ++i) {
        // With ten windows, a 300 by 300 area and step 20, the size is 200 and there are 6 places,
        // so the seventh window is back at offset 0.
        const int offset = (i % places) * step;
        rects << QRect(area.left() + offset, area.top() + offset, width, height);
    }
    return rects;
}
