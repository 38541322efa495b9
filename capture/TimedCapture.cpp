/*
 * Runs the live window's timed capture from start to stop. ToggleAutoCapture gathers the settings,
 * opens a video file if one is wanted, and starts either a timer on the frame or the camera's
 * frame-rate control. Each tick takes one from a shared counter, grabs a frame and passes it to
 * the save queue or the video writer. A tick that finds the count used up, or cannot get a frame,
 * ends the run through EndFromTick, which leaves the stopping to the UI thread. The counters in
 * LiveTimedCapture() are shared by both threads and must be set before the frame is marked as
 * running.
 */
#include "capture/TimedCapture.h"

#include "core/LiveGeometry.h"
#include "core/ProgramSettings.h"
#include "capture/AutoSheet.h"
#include "capture/CaptureSettings.h"
#include "capture/LiveRecording.h"
#include "capture/RecordNaming.h"
#include "capture/SaveQueue.h"
#include "capture/TriggerState.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/ImageMetadata.h"
#include "libs/velcor/velcor.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "view/CameraRoi.h"
#include "view/LiveNotifier.h"
#include "view/LiveViewPart.h"
#include "view/LiveWindowServices.h"
#include "view/ScopeFrame.h"
#include "view/VideoFrame.h"
#include "view/ViewFullScreen.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace {

constexpr std::uint32_t kBusyTimedCapture = 0x8;
// No pointer to the timer is kept. Starting and stopping both find it under the frame by this
// name, so they must use the same one.
constexpr const char* kTickTimerName = "autoCaptureTimer";

// Gives null for a null frame as well as for one that is not a video frame; callers take null to
// mean there is no camera to work with.
HVELCOR TimedCaptureHandleOf(const CScopeFrame* frame)
{
    const auto* video = qobject_cast<const CVideoFrame*>(frame);
    return video ? video->CaptureHandle() : nullptr;
}

void NotifyBusy(const CScopeFrame* frame, int on)
{
    emit frame->Notices().busyChanged(on, kBusyTimedCapture);
}

// The format service is optional: without it, or without a frame, the format is 0.
int CaptureFormatOf(const CScopeFrame* frame)
{
    if (!frame)
        return 0;
    const auto& format = frame->LiveServices().captureFormat;
    return format ? format(frame) : 0;
}

bool OnUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The timer is a child of the frame, so it dies with it, and later runs reuse it. The timeout is
// connected only at creation; connecting at each start would run several ticks per interval.
void StartTickTimer(CScopeFrame* frame, unsigned ms)
{
    auto* timer = frame->findChild<QTimer*>(QLatin1String(kTickTimerName), Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(frame);
        timer->setObjectName(QLatin1String(kTickTimerName));
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, frame, [frame] { OnAutoCaptureTick(frame); });
    }
    // QTimer takes an int, so larger values are capped rather than turned negative. The longest
    // wizard interval, 86400 s, is 86,400,000 ms and fits.
    timer->start(int(std::min<unsigned>(ms, unsigned(std::numeric_limits<int>::max()))));
}

void KillTickTimer(CScopeFrame* frame)
{
    if (auto* timer = frame->findChild<QTimer*>(QLatin1String(kTickTimerName), Qt::FindDirectChildrenOnly))
        timer->stop();
}

bool RunAutoSheet(AutoCaptureSettings& settings, bool raw, QWidget* owner)
{
    CAutoSheet sheet(raw, settings, owner);
    return sheet.DoModal() == CWizardSheet::ID_WIZFINISH;
}

void ShowFailureBox(CScopeFrame*)
{
    AfxMessageBox(parlo_string(QStringLiteral("ids_videoautofail")), MB_ICONINFORMATION);
}

// Switches off both tick sources without asking which was in use. The counters stay as they are,
// so saves that fail after the stop can still be counted against this run. It must run on the UI
// thread, because a QTimer can only be stopped from its own thread.
void StopAutoCapture(CScopeFrame* frame)
{
    TimedCaptureState& s = LiveTimedCapture();
    if (s.videoFile)
        QueueVideoFrame(nullptr); // closes the file once the frames before it are written
    KillTickTimer(frame);
    frame->SetTimedCaptureRunning(false);
    if (const HVELCOR handle = TimedCaptureHandleOf(frame))
        velcor_control_framerate(handle, 0);
    NotifyBusy(frame, 0);
}

// The tick that ends the capture: on the UI thread at once, else through the
// frame's message queue. Only the first such tick acts.
void EndFromTick(CScopeFrame* frame, bool failed)
{
    // The exchange tests and sets the flag in one step, so two threads arriving together cannot
    // both go on. StartCapture clears it for the next run.
    if (LiveTimedCapture().stopping.exchange(true))
        return;
    if (OnUiThread()) {
        if (frame->IsTimedCaptureRunning())
            StopAutoCapture(frame);
    } else {
        PostMessage(frame, wm::TimedCaptureNotice, 0);
    }
    // The box is posted even on the UI thread, and after the stop, so the tick returns before it
    // opens and the timer does not go on behind it.
    if (failed)
        PostMessage(frame, wm::TimedCaptureNotice, 1);
}

// The caller must already have set videoFile, numbering and number, and a video writer if needed.
// The counters are reset before the running flag goes up, since a tick on the frame thread passes
// that flag and then draws on them.
bool StartCapture(CScopeFrame* frame, HVELCOR handle, bool everyFrame, int interval, int count)
{
    TimedCaptureState& s = LiveTimedCapture();
    s.count = count;
    s.remaining = count;
    s.skipped = 0;
    s.taken = 0;
    s.failedWrite = false;
    s.stopping = false;
    // Running first: in frame-rate-control mode the first tick may come at once.
    frame->SetTimedCaptureRunning(true);
    // An interval of 0 or less is raised to one second, as a zero timer would fire without pause.
    // An interval of 6 gives 6000 ms.
    if (everyFrame)
        velcor_control_framerate(handle, 1);
    else
        StartTickTimer(frame, unsigned(std::max(1, interval)) * 1000u);
    NotifyBusy(frame, 1);
    return true;
}

} // namespace

// Out-of-range values are pulled to the nearest limit instead of being replaced by the default: a
// stored "Slot" of 0 becomes 1 and 100000 becomes 86400.
AutoCaptureSettings LoadAutoCaptureSettings()
{
    const ProfileStore& profile = AppProfile();
    const QString section = QStringLiteral("Auto");
    auto get = [&](const char* key, int fallback) { return profile.GetInt(section, QString::fromLatin1(key), fallback); };
    AutoCaptureSettings s;
    s.avi = get("Avi", 0) != 0;
    s.mjpg = get("Mjpg", 0) != 0;
    s.numbered = false;
    s.captureAll = get("CaptureAll", 0) != 0 ? 1 : 0;
    s.limit = get("Limit", 1) != 0 ? 1 : 0;
    s.interval = std::clamp(get("Slot", 6), 1, kIntervalMax);
    s.count = std::clamp(get("Times", 100), 1, kCountMax);
    s.firstNumber = 1;
    s.quality = std::clamp(get("Quality", 100), 25, 100);
    s.frameRate = std::clamp(get("FrameRate", 5), 1, 30);
    s.path = profile.GetString(section, QStringLiteral("Path"));
    return s;
}

AutoCaptureSettings& LiveAutoCaptureSettings()
{
    static AutoCaptureSettings settings;
    return settings;
}

// The language runs this initialisation once, even if the UI thread and the frame thread get here
// together.
TimedCaptureState& LiveTimedCapture()
{
    static TimedCaptureState state;
    return state;
}

void ToggleAutoCapture(CScopeFrame* frame, const CaptureOffers& offers)
{
    if (!frame)
        return;
    // Stopping comes before the camera checks, so a run can be ended even when a new one could not
    // start.
    if (frame->IsTimedCaptureRunning()) {
        StopAutoCapture(frame);
        return;
    }
    const HVELCOR handle = TimedCaptureHandleOf(frame);
    CaptureQueues* queues = AppCaptureQueues();
    if (!handle || frame->IsStillPending() || frame->IsFullScreenCapture() || IsAnyViewFullScreen() ||
        IsBatchRecording(frame) || (queues && queues->HasVideoWriter()))
        return;

    TimedCaptureState& s = LiveTimedCapture();
    if (offers.telescopeCameras) {
        // This path skips the wizard, so it sets the output state itself. A videoFile flag left
        // over from an earlier run would send the images to the video branch.
        const AutoastroCapture astro = GetAutoastroSettings(offers);
        s.videoFile = false;
        s.numbering = false;
        s.number = 0;
        // INT_MAX stands for no limit: at 30 frames a second it lasts more than two years.
        StartCapture(frame, handle, astro.allFrames, astro.interval, astro.countLimited ? astro.count : INT_MAX);
        return;
    }

    AutoCaptureSettings& settings = LiveAutoCaptureSettings();
    // Reloading makes the wizard open on the stored values, with numbering off, rather than on
    // those of the last capture.
    settings = LoadAutoCaptureSettings();
    if (!RunAutoSheet(settings, CaptureFormatOf(frame) == VELCOR_FORMAT_RAW, frame))
        return;
    if (settings.avi) {
        if (!queues)
            return;
        const int quality = settings.mjpg ? settings.quality : -1;
        const LiveGeometry& geometry = GeometryOf(frame);
        VelcorAviWriter* writer =
            velcor_avi_open(reinterpret_cast<const char16_t*>(settings.path.utf16()), geometry.ImageWidth(),
                            geometry.ImageHeight(), quality, settings.frameRate);
        if (!writer) {
            // Nothing could be written: no capture runs into a file that is not there.
            ShowFailureBox(frame);
            return;
        }
        // The writer must be in place before StartCapture, because the first tick may queue a
        // frame at once.
        queues->SetVideoWriter(writer, geometry.ImageWidth(), geometry.ImageHeight());
    }
    s.videoFile = settings.avi;
    s.numbering = settings.numbered;
    s.number = settings.firstNumber;
    StartCapture(frame, handle, settings.captureAll != 0, settings.interval, settings.limit ? settings.count : INT_MAX);
}

void OnAutoCaptureTick(CScopeFrame* frame)
{
    if (!frame || !frame->IsTimedCaptureRunning() || frame->IsStillPending() || LiveTimedCapture().stopping)
        return;
    TimedCaptureState& s = LiveTimedCapture();
    // fetch_sub returns the old value, so left is what remains after this tick. With a count of 2
    // the ticks see 1 and 0; a further one sees -1 and ends the run without grabbing.
    const int left = s.remaining.fetch_sub(1) - 1;
    if (left < 0) {
        EndFromTick(frame, false);
        return;
    }
    const bool videoFile = s.videoFile;
    // A tick the queue has no place for has already used up its share of the count: 100 ticks with
    // 3 skipped give at most 97 images.
    if (!CanQueueSaveJob(!videoFile)) {
        ++s.skipped;
        return;
    }
    const HVELCOR handle = TimedCaptureHandleOf(frame);
    bool took = false;
    // A camera that was lost (its source ended) still shows its last frame;
    // saving that again at every tick would pass copies off as captures.
    const int kind = frame->SourceKind();
    if (handle && velcor_get_state(handle) == 3 && kind >= kSourceSdkCamera && kind <= kSourceCaptureDevice) {
        EndFromTick(frame, true);
        return;
    }
    if (handle && !videoFile) {
        const int format = CaptureFormatOf(frame);
        if (velcor_can_grab(handle, format)) {
            ImageMetadata metadata{};
            if (PackedDib* image = frame->GrabLiveFrame(false, format, &metadata, nullptr, false)) {
                // The number is drawn only once an image is in hand, so a failed grab leaves no
                // gap in the file names.
                const int number = s.numbering ? s.number.fetch_add(1) : 0;
                const LiveFrameRatio pair = GeometryOf(frame).FrameRatio();
                QueueSaveJob(image, &metadata, format, number, pair.first, pair.second);
                took = true;
            }
        }
    } else if (handle) {
        // Video frames are grabbed as RGB24 whatever the capture format, and carry no metadata or
        // number.
        if (velcor_can_grab(handle, VELCOR_FORMAT_RGB24)) {
            if (PackedDib* image = frame->GrabLiveFrame(false, VELCOR_FORMAT_RGB24, nullptr, nullptr, true)) {
                QueueVideoFrame(image);
                took = true;
            }
        }
    }
    if (took)
        ++s.taken;
    // With frames left the run goes on. Otherwise it ends here: quietly after the last frame, or
    // with the failure box when nothing was grabbed, even if the count is not used up.
    if (took && left != 0)
        return;
    EndFromTick(frame, !took);
}

bool OnCaptureSaveFailed(CScopeFrame* frame)
{
    TimedCaptureState& s = LiveTimedCapture();
    if (frame && frame->IsTimedCaptureRunning() && !s.videoFile) {
        ++s.skipped;
        s.failedWrite = true;
        // Raised before the stop, so a tick from the frame thread in the meantime returns at once.
        s.stopping = true;
        StopAutoCapture(frame);
        return true;
    }
    if (s.failedWrite) {
        ++s.skipped;
        return false;
    }
    return true;
}

// Code 0 checks the running flag again, because the user may have stopped the capture while the
// message was waiting.
void OnAutoCaptureMessage(CScopeFrame* frame, int code)
{
    if (!frame)
        return;
    if (code == 1)
        ShowFailureBox(frame);
    else if (code == 0 && frame->IsTimedCaptureRunning())
        StopAutoCapture(frame);
}

// Returns the value before the increment: a start of 7 gives 7 and leaves 8 for the next frame.
int NextTriggerSequenceNumber(SequenceSettings& sequence)
{
    return sequence.seqStart.fetch_add(1);
}

void RunTriggeredCapture(CScopeFrame* frame)
{
    if (!frame)
        return;
    // A camera waiting for a trigger returns from this branch even when nothing was saved, so its
    // frames do not also count as timed-capture ticks.
    if (frame->SourceKind() == VELCOR_KIND_CAMERA_SDK && IsWaitingForTrigger()) {
        const int format = CaptureFormatOf(frame);
        SequenceSettings& sequence = frame->Settings().sequence;
        if ((sequence.seqMode == 2 || format == VELCOR_FORMAT_RAW) && CanQueueSaveJob(true)) {
            ImageMetadata metadata{};
            if (PackedDib* image = frame->GrabLiveFrame(false, format, &metadata, nullptr, false)) {
                const int number = sequence.seqEnable ? NextTriggerSequenceNumber(sequence) : 0;
                const LiveFrameRatio pair = GeometryOf(frame).FrameRatio();
                QueueSaveJob(image, &metadata, format, number, pair.first, pair.second);
            }
        }
        return;
    }
    if (frame->IsTimedCaptureRunning() && LiveTimedCapture().remaining.load() > 0)
        OnAutoCaptureTick(frame);
}

// Does the same as StopAutoCapture but queues no closing null frame, since the file is already
// closed.
void OnTimedCaptureVideoClosed(CScopeFrame* frame)
{
    if (!frame)
        return;
    KillTickTimer(frame);
    frame->SetTimedCaptureRunning(false);
    if (const HVELCOR handle = TimedCaptureHandleOf(frame))
        velcor_control_framerate(handle, 0);
    NotifyBusy(frame, 0);
}

