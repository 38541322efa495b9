/*
 * Ties the browse view to an MDI child window and to the main window's record of open browse
 * windows. The constructor enters the frame in that record before it makes the view, and the
 * destructor takes it out again before the view is deleted, so lookups through CurrentBrowseFrame
 * do not reach a half-destroyed window. Changes of activation arrive from the enclosing subwindow,
 * which is followed from the moment the frame gets a parent, and are passed on to the main window.
 */
#include "browse/BrowseFrame.h"

#include "browse/DetachPanes.h"
#include "browse/BrowseHost.h"
#include "browse/BrowseView.h"
#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "ui/MdiChildFrame.h"
#include "view/WindowHost.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <utility>

namespace {

constexpr unsigned kBrowseFrameIcon = 131;

} // namespace

CBrowseFrame* CurrentBrowseFrame()
{
    BrowseWindows* windows = RegisteredBrowseWindows();
    // The cast accepts null, so a browser that is closed gives null here without a test of its
    // own.
    return windows ? qobject_cast<CBrowseFrame*>(windows->browser.data()) : nullptr;
}

CBrowseView* CurrentBrowseView()
{
    CBrowseFrame* frame = CurrentBrowseFrame();
    return frame ? frame->View() : nullptr;
}

void StopThumbnailWorkerAtExit()
{
    if (CBrowseView* view = CurrentBrowseView())
        view->StopThumbnails();
}

bool ShowBrowseFrame()
{
    if (CBrowseFrame* frame = CurrentBrowseFrame()) {
        frame->Activate();
        return true;
    }
    WindowHost* host = MainWindowHost();
    // Without a main window nothing is made, and the cast of null below makes the result false.
    QWidget* frame = host ? host->CreateChildFrame(&CBrowseFrame::CreateObject, kBrowseFrameIcon, true) : nullptr;
    return qobject_cast<CBrowseFrame*>(frame) != nullptr;
}

CBrowseFrame::CBrowseFrame()
{
    // The main window's browse windows know it from the start.
    if (BrowseWindows* windows = RegisteredBrowseWindows())
        windows->browser = this;
    setWindowTitle(parlo_string(QStringLiteral("ids_browse")));
    BrowseHost* host = RegisteredBrowseHost();
    // Without a host (no main frame) the window keeps defaults of its own.
    BrowseState& browsing = host ? host->Browsing() : m_unhosted;
    m_view = new CBrowseView(host && host->ReadsTelescopeFiles(), browsing, this);
}

// The view is deleted in the body because m_unhosted, which it was given when there was no host,
// is still alive here. m_view is already null while the view's destructor runs.
CBrowseFrame::~CBrowseFrame()
{
    // Nothing finds the window or its view from here on.
    if (BrowseWindows* windows = RegisteredBrowseWindows(); windows && windows->browser == this)
        windows->browser = nullptr;
    // The view goes first: it stops the worker and empties the list.
    delete std::exchange(m_view, nullptr);
    if (QWidget* main = HostMainWindow())
        PostMessage(main, wm::ChildFrameDestroyed);
}

void CBrowseFrame::Activate()
{
    // Outside an MDI subwindow there is nothing to activate and the call does nothing.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub)
        sub->mdiArea()->setActiveSubWindow(sub);
}

LRESULT CBrowseFrame::OnMessage(Message& m)
{
    switch (m.id) {
    case WM_CLOSE:
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
        return 0;
    default:
        return 0;
    }
}

bool CBrowseFrame::event(QEvent* e)
{
    // Being put into a subwindow changes the parent, so this is the moment to start following the
    // new one.
    if (e->type() == QEvent::ParentChange)
        WatchSubWindow();
    return MessageReceiver<QWidget>::event(e);
}

void CBrowseFrame::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // No layout manages the view, so it is fitted by hand; it is null while the frame is being
    // built or destroyed.
    if (m_view)
        m_view->setGeometry(rect());
}

void CBrowseFrame::closeEvent(QCloseEvent* e)
{
    e->accept();
}

void CBrowseFrame::WatchSubWindow()
{
    // Repeated reports of the same state are dropped, so the main window hears of real changes
    // only.
    FollowMdiSubWindow(this, m_subWindow, [this](bool active) {
        if (active != m_active)
            OnMdiActivate(active);
    });
}

void CBrowseFrame::OnMdiActivate(bool active)
{
    // Set before the message goes out, so that IsActiveFrame already gives the new state to
    // whoever handles it.
    m_active = active;
    if (active) {
        CloseImageCountDialogs();
        DetachPanesFromActiveView();
    }
    if (QWidget* main = HostMainWindow())
        SendMessage(main, wm::StatusLayoutBrowse, active ? 1 : 0);
    if (m_view)
        m_view->viewport()->update();
}
