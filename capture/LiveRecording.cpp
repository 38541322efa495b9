/*
 * Runs single recordings, batches and broadcasts of the live window through the capture library.
 * The library's own state is asked again after each command, and the busy bits are sent from that
 * answer rather than from what was requested. A batch is a loop through events: a recording
 * starts, its end is counted by ContinueBatch, a pause timer runs, and OnBatchPauseElapsed starts
 * the next one. The shared BatchRecordState carries the batch between these steps, and EndBatch is
 * the one way out of it.
 */
#include "capture/LiveRecording.h"

#include "core/ErrorBoxes.h"
#include "libs/velcor/CaptureErrors.h"
#include "capture/CaptureSettings.h"
#include "capture/LiveStatusPanes.h"
#include "capture/RecordNaming.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "view/LiveNotifier.h"
#include "view/ScopeFrame.h"
#include "view/VideoFrame.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr std::uint32_t kBusyRecording = 0x1;
constexpr std::uint32_t kBusyBroadcasting = 0x10;
// The user cancelled the file dialog or the rename dialog: nothing to report.
constexpr VELCOR_HRESULT kCancelled = VELCOR_HRESULT(0x80004004u);

// Null for a null frame as well as for one that is not a video frame, so callers need a single
// test.
HVELCOR HandleOf(const CScopeFrame* frame)
{
    const auto* video = qobject_cast<const CVideoFrame*>(frame);
    return video ? video->CaptureHandle() : nullptr;
}

void LiveRecordingNotifyBusy(const CScopeFrame* frame, int on, std::uint32_t bits)
{
    emit frame->Notices().busyChanged(on, bits);
}

void FollowRecordingState(const CScopeFrame* frame, HVELCOR handle)
{
    LiveRecordingNotifyBusy(frame, velcor_fcapturing(handle) ? 1 : 0, kBusyRecording);
}

// The buffer starts zeroed, and a nonzero result from the library gives an empty string, which
// callers take as no known file.
QString RecordingFilePath(HVELCOR handle)
{
    char16_t path[261] = {};
    return velcor_filepath(handle, path) == 0 ? QString::fromUtf16(path) : QString();
}

// A recording that could not start says why, in the system's words when it has
// them.
void ReportStartFailure(HVELCOR handle, VELCOR_HRESULT result)
{
    if (result >= 0 || result == kCancelled)
        return;
    // The library's own error is preferred because it can be more specific; the start result is
    // used only when that error is 0.
    const int failure = velcor_get_capture_error(handle);
    AfxMessageBox(parlo_string(QStringLiteral("ids_recordnostart"))
                      .arg(RecordingFailureReason(failure != 0 ? failure : result)),
                  MB_OK | MB_ICONEXCLAMATION);
}

// Starts the next recording of the astronomy edition under its own name; false
// when none started.
bool StartNamedRecording(HVELCOR handle, bool ask, QWidget* owner)
{
    QString path;
    int timeLimit = 0, frameLimit = 0;
    if (!MakeRecordFilePath(path, timeLimit, frameLimit, ask, owner))
        return false;
    const VELCOR_HRESULT r =
        velcor_start_capture_astro(handle, reinterpret_cast<const char16_t*>(path.utf16()), timeLimit, frameLimit);
    ReportStartFailure(handle, r);
    return r >= 0;
}

// A recording that stopped by itself on a failure (a full disk, a write error):
// one box and the capture pane say why and what was kept. True when it failed.
bool ReportRecordingFailure(const CScopeFrame* frame, HVELCOR handle)
{
    // An error while a recording runs is not treated as the end of that recording.
    const int failure = velcor_get_capture_error(handle);
    if (failure == 0 || velcor_fcapturing(handle))
        return false;
    const std::uint32_t started = velcor_get_capstarttime(handle);
    // The start time identifies the recording: a second notice about the same one still returns
    // true but shows no second box. It is noted before the box opens, because notices can arrive
    // while the box is up.
    std::uint32_t& reported = LiveStatus().reportedRecording;
    if (reported == started)
        return true;
    reported = started;
    const QString reason = RecordingFailureReason(failure);
    const QString path = RecordingFilePath(handle);
    SetRecordingNote(frame, parlo_string(QStringLiteral("ids_recordstoppedshort")).arg(reason));
    // The file is kept whenever it holds a frame.
    const QString text = !path.isEmpty() && QFileInfo::exists(path)
                             ? parlo_string(QStringLiteral("ids_recordstopped")).arg(reason, QDir::toNativeSeparators(path))
                             : parlo_string(QStringLiteral("ids_recordstoppedempty")).arg(reason);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return true;
}

void StartPauseTimer(CScopeFrame* frame, unsigned ms);
void KillPauseTimer(CScopeFrame* frame);

// Ends the batch of the frame.
void EndBatch(CScopeFrame* frame)
{
    // Clearing the state also clears its frame, so IsBatchRecording turns false and late end
    // notices count nothing. The timer is stopped so that a pause already running cannot start
    // another recording.
    LiveBatchRecording() = BatchRecordState();
    frame->SetBatchRecording(false);
    KillPauseTimer(frame);
}

// A recording that starts while a batch runs belongs to it.
void NoteBatchRecordingStarted(const CScopeFrame* frame, HVELCOR handle)
{
    if (IsBatchRecording(frame) && velcor_fcapturing(handle))
        LiveBatchRecording().recording = true;
}

// A recording of the batch ended: it counts once; below the total the pause
// begins, else the batch ends.
void ContinueBatch(CScopeFrame* frame, HVELCOR handle)
{
    // With a total of 3, the first end makes done 1 and starts the pause, the second makes it 2
    // and does the same, and the third makes it 3 and ends the batch without a pause. Clearing the
    // recording flag before counting makes a second report of the same end return early.
    BatchRecordState& batch = LiveBatchRecording();
    if (!IsBatchRecording(frame) || velcor_fcapturing(handle) || !batch.recording)
        return;
    batch.recording = false;
    if (velcor_get_capture_error(handle) != 0) {
        EndBatch(frame); // the next recording would fail the same way
        return;
    }
    ++batch.done;
    if (batch.done >= batch.total) {
        EndBatch(frame);
        return;
    }
    batch.pauseStartTick = std::uint32_t(LiveStatusClock());
    // The interval is in seconds and the timer takes milliseconds; the cap of 36000 gives
    // 36000000, which still fits an int.
    StartPauseTimer(frame, batch.interval * 1000u);
}

constexpr const char* kPauseTimerName = "batchPauseTimer";

// The pause runs on a single-shot timer of the live window, so that it goes with
// the window.
void StartPauseTimer(CScopeFrame* frame, unsigned ms)
{
    // The timer is found again by its name among the frame's direct children, so one frame gets
    // one timer and one connection however many pauses the batch has. Starting it again restarts
    // the wait.
    auto* timer = frame->findChild<QTimer*>(QLatin1String(kPauseTimerName), Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(frame);
        timer->setObjectName(QLatin1String(kPauseTimerName));
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, frame, [frame] { OnBatchPauseElapsed(frame); });
    }
    timer->start(int(std::min<unsigned>(ms, unsigned(std::numeric_limits<int>::max()))));
}

void KillPauseTimer(CScopeFrame* frame)
{
    if (auto* timer = frame->findChild<QTimer*>(QLatin1String(kPauseTimerName), Qt::FindDirectChildrenOnly))
        timer->stop();
}

} // namespace

BatchRecordState& LiveBatchRecording()
{
    static BatchRecordState batch;
    return batch;
}

bool IsBatchRecording(const CScopeFrame* frame)
{
    // Without the null test a null frame would match the idle state, whose frame is null too, and
    // pass as a running batch.
    return frame && LiveBatchRecording().frame == frame;
}

// When the system has no text for the code, it is shown after the generic text as eight hex
// digits: 31 appears as 0x0000001f.
QString RecordingFailureReason(int failure)
{
    QString text = GetSystemErrorText(std::uint32_t(failure));
    if (text.isEmpty())
        text = QStringLiteral("%1 (0x%2)")
                   .arg(parlo_string(QStringLiteral("ids_errgeneric")))
                   .arg(std::uint32_t(failure), 8, 16, QLatin1Char('0'));
    return text;
}

void OnRecordingStopped(CScopeFrame* frame, int code)
{
    const HVELCOR handle = HandleOf(frame);
    if (code != 1 || !handle)
        return;
    // A batch goes no further than a recording that failed: the next one would
    // fail the same way.
    if (velcor_get_capture_error(handle) != 0 && !velcor_fcapturing(handle)) {
        // The batch ends before the failure box opens, so nothing handled while the box is up can
        // carry it on.
        if (IsBatchRecording(frame))
            EndBatch(frame);
        ReportRecordingFailure(frame, handle);
        return;
    }
    ContinueBatch(frame, handle);
}

void OnBatchPauseElapsed(CScopeFrame* frame)
{
    KillPauseTimer(frame);
    const BatchRecordState& batch = LiveBatchRecording();
    const HVELCOR handle = HandleOf(frame);
    // Conditions may have changed during the pause, so they are all tested again. A recording the
    // user started meanwhile is left alone; its end is what begins the next pause.
    if (!handle || !IsBatchRecording(frame) || batch.done >= batch.total || !RecordingMayStart(frame) ||
        frame->SourceKind() != VELCOR_KIND_CAMERA_SDK || velcor_fcapturing(handle))
        return;
    // A failed start ends the batch only if the library is not recording after all. No name is
    // asked for here, since nobody may be at the screen between recordings.
    if (!StartNamedRecording(handle, false, frame) && !velcor_fcapturing(handle))
        EndBatch(frame);
    NoteBatchRecordingStarted(frame, handle);
    FollowRecordingState(frame, handle);
}

bool RecordingMayStart(const CScopeFrame* frame)
{
    const HVELCOR handle = HandleOf(frame);
    return handle && frame->Kind() == ViewKindLive && velcor_fpreviewing(handle) && !frame->IsStillPending() &&
           !frame->IsTimedCaptureRunning() && !velcor_fbroadcasting(handle);
}

void ToggleLiveRecording(CScopeFrame* frame, bool quick, const CaptureOffers& offers)
{
    const HVELCOR handle = HandleOf(frame);
    if (!handle)
        return;
    // Stopping is tried before RecordingMayStart is asked, so a running recording can be stopped
    // even when a new one would be refused.
    if (velcor_fcapturing(handle)) {
        velcor_stop_capture(handle);
    } else if (RecordingMayStart(frame)) {
        if (offers.telescopeCameras) {
            StartNamedRecording(handle, true, frame);
        } else {
            ProfileStore& profile = AppProfile();
            const QString record = QStringLiteral("Record");
            const bool quickRecord = profile.GetInt(record, QStringLiteral("QuickRecord"), 0) != 0 || quick;
            std::int32_t showRename = profile.GetInt(record, QStringLiteral("ShowRenameDlg"), 0) != 0 ? 1 : 0;
            // The library may change the rename flag during the call. It is written back only
            // after a successful start and only when it differs, so a failed start leaves the
            // setting alone.
            const std::int32_t before = showRename;
            const VELCOR_HRESULT r = velcor_start_capture_micro(handle, quickRecord ? 1 : 0, &showRename);
            if (r >= 0 && showRename != before)
                profile.WriteInt(record, QStringLiteral("ShowRenameDlg"), showRename ? 1 : 0);
            ReportStartFailure(handle, r);
        }
    }
    // If the library has already stopped, the end is counted here; otherwise the later notice
    // counts it through OnRecordingStopped.
    FollowRecordingState(frame, handle);
    // A batch goes on with its pause once the current recording has ended.
    NoteBatchRecordingStarted(frame, handle);
    ContinueBatch(frame, handle);
}

// Stored values of 0, 1 or less give 2, and 20000 gives 10000.
unsigned BatchRecordCount(int stored)
{
    return unsigned(std::clamp(stored, 2, 10000));
}

// A negative value turns into a very large unsigned one and so becomes 36000, not 0. Zero stays 0,
// a batch without a pause.
unsigned BatchRecordInterval(int stored)
{
    return std::min(unsigned(stored), 36000u);
}

void ToggleBatchRecording(CScopeFrame* frame)
{
    const HVELCOR handle = HandleOf(frame);
    if (IsBatchRecording(frame)) {
        // The batch is ended before its recording is stopped; in the other order the end of the
        // recording could be counted and start a new pause.
        EndBatch(frame);
        if (handle && velcor_fcapturing(handle))
            velcor_stop_capture(handle);
        if (handle)
            FollowRecordingState(frame, handle);
        return;
    }
    if (!RecordingMayStart(frame) || frame->SourceKind() != VELCOR_KIND_CAMERA_SDK)
        return;
    ProfileStore& profile = AppProfile();
    const QString section = QStringLiteral("BatchRecord");
    BatchRecordState& batch = LiveBatchRecording();
    // The state is reset first so that no count or flag of an earlier batch carries over. The
    // frame must be set before the start, because NoteBatchRecordingStarted ignores a recording
    // outside a batch.
    batch = BatchRecordState();
    batch.frame = frame;
    batch.total = BatchRecordCount(profile.GetInt(section, QStringLiteral("Number"), 10));
    batch.interval = BatchRecordInterval(profile.GetInt(section, QStringLiteral("Inteval"), 10));
    frame->SetBatchRecording(true);
    if (!StartNamedRecording(handle, false, frame) && !velcor_fcapturing(handle))
        EndBatch(frame);
    NoteBatchRecordingStarted(frame, handle);
    FollowRecordingState(frame, handle);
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
    // Asked of the library afterwards, so a broadcast that failed to start is shown as off.
    LiveRecordingNotifyBusy(frame, velcor_fbroadcasting(handle) ? 1 : 0, kBusyBroadcasting);
}
