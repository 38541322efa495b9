#include "browse/BrowseFrame.h"

#include "browse/DetachPanes.h"
#include "browse/BrowseView.h"
#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "ui/MdiChildFrame.h"
#include "view/WindowHost.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

constexpr unsigned kBrowseFrameIcon = 131;
CBrowseFrame* g_frame = nullptr;
CBrowseView* g_view = nullptr;

} // namespace

CBrowseFrame* CurrentBrowseFrame()
{
    return g_frame;
}

CBrowseView* CurrentBrowseView()
{
    return g_view;
}

bool ShowBrowseFrame()
{
    if (g_frame) {
        g_frame->Activate();
        return true;
    }
    WindowHost* host = MainWindowHost();
    QWidget* frame = host ? host->CreateChildFrame(&CBrowseFrame::CreateObject, kBrowseFrameIcon, true) : nullptr;
    return qobject_cast<CBrowseFrame*>(frame) != nullptr;
}

CBrowseFrame::CBrowseFrame()
{
    g_frame = this;
    setWindowTitle(parlo_string(QStringLiteral("ids_browse")));
    m_view = new CBrowseView(this);
    g_view = m_view;
}

CBrowseFrame::~CBrowseFrame()
{
    if (g_frame == this)
        g_frame = nullptr;
    if (g_view == m_view)
        g_view = nullptr;
    // The view goes first: it stops the worker and empties the list.
    delete m_view;
    if (QWidget* main = HostMainWindow())
        PostMessage(main, wm::ChildFrameDestroyed);
}

void CBrowseFrame::Activate()
{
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
    if (e->type() == QEvent::ParentChange)
        WatchSubWindow();
    return MessageReceiver<QWidget>::event(e);
}

void CBrowseFrame::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_view)
        m_view->setGeometry(rect());
}

void CBrowseFrame::closeEvent(QCloseEvent* e)
{
    e->accept();
}

void CBrowseFrame::WatchSubWindow()
{
    FollowMdiSubWindow(this, m_subWindow, [this](bool active) {
        if (active != m_active)
            OnMdiActivate(active);
    });
}

void CBrowseFrame::OnMdiActivate(bool active)
{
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
