#pragma once
// Auto-hidden docking panes of a main window: each is a tab on the window's edge on
// the side it was docked. Hovering over the tab slides the pane out over the window
// and it slides back once the mouse has left it; a click slides it out with the
// keyboard focus, and it slides back when the focus goes elsewhere. While auto-
// hidden a pane keeps its place among the docks, shrunk to nothing, so that the
// window's saved layout still knows its side.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

class CDockablePaneEx;
class QFrame;
class QLabel;
class QMainWindow;
class QPropertyAnimation;
class QTabBar;
class QToolBar;
class QToolButton;

class CAutoHideBars : public QObject
{
    Q_OBJECT
public:
    explicit CAutoHideBars(QMainWindow* window);
    ~CAutoHideBars() override;

    // The pane's auto hide shows as an edge tab from now on.
    void Watch(CDockablePaneEx* pane);
    void Watch(const QList<CDockablePaneEx*>& panes);
    // The tabs and the panes' places again (after the window's layout was restored).
    void Refresh();

    // The edge tabs of a side (Qt::LeftDockWidgetArea ...); empty bars are hidden.
    QTabBar* EdgeTabs(int side) const;
    // The pane slid out now, or null; the panel it shows in.
    CDockablePaneEx* SlidOutPane() const { return m_slidOut; }
    QFrame* Panel();
    // Slides an auto-hidden pane out (with the focus when `focus`), or the one that
    // is out back in.
    void SlideOut(CDockablePaneEx* pane, bool focus);
    void SlideBack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolBar* MakeBar(int side);
    void Collapse(CDockablePaneEx* pane, bool collapsed);
    // Where the panel of a pane on `side` lies when out, in the window's coordinates.
    QRect PanelRect(int side, int extent) const;
    int SideOf(const CDockablePaneEx* pane) const;
    // An auto-hidden pane keeps the size it had and leaves the tabs it was among.
    void TuckAway(CDockablePaneEx* pane);
    void OnAutoHideChanged(CDockablePaneEx* pane, bool on);
    // Slides back a pane out by hovering when neither the mouse nor the focus is on
    // it or its tab any more.
    void CheckHover();

    QMainWindow* m_window;
    QList<QPointer<CDockablePaneEx>> m_panes;
    QHash<int, QToolBar*> m_bars;
    QHash<int, QTabBar*> m_tabs;
    // The size a pane had in the window before it was auto-hidden: the panel takes
    // it, and so does the pane when pinned again.
    QHash<const CDockablePaneEx*, int> m_extent;
    // The panes shrunk to nothing by auto hide.
    QSet<const CDockablePaneEx*> m_collapsed;
    QFrame* m_panel = nullptr;
    QLabel* m_panelTitle = nullptr;
    QToolButton* m_panelPin = nullptr;
    QPropertyAnimation* m_slide = nullptr;
    QPointer<CDockablePaneEx> m_slidOut;
    bool m_focused = false;
    QTimer m_hoverTimer;
    bool m_refreshing = false;
};
