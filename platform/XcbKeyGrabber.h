#pragma once
// Passive key grabs on the root windows of an X11 display, on one XCB connection.
// A grab takes the key with its modifiers whatever the state of Caps Lock and Num
// Lock. The grabber only reads the events it is given; whoever owns the connection
// feeds it (the application's native event filter, or a test's own loop).

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <vector>

class XcbKeyGrabber
{
public:
    explicit XcbKeyGrabber(xcb_connection_t* connection);
    ~XcbKeyGrabber();
    XcbKeyGrabber(const XcbKeyGrabber&) = delete;
    XcbKeyGrabber& operator=(const XcbKeyGrabber&) = delete;

    // Grabs the key of the keysym with exactly these modifiers (XCB_MOD_MASK_*) on
    // every root window under the id; false, with nothing grabbed, when the key is
    // grabbed by another client or no keycode gives the keysym.
    bool Grab(int id, xcb_keysym_t keysym, std::uint16_t modifiers);
    void Ungrab(int id);

    // Looks at one event of the connection. The id of a grabbed key's press, 0 for
    // anything else; `consumed` tells whether the event belonged to a grab (repeats
    // and releases of a grabbed key do, without an id).
    int HandleEvent(const xcb_generic_event_t* event, bool& consumed);

    // The keycode that gives the keysym, 0 when none does.
    xcb_keycode_t KeycodeOf(xcb_keysym_t keysym) const;

private:
    struct Grabbed
    {
        xcb_keycode_t keycode;
        std::uint16_t modifiers;
        bool down = false;
        xcb_timestamp_t releasedAt = 0;
    };

    void UngrabKey(const Grabbed& key);
    // Ends the press of a grabbed key that is down; always 0.
    int ReleaseGrabbed(const xcb_key_release_event_t* key, bool& consumed);

    xcb_connection_t* m_connection;
    std::vector<xcb_window_t> m_roots;
    std::map<int, Grabbed> m_keys;
};
