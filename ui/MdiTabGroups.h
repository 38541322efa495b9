#pragma once
// The MDI workspace of the main window: one tabbed QMdiArea per tab group, side by
// side or one above the other in a splitter. MdiGroupLayout keeps which window is in
// which group; this widget makes the areas follow it. The active group's area is
// where new windows open, and its active window is the workspace's active window.

#include "ui/MdiGroupLayout.h"

#include <QBrush>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QSplitter;

class CMdiTabGroups : public QWidget
{
    Q_OBJECT
public:
    explicit CMdiTabGroups(QWidget* parent = nullptr);
    ~CMdiTabGroups() override;

    const MdiGroupLayout& Layout() const { return m_layout; }
    // The area of the active group, and every group's area in order.
    QMdiArea* ActiveArea() const;
    QList<QMdiArea*> Areas() const { return m_areas; }
    QSplitter* Splitter() const { return m_splitter; }

    // The active window of the active group; null when the workspace is empty.
    QMdiSubWindow* ActiveSubWindow() const;
    // Every window, group by group, each group's in creation order.
    QList<QMdiSubWindow*> SubWindowList() const;
    // The widget in a new window of the active group (the caller shows and
    // activates it).
    QMdiSubWindow* AddSubWindow(QWidget* widget);
    // The window becomes the active one, and its group the active group.
    void Activate(QMdiSubWindow* window);

    // The tab menu's group items for the active window (MdiGroupLayout::AllowedItem).
    unsigned AllowedItems() const { return m_layout.AllowedItems(); }
    // The active window into a new group after its own, or into the next or previous
    // group; false when the rules do not allow it.
    bool NewGroup(MdiGroupLayout::Alignment alignment);
    bool MoveToNextGroup();
    bool MoveToPreviousGroup();

    // How a group shows its windows: as tabs, or each in a frame of its own as
    // Window > Windows... placed them.
    enum class Arrangement { Tabs, Rows, Columns, Cascade };
    Arrangement ArrangementOf(const QMdiArea* area) const;
    // Every group shows its windows, instead of as tabs, in rows one above the other
    // (horizontally) or in columns side by side, or cascaded. The group keeps that
    // arrangement for the windows that come and go; it shows tabs again when the
    // user maximises one of its windows, or when it is empty.
    void Tile(bool horizontally);
    void Cascade();

    // The workspace colour behind the windows, of every area now and later.
    void SetBackground(const QBrush& brush);

    // The alignment, the groups' shares and their windows' files (`fileOf` names the
    // file a window shows, empty for none), to come back on the next start.
    QByteArray SaveArrangement(const std::function<QString(QMdiSubWindow*)>& fileOf) const;
    // Gives the groups of a saved arrangement their shares of the area again, once
    // there are as many groups as it had.
    void ApplySizes(const QList<int>& sizes);

signals:
    // The workspace's active window changed (null: none is left).
    void subWindowActivated(QMdiSubWindow* window);
    // A group came or went, a window moved between groups, or a group's tabs came
    // back (a new tab bar to set up).
    void groupsChanged();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMdiArea* MakeArea(int index);
    int IndexOf(const QObject* area) const;
    // The active window moves into the group `target` of the layout, already changed.
    void MoveWindow(QMdiSubWindow* window, int target);
    // A tabbed area's current window fills the area, without taking the activation.
    void ShowCurrentFilled(QMdiArea* area);
    void OnAreaActivated(QMdiArea* area, QMdiSubWindow* window);
    void OnFocusChanged(QWidget* now);
    // The layout takes in windows the areas got or lost by other means (closed, or
    // added to an area directly); emptied groups go.
    void Reconcile();
    void ScheduleReconcile();
    void DropEmptyAreas();
    void SetActiveGroup(int index);
    void Announce(QMdiSubWindow* window);
    // Places the area's windows (and `joining`, not shown yet) as the arrangement
    // says, each in its own frame.
    void Arrange(QMdiArea* area, Arrangement arrangement, QMdiSubWindow* joining = nullptr);
    // The area shows its windows as tabs again, `front` (when given) the active one.
    void ShowAsTabs(QMdiArea* area, QMdiSubWindow* front);
    // An arranged area asked to maximise the window it activates (what its tabbed
    // view left behind): the window goes back to its place.
    void KeepInPlace(QMdiArea* area, QMdiSubWindow* window);
    void WatchState(QMdiSubWindow* window);
    void OnWindowMaximized(QMdiSubWindow* window);
    // Arranged groups follow windows that came or went; emptied ones show tabs.
    void RearrangeChangedAreas();

    MdiGroupLayout m_layout;
    QSplitter* m_splitter;
    QList<QMdiArea*> m_areas;
    QBrush m_background;
    // Set while the workspace moves windows itself: the areas' own activation
    // signals then tell nothing.
    int m_busy = 0;
    bool m_reconcilePending = false;
    // The window each area last made active: an area that makes it active again
    // (the program was activated again) does not take the activation from the
    // active group.
    QHash<const QMdiArea*, QPointer<QMdiSubWindow>> m_current;
    // The groups that show their windows in frames, and how many they arranged.
    struct Arranged
    {
        Arrangement arrangement = Arrangement::Tabs;
        int windows = 0;
    };
    QHash<const QMdiArea*, Arranged> m_arranged;
    QPointer<QMdiSubWindow> m_announced;
    bool m_announcedNone = false;
};
