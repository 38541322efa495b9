// The live view's full-screen display: the view leaves its frame for a frameless
// top-level window over the main window's screen, and comes back with the zoom
// and scroll position it had.

#include "app/ProcessState.h"
#include "res/CommandIds.h"
#include "view/LiveViewPart.h"
#include "view/LiveNotifier.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QGuiApplication>
#include <QScreen>

namespace {

constexpr int kFitWholeForFullScreen = -3;

} // namespace

void CScopeView::RegisterFullScreenCommand()
{
    OnCommand(ID_VIEW_FULLSCREEN, [this] { ToggleFullScreen(); });
    OnUpdateCommand(ID_VIEW_FULLSCREEN, [this](CommandUi& ui) {
        const auto* frame = qobject_cast<const CVideoFrame*>(m_frame);
        ui.Enable(IsVideoViewKind(m_kind) && frame && frame->CaptureHandle());
    });
}

void CScopeView::ToggleFullScreen()
{
    QWidget* mainWindow = m_frame ? m_frame->window() : nullptr;
    if (mainWindow == m_frame)
        mainWindow = nullptr;
    if (!m_fullScreen) {
        // Dialogs that work on the framed picture do not follow it.
        if (auto* video = qobject_cast<CVideoFrame*>(m_frame))
            video->CloseLiveDialogs();
        m_fullScreenZoomNum = m_zoom.num;
        m_fullScreenZoomDen = m_zoom.den;
        m_fullScreenScroll = ScrollPosition();
        m_fullScreen = true;
        g_bFullScreen = true;

        QScreen* screen = mainWindow ? mainWindow->screen() : QGuiApplication::primaryScreen();
        setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
        if (screen)
            setGeometry(screen->geometry());
        showFullScreen();

        emit LiveNotices().fullScreenChanged(true);
        if (mainWindow)
            mainWindow->hide();
        ZoomToFit(kFitWholeForFullScreen);
        return;
    }

    m_fullScreen = false;
    g_bFullScreen = false;
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    setParent(m_frame, Qt::Widget);
    show();
    // The framed size first, so that the zoom's scroll ranges are those of the frame.
    if (m_frame)
        m_frame->RecalcLayout();
    // The widget may keep its framed geometry from before and then gets no resize of
    // its own: the viewport is laid out anew here, not left at the screen's size.
    QResizeEvent resize(size(), size());
    QCoreApplication::sendEvent(this, &resize);
    if (m_live)
        m_live->SetZoom(m_fullScreenZoomDen, m_fullScreenZoomNum, false);
    ScrollTo(m_fullScreenScroll);
    m_lastScrollPosition = ScrollPosition();

    emit LiveNotices().fullScreenChanged(false);
    if (mainWindow)
        mainWindow->show();
}

void CScopeView::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (m_fullScreen)
        ToggleFullScreen();
}
