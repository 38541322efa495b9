#include "capture/LiveRecording.h"

#include "app/BrandInfo.h"
#include "capture/CaptureSettings.h"
#include "capture/RecordNaming.h"
#include "libs/velcor/velcor.h"
#include "platform/ProfileStore.h"
#include "view/LiveWindowServices.h"
#include "view/ScopeFrame.h"
#include "view/VideoFrame.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::uint32_t kBusyRecording = 0x1;
constexpr std::uint32_t kBusyBroadcasting = 0x10;

HVELCOR HandleOf(const CScopeFrame* frame)
{
    const auto* video = qobject_cast<const CVideoFrame*>(frame);
    return video ? video->CaptureHandle() : nullptr;
}

void NotifyBusy(int on, std::uint32_t bits)
{
    if (const auto notify = LiveWindowHooks().notifyCaptureState)
        notify(on, bits);
}

void FollowRecordingState(HVELCOR handle)
{
    NotifyBusy(velcor_fcapturing(handle) ? 1 : 0, kBusyRecording);
}

// Starts the next recording of the astronomy edition under its own name.
void StartNamedRecording(HVELCOR handle, bool ask, QWidget* owner)
{
    QString path;
    int timeLimit = 0, frameLimit = 0;
    if (MakeRecordFilePath(path, timeLimit, frameLimit, ask, owner))
        velcor_start_capture_astro(handle, reinterpret_cast<const char16_t*>(path.utf16()), timeLimit, frameLimit);
}

// Ends the batch of the frame.
void EndBatch(CScopeFrame* frame)
{
    LiveBatchRecording() = BatchRecordState();
    frame->SetBatchRecording(false);
}

} // namespace

BatchRecordState& LiveBatchRecording()
{
    static BatchRecordState batch;
    return batch;
}

bool IsBatchRecording(const CScopeFrame* frame)
{
    return frame && LiveBatchRecording().frame == frame;
}

bool RecordingMayStart(const CScopeFrame* frame)
{
    const HVELCOR handle = HandleOf(frame);
    return handle && frame->Kind() == ViewKindLive && velcor_fpreviewing(handle) && !frame->IsStillPending() &&
           !frame->IsTimedCaptureRunning() && !velcor_fbroadcasting(handle);
}

void ToggleLiveRecording(CScopeFrame* frame, bool quick)
{
    const HVELCOR handle = HandleOf(frame);
    if (!handle)
        return;
    if (velcor_fcapturing(handle)) {
        velcor_stop_capture(handle);
    } else if (RecordingMayStart(frame)) {
        if (g_bAstronomy) {
            StartNamedRecording(handle, true, frame);
        } else {
            ProfileStore& profile = AppProfile();
            const QString record = QStringLiteral("Record");
            const bool quickRecord = profile.GetInt(record, QStringLiteral("QuickRecord"), 0) != 0 || quick;
            std::int32_t showRename = profile.GetInt(record, QStringLiteral("ShowRenameDlg"), 0) != 0 ? 1 : 0;
            const std::int32_t before = showRename;
            if (velcor_start_capture_micro(handle, quickRecord ? 1 : 0, &showRename) >= 0 && showRename != before) {
                profile.WriteInt(record, QStringLiteral("ShowRenameDlg"), showRename ? 1 : 0);
                g_recordShowRenameDlg = showRename != 0;
            }
        }
    }
    FollowRecordingState(handle);
    // A batch goes on with its next recording once the current one has ended;
    // the pause between them belongs to the live window.
    BatchRecordState& batch = LiveBatchRecording();
    if (IsBatchRecording(frame) && !velcor_fcapturing(handle)) {
        ++batch.done;
        if (batch.done >= batch.total)
            EndBatch(frame);
    }
}

unsigned BatchRecordCount(int stored)
{
    return unsigned(std::clamp(stored, 2, 10000));
}

unsigned BatchRecordInterval(int stored)
{
    return std::min(unsigned(stored), 36000u);
}

void ToggleBatchRecording(CScopeFrame* frame)
{
    const HVELCOR handle = HandleOf(frame);
    if (IsBatchRecording(frame)) {
        EndBatch(frame);
        if (handle && velcor_fcapturing(handle))
            velcor_stop_capture(handle);
        if (handle)
            FollowRecordingState(handle);
        return;
    }
    if (!RecordingMayStart(frame) || frame->SourceKind() != VELCOR_KIND_CAMERA_SDK)
        return;
    ProfileStore& profile = AppProfile();
    const QString section = QStringLiteral("BatchRecord");
    BatchRecordState& batch = LiveBatchRecording();
    batch = BatchRecordState();
    batch.frame = frame;
    batch.total = BatchRecordCount(profile.GetInt(section, QStringLiteral("Number"), 10));
    batch.interval = BatchRecordInterval(profile.GetInt(section, QStringLiteral("Inteval"), 10));
    frame->SetBatchRecording(true);
    StartNamedRecording(handle, false, frame);
    FollowRecordingState(handle);
}

void ToggleBroadcast(CScopeFrame* frame)
{
    const HVELCOR handle = HandleOf(frame);
    if (!handle || !frame->CanRecord())
        return;
    if (velcor_fbroadcasting(handle)) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        velcor_stop_broadcast(handle);
        QApplication::restoreOverrideCursor();
    } else {
        velcor_start_broadcast(handle);
    }
    NotifyBusy(velcor_fbroadcasting(handle) ? 1 : 0, kBusyBroadcasting);
}
