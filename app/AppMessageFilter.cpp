#include "app/AppMessageFilter.h"

#include "core/BrandInfo.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "ui/MdiTabGroups.h"
#include "app/SplashWnd.h"
#include "compose/composite/ColorComposites.h"
#include "measure/objects/MeasurementHooks.h"
#include "platform/MessageBox.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTabBar>
#include <QToolBar>

namespace {

bool IsKeyboardEvent(QEvent::Type t)
{
    return t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride ||
           t == QEvent::InputMethod;
}

bool IsMouseEvent(QEvent::Type t)
{
    return t == QEvent::MouseMove || t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
           t == QEvent::MouseButtonDblClick || t == QEvent::Wheel || t == QEvent::ContextMenu;
}

bool IsNonClientMouseEvent(QEvent::Type t)
{
    return t == QEvent::NonClientAreaMouseMove || t == QEvent::NonClientAreaMouseButtonPress ||
           t == QEvent::NonClientAreaMouseButtonRelease || t == QEvent::NonClientAreaMouseButtonDblClick;
}

Qt::MouseButton PressedButton(const QEvent* event)
{
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::NonClientAreaMouseButtonPress)
        return Qt::NoButton;
    return static_cast<const QMouseEvent*>(event)->button();
}

// A key press, or a press of any mouse button (also on a window's frame).
bool IsKeyOrButtonDown(const QEvent* event)
{
    const QEvent::Type t = event->type();
    return t == QEvent::KeyPress || t == QEvent::MouseButtonPress || t == QEvent::NonClientAreaMouseButtonPress;
}

// Also across window boundaries: a combo box's popup list belongs to the combo box.
bool IsSelfOrDescendant(const QWidget* window, const QWidget* ancestor)
{
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

// Input the drawing shut-out lets through: everything for the zoom box and its
// parts, and on the toolbar itself the mouse over the zoom box.
bool IsForZoomBox(QWidget* window, const QEvent* event)
{
    CMainFrame* main = AppMainWindow();
    QWidget* zoomBox = main ? main->ToolbarBoxes().ZoomBox() : nullptr;
    if (!zoomBox)
        return false;
    if (window == main->MainToolBar()) {
        const QEvent::Type t = event->type();
        if (t != QEvent::MouseMove && t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease)
            return false;
        const QPoint at = static_cast<const QMouseEvent*>(event)->position().toPoint();
        return zoomBox->isVisible() && QRect(zoomBox->mapTo(window, QPoint(0, 0)), zoomBox->size()).contains(at);
    }
    return IsSelfOrDescendant(window, zoomBox);
}

// A double click on the strip of tabs, or on the bare MDI area when there are no
// tabs.
void CloseActiveChildOnDoubleClick(QWidget* window, const QEvent* event)
{
    if (event->type() != QEvent::MouseButtonDblClick ||
        static_cast<const QMouseEvent*>(event)->button() != Qt::LeftButton)
        return;
    CMainFrame* main = AppMainWindow();
    if (!main)
        return;
    // Each tab group has its own strip; the double click closes that group's window.
    for (QMdiArea* mdi : main->TabGroups()->Areas()) {
        QMdiSubWindow* active = mdi->activeSubWindow();
        const bool onStrip = mdi->viewMode() == QMdiArea::TabbedView
                                 ? qobject_cast<QTabBar*>(window) && window->parentWidget() == mdi
                                 : window == mdi->viewport();
        if (onStrip && active)
            QMetaObject::invokeMethod(active, &QWidget::close, Qt::QueuedConnection);
    }
}

} // namespace

AppMessageFilter::AppMessageFilter(SplashScreen& splash, ColorComposites& composites, QObject* parent)
    : QObject(parent), m_splash(splash), m_composites(composites)
{
}

void AppMessageFilter::TrackSpaceBar(const QEvent* event)
{
    const QEvent::Type t = event->type();
    if (t != QEvent::KeyPress && t != QEvent::KeyRelease)
        return;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() == Qt::Key_Space && !key->isAutoRepeat())
        m_spaceBarHeld = t == QEvent::KeyPress;
}

bool AppMessageFilter::PreTranslateMessage(QWidget* window, QEvent* event)
{
    CloseActiveChildOnDoubleClick(window, event);
    TrackSpaceBar(event);

    const QEvent::Type type = event->type();
    const bool keyboard = IsKeyboardEvent(type);
    if (!keyboard && !IsMouseEvent(type) && !IsNonClientMouseEvent(type))
        return false;

    // Only the measurement tools set a drawing window, and only the edition that
    // measures has them.
    if (DrawingWindow) {
        if (window == DrawingWindow) {
            // Keys reach the drawing window, but no shortcut acts on them.
            if (type == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
        } else if (!IsSelfOrDescendant(window, DrawingWindow) && !IsForZoomBox(window, event)) {
            const Qt::MouseButton button = PressedButton(event);
            if (button == Qt::LeftButton || button == Qt::RightButton)
                MessageBeep();
            if (type == QEvent::ShortcutOverride)
                event->accept();
            return true;
        }
    }

    if (CSplashWnd* splash = m_splash.Window(); splash && IsKeyOrButtonDown(event)) {
        const bool forSplash = IsSelfOrDescendant(window, splash);
        m_splash.Close(true);
        if (forSplash)
            return true;
    }

    if (m_composites.Live().Window() && (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) &&
        static_cast<const QKeyEvent*>(event)->key() == Qt::Key_F8) {
        if (type == QEvent::KeyPress)
            m_composites.Live().AssignChannel();
        event->accept();
        return true;
    }
    return false;
}

bool AppMessageFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Events reach a widget's native window first; the widget's own copy is the one
    // that counts.
    if (!watched->isWidgetType())
        return false;
    return PreTranslateMessage(static_cast<QWidget*>(watched), event);
}
