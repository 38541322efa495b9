/*
 * Hosts a compare view in an MDI child window, opens such windows and ties them to the events of
 * the other views. OpenCompareWindow has the host create the frame, whose constructor makes the
 * view, and only then hands over the cells. InstallCompareHooks gives the Compare command to views
 * as they are made, so it must run before the first of them.
 */
#include "browse/CompareFrame.h"

#include "browse/DetachPanes.h"
#include "browse/CompareDlg.h"
#include "browse/CompareView.h"
#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "res/CommandIds.h"
#include "view/ScopeView.h"
#include "view/ViewCommandContext.h"
#include "view/ViewEvents.h"
#include "ui/MdiChildFrame.h"
#include "view/WindowHost.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace {

bool CompareFrameIsActiveTab(const QWidget* widget)
{
    // Climbs from the parent to the nearest MDI sub window; a widget outside one counts as
    // inactive.
    const QMdiSubWindow* sub = nullptr;
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w && !sub; w = w->parentWidget())
        sub = qobject_cast<QMdiSubWindow*>(w);
    return sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub;
}

} // namespace

CCompareFrame::CCompareFrame(const ProgramSettings& settings)
{
    setWindowTitle(parlo_string(QStringLiteral("ids_compare")));
    m_view = new CCompareView(settings, this);
    // The tab menu's Close and Close All But This, as for the other child windows.
    OnCommand(ID_MDI_CLOSE, [this] { SendMessage(this, WM_CLOSE); });
    OnCommand(ID_MDI_CLOSE_ALL_BUT_THIS, [this] {
        if (QWidget* main = HostMainWindow())
            SendMessage(main, wm::CloseAllChildrenBut, WPARAM(this));
    });
}

CCompareFrame::~CCompareFrame()
{
    // Posted rather than sent, so that the main window handles it after the destruction, not in
    // the middle of it.
    if (QWidget* main = HostMainWindow())
        PostMessage(main, wm::ChildFrameDestroyed);
    // Deleted here rather than left to QWidget's destructor, so the view goes while its parent is
    // still a CCompareFrame.
    delete m_view;
    m_view = nullptr;
}

LRESULT CCompareFrame::OnMessage(Message& m)
{
    if (m.id == WM_CLOSE) {
        CloseMdiChild(this);
    }
    return 0;
}

bool CCompareFrame::event(QEvent* e)
{
    // The frame is made before it is placed in a sub window, so the change of parent is the moment
    // to start following one.
    if (e->type() == QEvent::ParentChange)
        WatchSubWindow();
    return MessageReceiver<QWidget>::event(e);
}

void CCompareFrame::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_view)
        m_view->setGeometry(rect());
}

void CCompareFrame::WatchSubWindow()
{
    // Repeated reports of the same state are dropped, so the status layout message goes out only
    // on a real change.
    FollowMdiSubWindow(this, m_subWindow, [this](bool active) {
        if (active != m_active)
            OnMdiActivate(active);
    });
}

void CCompareFrame::OnMdiActivate(bool active)
{
    m_active = active;
    if (active) {
        CloseImageCountDialogs();
        if (m_view) {
            const CompareZoom zoom = m_view->Zoom();
            // The shared zoom display takes over this view's zoom as a fraction, numerator and
            // denominator.
            emit ViewEvents::Instance().zoomShown(unsigned(zoom.num), unsigned(zoom.den));
        }
    }
    if (QWidget* main = HostMainWindow())
        SendMessage(main, wm::StatusLayoutCompare, active ? 1 : 0);
    if (m_view)
        m_view->viewport()->update();
}

CCompareFrame* ActiveCompareFrame()
{
    // The constructor makes the frame its view's parent, so each view's parent leads back to the
    // frame.
    for (CCompareView* view : CompareViews())
        if (auto* frame = qobject_cast<CCompareFrame*>(view->parentWidget()); frame && frame->IsActiveFrame())
            return frame;
    return nullptr;
}

CCompareFrame* OpenCompareWindow(CompareCells& cells)
{
    WindowHost* host = MainWindowHost();
    QWidget* made = host ? host->CreateChildFrame([host] { return new CCompareFrame(host->Settings()); },
                                                  kCompareFrameResource, true)
                         : nullptr;
    // A missing host and a failed creation both end as null here, and the cells are then left
    // unused.
    auto* frame = qobject_cast<CCompareFrame*>(made);
    if (!frame)
        return nullptr;
    frame->View()->SetViews(cells);
    return frame;
}

void InstallCompareHooks()
{
    ViewEvents& events = ViewEvents::Instance();
    events.Listen("compare: other views", &ViewEvents::otherViewsRefresh, [](CScopeView*) {
        for (CCompareView* view : CompareViews())
            view->viewport()->update();
    });
    events.Listen("compare: live", &ViewEvents::livePainted, [](CScopeView* live) {
        CCompareView* compare = LiveCompareView();
        // Live pictures arrive continually, so a compare window in a background tab is not
        // refreshed for them.
        if (!compare || !CompareFrameIsActiveTab(compare))
            return;
        for (const CompareCell& cell : compare->Cells())
            if (cell.view == live) {
                // The call covers the live cells together, so the first match ends the loop.
                compare->RefreshLiveCells();
                return;
            }
    });
    // Image and live windows made later answer View > Compare.
    DeclareCommandHandlers(ID_VIEW_COMPARE, ID_VIEW_COMPARE);
    events.Listen("compare: commands", &ViewEvents::viewMade, [](CScopeView* view) {
        view->OnCommand(ViewCommandContext::Browse, ID_VIEW_COMPARE, [view] { OnCompare(view); });
        view->OnUpdateCommand(ViewCommandContext::Browse, ID_VIEW_COMPARE, [view](CommandUi& ui) { ui.Enable(CanCompare(view)); });
    });
}
