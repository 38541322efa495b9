// System-wide hot keys on an X11 display: keys pressed through XTest reach the
// grabbing connection whichever window has the focus.

#include "platform/XcbKeyGrabber.h"
#include "tests/support/SkipOrFail.h"

#include <gtest/gtest.h>

#include <xcb/xtest.h>

#include <QtGlobal>

#include <cstdlib>
#include <memory>

namespace {

// Keys of their own, so that a copy of the program running on the same display
// (which holds F6 and F8) does not meet these.
constexpr xcb_keysym_t kF9 = 0xFFC6;
constexpr xcb_keysym_t kF10 = 0xFFC7;
constexpr xcb_keysym_t kControlL = 0xFFE3;
constexpr xcb_keysym_t kShiftL = 0xFFE1;
constexpr xcb_keysym_t kAltL = 0xFFE9;
constexpr std::uint16_t kCtrlAltShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT;

struct Disconnect
{
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

Connection Connect()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    Connection c(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(c.get()))
        return nullptr;
    return c;
}

class XcbKeyGrabberTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_grabbing = Connect();
        m_typing = Connect();
        if (!m_grabbing || !m_typing)
            SkipOrFailWithoutTool("no X11 display");
        m_grabber = std::make_unique<XcbKeyGrabber>(m_grabbing.get());
        m_keys = std::make_unique<XcbKeyGrabber>(m_typing.get()); // keycodes only
    }

    // The server handles the event `delayMs` after the one before.
    void Fake(std::uint8_t type, xcb_keysym_t keysym, std::uint32_t delayMs = 0)
    {
        const xcb_keycode_t code = m_keys->KeycodeOf(keysym);
        ASSERT_NE(code, 0) << std::hex << keysym;
        xcb_test_fake_input(m_typing.get(), type, code, delayMs, XCB_NONE, 0, 0, 0);
    }

    // Ctrl+Alt+Shift with the key, pressed `presses` times before it is let go.
    // Each typing starts a few milliseconds after the last: a press at the very
    // moment of the key's release is how the server repeats a held key, and the
    // grabber rightly does not count it.
    void Press(xcb_keysym_t key, int presses = 1)
    {
        Fake(XCB_KEY_PRESS, kControlL, 5);
        for (xcb_keysym_t modifier : {kAltL, kShiftL})
            Fake(XCB_KEY_PRESS, modifier);
        for (int i = 0; i < presses; ++i)
            Fake(XCB_KEY_PRESS, key);
        Fake(XCB_KEY_RELEASE, key);
        for (xcb_keysym_t modifier : {kShiftL, kAltL, kControlL})
            Fake(XCB_KEY_RELEASE, modifier);
        xcb_flush(m_typing.get());
        // A round trip: the server has handled the fake input before we look.
        free(xcb_get_input_focus_reply(m_typing.get(), xcb_get_input_focus(m_typing.get()), nullptr));
    }

    // The ids the grabber reports for the events the typing caused. The server
    // has handled the typing (Press ends with a round trip) and answers the
    // grabbing connection's own round trip after the events it sent it before,
    // so once the answer is here every one of them is queued: no waiting a
    // guessed time, however busy the machine.
    std::vector<int> Activations()
    {
        free(xcb_get_input_focus_reply(m_grabbing.get(), xcb_get_input_focus(m_grabbing.get()), nullptr));
        std::vector<int> ids;
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_grabbing.get())) {
            bool consumed = false;
            if (const int id = m_grabber->HandleEvent(event, consumed))
                ids.push_back(id);
            free(event);
        }
        return ids;
    }

    Connection m_grabbing, m_typing;
    std::unique_ptr<XcbKeyGrabber> m_grabber, m_keys;
};

// One test: the fake keys go to the whole display, so two tests at once would press
// each other's modifiers.
TEST_F(XcbKeyGrabberTest, GrabbedKeysReachTheGrabberOncePerPress)
{
    {
        SCOPED_TRACE("a key no keycode gives, and id 0");
        EXPECT_FALSE(m_grabber->Grab(1, 0x1008FF99, kCtrlAltShift));
        EXPECT_FALSE(m_grabber->Grab(0, kF9, kCtrlAltShift));
    }
    {
        SCOPED_TRACE("a key another program holds fails and leaves the other key working");
        Connection other = Connect();
        ASSERT_TRUE(other);
        XcbKeyGrabber otherProgram(other.get());
        ASSERT_TRUE(otherProgram.Grab(7, kF10, kCtrlAltShift));
        xcb_flush(other.get());
        free(xcb_get_input_focus_reply(other.get(), xcb_get_input_focus(other.get()), nullptr));

        EXPECT_FALSE(m_grabber->Grab(1, kF10, kCtrlAltShift));
        EXPECT_TRUE(m_grabber->Grab(2, kF9, kCtrlAltShift));
        xcb_flush(m_grabbing.get());
        Press(kF9);
        Press(kF10);
        EXPECT_EQ(Activations(), std::vector<int>{2});

        // The other program lets go, and the server has done it once it answers:
        // a closed connection gives no such moment to wait for.
        otherProgram.Ungrab(7);
        free(xcb_get_input_focus_reply(other.get(), xcb_get_input_focus(other.get()), nullptr));
    }
    {
        SCOPED_TRACE("once the other program let go, each key reports its own id");
        ASSERT_TRUE(m_grabber->Grab(1, kF10, kCtrlAltShift));
        xcb_flush(m_grabbing.get());
        Press(kF9);
        Press(kF10);
        EXPECT_EQ(Activations(), (std::vector<int>{2, 1}));
    }
    {
        SCOPED_TRACE("a key held down repeats without counting again");
        // The server repeats a held key as more presses, or as release and press of
        // one moment; XTest cannot hold a key, so the events are made here.
        xcb_key_press_event_t event{};
        event.root = event.event = xcb_setup_roots_iterator(xcb_get_setup(m_grabbing.get())).data->root;
        event.detail = m_keys->KeycodeOf(kF10);
        event.state = kCtrlAltShift | XCB_MOD_MASK_2; // Num Lock on does not matter
        const auto feed = [&](std::uint8_t type, xcb_timestamp_t time) {
            event.response_type = type;
            event.time = time;
            bool consumed = false;
            const int id = m_grabber->HandleEvent(reinterpret_cast<xcb_generic_event_t*>(&event), consumed);
            EXPECT_TRUE(consumed);
            return id;
        };
        EXPECT_EQ(feed(XCB_KEY_PRESS, 100), 1);
        EXPECT_EQ(feed(XCB_KEY_PRESS, 130), 0);
        EXPECT_EQ(feed(XCB_KEY_RELEASE, 160), 0);
        EXPECT_EQ(feed(XCB_KEY_PRESS, 160), 0) << "a release and press of one moment is a repeat";
        EXPECT_EQ(feed(XCB_KEY_RELEASE, 190), 0);
        EXPECT_EQ(feed(XCB_KEY_PRESS, 400), 1) << "a new press counts";
        feed(XCB_KEY_RELEASE, 420);
    }
    {
        SCOPED_TRACE("an ungrabbed key no longer arrives");
        m_grabber->Ungrab(1);
        Press(kF10);
        EXPECT_EQ(Activations(), std::vector<int>{});
    }
}

} // namespace
