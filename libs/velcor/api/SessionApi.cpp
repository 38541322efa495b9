// The entries that act on one open source.

#include "libs/velcor/CaptureErrors.h"
#include "libs/velcor/api/Handle.h"
#include "libs/velcor/controls/VideoClassObjects.h"
#include "libs/velcor/core/PixelOps.h"
#include "libs/velcor/dialogs/RecordingDialogs.h"
#include "libs/velcor/overlay/DxfDrawing.h"
#include "libs/velcor/record/RecordSettings.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace velcor;

namespace {
// The answer when a recording dialog comes back without a path or a name. It is negative as an
// HRESULT, so a caller testing for failure sees it.
constexpr HRESULT kAbort = HRESULT(0x80004004u);

// Declares `s` and returns early when the handle is not open. It expands to several statements and
// expects a parameter named `h`, so it belongs at the top level of a function body, once per
// scope, and never as the lone body of an if. `failure` must suit the return type of the function.
#define VELCOR_SESSION_OR(failure) \
    LiveSession* s = SessionOf(h); \
    if (!s)                        \
        return failure;

// Null covers three cases: no source, a source without a bridge chip, and a chip of another
// family. The callers turn all three into E_NOTIMPL, so an id of one family never reaches the chip
// of another.
BridgeChip* BridgeOf(LiveSession* s, BridgeFamily family)
{
    FrameSource* source = s->Source();
    BridgeChip* chip = source ? source->Bridge() : nullptr;
    return chip && chip->Family() == family ? chip : nullptr;
}

// The checks run in the order handle, chip, pointer: a null value on a source without the chip
// gives E_NOTIMPL, not E_POINTER.
HRESULT GetBridge(HVELCOR h, BridgeFamily family, std::int32_t id, std::int32_t* value)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    BridgeChip* chip = BridgeOf(s, family);
    if (!chip)
        return E_NOTIMPL;
    if (!value)
        return E_POINTER;
    // The chip writes into a local first, so a failed read leaves the caller's value alone.
    int v = 0;
    const HRESULT r = chip->Get(id, v);
    if (r >= 0)
        *value = v;
    return r;
}

HRESULT PutBridge(HVELCOR h, BridgeFamily family, std::int32_t id, std::int32_t value)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    BridgeChip* chip = BridgeOf(s, family);
    return chip ? chip->Put(id, value) : E_NOTIMPL;
}

// Minimum, maximum and default are written together or not at all: all three pointers are
// required, and the locals are copied out only after the chip reports success.
HRESULT RangeBridge(HVELCOR h, BridgeFamily family, std::int32_t id, std::int32_t* min, std::int32_t* max,
                    std::int32_t* def)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    BridgeChip* chip = BridgeOf(s, family);
    if (!chip)
        return E_NOTIMPL;
    if (!min || !max || !def)
        return E_POINTER;
    int a = 0, b = 0, c = 0;
    const HRESULT r = chip->Range(id, a, b, c);
    if (r >= 0) {
        *min = a;
        *max = b;
        *def = c;
    }
    return r;
}

// Returns the number of entries and passes ownership of the array to the caller, who frees it with
// velcor_free_capability. No formats and no memory both give 0 with *list null.
std::int32_t CopyCapabilities(const std::vector<SourceFormat>& formats, VelcorCapability** list)
{
    if (!list)
        return 0;
    *list = nullptr;
    if (formats.empty())
        return 0;
    // Taken from calloc because velcor_free_capability uses std::free; new[] would not match it.
    auto* out = static_cast<VelcorCapability*>(std::calloc(formats.size(), sizeof(VelcorCapability)));
    if (!out)
        return 0;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        // The index is the position in the source's own list, counted from 0.
        out[i].index = std::int32_t(i);
        out[i].width = formats[i].width;
        out[i].height = formats[i].height;
        out[i].bitCount = formats[i].bitCount;
        out[i].fourcc = formats[i].fourcc;
        // The frame time is 64-bit in the source and 32-bit in the C struct, so it is capped
        // instead of wrapping round: 333333 stays as it is, 3000000000 becomes 2147483647.
        out[i].minFrameTime = std::int32_t(std::min<std::int64_t>(formats[i].frameTime, INT32_MAX));
        // A format carries one frame time, so the shortest and the longest are the same.
        out[i].maxFrameTime = out[i].minFrameTime;
    }
    *list = out;
    return std::int32_t(formats.size());
}

// Puts x in the low 32 bits and y in the high 32. The casts to unsigned keep a negative x from
// spreading its sign into y's half: x = -1 and y = 2 give 0x00000002FFFFFFFF. Callers must read
// each half back as a signed 32-bit number.
std::int64_t PackPair(int x, int y) { return std::int64_t(std::uint32_t(x)) | (std::int64_t(std::uint32_t(y)) << 32); }

// The video and still sizes: 1 with both filled in, 0 (and both left alone) when
// there is none yet.
std::int32_t CopySize(HVELCOR h, bool (LiveSession::*size)(int&, int&) const, std::int32_t* width,
                      std::int32_t* height)
{
    VELCOR_SESSION_OR(0)
    int w = 0, hh = 0;
    // The pointers are tested before the session is asked, and the size goes through locals, so no
    // path fills in just one of the two.
    if (!width || !height || !(s->*size)(w, hh))
        return 0;
    *width = w;
    *height = hh;
    return 1;
}

// The dark-field (dfc) and flat-field (ffc) entries answer alike: they differ
// only in the correction they act on.
enum class Field { Dark, Flat };

// Gives a reference into the session, so changes made through it act on the session's own
// correction.
FieldCorrection& CorrectionOf(LiveSession* s, Field field) { return field == Field::Dark ? s->Dark() : s->Flat(); }

// Switching on needs data from a capture or an import and is refused without it; switching off is
// accepted with or without data.
HRESULT EnableField(HVELCOR h, Field field, std::int32_t on)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    FieldCorrection& correction = CorrectionOf(s, field);
    if (on && !correction.HasData())
        return kWrongState;
    correction.Enable(on != 0);
    return S_OK;
}

// 0 stands both for a correction that is off and for a handle that is not open.
std::int32_t IsFieldEnabled(HVELCOR h, Field field)
{
    VELCOR_SESSION_OR(0)
    return CorrectionOf(s, field).IsEnabled() ? 1 : 0;
}

std::int32_t HasFieldData(HVELCOR h, Field field)
{
    VELCOR_SESSION_OR(0)
    return CorrectionOf(s, field).HasData() ? 1 : 0;
}

// Capturing goes through the session, unlike import and export, which work on the correction
// object directly.
HRESULT CaptureField(HVELCOR h, Field field, std::int32_t frames)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return field == Field::Dark ? s->CaptureDark(frames) : s->CaptureFlat(frames);
}

// A bad handle is reported before a null path, and the correction is not called in either case.
HRESULT ImportField(HVELCOR h, Field field, const char16_t* path)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return path ? CorrectionOf(s, field).Import(FromWide(path)) : E_POINTER;
}

HRESULT ExportField(HVELCOR h, Field field, const char16_t* path)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return path ? CorrectionOf(s, field).Export(FromWide(path)) : E_POINTER;
}

} // namespace

extern "C" {

// --- State -----------------------------------------------------------------

VELCOR_HRESULT velcor_start(HVELCOR h, const VelcorRect* defaultRois)
{
    // The default regions go to the source before the session starts. Without a source they are
    // skipped, and the result is whatever Start answers.
    VELCOR_SESSION_OR(E_INVALIDARG)
    if (defaultRois && s->Source())
        s->Source()->ApplyDefaultRois(defaultRois);
    return s->Start();
}

VELCOR_HRESULT velcor_stop(HVELCOR h, std::int32_t code)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return s->Stop(code);
}

std::int32_t velcor_get_state(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    return s->State();
}

VELCOR_HRESULT velcor_put_state(HVELCOR h, std::int32_t state)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return s->PutState(state);
}

std::int32_t velcor_fsource(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    return s->HasFrameSource() ? 1 : 0;
}

// States 1 and 2 both count as previewing. velcor_can_grab_still and velcor_start_capture_micro
// make the same test, so a change to the states has to reach all three.
std::int32_t velcor_fpreviewing(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    return s->State() == 1 || s->State() == 2 ? 1 : 0;
}

std::int32_t velcor_fcapturing(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    return s->IsRecording() ? 1 : 0;
}

std::int32_t velcor_fbroadcasting(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    return s->IsBroadcasting() ? 1 : 0;
}

std::int32_t velcor_fdialog(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    return s->Source() && s->Source()->HasDriverDialogs() ? 1 : 0;
}

// --- Sizes -----------------------------------------------------------------

std::int32_t velcor_video_size(HVELCOR h, std::int32_t* width, std::int32_t* height)
{
    // The member pointer picks which size CopySize asks for; the still variant below differs in
    // nothing else.
    return CopySize(h, &LiveSession::VideoSize, width, height);
}

std::int32_t velcor_still_size(HVELCOR h, std::int32_t* width, std::int32_t* height)
{
    return CopySize(h, &LiveSession::StillSize, width, height);
}

std::int32_t velcor_has_still(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    return s->Source() && s->Source()->HasStill() ? 1 : 0;
}

VELCOR_HRESULT velcor_put_size(HVELCOR h, std::int32_t width, std::int32_t height)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return s->PutDisplaySize(width, height);
}

// The index is handed to the source unchecked, so the source decides which values are valid.
VELCOR_HRESULT velcor_put_esize(HVELCOR h, std::int32_t index, std::int32_t still, const VelcorRect* defaultRois)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    if (!s->Source())
        return kWrongState;
    // The default regions follow only a successful change of the live format. A still format, or a
    // refused index, leaves the regions untouched.
    const HRESULT r = s->Source()->SelectFormat(index, still != 0);
    if (r >= 0 && !still && defaultRois)
        s->Source()->ApplyDefaultRois(defaultRois);
    return r;
}

VELCOR_HRESULT velcor_get_roi(HVELCOR h, std::int32_t* x, std::int32_t* y, std::int32_t* width,
                              std::int32_t* height)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    if (!x || !y || !width || !height)
        return E_POINTER;
    // Filled by reference through locals of the session's own type. All four pointers are checked
    // first, so the caller gets the whole rectangle or nothing.
    int a, b, c, d;
    s->GetRoi(a, b, c, d);
    *x = a;
    *y = b;
    *width = c;
    *height = d;
    return S_OK;
}

VELCOR_HRESULT velcor_put_roi(HVELCOR h, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return s->PutRoi(x, y, width, height);
}

VELCOR_HRESULT velcor_put_codec(HVELCOR h, std::int32_t codec)
{
    // Having no source is reported as a wrong state, which keeps it apart from the E_INVALIDARG of
    // a handle that is not open.
    VELCOR_SESSION_OR(E_INVALIDARG)
    return s->Source() ? s->Source()->SetCodec(codec) : kWrongState;
}

std::uint32_t velcor_get_fourcc(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    return s->Source() ? s->Source()->FourCC() : 0;
}

std::int32_t velcor_get_capability(HVELCOR h, VelcorCapability** list)
{
    // Without a source an empty list is passed on, so *list still becomes null. A handle that is
    // not open returns 0 before *list is written, so the caller should set it to null beforehand.
    VELCOR_SESSION_OR(0)
    return CopyCapabilities(s->Source() ? s->Source()->Capabilities() : std::vector<SourceFormat>{}, list);
}

std::int32_t velcor_get_still_capability(HVELCOR h, VelcorCapability** list)
{
    VELCOR_SESSION_OR(0)
    return CopyCapabilities(s->Source() ? s->Source()->StillCapabilities() : std::vector<SourceFormat>{}, list);
}

// A null list is fine, since std::free ignores it.
void velcor_free_capability(VelcorCapability* list) { std::free(list); }

// --- Frames ----------------------------------------------------------------

VELCOR_HRESULT velcor_frame_pre(HVELCOR h, std::int32_t install, VelcorFrameHook hook, void* user)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    if (!hook)
        return E_POINTER;
    // The same hook and user value are handed to Install and to Remove, so pass the pair unchanged
    // when removing. S_FALSE reports that the list of hooks declined the request.
    if (install)
        return s->Hooks().Install(hook, user) ? S_OK : S_FALSE;
    return s->Hooks().Remove(hook, user) ? S_OK : S_FALSE;
}

VELCOR_HRESULT velcor_frame_inout(HVELCOR h, VelcorFrameTap tap, void* context, VelcorOutputRoute* route)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return s->InstallTap(tap, context, route);
}

// Reads the frame now on display, three values for each point, so rgb needs room for count * 3
// numbers. On success the result is count itself.
std::int32_t velcor_get_pixel(HVELCOR h, const VelcorPoint* points, std::int32_t count, std::uint16_t* rgb,
                              std::uint16_t* fullScale)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    const ConstFramePtr frame = s->DisplayedFrame();
    if (!frame)
        return kWrongState;
    // A count of 0 is valid even with null arrays, and still reports the full scale.
    if (count < 0 || (count > 0 && (!points || !rgb)))
        return E_POINTER;
    // Sixteen bits per channel means each row is read as 16-bit numbers, otherwise as bytes.
    const bool wide = frame->BitsPerChannel() == 16;
    for (std::int32_t i = 0; i < count; ++i) {
        // Points outside the frame are moved to the nearest edge instead of failing: at a width of
        // 640, x = 700 reads column 639 and x = -5 reads column 0.
        const int x = std::clamp(points[i].x, 0, frame->Width() - 1);
        const int y = std::clamp(points[i].y, 0, frame->Height() - 1);
        const std::uint8_t* row = frame->Row(y);
        for (int c = 0; c < 3; ++c) {
            // B, G, R in the frame; red, green, blue out.
            const int channel = 2 - c;
            // For the second point (i = 1) and c = 0, rgb[3] takes channel 2 of the pixel, its
            // red. The index x * 3 counts samples, not bytes, which is why the 16-bit case casts
            // the row before indexing.
            rgb[i * 3 + c] = wide ? reinterpret_cast<const std::uint16_t*>(row)[x * 3 + channel]
                                  : row[x * 3 + channel];
        }
    }
    // Samples from 8-bit frames are not stretched to 16 bits, so a caller needs this value to
    // compare readings from different frames: 255 is full brightness in one and about 0.4 % in the
    // other.
    if (fullScale)
        *fullScale = wide ? 65535 : 255;
    return count;
}

// Measures on the displayed frame and passes no colour table. -1 covers a handle that is not open,
// no frame yet and a null rectangle.
std::int32_t velcor_get_greycalibration(HVELCOR h, const VelcorRect* rect)
{
    VELCOR_SESSION_OR(-1)
    const ConstFramePtr frame = s->DisplayedFrame();
    if (!frame || !rect)
        return -1;
    return MeanGreyTimes10(frame->Data(), frame->BitsPerPixel(), frame->Width(), frame->Height(), rect->left,
                           rect->top, rect->right, rect->bottom, nullptr);
}

std::int32_t velcor_greycalibration(const std::uint8_t* pixels, std::int32_t bitsPerPixel, std::int32_t width,
                                    std::int32_t height, const VelcorRect* rect, const RGBQUAD* colourTable)
{
    // The size comes from the caller here and not from a frame, so it is checked before it reaches
    // the measuring code. The rectangle is passed on as given.
    if (!pixels || !rect || width <= 0 || height <= 0)
        return -1;
    // The table is passed as raw bytes; an RGBQUAD is four of them, in the order blue, green, red,
    // reserved.
    return MeanGreyTimes10(pixels, bitsPerPixel, width, height, rect->left, rect->top, rect->right, rect->bottom,
                           reinterpret_cast<const std::uint8_t*>(colourTable));
}

// --- Capture ---------------------------------------------------------------

std::int32_t velcor_can_grab(HVELCOR h, std::int32_t format)
{
    VELCOR_SESSION_OR(0)
    return s->CanGrab(format) ? 1 : 0;
}

std::int32_t velcor_can_grab_still(HVELCOR h)
{
    // The state alone is not enough: the session must also report a frame source.
    VELCOR_SESSION_OR(0)
    return (s->State() == 1 || s->State() == 2) && s->HasFrameSource() ? 1 : 0;
}

VELCOR_HRESULT velcor_grab(HVELCOR h, PackedDib* buffer, VelcorFrameInfo* info, std::uint32_t bytes,
                           std::int32_t format, std::int32_t still, std::int32_t left, std::int32_t top,
                           std::int32_t rightMargin, std::int32_t bottomMargin)
{
    (void)left;
    (void)top;
    (void)rightMargin;
    (void)bottomMargin;
    VELCOR_SESSION_OR(E_INVALIDARG)
    return s->Grab(buffer, info, bytes, format, still != 0);
}

VELCOR_HRESULT velcor_grab_still(HVELCOR h, std::int32_t raw, std::int32_t action)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return s->GrabStill(raw != 0, action);
}

VELCOR_HRESULT velcor_put_capture(HVELCOR h, std::int32_t format)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    const HRESULT r = s->PutCaptureFormat(format);
    // The session judges the format first, and the source hears of it only after that succeeded,
    // so a refused format never reaches the source. The result is the session's; the source has no
    // say in it.
    if (r >= 0 && s->Source())
        s->Source()->SetCaptureFormat(format);
    return r;
}

std::int32_t velcor_en_isp(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    return s->Source() && s->Source()->CanProcessRawOnCamera() ? 1 : 0;
}

VELCOR_HRESULT velcor_put_trigger(HVELCOR h, std::int32_t mode, std::int32_t state)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return s->PutTrigger(mode, state);
}

// --- Recording -------------------------------------------------------------

VELCOR_HRESULT velcor_start_capture_micro(HVELCOR h, std::int32_t quick, std::int32_t* showRename)
{
    // The path comes from one of three places: a full file dialog when not quick, a prompt for the
    // name alone when quick with *showRename set, or the next automatic path. The state is checked
    // before any dialog opens, so the user is not asked for a file that could not be recorded.
    VELCOR_SESSION_OR(E_INVALIDARG)
    if (s->State() != 1 && s->State() != 2)
        return kWrongState;
    const RecordSettings settings = RecordSettings::Load();
    QString path;
    if (!quick) {
        path = AskRecordingPath(settings);
        if (path.isEmpty())
            return kAbort;
    } else if (showRename && *showRename) {
        // showRename works in both directions: nonzero asks for the name, and it is cleared when
        // the user wants no more prompts. The next quick recording that passes the same variable
        // then takes the automatic path. Leaving the prompt without a name returns first and keeps
        // the flag.
        bool askAgain = true;
        const QString stem = AskRecordingName(settings.NextStem(), askAgain);
        if (stem.isEmpty())
            return kAbort;
        if (!askAgain)
            *showRename = 0;
        path = settings.NextPath(stem);
    } else {
        path = settings.NextPath();
    }
    if (path.isEmpty())
        return HRESULT(0x80070003u); // no folder to record into
    RecordingRequest request;
    request.path = path;
    // Bit rate and quality come from the stored settings; the time and frame limits keep the
    // defaults of the request, as only velcor_start_capture_astro sets them.
    request.bitRateKbps = settings.bitRateKbps;
    request.quality = settings.quality;
    return s->StartRecording(request);
}

VELCOR_HRESULT velcor_start_capture_astro(HVELCOR h, const char16_t* path, std::int32_t timeLimit,
                                          std::int32_t frameLimit)
{
    // Opens no dialog: the caller names the file and the limits, and the stored settings supply
    // just bit rate and quality. The state is not tested here, so StartRecording gives the
    // verdict.
    VELCOR_SESSION_OR(E_INVALIDARG)
    if (!path)
        return E_POINTER;
    // Only negative limits are refused; 0 is passed through to the recording.
    if (timeLimit < 0 || frameLimit < 0)
        return E_INVALIDARG;
    const RecordSettings settings = RecordSettings::Load();
    RecordingRequest request;
    request.path = FromWide(path);
    request.timeLimitSeconds = timeLimit;
    request.frameLimit = frameLimit;
    request.bitRateKbps = settings.bitRateKbps;
    request.quality = settings.quality;
    return s->StartRecording(request);
}

VELCOR_HRESULT velcor_stop_capture(HVELCOR h)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return s->StopRecording();
}

VELCOR_HRESULT velcor_control_framerate(HVELCOR h, std::int32_t on)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return s->ControlFrameRate(on != 0);
}

std::uint32_t velcor_get_capstarttime(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    return s->Recording().StartTick();
}

std::int32_t velcor_get_timelimit(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    return s->Recording().TimeLimit();
}

std::int32_t velcor_get_framelimit(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    return s->Recording().FrameLimit();
}

std::int32_t velcor_get_framecount(HVELCOR h)
{
    // The recording counts in 64 bits, so the count is capped at 2147483647 instead of turning
    // negative.
    VELCOR_SESSION_OR(0)
    return std::int32_t(std::min<std::int64_t>(s->Recording().FramesWritten(), INT32_MAX));
}

std::int32_t velcor_get_capture_error(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    return s->Recording().Failure();
}

std::int64_t velcor_filesize(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    const std::int64_t written = s->Recording().FileSize();
    // As long as the recording reports no size of its own, the file on disk is asked. QFileInfo
    // gives 0 for a file that does not exist, so the answer is then 0.
    return written > 0 ? written : QFileInfo(s->Recording().Path()).size();
}

VELCOR_HRESULT velcor_filepath(HVELCOR h, char16_t* path)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    if (!path)
        return E_POINTER;
    const QString p = s->Recording().Path();
    // The caller's buffer must hold 260 units. Without a recording path it receives an empty
    // string, and S_FALSE tells that apart from a real path.
    CopyWide(p, path, 260);
    return p.isEmpty() ? S_FALSE : S_OK;
}

VELCOR_HRESULT velcor_start_broadcast(HVELCOR h)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return s->StartBroadcast();
}

VELCOR_HRESULT velcor_stop_broadcast(HVELCOR h)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return s->StopBroadcast();
}

// --- Playback --------------------------------------------------------------

VELCOR_HRESULT velcor_get_seek(HVELCOR h, std::int64_t* duration)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    if (!duration)
        return E_POINTER;
    // A live source has no duration, so this entry and velcor_put_speed answer E_NOTIMPL when the
    // source can't seek, leaving the output alone.
    if (!s->Source() || !s->Source()->Seekable())
        return E_NOTIMPL;
    *duration = s->Source()->Duration();
    return S_OK;
}

// -1 stands for no position, since 0 would be the start of a file.
std::int64_t velcor_get_pos(HVELCOR h)
{
    VELCOR_SESSION_OR(-1)
    return s->Source() ? s->Source()->Position() : -1;
}

VELCOR_HRESULT velcor_put_pos(HVELCOR h, std::int64_t position)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return s->Seek(position);
}

std::int32_t velcor_get_speed(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    return s->Speed();
}

VELCOR_HRESULT velcor_put_speed(HVELCOR h, std::int32_t speed)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    if (speed < -4 || speed > 4)
        return E_INVALIDARG;
    // Checked before either setter runs, so a refused call does not change the speed
    // velcor_get_speed reports.
    if (!s->Source() || !s->Source()->Seekable())
        return E_NOTIMPL;
    // The session and the source each get the speed, and the two must stay in step:
    // velcor_get_speed reads only the session's.
    s->SetSpeed(speed);
    s->Source()->SetSpeed(speed);
    return S_OK;
}

VELCOR_HRESULT velcor_step(HVELCOR h)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return s->Step();
}

VELCOR_HRESULT velcor_get_property(HVELCOR h, char16_t* frames, char16_t* rate)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    if (!frames || !rate)
        return E_POINTER;
    // Both texts are emptied, so a caller may show them without looking at the result.
    if (!s->HasFrameSource()) {
        frames[0] = rate[0] = 0;
        return S_FALSE;
    }
    CopyWide(QString::number(s->FramesShown()), frames, VELCOR_PROPERTY_CHARS);
    // Shown with one decimal and a point whatever the locale: 24.94 gives "24.9". Each buffer must
    // hold VELCOR_PROPERTY_CHARS units.
    CopyWide(QString::number(s->MeasuredFrameRate(), 'f', 1), rate, VELCOR_PROPERTY_CHARS);
    return S_OK;
}

// --- Bridge chips ----------------------------------------------------------

VELCOR_HRESULT velcor_get_fbs(HVELCOR h, std::int32_t id, std::int32_t* value)
{
    // The nine get, put and range entries differ only in the family they demand and the helper
    // they call. The id goes to the chip unchanged, so its meaning and its valid range are the
    // chip's matter.
    return GetBridge(h, BridgeFamily::Fbs, id, value);
}
VELCOR_HRESULT velcor_put_fbs(HVELCOR h, std::int32_t id, std::int32_t value)
{
    return PutBridge(h, BridgeFamily::Fbs, id, value);
}
VELCOR_HRESULT velcor_range_fbs(HVELCOR h, std::int32_t id, std::int32_t* min, std::int32_t* max, std::int32_t* def)
{
    return RangeBridge(h, BridgeFamily::Fbs, id, min, max, def);
}
VELCOR_HRESULT velcor_get_his(HVELCOR h, std::int32_t id, std::int32_t* value)
{
    return GetBridge(h, BridgeFamily::His, id, value);
}
VELCOR_HRESULT velcor_put_his(HVELCOR h, std::int32_t id, std::int32_t value)
{
    return PutBridge(h, BridgeFamily::His, id, value);
}
VELCOR_HRESULT velcor_range_his(HVELCOR h, std::int32_t id, std::int32_t* min, std::int32_t* max, std::int32_t* def)
{
    return RangeBridge(h, BridgeFamily::His, id, min, max, def);
}
VELCOR_HRESULT velcor_get_sam(HVELCOR h, std::int32_t id, std::int32_t* value)
{
    return GetBridge(h, BridgeFamily::Sam, id, value);
}
VELCOR_HRESULT velcor_put_sam(HVELCOR h, std::int32_t id, std::int32_t value)
{
    return PutBridge(h, BridgeFamily::Sam, id, value);
}
VELCOR_HRESULT velcor_range_sam(HVELCOR h, std::int32_t id, std::int32_t* min, std::int32_t* max, std::int32_t* def)
{
    return RangeBridge(h, BridgeFamily::Sam, id, min, max, def);
}

// Unlike the three sam entries above, this one goes to the session and does not check the bridge
// family here.
VELCOR_HRESULT velcor_hist_sam(HVELCOR h, VelcorHistogramCallback callback, void* context)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return s->SetHistogramCallback(callback, context);
}

// --- Processing ------------------------------------------------------------

std::int32_t velcor_get_chrome(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    return s->Chrome();
}
VELCOR_HRESULT velcor_put_chrome(HVELCOR h, std::int32_t grey)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return s->PutChrome(grey);
}
std::int32_t velcor_get_flip(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    return s->Flip();
}
VELCOR_HRESULT velcor_put_flip(HVELCOR h, std::int32_t value, std::int32_t mask)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return s->PutFlip(value, mask);
}
std::int32_t velcor_get_negative(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    return s->Negative();
}
VELCOR_HRESULT velcor_put_negative(HVELCOR h, std::int32_t on)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    return s->PutNegative(on);
}

// Picks between three answers: the source's camera object when iid is null, an interface queried
// from that object for a camera SDK source, or one built over the source's controls for other
// kinds. Null reports failure in each case.
void* velcor_get_interface(HVELCOR h, const camsdk::CameraIid* iid)
{
    VELCOR_SESSION_OR(nullptr)
    FrameSource* source = s->Source();
    if (!source)
        return nullptr;
    // The object is passed on without a Release here, so the reference CameraObject supplied goes
    // to the caller.
    if (!iid)
        return source->CameraObject();
    if (s->Identity().kind == VELCOR_KIND_CAMERA_SDK) {
        // CameraObject returns an untyped pointer; the cast is valid only because the kind was
        // tested just before.
        auto* camera = static_cast<camsdk::ICameraDevice*>(source->CameraObject());
        if (!camera)
            return nullptr;
        void* out = nullptr;
        // On success QueryInterface adds a reference to `out`, which the caller must release. On
        // failure `out` is forced to null, whatever the call left in it.
        if (camera->QueryInterface(*iid, &out) < 0)
            out = nullptr;
        // Gives back the reference CameraObject supplied. It has to come after the query, since it
        // may be the last one; `out` stays alive through its own reference.
        camera->Release();
        return out;
    }
    return CreateVideoClassInterface(source->Controls(), *iid);
}

// --- Correction ------------------------------------------------------------

VELCOR_HRESULT velcor_dfc_enable(HVELCOR h, std::int32_t on) { return EnableField(h, Field::Dark, on); }
std::int32_t velcor_is_dfc(HVELCOR h) { return IsFieldEnabled(h, Field::Dark); }
std::int32_t velcor_has_dfc(HVELCOR h) { return HasFieldData(h, Field::Dark); }
VELCOR_HRESULT velcor_dfc_once(HVELCOR h, std::int32_t frames) { return CaptureField(h, Field::Dark, frames); }
VELCOR_HRESULT velcor_dfc_import(HVELCOR h, const char16_t* path) { return ImportField(h, Field::Dark, path); }
VELCOR_HRESULT velcor_dfc_export(HVELCOR h, const char16_t* path) { return ExportField(h, Field::Dark, path); }
// The flat-field entries repeat the dark-field ones above with Field::Flat, so any change of
// behaviour belongs in the shared helpers.
VELCOR_HRESULT velcor_ffc_enable(HVELCOR h, std::int32_t on) { return EnableField(h, Field::Flat, on); }
std::int32_t velcor_is_ffc(HVELCOR h) { return IsFieldEnabled(h, Field::Flat); }
std::int32_t velcor_has_ffc(HVELCOR h) { return HasFieldData(h, Field::Flat); }
VELCOR_HRESULT velcor_ffc_once(HVELCOR h, std::int32_t frames) { return CaptureField(h, Field::Flat, frames); }
VELCOR_HRESULT velcor_ffc_import(HVELCOR h, const char16_t* path) { return ImportField(h, Field::Flat, path); }
VELCOR_HRESULT velcor_ffc_export(HVELCOR h, const char16_t* path) { return ExportField(h, Field::Flat, path); }

// --- Overlays --------------------------------------------------------------

VELCOR_HRESULT velcor_set_scale(HVELCOR h, double videoPixels, const char16_t* videoText, std::int32_t stillPixels,
                                const char16_t* stillText, const char16_t* magnification)
{
    // Negative lengths become 0 and null texts become empty strings, so the overlay never receives
    // a negative size.
    VELCOR_SESSION_OR(E_INVALIDARG)
    s->Overlays().SetScale(std::max(0.0, videoPixels), FromWide(videoText), std::max(0, stillPixels),
                           FromWide(stillText), FromWide(magnification));
    return S_OK;
}

VELCOR_HRESULT velcor_set_tick(HVELCOR h, double pixels)
{
    // The order of the arguments matters: std::max returns its first argument when the second is
    // not a number, so a NaN becomes 0 too.
    VELCOR_SESSION_OR(E_INVALIDARG)
    s->Overlays().SetTick(std::max(0.0, pixels));
    return S_OK;
}

VELCOR_HRESULT velcor_set_water(HVELCOR h, const char16_t* drawingPath, const BITMAPINFOHEADER* picture,
                                std::int32_t liveWidth, std::int32_t liveHeight, double pixelSize)
{
    // The mark is built completely before it replaces the current one, so every error return below
    // leaves the old mark in place. With neither picture nor drawing, an empty mark is set.
    VELCOR_SESSION_OR(E_INVALIDARG)
    WaterMark water;
    water.liveWidth = liveWidth;
    water.liveHeight = liveHeight;
    // Written so that a negative size and a NaN both end as 0, since a comparison with NaN is
    // false.
    water.pixelsPerMetre = pixelSize > 0 ? pixelSize : 0;
    // A picture takes precedence: when both are given, the drawing path is not looked at.
    if (picture) {
        // 32-bit B, G, R, A, premultiplied, rows bottom first without padding.
        if (picture->biSize < 40 || picture->biBitCount != 32 || picture->biCompression != BI_RGB ||
            picture->biWidth <= 0 || picture->biHeight <= 0 || picture->biWidth > 16384 || picture->biHeight > 16384)
            return E_INVALIDARG;
        // The checks above keep both sides between 1 and 16384. They also refuse a negative
        // height, which in this header means rows stored top first, so the flip below is right for
        // every picture that gets here.
        const int w = picture->biWidth, hh = picture->biHeight;
        QImage image(w, hh, QImage::Format_ARGB32_Premultiplied);
        // QImage reports a failed allocation by being null, so this must come before scanLine is
        // used.
        if (image.isNull())
            return E_OUTOFMEMORY;
        // The pixels follow straight after the header, whose length is read from biSize because
        // longer headers than the 40-byte one are accepted.
        const auto* bits = reinterpret_cast<const std::uint8_t*>(picture) + picture->biSize;
        // Turns the rows over, as QImage starts at the top: with hh = 3, y = 0 reads stored row 2
        // and y = 2 reads row 0. A row takes w * 4 bytes, 400 for a width of 100.
        for (int y = 0; y < hh; ++y)
            std::memcpy(image.scanLine(y), bits + std::size_t(hh - 1 - y) * std::size_t(w) * 4, std::size_t(w) * 4);
        water.picture = image;
    } else if (drawingPath && *drawingPath) {
        const QString path = FromWide(drawingPath);
        // The conditions run from left to right: the suffix is judged before the file is opened,
        // and the size is read only once it is open. The limit of 64 MiB (67108864 bytes) is
        // tested before readAll brings the whole file into memory.
        QFile file(path);
        if (QFileInfo(path).suffix().compare(QLatin1String("dxf"), Qt::CaseInsensitive) != 0 ||
            !file.open(QIODevice::ReadOnly) || file.size() > (qint64(64) << 20))
            return E_INVALIDARG; // DWG drawings are not read: only DXF text
        auto drawing = ParseDxf(file.readAll());
        if (!drawing)
            return E_INVALIDARG;
        water.drawing = std::move(drawing);
    }
    // The one place where the session changes; from here on the new mark is in force.
    s->Overlays().SetWater(std::move(water));
    return S_OK;
}

std::int32_t velcor_water_can(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    return s->Overlays().HasWater() ? 1 : 0;
}

std::int64_t velcor_water_move(HVELCOR h, std::int32_t dx, std::int32_t dy)
{
    // A move of 0, 0 is passed on like any other. The 0 for a handle that is not open looks the
    // same as a packed point at 0, 0.
    VELCOR_SESSION_OR(0)
    const QPoint p = s->Overlays().MoveWater(dx, dy);
    return PackPair(p.x(), p.y());
}

std::int32_t velcor_water_rotate(HVELCOR h, std::int32_t delta)
{
    VELCOR_SESSION_OR(0)
    return s->Overlays().RotateWater(delta);
}

VELCOR_HRESULT velcor_put_markergeo(HVELCOR h, const MarkerGeo* geo)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    if (!geo)
        return E_POINTER;
    // Acts on this session's overlays, whereas marker_set_geo changes the library-wide settings.
    s->Overlays().SetGeo(*geo);
    return S_OK;
}

VELCOR_HRESULT velcor_put_markertxt(HVELCOR h, const MarkerText* text)
{
    VELCOR_SESSION_OR(E_INVALIDARG)
    if (!text)
        return E_POINTER;
    s->Overlays().SetText(*text);
    return S_OK;
}

std::int32_t velcor_markergeo_can(HVELCOR h)
{
    VELCOR_SESSION_OR(0)
    return s->Overlays().HasMarker() ? 1 : 0;
}

std::int64_t velcor_markergeo_move(HVELCOR h, std::int32_t dx, std::int32_t dy)
{
    VELCOR_SESSION_OR(0)
    const ConstFramePtr frame = s->DisplayedFrame();
    // The frame size goes along with the move; without a displayed frame it is 0 by 0, and the
    // overlay still gets the call.
    const int w = frame ? frame->Width() : 0, hh = frame ? frame->Height() : 0;
    const QPoint p = s->Overlays().MoveMarker(dx, dy, w, hh);
    return PackPair(p.x(), p.y());
}

} // extern "C"
