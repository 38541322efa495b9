/*
 * Runs the window around the thumbnail strip and keeps the strip in step with the open views. The
 * frame enters itself in the main window's browse windows when made and takes itself out when
 * destroyed, and the lookups here go through that entry. ShowThumbnailFrame uses it to keep to one
 * strip window, and the event hooks use it to find the strip at the moment of each event. With no
 * strip open, the hooks do nothing.
 */
#include "browse/strip/ThumbnailFrame.h"

#include "browse/BrowseHost.h"
#include "browse/strip/ThumbnailView.h"
#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "res/CommandIds.h"
#include "view/ImageDocument.h"
#include "view/ScopeView.h"
#include "view/ViewEvents.h"
#include "ui/MdiChildFrame.h"
#include "view/WindowHost.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <utility>

CThumbnailFrame* OpenThumbnailFrame()
{
    BrowseWindows* windows = RegisteredBrowseWindows();
    return windows ? qobject_cast<CThumbnailFrame*>(windows->strip.data()) : nullptr;
}

CThumbnailView* OpenThumbnailView()
{
    CThumbnailFrame* frame = OpenThumbnailFrame();
    return frame ? frame->View() : nullptr;
}

CThumbnailFrame::CThumbnailFrame(ColorComposites& composites, CScopeFrame* live)
{
    // The main window's browse windows know it from the start.
    if (BrowseWindows* windows = RegisteredBrowseWindows())
        windows->strip = this;
    setWindowTitle(parlo_string(QStringLiteral("ids_thumbnail")));
    m_view = new CThumbnailView(composites, live, this);
    // Posted, so the frame is not closed from inside its own command handler.
    OnCommand(ID_MDI_CLOSE, [this] { PostMessage(this, WM_CLOSE); });
    OnCommand(ID_MDI_CLOSE_ALL_BUT_THIS, [this] {
        if (QWidget* main = HostMainWindow())
            SendMessage(main, wm::CloseAllChildrenBut, WPARAM(this));
    });
}

// The entry is cleared only if it still names this frame, so another strip window's entry is left
// alone.
CThumbnailFrame::~CThumbnailFrame()
{
    // Nothing finds the window or its strip from here on.
    if (BrowseWindows* windows = RegisteredBrowseWindows(); windows && windows->strip == this)
        windows->strip = nullptr;
    if (QWidget* main = HostMainWindow())
        PostMessage(main, wm::ChildFrameDestroyed);
    // The member is null before the view is destroyed, so a resize or activation arriving
    // meanwhile finds no view.
    delete std::exchange(m_view, nullptr);
}

LRESULT CThumbnailFrame::OnMessage(Message& m)
{
    if (m.id == WM_CLOSE) {
        CloseMdiChild(this);
    }
    return 0;
}

bool CThumbnailFrame::event(QEvent* e)
{
    // The sub window is known only once the frame has been placed in it, which shows as a change
    // of parent.
    if (e->type() == QEvent::ParentChange)
        WatchSubWindow();
    return MessageReceiver<QWidget>::event(e);
}

void CThumbnailFrame::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_view)
        m_view->setGeometry(rect());
}

void CThumbnailFrame::Activate()
{
    auto* sub = MdiSubWindowOf(this);
    if (!sub)
        return;
    if (sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    sub->showMaximized();
}

void CThumbnailFrame::WatchSubWindow()
{
    // Repeated reports of the same state are dropped, so the main window hears only real changes.
    FollowMdiSubWindow(this, m_subWindow, [this](bool active) {
        if (active != m_active)
            OnMdiActivate(active);
    });
}

void CThumbnailFrame::OnMdiActivate(bool active)
{
    m_active = active;
    if (QWidget* main = HostMainWindow())
        SendMessage(main, wm::StatusLayoutThumbnails, active ? 1 : 0);
    // An inactive strip paints only its background, so each change of state needs a repaint.
    if (m_view)
        m_view->viewport()->update();
}

// An existing strip is brought to the front and keeps its content; live is used only for a new
// one. False means no window could be made.
bool ShowThumbnailFrame(CScopeFrame* live, ColorComposites& composites)
{
    if (CThumbnailFrame* frame = OpenThumbnailFrame()) {
        frame->Activate();
        return true;
    }
    WindowHost* host = MainWindowHost();
    QWidget* made =
        host ? host->CreateChildFrame([live, &composites] { return new CThumbnailFrame(composites, live); },
                               kThumbnailFrameResource, true)
             : nullptr;
    return qobject_cast<CThumbnailFrame*>(made) != nullptr;
}

// Listens for view events and passes them to the strip that is open at that moment. No strip
// pointer is stored, so the strip may come and go freely.
void InstallThumbnailHooks()
{
    // The document of an image or composition window with a new picture, new
    // pixels or a new caption; a live or composition window with its first
    // picture; a closing view; a live view's new frame.
    ViewEvents& events = ViewEvents::Instance();
    events.Listen("strip: documents", &ViewEvents::viewMade, [](CScopeView* view) {
        const int kind = view->Kind();
        if (kind != ViewKindImage && kind != ViewKindLiveStitch && kind != ViewKindLiveEdf)
            return;
        // A composition joins once it has pixels; an image window as soon as it
        // is named.
        const auto update = [view, kind] {
            CThumbnailView* strip = OpenThumbnailView();
            if (strip && (kind == ViewKindImage || view->HasImage()))
                strip->UpdateThumbnail(view);
        };
        ImageDocument* document = view->Document().get();
        // The view is the context object of these connections, so Qt drops them when the view is
        // destroyed and update never runs with a dead pointer.
        QObject::connect(document, &ImageDocument::imageChanged, view, update);
        QObject::connect(document, &ImageDocument::pixelsChanged, view, update);
        QObject::connect(document, &ImageDocument::titleChanged, view, update);
    });
    events.Listen("strip: changed", &ViewEvents::thumbnailChanged, [](CScopeView* view) {
        if (CThumbnailView* strip = OpenThumbnailView())
            strip->UpdateThumbnail(view);
    });
    events.Listen("strip: closing", &ViewEvents::viewClosing, [](CScopeView* view) {
        if (CThumbnailView* strip = OpenThumbnailView())
            strip->RemoveView(view);
    });
    events.Listen("strip: live", &ViewEvents::livePainted, [](CScopeView*) {
        if (CThumbnailView* strip = OpenThumbnailView())
            strip->RefreshLiveCells();
    });
    DeclareThumbnailCommands();
}
