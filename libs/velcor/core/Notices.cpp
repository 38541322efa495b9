/*
 * Turns source events into posted window messages, each carrying up to two integers, with targets
 * and message numbers fixed at construction. New-frame notices also pass through a shared flag:
 * NewFrame sets it and posts a token, and the token's destructor clears it, so the next frame can
 * be announced.
 */
#include "libs/velcor/core/Notices.h"

#include "platform/PostedMessage.h"

namespace velcor {

namespace {

// Travels with a new-frame notice; freeing it (with the notice) clears the flag.
class FrameNoticeToken final : public MessageBlock
{
public:
    explicit FrameNoticeToken(std::shared_ptr<std::atomic<bool>> pending) : m_pending(std::move(pending)) {}
    ~FrameNoticeToken() override { m_pending->store(false); }

private:
    // Shared ownership keeps the flag alive when a queued notice is freed after the Notices object
    // has gone.
    std::shared_ptr<std::atomic<bool>> m_pending;
};

} // namespace

Notices::Notices(QObject* frame, QObject* view, const NoticeNumbers& numbers)
    : m_frame(frame), m_view(view), m_numbers(numbers), m_framePending(std::make_shared<std::atomic<bool>>(false))
{
}

void Notices::CameraEvent(int code, int value)
{
    // Going through intptr_t widens a negative code with its sign.
    PostMessage(m_view.data(), m_numbers.cameraEvent, WPARAM(std::intptr_t(code)), LPARAM(value));
}

void Notices::StreamStarted(int width, int height)
{
    PostMessage(m_view.data(), m_numbers.streamStarted, WPARAM(width), LPARAM(height));
    PostMessage(m_frame.data(), m_numbers.streamStarted, WPARAM(width), LPARAM(height));
}

void Notices::CaptureState(std::uint32_t code)
{
    PostMessage(m_view.data(), m_numbers.captureState, WPARAM(code), 0);
}

void Notices::DarkProgress(int done, int total)
{
    PostMessage(m_frame.data(), m_numbers.darkProgress, WPARAM(done), LPARAM(total));
}

void Notices::FlatProgress(int done, int total)
{
    PostMessage(m_frame.data(), m_numbers.flatProgress, WPARAM(done), LPARAM(total));
}

bool Notices::NewFrame()
{
    // With no view the call ends before the flag or either counter changes.
    QObject* view = m_view.data();
    if (!view)
        return false;
    bool expected = false;
    // Of several threads calling at once, only the one that turns false into true posts. The flag
    // must be set before posting: set afterwards, it could follow the token's clearing and stay
    // set, blocking later notices.
    if (!m_framePending->compare_exchange_strong(expected, true)) {
        ++m_skipped;
        return false;
    }
    ++m_posted;
    PostMessage(view, m_numbers.newFrame, 1, 0, std::make_unique<FrameNoticeToken>(m_framePending));
    return true;
}

void Notices::DeviceCapture(int action)
{
    PostMessage(m_view.data(), m_numbers.deviceCapture, 0, LPARAM(action));
}

void Notices::BridgeEvent(std::uint32_t bits)
{
    PostMessage(m_view.data(), m_numbers.bridgeNotify, WPARAM(bits), 0);
}

void Notices::CameraNameRequest() { PostMessage(m_frame.data(), m_numbers.cameraName); }

} // namespace velcor
