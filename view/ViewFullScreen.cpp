// The live view's full-screen display: the view's widget moves between its frame
// and a frameless window of its own.

#include "view/ViewFullScreen.h"

#include "res/CommandIds.h"
#include "view/IViewScrolling.h"
#include "view/ViewPicture.h"
#include "view/LiveNotifier.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "view/ViewZoom.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>

namespace {

constexpr int kFitWholeForFullScreen = -3;

} // namespace

bool IsAnyViewFullScreen()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (const auto* view = dynamic_cast<const CScopeView*>(widget); view && view->FullScreen().IsOn())
            return true;
    return false;
}

ViewFullScreen::ViewFullScreen(CScopeView& view, IViewScrolling& scrolling)
    : ViewCollaborator(view)
    , m_scrolling(scrolling)
{
}

void ViewFullScreen::RegisterCommand()
{
    m_view.OnCommand(ViewCommandContext::View, ID_VIEW_FULLSCREEN, [this] { Toggle(); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_VIEW_FULLSCREEN, [this](CommandUi& ui) {
        ui.Enable(m_view.Picture().HasCaptureHandle());
    });
}

void ViewFullScreen::Toggle()
{
    CScopeView& view = m_view;
    CScopeFrame* frame = view.Frame();
    QWidget* mainWindow = frame ? frame->window() : nullptr;
    if (mainWindow == frame)
        mainWindow = nullptr;
    if (!m_on) {
        // Dialogs that work on the framed picture do not follow it.
        if (auto* video = qobject_cast<CVideoFrame*>(frame))
            video->CloseLiveDialogs();
        m_zoomNum = view.Zooming().Ratio().num;
        m_zoomDen = view.Zooming().Ratio().den;
        m_scroll = view.ScrollPosition();
        m_on = true;

        QScreen* screen = mainWindow ? mainWindow->screen() : QGuiApplication::primaryScreen();
        view.setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
        if (screen)
            view.setGeometry(screen->geometry());
        view.showFullScreen();

        if (frame)
            emit frame->Notices().fullScreenChanged(true);
        if (mainWindow)
            mainWindow->hide();
        view.Zooming().Fit(kFitWholeForFullScreen);
        return;
    }

    m_on = false;
    view.setWindowState(view.windowState() & ~Qt::WindowFullScreen);
    view.setParent(frame, Qt::Widget);
    view.show();
    // The framed size first, so that the zoom's scroll ranges are those of the frame.
    if (frame)
        frame->RecalcLayout();
    // The widget may keep its framed geometry from before and then gets no resize of
    // its own: the viewport is laid out anew here, not left at the screen's size.
    QResizeEvent resize(view.size(), view.size());
    QCoreApplication::sendEvent(&view, &resize);
    view.Picture().ApplyZoom({m_zoomNum, m_zoomDen});
    m_scrolling.ScrollTo(m_scroll);
    m_scrolling.KeepScrollPosition();

    if (frame)
        emit frame->Notices().fullScreenChanged(false);
    if (mainWindow)
        mainWindow->show();
}
