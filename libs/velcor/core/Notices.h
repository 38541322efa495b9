#pragma once
// The notices a source posts to its frame and view windows. Any thread may post.
// The new-frame notice is special: at most one is queued for a view at any time.
// The notice carries a token whose destruction (when the view has handled the
// notice, ignored it or was destroyed) allows the next one, so a busy UI thread
// sees one notice for many frames instead of a growing queue.

#include "platform/WinTypes.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <memory>

namespace velcor {

// The notice numbers (the order and meaning of velcor_init's record).
struct NoticeNumbers
{
    UINT cameraEvent = 0x0400 + 104;
    UINT streamStarted = 0x0400 + 107;
    UINT captureState = 0x0400 + 102;
    UINT darkProgress = 0x0400 + 103;
    UINT flatProgress = 0x0400 + 113;
    UINT newFrame = 0x0400 + 1100;
    UINT deviceCapture = 0x0400 + 1101;
    UINT bridgeNotify = 0x0400 + 1114;
    UINT cameraName = 0x0400 + 499;
    UINT enumerate = 0x0400 + 140;
};

class Notices
{
public:
    Notices(QObject* frame, QObject* view, const NoticeNumbers& numbers);

    void CameraEvent(int code, int value);
    void StreamStarted(int width, int height);
    void CaptureState(std::uint32_t code);
    void DarkProgress(int done, int total);
    void FlatProgress(int done, int total);
    // False when a notice is still queued (the frame is then only drawn later).
    bool NewFrame();
    void DeviceCapture(int action);
    void BridgeEvent(std::uint32_t bits);
    void CameraNameRequest();

    std::uint64_t FrameNoticesPosted() const { return m_posted.load(); }
    std::uint64_t FrameNoticesSkipped() const { return m_skipped.load(); }

private:
    QPointer<QObject> m_frame;
    QPointer<QObject> m_view;
    NoticeNumbers m_numbers;
    std::shared_ptr<std::atomic<bool>> m_framePending;
    std::atomic<std::uint64_t> m_posted{0};
    std::atomic<std::uint64_t> m_skipped{0};
};

} // namespace velcor
