#include "ui/AutoHideBars.h"

#include "ui/DockablePaneEx.h"
#include "ui/PaneCaptionBar.h"
#include "ui/Texts.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDockWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kSides[] = {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea,
                          Qt::BottomDockWidgetArea};
constexpr int kSlideMs = 150;
constexpr int kHoverCheckMs = 400;
// Below this the pane never had a size of its own in the window.
constexpr int kSmallestExtent = 48;

bool IsVerticalSide(int side) { return side == Qt::LeftDockWidgetArea || side == Qt::RightDockWidgetArea; }

Qt::ToolBarArea ToolBarAreaOf(int side)
{
    switch (side) {
    case Qt::LeftDockWidgetArea: return Qt::LeftToolBarArea;
    case Qt::RightDockWidgetArea: return Qt::RightToolBarArea;
    case Qt::TopDockWidgetArea: return Qt::TopToolBarArea;
    default: return Qt::BottomToolBarArea;
    }
}

QTabBar::Shape TabShapeOf(int side)
{
    switch (side) {
    case Qt::LeftDockWidgetArea: return QTabBar::RoundedWest;
    case Qt::RightDockWidgetArea: return QTabBar::RoundedEast;
    case Qt::TopDockWidgetArea: return QTabBar::RoundedNorth;
    default: return QTabBar::RoundedSouth;
    }
}

} // namespace

CAutoHideBars::CAutoHideBars(QMainWindow* window) : QObject(window), m_window(window)
{
    for (int side : kSides)
        m_bars.insert(side, MakeBar(side));

    m_hoverTimer.setInterval(kHoverCheckMs);
    connect(&m_hoverTimer, &QTimer::timeout, this, &CAutoHideBars::CheckHover);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!m_slidOut || !now)
            return;
        if (now == m_panel || m_panel->isAncestorOf(now))
            m_focused = true;
        else if (m_focused)
            SlideBack();
    });
    m_window->installEventFilter(this);
}

QFrame* CAutoHideBars::Panel()
{
    if (m_panel)
        return m_panel;
    // Made as a pane first slides out: most starts never show it.
    m_panel = new QFrame(m_window);
    m_panel->setObjectName(QStringLiteral("autoHidePanel"));
    m_panel->setFrameShape(QFrame::StyledPanel);
    m_panel->setFrameShadow(QFrame::Raised);
    m_panel->setAutoFillBackground(true);
    m_panel->setFocusPolicy(Qt::StrongFocus);
    m_panel->hide();
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // The pane's caption bar, styled as the docked panes' captions are.
    auto* captionBar = new PaneCaptionBar(m_panel);
    auto* caption = new QHBoxLayout(captionBar);
    caption->setContentsMargins(4, 1, 1, 1);
    m_panelTitle = new QLabel(captionBar);
    m_panelTitle->setObjectName(QStringLiteral("autoHidePanelTitle"));
    captionBar->SetTitle(m_panelTitle);
    caption->addWidget(m_panelTitle, 1);
    m_panelPin = new QToolButton(captionBar);
    m_panelPin->setObjectName(QStringLiteral("autoHidePanelPin"));
    m_panelPin->setAutoRaise(true);
    m_panelPin->setFocusPolicy(Qt::NoFocus);
    m_panelPin->setIcon(m_panel->style()->standardIcon(QStyle::SP_TitleBarUnshadeButton));
    m_panelPin->setIconSize(QSize(10, 10));
    caption->addWidget(m_panelPin);
    layout->addWidget(captionBar);
    connect(m_panelPin, &QToolButton::clicked, this, [this] {
        // Pinned again: the pane takes its place among the docks.
        if (CDockablePaneEx* pane = m_slidOut) {
            SlideBack();
            pane->SetAutoHide(false);
        }
    });
    m_slide = new QPropertyAnimation(m_panel, "geometry", this);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    return m_panel;
}

CAutoHideBars::~CAutoHideBars()
{
    disconnect(qApp, nullptr, this, nullptr);
    // The panel goes with the window: a content out in it goes home first.
    SlideBack();
}

QToolBar* CAutoHideBars::MakeBar(int side)
{
    auto* bar = new QToolBar(m_window);
    bar->setObjectName(QStringLiteral("autoHideBar%1").arg(side));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->toggleViewAction()->setVisible(false);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    auto* tabs = new QTabBar(bar);
    tabs->setObjectName(QStringLiteral("autoHideTabs%1").arg(side));
    tabs->setShape(TabShapeOf(side));
    tabs->setExpanding(false);
    tabs->setDrawBase(false);
    tabs->setFocusPolicy(Qt::NoFocus);
    tabs->setMouseTracking(true);
    tabs->installEventFilter(this);
    bar->addWidget(tabs);
    m_window->addToolBar(ToolBarAreaOf(side), bar);
    bar->hide();
    m_tabs.insert(side, tabs);
    return bar;
}

QTabBar* CAutoHideBars::EdgeTabs(int side) const { return m_tabs.value(side); }

void CAutoHideBars::Watch(CDockablePaneEx* pane)
{
    Watch(QList<CDockablePaneEx*>{pane});
}

void CAutoHideBars::Watch(const QList<CDockablePaneEx*>& panes)
{
    bool added = false;
    for (CDockablePaneEx* pane : panes) {
        if (!pane || m_panes.contains(pane))
            continue;
        added = true;
        m_panes << pane;
        connect(pane, &CDockablePaneEx::autoHideChanged, this,
                [this, pane](bool on) { OnAutoHideChanged(pane, on); });
        connect(pane, &QDockWidget::dockLocationChanged, this, &CAutoHideBars::Refresh);
        connect(pane, &QDockWidget::topLevelChanged, this, &CAutoHideBars::Refresh);
        connect(pane, &QWidget::windowTitleChanged, this, &CAutoHideBars::Refresh);
        pane->installEventFilter(this);
        if (pane->IsAutoHide())
            TuckAway(pane);
    }
    // One refresh for them all: each would make the edge tabs again.
    if (added)
        Refresh();
}

int CAutoHideBars::SideOf(const CDockablePaneEx* pane) const
{
    if (!pane || pane->isFloating())
        return Qt::NoDockWidgetArea;
    return m_window->dockWidgetArea(const_cast<CDockablePaneEx*>(pane));
}

void CAutoHideBars::TuckAway(CDockablePaneEx* pane)
{
    const int side = SideOf(pane);
    const int extent = IsVerticalSide(side) ? pane->width() : pane->height();
    if (extent >= kSmallestExtent)
        m_extent.insert(pane, extent);
    // A pane among tabs leaves them: the others keep their place.
    if (side != Qt::NoDockWidgetArea && !m_window->tabifiedDockWidgets(pane).isEmpty())
        m_window->addDockWidget(Qt::DockWidgetArea(side), pane);
}

void CAutoHideBars::OnAutoHideChanged(CDockablePaneEx* pane, bool on)
{
    const int side = SideOf(pane);
    if (on) {
        TuckAway(pane);
    } else {
        if (m_slidOut == pane)
            SlideBack();
        Collapse(pane, false);
        if (side != Qt::NoDockWidgetArea)
            m_window->resizeDocks({pane}, {m_extent.value(pane, IsVerticalSide(side) ? 300 : 200)},
                                  IsVerticalSide(side) ? Qt::Horizontal : Qt::Vertical);
    }
    Refresh();
}

void CAutoHideBars::Collapse(CDockablePaneEx* pane, bool collapsed)
{
    // Every change of a pane's limits makes the window lay out its docks again, and
    // that relayout may show or hide panes, which calls Refresh: limits are only
    // set when they differ, or the two would call each other for ever.
    const auto setLimits = [pane](QSize minimum, QSize maximum) {
        if (pane->minimumSize() != minimum)
            pane->setMinimumSize(minimum);
        if (pane->maximumSize() != maximum)
            pane->setMaximumSize(maximum);
    };
    const QSize unlimited(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (!collapsed) {
        // Only what this did is undone: a pane's own limits stay.
        if (m_collapsed.remove(pane))
            setLimits(QSize(0, 0), unlimited);
        return;
    }
    m_collapsed.insert(pane);
    const int side = SideOf(pane);
    // Alone on its side, the pane takes the whole side with it; beside panes in
    // sight it gives up only its own share.
    bool othersInSight = false;
    // The window's docks are its own children: a search of the whole tree below it,
    // made for every pane on every refresh, was most of the refreshes' work.
    for (QDockWidget* other : m_window->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other == pane || other->isHidden() || other->isFloating() || m_window->dockWidgetArea(other) != side)
            continue;
        auto* otherPane = qobject_cast<CDockablePaneEx*>(other);
        if (!otherPane || !otherPane->IsAutoHide())
            othersInSight = true;
    }
    const bool shrinkWidth = IsVerticalSide(side) != othersInSight;
    if (shrinkWidth)
        setLimits(QSize(0, 0), QSize(0, QWIDGETSIZE_MAX));
    else
        setLimits(QSize(0, 0), QSize(QWIDGETSIZE_MAX, 0));
}

void CAutoHideBars::Refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    m_panes.removeAll(nullptr);
    for (int side : kSides) {
        QList<CDockablePaneEx*> wanted;
        for (CDockablePaneEx* pane : std::as_const(m_panes))
            if (pane->IsAutoHide() && !pane->isHidden() && SideOf(pane) == side)
                wanted << pane;
        QTabBar* tabs = m_tabs.value(side);
        // The tabs are made again only when they would differ: a tab bar changed
        // asks the window for a relayout too.
        bool same = tabs->count() == wanted.size();
        for (int i = 0; same && i < wanted.size(); ++i)
            same = tabs->tabData(i).value<QObject*>() == wanted[i] && tabs->tabText(i) == wanted[i]->windowTitle();
        if (!same) {
            while (tabs->count() > 0)
                tabs->removeTab(tabs->count() - 1);
            for (CDockablePaneEx* pane : std::as_const(wanted)) {
                const int index = tabs->addTab(pane->windowIcon(), pane->windowTitle());
                tabs->setTabData(index, QVariant::fromValue<QObject*>(pane));
            }
        }
        QToolBar* bar = m_bars.value(side);
        if (bar->isHidden() == !wanted.isEmpty())
            bar->setVisible(!wanted.isEmpty());
    }
    for (CDockablePaneEx* pane : std::as_const(m_panes))
        Collapse(pane, pane->IsAutoHide() && SideOf(pane) != Qt::NoDockWidgetArea);
    if (m_slidOut && (!m_slidOut->IsAutoHide() || m_slidOut->isHidden()))
        SlideBack();
    m_refreshing = false;
}

QRect CAutoHideBars::PanelRect(int side, int extent) const
{
    // Over the workspace and the docks in sight, inside the edge bars.
    // Panes tucked in their edge tabs and panes tabbed behind another are parked
    // outside the window by the dock layout, so only what lies in it counts.
    const QRect window = m_window->rect();
    QRect region = m_window->centralWidget() ? m_window->centralWidget()->geometry() : window;
    for (QDockWidget* dock : m_window->findChildren<QDockWidget*>()) {
        auto* pane = qobject_cast<CDockablePaneEx*>(dock);
        if (dock->isVisible() && !dock->isFloating() && !(pane && m_collapsed.contains(pane)) &&
            window.contains(dock->geometry()) && !dock->geometry().isEmpty())
            region = region.united(dock->geometry());
    }
    if (IsVerticalSide(side)) {
        const int w = std::min(extent > 0 ? extent : region.width() / 4, region.width());
        const int x = side == Qt::LeftDockWidgetArea ? region.left() : region.right() + 1 - w;
        return QRect(x, region.top(), w, region.height());
    }
    const int h = std::min(extent > 0 ? extent : region.height() / 3, region.height());
    const int y = side == Qt::TopDockWidgetArea ? region.top() : region.bottom() + 1 - h;
    return QRect(region.left(), y, region.width(), h);
}

void CAutoHideBars::SlideOut(CDockablePaneEx* pane, bool focus)
{
    if (!pane || !pane->IsAutoHide())
        return;
    if (m_slidOut && m_slidOut != pane)
        SlideBack();
    if (!m_slidOut) {
        QWidget* content = pane->LendContent(Panel());
        if (content)
            static_cast<QVBoxLayout*>(m_panel->layout())->addWidget(content, 1);
        m_slidOut = pane;
        m_focused = false;
        m_panelTitle->setText(pane->windowTitle());
        m_panelPin->setToolTip(Text(u"ids_autohide"));
        const int side = SideOf(pane);
        const QRect target = PanelRect(side, m_extent.value(pane, 0));
        QRect start = target;
        switch (side) {
        case Qt::LeftDockWidgetArea: start.setWidth(0); break;
        case Qt::RightDockWidgetArea: start.setLeft(target.right() + 1); break;
        case Qt::TopDockWidgetArea: start.setHeight(0); break;
        default: start.setTop(target.bottom() + 1); break;
        }
        m_panel->setGeometry(start);
        m_panel->show();
        m_panel->raise();
        m_slide->stop();
        m_slide->setStartValue(start);
        m_slide->setEndValue(target);
        m_slide->start();
        m_hoverTimer.start();
    }
    if (focus) {
        m_focused = true;
        QWidget* content = pane->Content();
        if (content && content->focusPolicy() != Qt::NoFocus)
            content->setFocus(Qt::MouseFocusReason);
        if (!m_panel->isAncestorOf(QApplication::focusWidget()))
            m_panel->setFocus(Qt::MouseFocusReason);
    }
}

void CAutoHideBars::SlideBack()
{
    CDockablePaneEx* pane = m_slidOut;
    if (!pane)
        return;
    m_slidOut = nullptr;
    m_focused = false;
    m_hoverTimer.stop();
    m_slide->stop();
    m_panel->hide();
    pane->TakeBackContent();
}

void CAutoHideBars::CheckHover()
{
    if (!m_slidOut || m_focused)
        return;
    const QPoint cursor = QCursor::pos();
    const QRect panel(m_panel->mapToGlobal(QPoint(0, 0)), m_panel->size());
    const QTabBar* tabs = m_tabs.value(SideOf(m_slidOut));
    const QRect tab = tabs ? QRect(tabs->mapToGlobal(QPoint(0, 0)), tabs->size()) : QRect();
    if (panel.contains(cursor) || tab.contains(cursor))
        return;
    SlideBack();
}

bool CAutoHideBars::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* tabs = qobject_cast<QTabBar*>(watched); tabs && m_tabs.key(tabs, 0) != 0) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            const int index = tabs->tabAt(at);
            auto* pane = index >= 0 ? qobject_cast<CDockablePaneEx*>(tabs->tabData(index).value<QObject*>()) : nullptr;
            if (pane)
                SlideOut(pane, type == QEvent::MouseButtonPress);
            // The tab only stands for the pane: a press chooses nothing.
            return type == QEvent::MouseButtonPress;
        }
    } else if (watched == m_window) {
        if (event->type() == QEvent::Resize && m_slidOut)
            m_panel->setGeometry(PanelRect(SideOf(m_slidOut), m_extent.value(m_slidOut, 0)));
    } else if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        // A pane shown or hidden by its command takes its tab along.
        if (qobject_cast<CDockablePaneEx*>(watched) && !static_cast<QWidget*>(watched)->isWindow())
            Refresh();
    }
    return QObject::eventFilter(watched, event);
}
