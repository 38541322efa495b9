/*
 * Runs one open source: it starts, pauses and stops it, takes its frames through correction,
 * settings, hooks and tap, and publishes the result for painting, grabbing, recording and
 * broadcast. Frames enter through OnFrame on the frame thread and become m_current; the program's
 * calls read that shared constant frame or change the settings used for the next one. Separate
 * locks guard the frames, the settings, the display image, the histogram callback and the rate,
 * while m_state and m_shutdown decide which frames are let in. The source has to be set before
 * Start, and destruction shuts the session down before it leaves the library's list.
 */
#include "libs/velcor/core/LiveSession.h"

#include "libs/velcor/core/DisplayImage.h"
#include "libs/velcor/core/Library.h"
#include "libs/velcor/core/PixelOps.h"
#include "libs/velcor/core/ResultCodes.h"
#include "libs/velcor/core/RowBands.h"
#include "libs/velcor/overlay/MarkerSettings.h"
#include "libs/velcor/overlay/OverlayRenderer.h"
#include "imaging/PackedDib.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <utility>

namespace velcor {

namespace {
// From this size on a grab's copy goes past the caches: a frame this large cannot
// stay in them anyway, while a smaller one may still be there when it is read.
constexpr std::size_t kCopyPastCachesBytes = std::size_t(32) << 20;

// Top-down pattern -> the code a one-plane raw image carries in its header: the
// 2 x 2 cell read column by column from the first stored (bottom) row.
std::uint32_t RawHeaderCode(std::uint32_t pattern, int height)
{
    if (pattern == kPatternMono)
        return VELCOR_RAW_MONO;
    const char c[4] = {char(pattern), char(pattern >> 8), char(pattern >> 16), char(pattern >> 24)};
    // c[0] c[1] = top row (even), c[2] c[3] = odd row; the bottom row's parity:
    const int p = (height - 1) & 1;
    // With R G over G B as the top-down cell, an even height ends on the odd row, so p is 1 and
    // the code reads G R B G. An odd height ends on the even row, p is 0 and the code reads R G G
    // B.
    const char r0c0 = c[p * 2], r0c1 = c[p * 2 + 1], r1c0 = c[(1 - p) * 2], r1c1 = c[(1 - p) * 2 + 1];
    return MakeFourcc(r0c0, r1c0, r0c1, r1c1);
}

// Blends an overlay layer (premultiplied ARGB, top row first) into bottom-up rows.
void BlendLayer(const QImage& layer, std::uint8_t* bits, int width, int height, int bitsPerPixel)
{
    const std::size_t stride = DibStride(width, bitsPerPixel);
    for (int y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        // The layer's row 0 is the top of the picture, which is the last row stored: for a height
        // of 4 it goes to row 3.
        std::uint8_t* row = bits + stride * std::size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const QRgb s = src[x];
            const int a = qAlpha(s);
            if (a == 0)
                continue;
            const int sc[3] = {qBlue(s), qGreen(s), qRed(s)};
            if (bitsPerPixel == 24) {
                std::uint8_t* p = row + x * 3;
                // The layer's colours are already multiplied by their alpha, so they are added as
                // they are and only the picture is scaled. Half-transparent white (128, alpha 128)
                // over 100 gives 128 + 100 * 127 / 255 = 177.
                for (int c = 0; c < 3; ++c)
                    p[c] = std::uint8_t(sc[c] + p[c] * (255 - a) / 255);
            } else {
                auto* q = reinterpret_cast<std::uint16_t*>(row) + x * 3;
                // The factor 257 stretches the layer's 8 bits to the full 16-bit range, 255
                // becoming 65535.
                for (int c = 0; c < 3; ++c)
                    q[c] = std::uint16_t(sc[c] * 257 + q[c] * (255 - a) / 255);
            }
        }
    }
}
} // namespace

LiveSession::LiveSession(QObject* frame, QObject* view, SessionIdentity identity)
    : m_identity(std::move(identity)), m_notices(frame, view, Library::Instance().Config().numbers)
{
    // Done in the body, when all members exist: from here on the library may reach the session
    // from other threads, to change its rate or to shut it down.
    Library::Instance().Register(this);
}

LiveSession::~LiveSession()
{
    // The order matters: Shutdown ends the frames coming from the source, then Unregister waits
    // for a routed frame still being put. After both, the members can be destroyed.
    Shutdown();
    Library::Instance().Unregister(this);
}

void LiveSession::SetSource(std::unique_ptr<FrameSource> source)
{
    // The session takes over the source. The other methods read m_source without a lock, so it has
    // to be set before Start and before other threads use the session.
    m_source = std::move(source);
    if (m_source && m_source->Bridge())
        m_source->Bridge()->SetHost(this);
}

bool LiveSession::IsSamBridge() const
{
    BridgeChip* chip = m_source ? m_source->Bridge() : nullptr;
    return chip && chip->Family() == BridgeFamily::Sam;
}

QString LiveSession::Describe() const
{
    return m_source ? m_source->Describe() : m_identity.path;
}

// ---------------------------------------------------------------------------
// State

HResult LiveSession::Start()
{
    if (m_shutdown.load())
        return kWrongState;
    // The state is 0 before the first start, 1 while running, 2 while paused and 3 once stopped or
    // ended. Starting a running or paused session changes nothing and succeeds.
    const int state = m_state.load();
    if (state == 1 || state == 2)
        return kOk;
    // Without a source, the error kept from opening it tells the caller more than a plain failure.
    if (!m_source)
        return m_openError < 0 ? m_openError : kFail;
    // OnEnded only marks the state, so a source that ended by itself is stopped here before it
    // starts again.
    if (state == 3)
        m_source->Stop();
    m_source->SetRatePercent(Library::Instance().RatePercent());
    {
        std::lock_guard lock(m_framesMutex);
        // Makes the first frame of the new run post StreamStarted, even when its size differs from
        // that of the previous run.
        m_streamStarted = false;
    }
    const HResult r = m_source->Start(*this);
    if (r < 0)
        return r;
    m_state = 1;
    return kOk;
}

HResult LiveSession::Stop(int code)
{
    (void)code;
    if (!m_source)
        return kWrongState;
    // Set before the source is stopped: OnFrame then drops the frames still coming in, and an
    // OnEnded call caused by the stop returns at once instead of posting a second notice.
    m_state = 3;
    m_source->Stop();
    if (m_recorder.IsRunning()) {
        m_recorder.Stop();
        EndRecordingNotice();
    }
    StopBroadcast();
    m_notices.CaptureState(VELCOR_CAPTURE_SOURCE_ENDED);
    return kOk;
}

void LiveSession::Shutdown()
{
    // Both Library::Fini and the destructor come here; the exchange lets the first call do the
    // work and the later ones return. Unlike Stop, this posts no notices of its own.
    if (m_shutdown.exchange(true))
        return;
    if (m_source)
        m_source->Stop();
    m_recorder.Stop();
    m_broadcast.Stop();
    // A session that was not started keeps state 0.
    if (m_state.load() != 0)
        m_state = 3;
}

HResult LiveSession::PutState(int state)
{
    const int now = m_state.load();
    if (!m_source || now == 0)
        return kWrongState;
    if (state == 2) {
        if (now != 1)
            return now == 2 ? kOk : kWrongState;
        // The state alone holds the picture, since OnFrame drops unforced frames in state 2. A
        // source that can pause is told as well; another goes on delivering frames that are
        // dropped.
        m_state = 2;
        if (m_source->CanPause())
            m_source->SetPaused(true);
        return kOk;
    }
    if (state == 1) {
        if (now == 2) {
            // Changed before the source resumes, so that its first frame is not dropped as one of
            // a paused session.
            m_state = 1;
            if (m_source->CanPause())
                m_source->SetPaused(false);
            return kOk;
        }
        if (now == 3 && m_source->Seekable()) {
            // A video file at its end plays again from the start.
            const HResult r = m_source->Rewind();
            if (r < 0)
                return r;
            m_state = 1;
            m_source->SetPaused(false);
            return kOk;
        }
        return now == 1 ? kOk : kWrongState;
    }
    return kInvalidArg;
}

HResult LiveSession::Step()
{
    if (!m_source || !m_source->Seekable())
        return kNotImpl;
    const int now = m_state.load();
    if (now == 0)
        return kWrongState;
    // A running source is paused first, so that the picture moves on by the step and not by
    // playback as well.
    if (now == 1) {
        m_state = 2;
        m_source->SetPaused(true);
    }
    const HResult r = m_source->Step();
    // A successful step away from the end leaves the session paused, from where PutState(1) goes
    // on without a rewind. After a failed step the state stays at 3.
    if (now == 3 && r >= 0)
        m_state = 2;
    return r;
}

HResult LiveSession::Seek(std::int64_t position)
{
    if (!m_source || !m_source->Seekable())
        return kNotImpl;
    const int now = m_state.load();
    if (now == 0)
        return kWrongState;
    // A running source keeps running from the new position.
    if (now == 2 || now == 3) {
        if (now == 3) {
            m_state = 2; // moved back from its end, the file waits paused
            m_source->SetPaused(true);
        }
    }
    return m_source->Seek(position);
}

bool LiveSession::HasFrameSource() const
{
    std::lock_guard lock(m_framesMutex);
    // Tells whether a frame has been published, not whether a source is set: between SetSource and
    // the first frame this is false.
    return m_current != nullptr;
}

// ---------------------------------------------------------------------------
// Sizes and processing

bool LiveSession::VideoSize(int& width, int& height) const
{
    // Such a source is the authority on its size, and its failure is final. Otherwise the last
    // frame's size counts, taken before region and cuts, and only before the first frame is the
    // source asked.
    if (m_source && m_source->OwnsGeometry()) {
        int w = 0, h = 0;
        if (!m_source->VideoSize(w, h))
            return false;
        width = w;
        height = h;
        return true;
    }
    {
        std::lock_guard lock(m_framesMutex);
        if (m_videoWidth > 0) {
            width = m_videoWidth;
            height = m_videoHeight;
            return true;
        }
    }
    int w = 0, h = 0;
    if (m_source && m_source->VideoSize(w, h) && w > 0 && h > 0) {
        width = w;
        height = h;
        return true;
    }
    return false;
}

bool LiveSession::StillSize(int& width, int& height) const
{
    int w = 0, h = 0;
    if (m_source && m_source->HasStill() && m_source->StillSize(w, h) && w > 0 && h > 0) {
        width = w;
        height = h;
        return true;
    }
    return false;
}

HResult LiveSession::PutDisplaySize(int width, int height)
{
    if (width < 0 || height < 0)
        return kInvalidArg;
    std::lock_guard lock(m_settingsMutex);
    // Zero in either direction turns the cut off, as Process cuts only to sizes above zero.
    m_processing.displayWidth = width;
    m_processing.displayHeight = height;
    return kOk;
}

HResult LiveSession::GetRoi(int& x, int& y, int& width, int& height) const
{
    std::lock_guard lock(m_settingsMutex);
    x = m_processing.roiX;
    y = m_processing.roiY;
    width = m_processing.roiWidth;
    height = m_processing.roiHeight;
    return kOk;
}

HResult LiveSession::PutRoi(int x, int y, int width, int height)
{
    // Four zeros switch the region off; any other region has to be at least 2 by 2.
    if (x == 0 && y == 0 && width == 0 && height == 0) {
        std::lock_guard lock(m_settingsMutex);
        m_processing.roiX = m_processing.roiY = m_processing.roiWidth = m_processing.roiHeight = 0;
        return kOk;
    }
    int vw = 0, vh = 0;
    if (x < 0 || y < 0 || width < 2 || height < 2)
        return kInvalidArg;
    // While no size is known the region is accepted unchecked. Process compares it with each frame
    // again, so one that does not fit has no effect there.
    if (VideoSize(vw, vh) && (x + width > vw || y + height > vh))
        return kInvalidArg;
    std::lock_guard lock(m_settingsMutex);
    m_processing.roiX = x;
    m_processing.roiY = y;
    m_processing.roiWidth = width;
    m_processing.roiHeight = height;
    return kOk;
}

int LiveSession::Flip() const
{
    std::lock_guard lock(m_settingsMutex);
    return m_processing.flip;
}

HResult LiveSession::PutFlip(int value, int mask)
{
    std::lock_guard lock(m_settingsMutex);
    // Only the bits in the mask change: with flip at 1, value 2 and mask 2 give 3, and value 0
    // with mask 1 then gives 2. The 3 keeps out bits that Process has no use for.
    m_processing.flip = (m_processing.flip & ~mask) | (value & mask & 3);
    return kOk;
}

int LiveSession::Chrome() const
{
    std::lock_guard lock(m_settingsMutex);
    return m_processing.grey ? 1 : 0;
}

HResult LiveSession::PutChrome(int grey)
{
    std::lock_guard lock(m_settingsMutex);
    m_processing.grey = grey != 0;
    return kOk;
}

int LiveSession::Negative() const
{
    std::lock_guard lock(m_settingsMutex);
    return m_processing.negative ? 1 : 0;
}

HResult LiveSession::PutNegative(int on)
{
    std::lock_guard lock(m_settingsMutex);
    m_processing.negative = on != 0;
    return kOk;
}

// ---------------------------------------------------------------------------
// The frame pipeline (frame thread)

void LiveSession::TakeCorrection(const Picture& frame)
{
    m_dark.NoteFrameSize(frame.Width(), frame.Height());
    m_flat.NoteFrameSize(frame.Width(), frame.Height());
    AccumulateField(m_dark, frame, &Notices::DarkProgress, VELCOR_EVENT_DARK_FIELD);
    // AccumulateField stands left of the && because it has to run for every kind of source. It
    // returns true for each counted frame, so the bridge event follows each of them and not just
    // the last.
    if (AccumulateField(m_flat, frame, &Notices::FlatProgress, VELCOR_EVENT_FLAT_FIELD) && IsSamBridge())
        m_notices.BridgeEvent(kBridgeEventFlatField);
}

// The frame window follows a capture by its progress notice: (done, total) for
// each frame taken, then (done, 0) and the camera event once the last is in.
bool LiveSession::AccumulateField(FieldCorrection& correction, const Picture& frame,
                                  void (Notices::*postProgress)(int, int), int finishedEvent)
{
    const FieldCorrection::Progress progress = correction.Accumulate(frame);
    if (!progress.counted)
        return false;
    (m_notices.*postProgress)(progress.done, progress.total);
    if (progress.finished) {
        (m_notices.*postProgress)(progress.done, 0);
        m_notices.CameraEvent(finishedEvent, 0);
    }
    return true;
}

// The part of a frame with the source's notes on it; the whole frame when the pool
// has no memory for the part.
FramePtr LiveSession::Cut(FramePtr frame, int x, int y, int width, int height)
{
    FramePtr part = m_pool.Acquire(width, height, frame->BitsPerChannel());
    if (!part)
        return frame;
    CropFrame(*frame, x, y, *part);
    // Acquire hands out cleared notes, so they are carried over here. The forced mark is not:
    // OnFrame has read it before any cut is made.
    part->timestampUs = frame->timestampUs;
    part->sequence = frame->sequence;
    part->exposureUs = frame->exposureUs;
    part->gain = frame->gain;
    return part;
}

FramePtr LiveSession::Process(FramePtr frame, const Processing& p, bool applyRoi)
{
    // A region that reaches past the frame is ignored as a whole, not trimmed: with x 1000 and
    // width 1000 on a frame 1600 wide, the frame stays uncut.
    if (applyRoi && p.roiWidth > 0 && p.roiHeight > 0 && p.roiX + p.roiWidth <= frame->Width() &&
        p.roiY + p.roiHeight <= frame->Height())
        frame = Cut(std::move(frame), p.roiX, p.roiY, p.roiWidth, p.roiHeight);
    if (p.flip) {
        const bool h = p.flip & 1, v = p.flip & 2;
        // The region is cut before the flip, so its coordinates refer to the unflipped frame. The
        // flips write into the frame itself, which nobody else holds before it is published.
        FlipRows(frame->Data(), frame->Width(), frame->Height(), frame->BitsPerPixel(), h, v);
        if (frame->HasRaw()) {
            FlipMosaic(frame->Raw(), frame->Width(), frame->Height(), frame->RawBytesPerSample(), h, v);
            // Mirroring changes the cell only along an even size: R G R G becomes G R G R, while R
            // G R G R reads the same both ways. The pattern has to follow, or the raw image would
            // be read with its colours swapped.
            frame->AttachRaw(MirrorPattern(frame->RawPattern(), h && frame->Width() % 2 == 0,
                                           v && frame->Height() % 2 == 0),
                             frame->RawBits());
        }
    }
    // Grey and negative are applied to the picture alone; the raw plane keeps its values.
    if (p.grey)
        MakeGrey(frame->Data(), frame->Width(), frame->Height(), frame->BitsPerPixel());
    if (p.negative)
        MakeNegative(frame->Data(), frame->Width(), frame->Height(), frame->BitsPerPixel());
    // The displayed size the program works with: an odd size is shown one smaller.
    if (applyRoi && p.displayWidth > 0 && p.displayHeight > 0 && p.displayWidth <= frame->Width() &&
        p.displayHeight <= frame->Height() &&
        (p.displayWidth < frame->Width() || p.displayHeight < frame->Height()))
        frame = Cut(std::move(frame), 0, 0, p.displayWidth, p.displayHeight);
    return frame;
}

void LiveSession::OnFrame(FramePtr frame)
{
    if (!frame || m_shutdown.load())
        return;
    // Read once, so that the whole pass through this method works with the same state even if the
    // program pauses or stops meanwhile.
    const int state = m_state.load();
    if (state == 3 || (state == 2 && !frame->forced))
        return; // paused: the display holds its frame

    bool started = false, resized = false;
    {
        std::lock_guard lock(m_framesMutex);
        // The first frame of a run counts as a start and not as a size change, whatever size was
        // stored before.
        if (!m_streamStarted) {
            m_streamStarted = true;
            started = true;
        } else if (frame->Width() != m_videoWidth || frame->Height() != m_videoHeight) {
            resized = true;
        }
        m_videoWidth = frame->Width();
        m_videoHeight = frame->Height();
    }

    // The fields are gathered from the frame as it came, before either correction is applied. Both
    // steps come before region and flip, so a field's pixels stay matched to the source's and do
    // not depend on the view settings.
    TakeCorrection(*frame);
    m_dark.Apply(*frame);
    m_flat.Apply(*frame);

    Processing p;
    {
        std::lock_guard lock(m_settingsMutex);
        // One copy gives the frame a consistent set of settings and keeps the setters from waiting
        // while the pixels are worked on.
        p = m_processing;
    }
    frame = Process(std::move(frame), p, true);
    // Hooks get writable pixels, so they run before the frame is published; the tap then sees what
    // they left. After that the frame is shared and treated as constant.
    m_hooks.Run(*frame);
    m_tap.Run(*frame);
    if (m_overlays.WantsClarity())
        m_overlays.SetClarity(MeasureClarity(*frame));

    // Stays negative when no still was waiting for this frame.
    int stillAction = -1;
    ConstFramePtr published = frame;
    {
        std::lock_guard lock(m_framesMutex);
        m_current = published;
        // A still requested from a source with stills of its own arrives through OnStill, so the
        // live frame must not answer that request.
        if (m_pendingStillAction >= 0 && !m_stillFromSource) {
            m_still = published;
            stillAction = std::exchange(m_pendingStillAction, -1);
        }
    }
    ++m_framesShown;
    {
        std::lock_guard lock(m_rateMutex);
        const auto now = std::chrono::steady_clock::now();
        if (m_rateFrames == 0)
            m_rateStart = now;
        ++m_rateFrames;
        const double seconds = std::chrono::duration<double>(now - m_rateStart).count();
        if (seconds >= 1.0) {
            // The count includes the frame that opened the interval, so 31 frames within one
            // second are 30 intervals and a rate of 30. The current frame opens the next interval,
            // hence the restart at 1 and not at 0.
            m_frameRate = (m_rateFrames - 1) / seconds;
            m_rateFrames = 1;
            m_rateStart = now;
        }
    }

    // A forced frame let through while paused is shown and broadcast but not recorded.
    if (state == 1 && m_recorder.IsRunning())
        m_recorder.Push(published);
    m_broadcast.Push(published);
    {
        // The lock is held during the callback, so SetHistogramCallback returns only after a call
        // in progress is over. For the same reason the callback must not call SetHistogramCallback
        // itself.
        std::lock_guard lock(m_histMutex);
        if (m_histCallback) {
            HistogramPlanes planes;
            ComputeHistogram(*published, planes);
            m_histCallback(planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data(), m_histContext);
        }
    }

    // Comes before the NewFrame notice, so that the paint it leads to can find the image ready.
    PrepareDisplay(published);

    // Notices follow the publication, so whoever reacts finds this frame.
    if (started)
        m_notices.StreamStarted(published->Width(), published->Height());
    // A camera that keeps its own geometry reports its size changes itself.
    if (resized && !m_source->OwnsGeometry())
        m_notices.CameraEvent(VELCOR_EVENT_SIZE_CHANGED, 0);
    if (stillAction >= 0)
        m_notices.DeviceCapture(stillAction);

    // Triggered captures and frame-rate-controlled timed captures grab this frame
    // from the callback, before the next one replaces it.
    const int mode = m_triggerMode.load(), run = m_triggerState.load();
    // In external mode every frame answers a trigger, whatever run the program keeps.
    const bool triggered = mode != 0 && run != 3 && (run != 0 || mode == 2);
    // Mode 2 with run 0 calls the callback, as does mode 1 with run 2; mode 1 with run 0 does not.
    // The call is made on the frame thread, so the next frame waits for it to return.
    if (triggered || m_controlFrameRate.load())
        Library::Instance().TriggeredCapture();

    m_notices.NewFrame();
}

void LiveSession::OnStill(FramePtr frame)
{
    // The state is not looked at here: a still may also be requested while the session is paused.
    if (!frame || m_shutdown.load())
        return;
    Processing p;
    {
        std::lock_guard lock(m_settingsMutex);
        p = m_processing;
    }
    // Stills keep their own size: no region and no displayed-size cut.
    frame = Process(std::move(frame), p, false);
    int action = -1;
    {
        std::lock_guard lock(m_framesMutex);
        m_still = frame;
        // The exchange clears the request, so that one request leads to one notice. A still that
        // arrives without a request is kept but posts nothing.
        action = std::exchange(m_pendingStillAction, -1);
        m_stillFromSource = false;
    }
    if (action >= 0)
        m_notices.DeviceCapture(action);
}

void LiveSession::OnEnded(HResult reason)
{
    (void)reason;
    int expected = m_state.load();
    // After Stop or Shutdown the end is already dealt with, and a second notice would mislead the
    // program.
    if (expected == 3 || m_shutdown.load())
        return;
    m_state = 3;
    if (m_recorder.IsRunning()) {
        m_recorder.Stop();
        EndRecordingNotice();
    }
    m_notices.CaptureState(VELCOR_CAPTURE_SOURCE_ENDED);
}

void LiveSession::OnCameraEvent(int code, int value) { m_notices.CameraEvent(code, value); }

void LiveSession::OnBridgeEvent(std::uint32_t bits) { m_notices.BridgeEvent(bits); }

// ---------------------------------------------------------------------------
// The display image made off the UI thread

// Paints that take none of the images made: after this many in a row (a hidden
// or stopped view) no more are made until a paint asks again.
constexpr int kUntakenDisplaysAllowed = 3;

void LiveSession::RequestDisplay(const QRect& source, const QRect& destination, const QRect& visible)
{
    std::lock_guard lock(m_displayMutex);
    // A paint leaves the geometry it needs, and the frame thread draws the coming frames for it in
    // advance. Asking again also restarts the count of images not taken.
    m_displayWanted = true;
    m_untakenDisplays = 0;
    m_wantedSource = source;
    m_wantedDestination = destination;
    m_wantedVisible = visible;
}

bool LiveSession::TakePreparedDisplay(const ConstFramePtr& frame, const QRect& source, const QRect& destination,
                                      const QRect& visible, QImage& image)
{
    std::lock_guard lock(m_displayMutex);
    // Frame and geometry must match exactly, since the image fits just that view. On false the
    // caller's image is left alone and it has to draw its own.
    if (!frame || m_prepared.frame != frame || m_prepared.source != source ||
        m_prepared.destination != destination || m_prepared.visible != visible || m_prepared.image.isNull())
        return false;
    m_untakenDisplays = 0;
    // The UI thread's last image is drawn into again by the next frame.
    std::swap(image, m_prepared.image);
    // After the swap m_prepared holds the caller's old image, which becomes the spare. Its memory
    // can be drawn into again once the caller has no other copy of it.
    m_spareDisplay = std::move(m_prepared.image);
    // Emptied so that the next frame does not count this image as one left untaken.
    m_prepared = DrawCache();
    return true;
}

void LiveSession::PrepareDisplay(const ConstFramePtr& frame)
{
    QRect source, destination, visible;
    QImage reuse;
    {
        std::lock_guard lock(m_displayMutex);
        if (!m_displayWanted)
            return;
        // An image still here was not taken. After a request the first three frames each make one;
        // the fourth finds the third miss in a row, drops the image and stops.
        if (!m_prepared.image.isNull() && ++m_untakenDisplays >= kUntakenDisplaysAllowed) {
            m_displayWanted = false;
            m_prepared = DrawCache();
            return;
        }
        source = m_wantedSource;
        destination = m_wantedDestination;
        visible = m_wantedVisible;
        // An untaken image is drawn over before the spare is used. Moving it out leaves a null
        // image behind, so TakePreparedDisplay refuses it while its pixels change.
        reuse = !m_prepared.image.isNull() ? std::move(m_prepared.image) : std::move(m_spareDisplay);
    }
    // A frame handed back through the tap's route is what the view shows instead.
    if (DisplayedFrame() != frame)
        return;
    // The frame covers the source part, else the paint makes its own image.
    const QRect whole(0, 0, frame->Width(), frame->Height());
    if (!whole.contains(source))
        return;
    // Drawn without the lock, so that a paint on the UI thread does not wait for it.
    QImage image = RenderDisplayImage(*frame, source, destination, visible, std::move(reuse));
    std::lock_guard lock(m_displayMutex);
    // Stored with the geometry it was drawn for, not the one wanted by now: if the view changed
    // meanwhile, the comparison in TakePreparedDisplay fails and the paint draws for itself.
    m_prepared.frame = frame;
    m_prepared.source = source;
    m_prepared.destination = destination;
    m_prepared.visible = visible;
    m_prepared.image = std::move(image);
}

// ---------------------------------------------------------------------------
// Frames for the program

ConstFramePtr LiveSession::DisplayedFrame() const
{
    std::lock_guard lock(m_framesMutex);
    // Once the tap's user has put a frame back, that one is shown and grabbed instead of the
    // source's, until the tap is removed.
    return m_routed ? m_routed : m_current;
}

ConstFramePtr LiveSession::StillFrame() const
{
    std::lock_guard lock(m_framesMutex);
    return m_still;
}

void LiveSession::RouteFrame(void* route, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                             std::int32_t bitsPerPixel)
{
    // Only three-channel pictures of 8 or 16 bits per channel are taken; anything else is dropped
    // silently, as the route has no result to return.
    if (!route || !pixels || width <= 0 || height <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 48))
        return;
    // The live stack may put its last frames after the source was closed (it is
    // stopped after): those are dropped, and the session is not freed under one.
    Library::Instance().RouteToOpenSession(route, [&](LiveSession* self) {
        self->PutRoutedFrame(pixels, width, height, bitsPerPixel);
    });
}

void LiveSession::PutRoutedFrame(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                 std::int32_t bitsPerPixel)
{
    if (!m_tap.Installed())
        return;
    // The pool counts bits per channel: 24 / 3 = 8 and 48 / 3 = 16.
    FramePtr frame = m_pool.Acquire(width, height, bitsPerPixel / 3);
    if (!frame)
        return;
    // The block is copied as a whole, so the caller's rows must have the order and stride of a
    // Picture, and pixels must hold frame->Bytes() bytes.
    std::memcpy(frame->Data(), pixels, frame->Bytes());
    {
        // Checked again under the lock that the tap's removal clears the routed
        // frame with: a frame put from another thread while the tap goes is dropped
        // rather than shown for good.
        std::lock_guard lock(m_framesMutex);
        if (!m_tap.Installed())
            return;
        m_routed = frame;
    }
    m_notices.NewFrame();
}

HResult LiveSession::InstallTap(VelcorFrameTap tap, void* context, VelcorOutputRoute* route)
{
    if (!tap) {
        // Removed before m_framesMutex is taken: Remove waits for a tap call in progress, which
        // may be in PutRoutedFrame waiting for that mutex. Clearing m_routed afterwards brings the
        // source's own frames back on show.
        m_tap.Remove();
        std::lock_guard lock(m_framesMutex);
        m_routed.reset();
        return kOk;
    }
    // The route is filled in before the tap goes live: the tap may use it on the
    // very next frame.
    if (route) {
        route->put = &LiveSession::RouteFrame;
        route->route = this;
    }
    m_tap.Install(tap, context);
    return kOk;
}

HResult LiveSession::SetHistogramCallback(VelcorHistogramCallback callback, void* context)
{
    if (!IsSamBridge())
        return kNotImpl;
    std::lock_guard lock(m_histMutex);
    m_histCallback = callback;
    // Without a callback the context is dropped too, so no pointer to the caller's data is kept.
    m_histContext = callback ? context : nullptr;
    return kOk;
}

// ---------------------------------------------------------------------------
// Capture

bool LiveSession::CanGrab(int format) const
{
    const ConstFramePtr frame = DisplayedFrame();
    if (!frame)
        return false;
    if (format == VELCOR_FORMAT_RAW)
        return frame->HasRaw();
    // Either depth can be had from any frame, as Grab converts between 8 and 16 bits; raw needs a
    // raw plane in the frame.
    return format == VELCOR_FORMAT_RGB24 || format == VELCOR_FORMAT_RGB48;
}

HResult LiveSession::Grab(PackedDib* buffer, VelcorFrameInfo* info, std::uint32_t bytes, int format, bool still)
{
    if (!buffer)
        return E_POINTER;
    // The shared pointer keeps this frame alive while it is copied, so no lock is needed and newer
    // frames can be published meanwhile.
    const ConstFramePtr frame = still ? StillFrame() : DisplayedFrame();
    if (!frame)
        return kWrongState;
    const int w = frame->Width(), h = frame->Height();
    std::size_t needed = 0;
    int bitCount = 24;
    std::uint32_t compression = BI_RGB;
    if (format == VELCOR_FORMAT_RAW) {
        if (!frame->HasRaw())
            return kNotImpl;
        needed = frame->RawBytes();
        bitCount = frame->RawBits();
        compression = RawHeaderCode(frame->RawPattern(), h);
    } else if (format == VELCOR_FORMAT_RGB24 || format == VELCOR_FORMAT_RGB48) {
        bitCount = format == VELCOR_FORMAT_RGB48 ? 48 : 24;
        // Rows of a DIB are padded to four bytes: five 24-bit pixels hold 15 bytes and take 16.
        // The raw format above has no such padding.
        needed = DibStride(w, bitCount) * std::size_t(h);
    } else {
        return kInvalidArg;
    }
    // The size given covers the pixels alone. The buffer has to hold the 40-byte header in front
    // of them as well.
    if (bytes < needed)
        return kInvalidArg; // the caller's buffer is too small: nothing is written

    std::memset(buffer, 0, sizeof(BITMAPINFOHEADER));
    buffer->biSize = 40;
    buffer->biWidth = w;
    buffer->biHeight = h;
    buffer->biPlanes = 1;
    buffer->biBitCount = std::uint16_t(bitCount);
    buffer->biCompression = compression;
    buffer->biSizeImage = std::uint32_t(needed);
    auto* pixels = reinterpret_cast<std::uint8_t*>(buffer) + sizeof(BITMAPINFOHEADER);

    // Copied in bands of rows: a large frame's copy takes the cores the frame's
    // picture was made on.
    if (format == VELCOR_FORMAT_RAW) {
        // Our mosaic is top row first; the image wants the bottom row first.
        const std::size_t row = std::size_t(w) * frame->RawBytesPerSample();
        // Output row y comes from row h - 1 - y of the mosaic. RawHeaderCode describes the cell
        // from the bottom row for the same reason.
        ForEachRowBand(h, row, [&](int begin, int end) {
            for (int y = begin; y < end; ++y)
                std::memcpy(pixels + row * std::size_t(y), frame->Raw() + row * std::size_t(h - 1 - y), row);
        });
    } else if (bitCount == frame->BitsPerPixel()) {
        // At equal depth the picture already has the order and stride of the DIB, so a band is
        // copied as one block.
        const std::size_t stride = frame->Stride();
        // A frame far larger than the caches is copied past them: the copy then
        // writes the buffer once instead of reading it in first (a quarter less
        // time for a 20-megapixel grab, which a paint waits for).
        const bool pastCaches = needed >= kCopyPastCachesBytes;
        ForEachRowBand(h, stride, [&](int begin, int end) {
            std::uint8_t* to = pixels + stride * std::size_t(begin);
            const std::uint8_t* from = frame->Data() + stride * std::size_t(begin);
            const std::size_t n = stride * std::size_t(end - begin);
            if (pastCaches)
                CopyPastCaches(to, from, n);
            else
                std::memcpy(to, from, n);
        });
    } else {
        const std::size_t outStride = DibStride(w, bitCount);
        ForEachRowBand(h, std::max(outStride, frame->Stride()), [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                const std::uint8_t* in = frame->Data() + frame->Stride() * std::size_t(y);
                std::uint8_t* out = pixels + outStride * std::size_t(y);
                if (bitCount == 24) {
                    const auto* q = reinterpret_cast<const std::uint16_t*>(in);
                    // Keeps the high byte: 0xABCD becomes 0xAB.
                    for (int i = 0; i < w * 3; ++i)
                        out[i] = std::uint8_t(q[i] >> 8);
                } else {
                    auto* q = reinterpret_cast<std::uint16_t*>(out);
                    // Repeats the byte in both halves: 0xAB becomes 0xABAB and 255 becomes 65535.
                    // Taking the high byte again gives back the old value.
                    for (int i = 0; i < w * 3; ++i)
                        q[i] = std::uint16_t(in[i] * 257);
                }
            }
        });
    }

    // The overlays go into the caller's copy, so the shared frame stays without them. Raw data is
    // left as it is, since a drawing has no meaning in a mosaic.
    if (format != VELCOR_FORMAT_RAW && MarkerSettings::Instance().CaptureAfter()) {
        const OverlaySnapshot overlays = m_overlays.Snapshot();
        if (overlays.IsActive()) {
            QImage layer(w, h, QImage::Format_ARGB32_Premultiplied);
            if (!layer.isNull()) {
                layer.fill(Qt::transparent);
                {
                    // The inner block ends the painter before BlendLayer reads the layer.
                    QPainter painter(&layer);
                    DrawOverlays(painter, overlays, w, h, Library::Instance().Config().antialias);
                }
                BlendLayer(layer, pixels, w, h, bitCount);
            }
        }
    }

    if (info) {
        std::memset(info, 0, sizeof *info);
        info->width = std::uint32_t(w);
        info->height = std::uint32_t(h);
        info->flags = VELCOR_FRAMEINFO_TIME;
        info->sequence = frame->sequence;
        info->timestamp = frame->timestampUs;
        // Zero stands for a value the source did not give: the flag stays off, so the program does
        // not take the 0 for a measurement.
        if (frame->exposureUs) {
            info->flags |= VELCOR_FRAMEINFO_EXPOSURE;
            info->exposureUs = frame->exposureUs;
        }
        if (frame->gain) {
            info->flags |= VELCOR_FRAMEINFO_GAIN;
            info->gain = frame->gain & 0xFFFF;
        }
    }
    return kOk;
}

HResult LiveSession::GrabStill(bool raw, int action)
{
    if (m_state.load() != 1 && m_state.load() != 2)
        return kWrongState;
    if (m_source && m_source->HasStill()) {
        {
            std::lock_guard lock(m_framesMutex);
            // Noted before the request is made, since the still may arrive on another thread
            // before RequestStill returns.
            m_pendingStillAction = action;
            m_stillFromSource = true;
        }
        const HResult r = m_source->RequestStill(raw);
        if (r >= 0)
            return r;
        // No still will come for a refused request, so it is withdrawn; otherwise a later still
        // would answer it.
        std::lock_guard lock(m_framesMutex);
        m_pendingStillAction = -1;
        m_stillFromSource = false;
        return r;
    }
    // Without stills of its own, the next frame is the still.
    std::lock_guard lock(m_framesMutex);
    // Before the first frame a still is refused, so a request is not left waiting on a source that
    // has shown nothing.
    if (!m_current)
        return kWrongState;
    m_pendingStillAction = action;
    m_stillFromSource = false;
    if (m_state.load() == 2) {
        // A paused source delivers no next frame: the frame on show is taken.
        m_still = m_current;
        m_pendingStillAction = -1;
        m_notices.DeviceCapture(action);
    }
    return kOk;
}

HResult LiveSession::PutCaptureFormat(int format)
{
    if (format < 0 || format > 2)
        return kInvalidArg;
    m_captureFormat = format;
    return kOk;
}

HResult LiveSession::PutTrigger(int mode, int state)
{
    if (mode < 0 || mode > 2 || state < 0 || state > 4)
        return kInvalidArg;
    m_triggerMode = mode;
    m_triggerState = state;
    return kOk;
}

HResult LiveSession::ControlFrameRate(bool on)
{
    m_controlFrameRate = on;
    return kOk;
}

// ---------------------------------------------------------------------------
// Recording and broadcast

HResult LiveSession::StartRecording(const RecordingRequest& request)
{
    const int state = m_state.load();
    if (state != 1 && state != 2)
        return kWrongState;
    if (m_recorder.IsRunning())
        return kWrongState;
    RecordingRequest r = request;
    const double rate = MeasuredFrameRate();
    // The measured rate, rounded, replaces the requested one: 14.6 gives 15. Below 1, as before
    // the first full second, the request's own value stays.
    if (rate >= 1)
        r.frameRate = int(rate + 0.5);
    r.grey = Chrome() != 0;
    r.instrument = m_identity.name;
    // The callback uses the session, so the recorder has to be stopped before the session goes;
    // Shutdown does that.
    const HResult result = m_recorder.Start(r, [this](HResult) { EndRecordingNotice(); });
    if (result >= 0)
        m_notices.CaptureState(VELCOR_CAPTURE_STARTED);
    return result;
}

HResult LiveSession::StopRecording()
{
    // Nothing to stop is not an error, and it posts no notice.
    if (!m_recorder.IsRunning())
        return kFalse;
    const HResult r = m_recorder.Stop();
    EndRecordingNotice();
    return r;
}

void LiveSession::EndRecordingNotice() { m_notices.CaptureState(VELCOR_CAPTURE_STOPPED); }

double LiveSession::MeasuredFrameRate() const
{
    std::lock_guard lock(m_rateMutex);
    // The value changes only when a frame closes an interval of a second or more, so a paused
    // source keeps showing its last rate.
    return m_frameRate;
}

HResult LiveSession::StartBroadcast()
{
    if (m_state.load() != 1 && m_state.load() != 2)
        return kWrongState;
    if (m_broadcast.IsRunning())
        return kOk;
    const HResult r = m_broadcast.Start(MjpegServer::ConfiguredPort());
    if (r < 0)
        return r;
    m_notices.CaptureState(VELCOR_CAPTURE_BROADCAST);
    return kOk;
}

HResult LiveSession::StopBroadcast()
{
    if (!m_broadcast.IsRunning())
        return kFalse;
    m_broadcast.Stop();
    // Start and stop post the same code, so the receiver has to ask IsBroadcasting which of the
    // two it was.
    m_notices.CaptureState(VELCOR_CAPTURE_BROADCAST);
    return kOk;
}

bool LiveSession::IsBroadcasting() const { return m_broadcast.IsRunning(); }

// ---------------------------------------------------------------------------
// Correction

HResult LiveSession::CaptureDark(int frames) { return BeginFieldCapture(m_dark, frames); }

HResult LiveSession::CaptureFlat(int frames) { return BeginFieldCapture(m_flat, frames); }

// A correction is taken from frames that are coming in: only while running.
HResult LiveSession::BeginFieldCapture(FieldCorrection& correction, int frames)
{
    if (m_state.load() != 1)
        return kWrongState;
    // This only arms the capture and returns at once. TakeCorrection then adds the frames as they
    // arrive and posts the progress.
    correction.BeginCapture(frames);
    return kOk;
}

} // namespace velcor
