#include "platform/XcbKeyGrabber.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Caps Lock and Num Lock must not keep a hot key from working: every grab is made
// with each combination of the two.
constexpr std::uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                        XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr std::uint16_t kIgnoredMasks = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;
// The key and modifier bits of a key event's state (the rest are mouse buttons).
constexpr std::uint16_t kModifierBits = 0xFF;

struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

} // namespace

XcbKeyGrabber::XcbKeyGrabber(xcb_connection_t* connection) : m_connection(connection)
{
    if (!m_connection || xcb_connection_has_error(m_connection))
        return;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); it.rem;
         xcb_screen_next(&it))
        m_roots.push_back(it.data->root);
}

XcbKeyGrabber::~XcbKeyGrabber()
{
    for (const auto& [id, key] : m_keys)
        UngrabKey(key);
    if (!m_keys.empty() && m_connection)
        xcb_flush(m_connection);
}

xcb_keycode_t XcbKeyGrabber::KeycodeOf(xcb_keysym_t keysym) const
{
    if (!m_connection || xcb_connection_has_error(m_connection))
        return 0;
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const int count = int(setup->max_keycode) - int(setup->min_keycode) + 1;
    const XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, std::uint8_t(count)), nullptr));
    if (!mapping || mapping->keysyms_per_keycode == 0)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    const int available = xcb_get_keyboard_mapping_keysyms_length(mapping.get()) / perCode;
    // The unshifted symbol of a key first, so that a key of its own wins.
    for (int column = 0; column < perCode; ++column)
        for (int i = 0; i < available && i < count; ++i)
            if (syms[i * perCode + column] == keysym)
                return xcb_keycode_t(setup->min_keycode + i);
    return 0;
}

bool XcbKeyGrabber::Grab(int id, xcb_keysym_t keysym, std::uint16_t modifiers)
{
    if (id == 0 || m_keys.count(id) || m_roots.empty())
        return false;
    const xcb_keycode_t keycode = KeycodeOf(keysym);
    if (keycode == 0)
        return false;
    const Grabbed key{keycode, std::uint16_t(modifiers & kModifierBits & ~kIgnoredMasks)};
    // Every grab is sent before any is checked: the first check waits for the
    // server once, and the others find their answers there.
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_window_t root : m_roots)
        for (std::uint16_t locks : kLockMasks)
            cookies.push_back(xcb_grab_key_checked(m_connection, 1, root, std::uint16_t(key.modifiers | locks),
                                                   keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (const xcb_void_cookie_t cookie : cookies)
        if (const XcbReply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie)); error)
            refused = true;
    if (refused) {
        // Another client holds the key: leave nothing half grabbed.
        UngrabKey(key);
        xcb_flush(m_connection);
        return false;
    }
    m_keys[id] = key;
    return true;
}

void XcbKeyGrabber::UngrabKey(const Grabbed& key)
{
    for (xcb_window_t root : m_roots)
        for (std::uint16_t locks : kLockMasks)
            xcb_ungrab_key(m_connection, key.keycode, root, std::uint16_t(key.modifiers | locks));
}

void XcbKeyGrabber::Ungrab(int id)
{
    const auto it = m_keys.find(id);
    if (it == m_keys.end())
        return;
    UngrabKey(it->second);
    xcb_flush(m_connection);
    m_keys.erase(it);
}

int XcbKeyGrabber::HandleEvent(const xcb_generic_event_t* event, bool& consumed)
{
    consumed = false;
    if (!event)
        return 0;
    const std::uint8_t type = event->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return 0;
    // Press and release events share one layout.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    bool onRoot = false;
    for (xcb_window_t root : m_roots)
        onRoot = onRoot || key->event == root;
    if (!onRoot) {
        // While one of this connection's own windows has the focus, the server
        // reports the release of a grabbed key to that window rather than to the
        // root: it still ends the press, or the key would never count again.
        if (type == XCB_KEY_RELEASE)
            return ReleaseGrabbed(key, consumed);
        return 0;
    }
    const std::uint16_t state = key->state & kModifierBits & ~kIgnoredMasks;
    for (auto& [id, grabbed] : m_keys) {
        if (grabbed.keycode != key->detail || grabbed.modifiers != state)
            continue;
        consumed = true;
        if (type == XCB_KEY_RELEASE) {
            grabbed.down = false;
            grabbed.releasedAt = key->time;
            return 0;
        }
        // A key held down repeats its press, with or without a release of the same
        // moment before it: only the first press counts.
        const bool repeat = grabbed.down || (grabbed.releasedAt != 0 && key->time == grabbed.releasedAt);
        grabbed.down = true;
        return repeat ? 0 : id;
    }
    // The release of a grabbed key may come after its modifiers were let go.
    if (type == XCB_KEY_RELEASE)
        return ReleaseGrabbed(key, consumed);
    return 0;
}

int XcbKeyGrabber::ReleaseGrabbed(const xcb_key_release_event_t* key, bool& consumed)
{
    for (auto& [id, grabbed] : m_keys) {
        if (grabbed.keycode == key->detail && grabbed.down) {
            grabbed.down = false;
            grabbed.releasedAt = key->time;
            consumed = true;
        }
    }
    return 0;
}
