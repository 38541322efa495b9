#include "ui/MdiTabGroups.h"

#include <QApplication>
#include <QChildEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QVariant>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using Alignment = MdiGroupLayout::Alignment;

namespace {
constexpr char kTiledRect[] = "norvaneTiledRect";
}

CMdiTabGroups::CMdiTabGroups(QWidget* parent) : QWidget(parent), m_splitter(new QSplitter(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
    m_splitter->setChildrenCollapsible(false);
    MakeArea(0);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
}

CMdiTabGroups::~CMdiTabGroups()
{
    // The areas close their windows as they go; nobody listens any more.
    for (QMdiArea* area : std::as_const(m_areas))
        area->disconnect(this);
    disconnect(qApp, nullptr, this, nullptr);
}

QMdiArea* CMdiTabGroups::MakeArea(int index)
{
    auto* area = new QMdiArea;
    area->setViewMode(QMdiArea::TabbedView);
    area->setTabsClosable(true);
    area->setTabsMovable(true);
    if (m_background.style() != Qt::NoBrush)
        area->setBackground(m_background);
    area->viewport()->installEventFilter(this);
    connect(area, &QMdiArea::subWindowActivated, this,
            [this, area](QMdiSubWindow* window) { OnAreaActivated(area, window); });
    m_areas.insert(index, area);
    m_splitter->insertWidget(index, area);
    return area;
}

int CMdiTabGroups::IndexOf(const QObject* area) const
{
    for (int i = 0; i < m_areas.size(); ++i)
        if (m_areas[i] == area)
            return i;
    return -1;
}

QMdiArea* CMdiTabGroups::ActiveArea() const { return m_areas.value(m_layout.ActiveGroup(), m_areas.first()); }

QMdiSubWindow* CMdiTabGroups::ActiveSubWindow() const
{
    // The area reports no active window while another top-level window is active
    // (a dialog, another program); the window it would activate is still the one.
    return ActiveArea()->currentSubWindow();
}

QList<QMdiSubWindow*> CMdiTabGroups::SubWindowList() const
{
    QList<QMdiSubWindow*> windows;
    for (const QMdiArea* area : m_areas)
        windows << area->subWindowList();
    return windows;
}

QMdiSubWindow* CMdiTabGroups::AddSubWindow(QWidget* widget)
{
    QMdiArea* area = ActiveArea();
    QMdiSubWindow* window = area->addSubWindow(widget);
    m_layout.Add(window, m_layout.ActiveGroup());
    WatchState(window);
    // In an arranged group the new window takes its place among the others before
    // it shows: the area alone would give it the size of its empty frame.
    if (const Arrangement arrangement = ArrangementOf(area); arrangement != Arrangement::Tabs)
        Arrange(area, arrangement, window);
    return window;
}

void CMdiTabGroups::Activate(QMdiSubWindow* window)
{
    const int index = window ? IndexOf(window->mdiArea()) : -1;
    if (index < 0)
        return;
    const bool otherGroup = index != m_layout.ActiveGroup();
    ++m_busy;
    m_areas[index]->setActiveSubWindow(window);
    --m_busy;
    KeepInPlace(m_areas[index], window);
    m_current[m_areas[index]] = window;
    m_layout.SetActiveGroup(index);
    // The area gives the focus only to a window it did not have active yet.
    if (otherGroup && !window->isAncestorOf(QApplication::focusWidget()))
        window->setFocus(Qt::OtherFocusReason);
    Announce(window);
}

void CMdiTabGroups::SetActiveGroup(int index)
{
    if (index < 0 || index >= m_areas.size())
        return;
    QMdiArea* area = m_areas[index];
    QMdiSubWindow* window = area->activeSubWindow() ? area->activeSubWindow() : area->currentSubWindow();
    if (!window && !area->subWindowList().isEmpty())
        window = area->subWindowList().constLast();
    if (window) {
        Activate(window);
        return;
    }
    m_layout.SetActiveGroup(index);
    Announce(nullptr);
}

void CMdiTabGroups::Announce(QMdiSubWindow* window)
{
    // A window gone since it was announced leaves a null pointer, not a null
    // announcement: the workspace becoming empty is still told.
    if (window ? m_announced == window : m_announcedNone)
        return;
    m_announced = window;
    m_announcedNone = window == nullptr;
    emit subWindowActivated(window);
}

void CMdiTabGroups::ShowCurrentFilled(QMdiArea* area)
{
    // A tabbed area maximizes a window only as it takes over from a maximized one;
    // the window that follows one taken out of the area keeps its small frame, and
    // the other windows' frames show instead of a picture.
    if (area->viewMode() != QMdiArea::TabbedView)
        return;
    QMdiSubWindow* current = area->currentSubWindow();
    if (!current || current->isHidden()) {
        current = nullptr;
        for (QMdiSubWindow* window : area->subWindowList(QMdiArea::ActivationHistoryOrder))
            if (!window->isHidden())
                current = window;
    }
    if (!current || current->isMaximized())
        return;
    // Maximizing activates the window in its area and gives it the focus; the
    // caller gives both back where they belong.
    ++m_busy;
    area->setActiveSubWindow(current);
    current->showMaximized();
    --m_busy;
    m_current[area] = current;
}

void CMdiTabGroups::OnAreaActivated(QMdiArea* area, QMdiSubWindow* window)
{
    if (m_busy)
        return;
    const int index = IndexOf(area);
    if (index < 0)
        return;
    if (window && m_layout.GroupOf(window) < 0) {
        // Added to the area directly: it joins that area's group.
        m_layout.Add(window, index);
    }
    if (window) {
        WatchState(window);
        KeepInPlace(area, window);
    }
    // The window a tabbed area makes active fills it, whatever frame it had.
    if (window && window->isVisible() && !window->isMaximized() && area->viewMode() == QMdiArea::TabbedView) {
        ++m_busy;
        window->showMaximized();
        --m_busy;
    }
    const bool sameAsBefore = window && m_current.value(area) == window;
    if (window)
        m_current[area] = window;
    if (index == m_layout.ActiveGroup()) {
        Announce(window);
        return;
    }
    // Another group's area made a window active: a tab chosen there, or a window
    // given the focus. An area that only took back its own window again (the
    // program activated again) leaves the active group as it is.
    if (window && (!sameAsBefore || window->isAncestorOf(QApplication::focusWidget()))) {
        m_layout.SetActiveGroup(index);
        Announce(window);
    }
}

void CMdiTabGroups::OnFocusChanged(QWidget* now)
{
    if (m_busy || !now || !isAncestorOf(now))
        return;
    for (QWidget* w = now; w && w != this; w = w->parentWidget()) {
        const int index = IndexOf(w);
        if (index < 0)
            continue;
        if (index != m_layout.ActiveGroup())
            SetActiveGroup(index);
        return;
    }
}

bool CMdiTabGroups::event(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::WindowActivate && type != QEvent::WindowDeactivate)
        return QWidget::event(event);
    // The main window was activated or deactivated (a menu or a dialog came and
    // went). Each area then takes back or lets go of its own window, the last one
    // with the keyboard focus: that says nothing about which group the user works
    // in, so the active group stays and its window gets the focus back.
    ++m_busy;
    const bool handled = QWidget::event(event);
    --m_busy;
    QWidget* focusChild = window()->focusWidget();
    if (type == QEvent::WindowActivate)
        if (QMdiSubWindow* child = m_current.value(ActiveArea()); child && child->mdiArea() == ActiveArea()) {
            ++m_busy;
            ActiveArea()->setActiveSubWindow(child);
            --m_busy;
            // Only focus the areas moved is taken back: a pane or a bar keeps it.
            if (focusChild && isAncestorOf(focusChild) && focusChild != child && !child->isAncestorOf(focusChild))
                child->setFocus(Qt::ActiveWindowFocusReason);
        }
    return handled;
}

bool CMdiTabGroups::eventFilter(QObject* watched, QEvent* event)
{
    // A window came to or left an area's viewport (closed, moved or added directly).
    if ((event->type() == QEvent::ChildRemoved || event->type() == QEvent::ChildAdded) &&
        qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child()))
        ScheduleReconcile();
    // A group's share of the splitter changed: its maximized window follows the
    // whole viewport (the area alone leaves it where the old size put it).
    if (event->type() == QEvent::Resize)
        for (QMdiArea* area : m_areas)
            if (area->viewport() == watched && area->viewMode() == QMdiArea::TabbedView)
                if (QMdiSubWindow* current = area->currentSubWindow();
                    current && current->isMaximized() && current->geometry() != area->viewport()->rect())
                    QTimer::singleShot(0, current, [this, area, current] {
                        if (!current->isMaximized() || current->mdiArea() != area ||
                            current->geometry() == area->viewport()->rect())
                            return;
                        ++m_busy;
                        current->showNormal();
                        current->showMaximized();
                        --m_busy;
                    });
    return QWidget::eventFilter(watched, event);
}

void CMdiTabGroups::ScheduleReconcile()
{
    if (m_reconcilePending)
        return;
    m_reconcilePending = true;
    QTimer::singleShot(0, this, [this] {
        m_reconcilePending = false;
        Reconcile();
    });
}

void CMdiTabGroups::Reconcile()
{
    if (m_busy)
        return;
    const int activeBefore = m_layout.ActiveGroup();
    const QMdiArea* activeArea = ActiveArea();
    bool groupsWent = false;
    for (int g = 0; g < m_areas.size(); ++g) {
        const QList<QMdiSubWindow*> present = m_areas[g]->subWindowList();
        for (QMdiSubWindow* window : present)
            if (m_layout.GroupOf(window) < 0)
                m_layout.Add(window, g);
    }
    // A window closed, or is closing while its deletion waits, leaves its group.
    for (int g = m_layout.GroupCount() - 1; g >= 0; --g) {
        const QList<QMdiSubWindow*> present = m_areas[g]->subWindowList();
        const std::vector<MdiGroupLayout::Window> listed = m_layout.Group(g);
        for (MdiGroupLayout::Window id : listed) {
            const bool there = std::any_of(present.begin(), present.end(), [id](const QMdiSubWindow* w) {
                return w == id && !w->isHidden();
            });
            if (!there && m_layout.Remove(id))
                groupsWent = true;
        }
    }
    if (!groupsWent) {
        RearrangeChangedAreas();
        return;
    }
    DropEmptyAreas();
    RearrangeChangedAreas();
    // Closing the last window of the active group makes the next group active.
    if (ActiveArea() != activeArea || m_layout.ActiveGroup() != activeBefore)
        SetActiveGroup(m_layout.ActiveGroup());
    emit groupsChanged();
}

void CMdiTabGroups::DropEmptyAreas()
{
    // The layout dropped the groups that emptied; their areas go the same way.
    while (m_areas.size() > m_layout.GroupCount()) {
        int empty = -1;
        for (int i = 0; i < m_areas.size() && empty < 0; ++i) {
            const QList<QMdiSubWindow*> windows = m_areas[i]->subWindowList();
            if (std::none_of(windows.begin(), windows.end(), [](const QMdiSubWindow* w) { return !w->isHidden(); }))
                empty = i;
        }
        if (empty < 0)
            empty = m_areas.size() - 1;
        QMdiArea* area = m_areas.takeAt(empty);
        m_current.remove(area);
        m_arranged.remove(area);
        area->disconnect(this);
        area->viewport()->removeEventFilter(this);
        area->hide();
        area->deleteLater();
    }
    if (m_layout.GroupAlignment() == Alignment::None)
        m_splitter->setOrientation(Qt::Horizontal);
}

void CMdiTabGroups::MoveWindow(QMdiSubWindow* window, int target)
{
    QMdiArea* from = window->mdiArea();
    QMdiArea* to = m_areas[target];
    ++m_busy;
    const bool deleteOnClose = window->testAttribute(Qt::WA_DeleteOnClose);
    from->removeSubWindow(window);
    ShowCurrentFilled(from);
    to->addSubWindow(window);
    window->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
    if (const Arrangement arrangement = ArrangementOf(to); arrangement != Arrangement::Tabs) {
        // An arranged group places it among its windows.
        Arrange(to, arrangement, window);
        window->show();
    } else {
        window->show();
        // A window taken out of its area keeps its maximized state but loses the
        // maximized mode of its frame, which holds it to its area's size: the
        // area's next resize would leave it behind, no longer maximized. Restored
        // and maximized again, it takes that mode in its new area, and a window
        // from an arranged group fills its tab.
        if (window->isMaximized())
            window->showNormal();
        window->showMaximized();
    }
    to->setActiveSubWindow(window);
    --m_busy;
    m_current[to] = window;
    // The group it left may now be empty: it goes.
    DropEmptyAreas();
    window->setFocus(Qt::OtherFocusReason);
    Announce(window);
    emit groupsChanged();
}

bool CMdiTabGroups::NewGroup(Alignment alignment)
{
    Reconcile();
    QMdiSubWindow* window = ActiveSubWindow();
    if (!window || !m_layout.NewGroup(window, alignment))
        return false;
    const int index = m_layout.ActiveGroup();
    // Vertical groups stand side by side, horizontal ones one above the other.
    m_splitter->setOrientation(alignment == Alignment::Vertical ? Qt::Horizontal : Qt::Vertical);
    MakeArea(index);
    MoveWindow(window, index);
    // The new group shares the space evenly with the others.
    const int total = m_splitter->orientation() == Qt::Horizontal ? m_splitter->width() : m_splitter->height();
    m_splitter->setSizes(QList<int>(m_areas.size(), std::max(1, total / int(m_areas.size()))));
    return true;
}

bool CMdiTabGroups::MoveToNextGroup()
{
    Reconcile();
    QMdiSubWindow* window = ActiveSubWindow();
    const int from = m_layout.GroupOf(window);
    if (!window || !m_layout.MoveToNext(window))
        return false;
    MoveWindow(window, from + 1);
    return true;
}

bool CMdiTabGroups::MoveToPreviousGroup()
{
    Reconcile();
    QMdiSubWindow* window = ActiveSubWindow();
    const int from = m_layout.GroupOf(window);
    if (!window || !m_layout.MoveToPrevious(window))
        return false;
    MoveWindow(window, from - 1);
    return true;
}

CMdiTabGroups::Arrangement CMdiTabGroups::ArrangementOf(const QMdiArea* area) const
{
    return m_arranged.value(area).arrangement;
}

void CMdiTabGroups::Tile(bool horizontally)
{
    for (QMdiArea* area : std::as_const(m_areas))
        Arrange(area, horizontally ? Arrangement::Rows : Arrangement::Columns);
}

void CMdiTabGroups::Cascade()
{
    for (QMdiArea* area : std::as_const(m_areas))
        Arrange(area, Arrangement::Cascade);
}

void CMdiTabGroups::Arrange(QMdiArea* area, Arrangement arrangement, QMdiSubWindow* joining)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : area->subWindowList())
        if (!window->isHidden() || window == joining)
            windows << window;
    const bool fromTabs = area->viewMode() == QMdiArea::TabbedView;
    ++m_busy;
    // Arranged windows keep their frames when activated.
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    area->setViewMode(QMdiArea::SubWindowView);
    m_arranged[area] = {arrangement, int(windows.size())};
    const QRect space = area->viewport()->rect();
    QList<QRect> rects;
    if (arrangement == Arrangement::Cascade) {
        // The active window in front, a title bar's height below the others.
        if (QMdiSubWindow* active = joining ? joining : area->currentSubWindow(); active && windows.removeOne(active))
            windows << active;
        int step = 0;
        if (!windows.isEmpty()) {
            QStyleOptionTitleBar option;
            option.initFrom(windows.front());
            step = windows.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, windows.front());
        }
        rects = CascadeRects(int(windows.size()), space, step);
    } else {
        rects = TileRects(int(windows.size()), space, arrangement == Arrangement::Rows);
    }
    for (int i = 0; i < rects.size(); ++i) {
        QMdiSubWindow* window = windows[i];
        // A window the tabbed area showed filled keeps the frame it had there,
        // without a title bar, until its state changes: it is maximized first so
        // that restoring it lays out its frame again.
        if (window != joining && fromTabs && !window->isMaximized())
            window->showMaximized();
        if (window->isMaximized() || window->isMinimized())
            window->showNormal();
        window->setGeometry(rects[i]);
        window->setProperty(kTiledRect, rects[i]);
        if (arrangement == Arrangement::Cascade)
            window->raise();
        WatchState(window);
    }
    --m_busy;
}

void CMdiTabGroups::KeepInPlace(QMdiArea* area, QMdiSubWindow* window)
{
    // Where Tile put the window: the area's next activation of it keeps it there,
    // although the tabbed view it left asks the area to maximize the window it
    // activates (and under the menu bar a maximized window shows no title bar).
    if (ArrangementOf(area) == Arrangement::Tabs)
        return;
    const QVariant placed = window->property(kTiledRect);
    if (!placed.isValid())
        return;
    window->setProperty(kTiledRect, QVariant());
    if (window->isMaximized()) {
        ++m_busy;
        window->showNormal();
        window->setGeometry(placed.toRect());
        --m_busy;
    }
}

void CMdiTabGroups::WatchState(QMdiSubWindow* window)
{
    if (window->property("norvaneStateWatched").toBool())
        return;
    window->setProperty("norvaneStateWatched", true);
    connect(window, &QMdiSubWindow::windowStateChanged, this,
            [this, window](Qt::WindowStates before, Qt::WindowStates now) {
                if ((now & Qt::WindowMaximized) && !(before & Qt::WindowMaximized))
                    OnWindowMaximized(window);
            });
}

void CMdiTabGroups::OnWindowMaximized(QMdiSubWindow* window)
{
    // Seen once the area is done activating: a window it maximized on its own
    // accord is back in its place by then (KeepInPlace), one the user maximized
    // (its button, its title bar, its menu) still is maximized.
    QTimer::singleShot(0, window, [this, window] {
        QMdiArea* area = window->mdiArea();
        if (m_busy || !area || IndexOf(area) < 0 || !window->isMaximized() || window->isHidden() ||
            ArrangementOf(area) == Arrangement::Tabs)
            return;
        ShowAsTabs(area, window);
    });
}

void CMdiTabGroups::ShowAsTabs(QMdiArea* area, QMdiSubWindow* front)
{
    m_arranged.remove(area);
    ++m_busy;
    for (QMdiSubWindow* window : area->subWindowList())
        window->setProperty(kTiledRect, QVariant());
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, false);
    area->setViewMode(QMdiArea::TabbedView);
    if (front)
        area->setActiveSubWindow(front);
    --m_busy;
    ShowCurrentFilled(area);
    if (front)
        Activate(front);
    // The group has a new tab bar.
    emit groupsChanged();
}

void CMdiTabGroups::RearrangeChangedAreas()
{
    for (QMdiArea* area : std::as_const(m_areas)) {
        const Arranged arranged = m_arranged.value(area);
        if (arranged.arrangement == Arrangement::Tabs)
            continue;
        const QList<QMdiSubWindow*> windows = area->subWindowList();
        const int shown = int(std::count_if(windows.begin(), windows.end(),
                                            [](const QMdiSubWindow* w) { return !w->isHidden(); }));
        if (shown == 0)
            ShowAsTabs(area, nullptr);
        else if (shown != arranged.windows)
            Arrange(area, arranged.arrangement);
    }
}

void CMdiTabGroups::SetBackground(const QBrush& brush)
{
    m_background = brush;
    for (QMdiArea* area : std::as_const(m_areas))
        area->setBackground(brush);
}

QByteArray CMdiTabGroups::SaveArrangement(const std::function<QString(QMdiSubWindow*)>& fileOf) const
{
    MdiGroupLayout::Arrangement arrangement;
    arrangement.alignment = m_layout.GroupAlignment();
    arrangement.sizes = m_splitter->sizes();
    for (const QMdiArea* area : m_areas) {
        QStringList files;
        for (QMdiSubWindow* window : area->subWindowList()) {
            const QString file = fileOf ? fileOf(window) : QString();
            if (!file.isEmpty() && !window->isHidden())
                files << file;
        }
        arrangement.files << files;
    }
    return MdiGroupLayout::SaveArrangement(arrangement);
}

void CMdiTabGroups::ApplySizes(const QList<int>& sizes)
{
    if (sizes.size() == m_areas.size())
        m_splitter->setSizes(sizes);
}
