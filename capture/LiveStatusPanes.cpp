/*
 * Turns the state of the live window (capture library, timed capture, failed saves, camera
 * exposure) into texts for its status panes. An update reads the frame and the shared LiveStatus()
 * record, has the LiveStatusText functions build the string and hands it to a LiveStatusOutput,
 * whose callbacks pass it on as notifier signals. The overloads that take an output do the work;
 * the shorter ones supply the frame's own. StartExposureProgress has to run before the exposure
 * updates mean anything, since these only compare the clock with the start it stored. Arriving SDK
 * frames move that start forward and advance the trigger count.
 */
#include "capture/LiveStatusPanes.h"

#include "capture/CaptureSettings.h"
#include "capture/LiveStatusText.h"
#include "capture/SaveFailures.h"
#include "capture/SaveQueue.h"
#include "core/ProgramSettings.h"
#include "capture/TimedCapture.h"
#include "capture/TriggerState.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/velcor/velcor.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "view/LiveNotifier.h"
#include "view/LiveWindowServices.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "view/ViewKind.h"

#include <QFileInfo>

#include <chrono>
#include <climits>
#include <filesystem>
#include <system_error>

namespace {

constexpr unsigned kFrameRatePane = 173;
constexpr unsigned kCapturePane = kCapturePaneId;
constexpr unsigned kTemperaturePane = 31260;
constexpr unsigned kExposurePane = 31263;
constexpr std::int64_t kQuickSaveShownMs = 10000;
// Divides the millisecond tick difference, rounding down: 2999 ticks still show as 2 seconds.
constexpr std::int64_t kMinTicksPerRecordingSecond = 1000;
constexpr int kPathChars = 260;

void SetPane(const LiveStatusOutput& out, unsigned pane, const QString& text)
{
    // An output may leave out a callback, and calling an empty std::function would throw.
    if (out.setText)
        out.setText(pane, text);
}

void SetTip(const LiveStatusOutput& out, unsigned pane, const QString& tip)
{
    if (out.setTip)
        out.setTip(pane, tip);
}

void SetProgress(const LiveStatusOutput& out, unsigned pane, int percent)
{
    if (out.setProgress)
        out.setProgress(pane, percent);
}

QString RecordingPath(HVELCOR handle)
{
    // The extra element leaves room for a terminator after 260 characters, and the zero fill keeps
    // the buffer terminated however little is written.
    char16_t path[kPathChars + 1] = {};
    if (velcor_filepath(handle, path) != 0)
        return {};
    return QString::fromUtf16(path);
}

// Bytes free on the folder's disk; 0 when it cannot be read.
std::uint64_t FreeSpaceOf(const QString& folder)
{
    // With an error_code the query reports failure here instead of throwing out of a status
    // update.
    std::error_code error;
    const auto space = std::filesystem::space(folder.toStdString(), error);
    return error ? 0 : std::uint64_t(space.available);
}

// Bytes of the file; 0 when it is missing.
std::uint64_t FileSizeOf(const QString& file)
{
    const QFileInfo info(file);
    return info.exists() ? std::uint64_t(info.size()) : 0;
}

// The free space of the file's folder, read when not read yet, on every other
// tick, or while the file is still empty.
std::uint64_t FreeSpaceFor(const QString& file, bool refresh)
{
    LiveStatusState& s = LiveStatus();
    // One cached figure serves the timed capture and the recording alike; it is not kept per
    // folder. The negative start value forces a read on first use.
    if (s.freeBytes < 0 || refresh)
        s.freeBytes = std::int64_t(FreeSpaceOf(QFileInfo(file).absolutePath()));
    return std::uint64_t(std::max<std::int64_t>(s.freeBytes, 0));
}

} // namespace

std::int64_t LiveStatusClock()
{
    // A steady clock keeps elapsed times from jumping when the system time is changed.
    return std::int64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

LiveStatusOutput LiveStatusPaneOutput(const CScopeFrame* frame)
{
    // Used at once, while the frame lives; without a frame the texts go nowhere.
    LiveNotifier* notices = frame ? &frame->Notices() : nullptr;
    // The clock is set even here because the updates call it unchecked, while the three null
    // callbacks are skipped by SetPane, SetTip and SetProgress.
    if (!notices)
        return {&LiveStatusClock, nullptr, nullptr, nullptr};
    return {
        &LiveStatusClock,
        [notices](unsigned pane, const QString& text) { emit notices->statusPaneText(pane, text); },
        [notices](unsigned pane, const QString& tip) { emit notices->statusPaneTip(pane, tip); },
        [notices](unsigned pane, int percent) { emit notices->statusPaneProgress(pane, percent); },
    };
}

LiveStatusState& LiveStatus()
{
    static LiveStatusState state;
    return state;
}

void SetRecordingNote(const CScopeFrame* frame, const QString& text)
{
    // An empty text only clears the stored note; the pane keeps what it shows until the next
    // UpdateCaptureStatus.
    LiveStatus().recordingNote = text;
    if (!text.isEmpty())
        SetPane(LiveStatusPaneOutput(frame), kCapturePane, text);
}

void UpdateFrameRateStatus(CVideoFrame* frame, const LiveStatusOutput& out)
{
    // Without a frame or handle, or when the property call fails, both strings stay empty, and the
    // formatter then shows only the trigger count, if a series runs.
    const HVELCOR handle = frame ? frame->CaptureHandle() : nullptr;
    QString rate, frames;
    if (handle) {
        char16_t frameText[64] = {}, rateText[64] = {};
        if (velcor_get_property(handle, frameText, rateText) == 0) {
            frames = QString::fromUtf16(frameText);
            rate = QString::fromUtf16(rateText);
        }
    }
    const LiveStatusState& s = LiveStatus();
    SetPane(out, kFrameRatePane, FormatFrameRateStatus(s.triggerSource, s.triggeredFrames, s.expectedFrames, rate,
                                                  frames, DefaultStatusTexts()));
}

// Picks one text for the capture pane by priority: timed capture, running recording, burst of
// failed saves, recent quick save, then the recording note or, without one, the source name. The
// higher cases return early so that a lower one cannot overwrite them.
void UpdateCaptureStatus(CVideoFrame* frame, const LiveStatusOutput& out)
{
    if (!frame)
        return;
    LiveStatusState& s = LiveStatus();
    // The old tick value is tested, so the first call gives false, the second true, and so on. The
    // tick advances even when nothing is being captured.
    const bool refresh = (s.refreshTick++ & 1) != 0;
    // Done before the early returns, so a quick save made during a recording is timed from the
    // update that first sees it, not from the recording's end.
    if (frame->QuickSaveCount() != s.quickSaveSeen) {
        s.quickSaveSeen = frame->QuickSaveCount();
        s.quickSaveTime = out.clock();
    }
    if (frame->IsTimedCaptureRunning()) {
        // A time-lapse shows what it took of its count and what it discarded.
        const TimedCaptureState& t = LiveTimedCapture();
        TimedCaptureProgress p;
        // Clamped before the cast, as a negative count would turn into a huge unsigned one.
        p.taken = unsigned(std::max(0, t.taken.load()));
        // INT_MAX stands for a series without an end; it becomes 0, which makes the formatter
        // leave the total out.
        p.count = t.count == INT_MAX ? 0 : unsigned(std::max(0, t.count));
        p.skipped = unsigned(std::max(0, t.skipped.load()));
        const CaptureQueues* queues = AppCaptureQueues();
        const QString file = LiveAutoCaptureSettings().path;
        if (t.videoFile && queues && const_cast<CaptureQueues*>(queues)->HasVideoWriter() && QFileInfo::exists(file)) {
            p.writerOpen = true;
            p.fileBytes = FileSizeOf(file);
            p.freeBytes = FreeSpaceFor(file, refresh);
        }
        SetPane(out, kCapturePane, FormatTimedCaptureStatus(p, DefaultStatusTexts()));
        // Removes the tip that a recording may have left on the pane.
        SetTip(out, kCapturePane, QString());
        return;
    }
    const HVELCOR handle = frame->CaptureHandle();
    if (handle && velcor_fcapturing(handle)) {
        const QString path = RecordingPath(handle);
        RecordingProgress p;
        const std::uint32_t started = velcor_get_capstarttime(handle);
        const std::uint32_t tick = std::uint32_t(out.clock());
        // Both ticks are 32 bits wide, so the unsigned difference stays right when the counter
        // wraps: started 4294966296 and tick 2000 differ by 3000, which gives 3 seconds.
        p.elapsed = unsigned((tick - started) / kMinTicksPerRecordingSecond);
        p.timeLimit = unsigned(std::max(0, velcor_get_timelimit(handle)));
        p.frameLimit = unsigned(std::max(0, velcor_get_framelimit(handle)));
        p.frames = unsigned(std::max(0, velcor_get_framecount(handle)));
        p.fileBytes = FileSizeOf(path);
        // An empty file forces a fresh reading, so a recording that has just begun does not show
        // the figure cached for an earlier one.
        p.freeBytes = FreeSpaceFor(path, refresh || p.fileBytes == 0);
        // A running recording makes the reason the previous one stopped obsolete; otherwise it
        // would come back once this one ends.
        s.recordingNote.clear();
        const QString text = FormatRecordingStatus(p, DefaultStatusTexts());
        SetPane(out, kCapturePane, text);
        SetTip(out, kCapturePane, text);
        return;
    }
    SetTip(out, kCapturePane, QString());
    // Captures lost in a burst of failed saves stay counted while it runs.
    if (SaveFailureBurstRuns()) {
        SetPane(out, kCapturePane, SaveFailurePaneText());
        return;
    }
    // A time of -1 means no quick save has been seen. The text gives way once exactly 10000 ms
    // have passed.
    const bool recent = s.quickSaveTime >= 0 && out.clock() - s.quickSaveTime < kQuickSaveShownMs;
    if (recent && !frame->QuickSaveStatus().isEmpty())
        SetPane(out, kCapturePane, frame->QuickSaveStatus());
    else
        SetPane(out, kCapturePane, s.recordingNote.isEmpty() ? frame->SourceDisplayName() : s.recordingNote);
}

void UpdateTemperatureStatus(CVideoFrame* frame)
{
    auto* camera = frame ? static_cast<camsdk::ICameraDevice*>(frame->GetCaptureInterface()) : nullptr;
    if (!camera)
        return;
    short tenths = 0;
    // A failed reading leaves the pane with its last text.
    if (camera->GetTemperature(&tenths) < 0)
        return;
    const bool centigrade = AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("Centigrade"), 1) != 0;
    SetPane(LiveStatusPaneOutput(frame), kTemperaturePane, FormatTemperature(tenths, centigrade, DefaultStatusTexts()));
}

void StartExposureProgress(CScopeFrame* frame, unsigned tenths, int mode, const LiveStatusOutput& out)
{
    LiveStatusState& s = LiveStatus();
    // Stored for other kinds of frame too; there the zero total set below is what hides the
    // display.
    s.exposureMode = mode;
    auto* video = qobject_cast<CVideoFrame*>(frame);
    if (video && frame->Kind() == ViewKindLive) {
        s.exposureFrames = 1;
        // Only a camera of the camera SDK counts frames per trigger; the capture
        // interface of any other source is no such camera.
        if (mode == 1 && video->IsSdkCamera()) {
            if (auto* camera = static_cast<camsdk::ICameraDevice*>(video->GetCaptureInterface())) {
                // Zero or a failed query keeps the single frame set above.
                unsigned short frames = 0;
                if (camera->GetFramesPerTrigger(&frames) >= 0 && frames > 0)
                    s.exposureFrames = frames;
            }
        }
        s.exposureTotal = tenths;
        s.exposureStart = out.clock();
    } else {
        s.exposureFrames = 0;
        s.exposureTotal = 0;
    }
    // Shows the new state at once instead of waiting for the next timer tick.
    UpdateExposureProgress(frame, out);
}

void UpdateExposureProgress(CScopeFrame*, const LiveStatusOutput& out)
{
    // Works from the shared state alone, which is why the frame parameter has no name.
    const LiveStatusState& s = LiveStatus();
    const ExposureProgress p = ComputeExposureProgress(s.exposureMode, s.exposureTotal, s.exposureFrames,
                                                       std::uint64_t(std::max<std::int64_t>(0, out.clock() - s.exposureStart)),
                                                       DefaultStatusTexts());
    SetPane(out, kExposurePane, p.text);
    // When the display is hidden the text is empty too, so the pane is cleared together with its
    // bar.
    SetProgress(out, kExposurePane, p.shown ? p.percent : -1);
}

void OnSdkFrameArrived(CScopeView* view, const LiveStatusOutput& out)
{
    auto* frame = view ? qobject_cast<CVideoFrame*>(view->Frame()) : nullptr;
    if (!frame)
        return;
    LiveStatusState& s = LiveStatus();
    // Only the exposure display restarts with a frame; a delay (mode 3) keeps running from its own
    // start.
    if (s.exposureMode == 1) {
        s.exposureStart = out.clock();
        UpdateExposureProgress(frame, out);
    }
    if (!IsWaitingForTrigger())
        return;
    ++s.triggeredFrames;
    const LiveWindowServices& live = frame->LiveServices();
    // An unset captureFormat service counts as not RAW.
    const bool raw = live.captureFormat && live.captureFormat(frame) == VELCOR_FORMAT_RAW;
    const std::uint8_t sequenceMode = frame->Settings().sequence.seqMode;
    if (sequenceMode == 2 || raw) {
        // The removed notices are added to the count, because their handler will not run for them:
        // with three queued, this call raises the count by four in total.
        s.triggeredFrames += unsigned(RemovePostedMessages(view, wm::CaptureNewFrame));
        UpdateFrameRateStatus(frame, out);
    } else if (sequenceMode == 1) {
        // The capture comes before the queued notices are dropped, so it is triggered by the
        // notice being handled now.
        frame->Snap();
        RemovePostedMessages(view, wm::CaptureNewFrame);
    }
}

void UpdateFrameRateStatus(CVideoFrame* frame) { UpdateFrameRateStatus(frame, LiveStatusPaneOutput(frame)); }

void UpdateCaptureStatus(CVideoFrame* frame) { UpdateCaptureStatus(frame, LiveStatusPaneOutput(frame)); }

void StartExposureProgress(CScopeFrame* frame, unsigned tenths, int mode)
{
    StartExposureProgress(frame, tenths, mode, LiveStatusPaneOutput(frame));
}

void UpdateExposureProgress(CScopeFrame* frame) { UpdateExposureProgress(frame, LiveStatusPaneOutput(frame)); }

void OnSdkFrameArrived(CScopeView* view)
{
    // A null view gives an output that has only a clock, and the call then returns without
    // touching the state.
    OnSdkFrameArrived(view, LiveStatusPaneOutput(view ? view->Frame() : nullptr));
}
