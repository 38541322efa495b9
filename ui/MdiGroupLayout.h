#pragma once
// Which MDI child windows sit in which tab group, in which order, and which group is
// active: the bookkeeping of the tab groups, apart from the widgets that show them.
// Groups lie side by side in one row (vertical groups) or one above the other
// (horizontal groups); the first split decides which, and the groups return to no
// alignment when only one is left. A group is never empty, except the only one.

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QStringList>

#include <vector>

class MdiGroupLayout
{
public:
    // An opaque window identity (the widget's address).
    using Window = const void*;

    enum class Alignment { None, Vertical, Horizontal };

    // The tab menu's group items that may be offered.
    enum AllowedItem : unsigned {
        AllowVerticalGroup = 1,
        AllowHorizontalGroup = 2,
        AllowMoveToPrevious = 4,
        AllowMoveToNext = 8,
    };

    int GroupCount() const { return int(m_groups.size()); }
    const std::vector<Window>& Group(int index) const { return m_groups[size_t(index)]; }
    int ActiveGroup() const { return m_active; }
    void SetActiveGroup(int index);
    Alignment GroupAlignment() const { return m_alignment; }
    // The group holding the window; -1 when it is in none.
    int GroupOf(Window window) const;

    // A new window joins a group (by default the active one), at its end.
    void Add(Window window, int group = -1);
    // A window that closed. Its group goes when it empties (the only group stays);
    // when that group was the active one, the next group becomes active, or the
    // previous one when it was the last. True when a group went.
    bool Remove(Window window);

    // What the tab menu may offer for the active group's window: a new group needs a
    // second window in the active group and keeps to the alignment of the groups;
    // moving needs a group on that side.
    unsigned AllowedItems() const;
    // The window moves out of its group into a new group right after it, which
    // becomes active. False (nothing changes) when the rules above do not allow it.
    bool NewGroup(Window window, Alignment alignment);
    // The window moves to the end of the next or previous group, which becomes
    // active; a group it leaves empty goes. False when there is no such group.
    bool MoveToNext(Window window);
    bool MoveToPrevious(Window window);

    // The arrangement kept over a restart: the alignment, the groups' shares of the
    // area (as a splitter gives them) and, group by group, the files their windows
    // show (windows without a file are not listed).
    struct Arrangement
    {
        Alignment alignment = Alignment::None;
        QList<int> sizes;
        QList<QStringList> files;
    };
    static QByteArray SaveArrangement(const Arrangement& arrangement);
    // False for a record of another form or of no groups; then nothing is set.
    static bool ReadArrangement(const QByteArray& record, Arrangement& arrangement);

private:
    bool MoveTo(Window window, int target);
    void DropEmptyGroup(int index);

    std::vector<std::vector<Window>> m_groups{1};
    int m_active = 0;
    Alignment m_alignment = Alignment::None;
};

// Window > Windows... tiling of `count` windows in `area`. Horizontally the windows
// lie in rows, one above the other, each row as wide as the area; vertically in
// columns side by side. Beyond three windows the rows (columns) are shared by two or
// more windows, as evenly as the count allows, the later rows taking the extra.
QList<QRect> TileRects(int count, const QRect& area, bool horizontally);
// Window > Windows... cascading of `count` windows in `area`: each window `step`
// lower and to the right of the one before, the last in front, all of one size that
// leaves the steps room (never less than two thirds of the area each way); when the
// steps would leave the area they start again at its top left.
QList<QRect> CascadeRects(int count, const QRect& area, int step);
