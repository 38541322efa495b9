/*
 * Turns key presses into the activated signal, with the id given at registration. Create picks one
 * of two implementations: on X11, keys are translated to keysyms and modifier masks, grabbed
 * through XcbKeyGrabber and recognised again in a native event filter; elsewhere each id owns a
 * QShortcut on the window. Both refuse a registration by returning false and leave the other keys
 * as they were.
 */
#include "platform/GlobalHotKeys.h"

#include "platform/XcbKeyGrabber.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QShortcut>
#include <QWidget>

#include <map>

namespace {

// The X keysym of a key the hot keys use: function keys, letters and digits.
xcb_keysym_t KeysymOf(Qt::Key key)
{
    // Function keys have consecutive keysyms from F1 at 0xFFBE, so F5 gives 0xFFBE + 4 = 0xFFC2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return xcb_keysym_t(0xFFBE + (key - Qt::Key_F1));
    // Letters use the lower-case keysym, the one the key makes without Shift; Shift travels in the
    // modifier mask instead.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return xcb_keysym_t('a' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return xcb_keysym_t('0' + (key - Qt::Key_0));
    // Zero marks a key without a translation; Register refuses it before anything is grabbed.
    return 0;
}

std::uint16_t X11Modifiers(Qt::KeyboardModifiers modifiers)
{
    std::uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    // Alt and Meta are taken to be on Mod1 and Mod4, the usual X11 layout. Other Qt modifiers,
    // such as the keypad flag, are dropped.
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// Key grabs on the application's own X11 connection; its events pass the grabber
// before Qt sees them.
class X11HotKeys final : public GlobalHotKeys, public QAbstractNativeEventFilter
{
public:
    explicit X11HotKeys(xcb_connection_t* connection) : m_grabber(connection)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~X11HotKeys() override
    {
        // The application object may already be gone at shutdown, and then there is nothing to
        // remove the filter from.
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool Register(int id, QKeyCombination key) override
    {
        const xcb_keysym_t keysym = KeysymOf(key.key());
        return keysym != 0 && m_grabber.Grab(id, keysym, X11Modifiers(key.keyboardModifiers()));
    }
    void Unregister(int id) override { m_grabber.Ungrab(id); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        // The message pointer may be cast to an xcb event only under this event type.
        if (eventType != "xcb_generic_event_t")
            return false;
        bool consumed = false;
        // The id and the consumed flag are separate answers: an event can be kept from Qt without
        // activating a hot key. Returning true stops Qt from handling it further.
        if (const int id = m_grabber.HandleEvent(static_cast<xcb_generic_event_t*>(message), consumed))
            emit activated(id);
        return consumed;
    }

private:
    XcbKeyGrabber m_grabber;
};

// Without X11: shortcuts that work anywhere in the application.
class ShortcutHotKeys final : public GlobalHotKeys
{
public:
    explicit ShortcutHotKeys(QWidget* window) : m_window(window) {}

    bool Register(int id, QKeyCombination key) override
    {
        // An id in use must be unregistered first; otherwise the map would lose its pointer to the
        // earlier shortcut.
        if (id == 0 || m_shortcuts.count(id) || !m_window)
            return false;
        // The window is the shortcut's parent and deletes it with itself, so it must outlive the
        // calls to Register and Unregister.
        auto* shortcut = new QShortcut(QKeySequence(key), m_window);
        shortcut->setContext(Qt::ApplicationShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this, id] { emit activated(id); });
        m_shortcuts[id] = shortcut;
        return true;
    }
    void Unregister(int id) override
    {
        if (const auto it = m_shortcuts.find(id); it != m_shortcuts.end()) {
            delete it->second;
            m_shortcuts.erase(it);
        }
    }

private:
    QWidget* m_window;
    std::map<int, QShortcut*> m_shortcuts;
};

} // namespace

std::unique_ptr<GlobalHotKeys> GlobalHotKeys::Create(QWidget* window)
{
    // The interface is null when Qt runs on another platform, which leads to the shortcuts below.
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (xcb_connection_t* connection = x11->connection())
            return std::make_unique<X11HotKeys>(connection);
    return std::make_unique<ShortcutHotKeys>(window);
}
