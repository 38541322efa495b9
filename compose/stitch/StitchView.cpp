/*
 * Feeds the frames of a live camera to a stitcher and paints the growing canvas with the running
 * frame on top. FrameHook passes frames in; OnResult and OnStatus come back from the library and
 * hand their news on through posted messages or atomics, so that OnMessage does the rest on the UI
 * thread. HandleResult then adjusts canvas size and scroll position, and DrawExtra re-reads the
 * canvas into a zoomed buffer when m_needsReading is set. A non-null m_liveFrame is the live mode
 * itself: StopStitch clears it, stops the library and waits for running frame calls before it
 * deletes the stitcher.
 */
#include "compose/stitch/StitchView.h"

#include "core/LiveFrameSlot.h"
#include "core/LiveGeometry.h"
#include "core/Magnifications.h"
#include "view/WindowHost.h"
#include "libs/ostimar/olvo.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/ostimar/olvo.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "platform/WinTypes.h"
#include "res/CommandIds.h"
#include "ui/DrawDib.h"
#include "ui/Texts.h"
#include "view/ImageDocument.h"
#include "view/LiveNotifier.h"
#include "view/LiveViewPart.h"
#include "view/ScopeFrame.h"
#include "view/UntitledNumbers.h"
#include "view/VideoFrame.h"
#include "view/ViewCommandContext.h"
#include "view/UndoHistory.h"
#include "view/VideoFrame.h"
#include "view/ViewEvents.h"
#include "view/ViewZoom.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QThread>

#include <algorithm>
#include <cfloat>
#include <cstdlib>

namespace {

const QString kStitch = QStringLiteral("Stitch");
constexpr std::uint32_t kStitchBusyBit = 0x400;
// In canvas pixels, not screen pixels. With eager following the frame must move further than this
// from the last followed place before the view scrolls, so small shifts don't make the picture
// jump: from 3840, a move to 3856 is ignored and one to 3857 is followed.
constexpr int kEagerThreshold = 16;
constexpr unsigned kStitchQualityPane = 151;
constexpr unsigned kZoomPane = 152;
constexpr unsigned kCanvasSizePane = 154;

CStitchView::StopCall g_stopCall = &ostimar_stitch_stop;

// Switched on in the constructor and off in StopStitch, which does its work once per live run, so
// the two notices pair up.
void NotifyBusy(const CScopeFrame* frame, bool on)
{
    if (frame)
        emit frame->Notices().busyChanged(on ? 1 : 0, kStitchBusyBit);
}

int PenWidth() { return std::max(1, DpiScaleX(2)); }

// An invalid colour, as for state 0, makes DrawExtra leave out the outline and the texts.
QColor StateColour(int state)
{
    switch (state) {
    case 1:
        return QColor(0, 255, 0);
    case 2:
    case 4:
        return QColor(255, 255, 0);
    case 3:
        return QColor(255, 0, 0);
    default:
        return QColor();
    }
}

// Read from the profile at each call, so a changed setting takes effect with the next result.
// Values other than 1 mean the lazy rule.
bool ScrollModeEager() { return AppProfile().GetInt(kStitch, QStringLiteral("ScrollMode"), 1) == 1; }

} // namespace

int StitchModeFor(bool hasCaptureHandle, int cameraKind, std::uint64_t modelFlags)
{
    // The low half holds the first flag word, the high half the second: 0x1000000000 gives second
    // = 0x10 and first = 0, hence mode 1, while 0x1000000004 gives mode 0.
    const auto first = std::uint32_t(modelFlags);
    const auto second = std::uint32_t(modelFlags >> 32);
    return hasCaptureHandle && cameraKind == 1 && (second & 0x10) && !(first & 0x4) ? 1 : 0;
}

// A canvas that fits the client needs no scrolling, and a frame larger than the client can't be
// shown whole, so the position stays. Otherwise the frame is centred, in the lazy rule just when
// it sticks out of the view. With client 800 and a frame of 400 at 2000 the result is 2000 - 200 =
// 1800. The result is not clamped: a frame at 100 gives -100, and the scroll bar limits it to its
// range.
int FollowPosition(int scroll, int client, int zoomedCanvas, int zoomedFrame, int framePosition, bool eager)
{
    if (client >= zoomedCanvas)
        return 0;
    if (zoomedFrame > client)
        return scroll;
    const int p = framePosition;
    if (eager || p < scroll || p + zoomedFrame > scroll + client)
        return p - (client - zoomedFrame) / 2;
    return scroll;
}

CanvasSpan VisibleCanvasSpan(int scroll, int client, int canvas, int num, int den)
{
    if (client >= MulDiv(canvas, num, den))
        return {0, canvas};
    // Scroll position and client length are screen pixels, so they are divided by the zoom. With
    // canvas 2000, client 800 and scroll 300 at 1:2, start is 600 and length 1600; as 2200 passes
    // the end, start moves back to 400.
    CanvasSpan span{MulDiv(scroll, den, num), MulDiv(client, den, num)};
    if (span.start + span.length > canvas)
        span.start = std::max(0, canvas - span.length);
    return span;
}

// Null puts the library's own call back. The pointer is shared by all stitch views, so a
// replacement lasts until it is reset.
void CStitchView::SetStopCallForTest(StopCall call) { g_stopCall = call ? call : &ostimar_stitch_stop; }

CScopeView* CStitchView::Create(CScopeFrame* frame, ViewKind kind, QWidget* parent)
{
    return new CStitchView(frame, kind, parent);
}

CStitchView::CStitchView(CScopeFrame* frame, ViewKind kind, QWidget* parent)
    : CScopeView(frame, kind, parent), m_feeds(frame ? frame->Services().processingFeeds : nullptr)
{
    // Registered before the early return, so an empty view has the freeze command too and shows it
    // disabled.
    RegisterStitchCommands();
    // Without a live window there is nothing to stitch: the view stays empty.
    CScopeFrame* live = Offers().LiveWindow();
    if (!live)
        return;
    // Set before the stitcher exists, because the callbacks drop what they get while the view
    // isn't live.
    m_liveFrame = live;
    const LiveGeometry& geometry = GeometryOf(live);
    m_liveWidth = geometry.ImageWidth();
    m_liveHeight = geometry.ImageHeight();
    int mode = 0;
    if (auto* video = qobject_cast<CVideoFrame*>(live)) {
        m_source = video->CaptureHandle();
        const auto* model = static_cast<const camsdk::CameraModel*>(video->Model());
        mode = StitchModeFor(m_source != nullptr, video->SourceKind(), model ? std::uint64_t(model->flags) : 0);
    }
    const auto background =
        std::uint32_t(std::clamp(AppProfile().GetInt(kStitch, QStringLiteral("Background"), 0), 0, 2));
    m_stitcher = ostimar_stitch_new(mode, m_liveWidth, m_liveHeight, background, &CStitchView::OnResult,
                                    &CStitchView::OnStatus, this);
    // The resolution is only noted here; OnInitialUpdate applies it once the document has a canvas
    // to calibrate. With the setting off it stays 0 and is skipped there.
    if (AppProfile().GetInt(kStitch, QStringLiteral("Res"), 1) != 0) {
        const LiveFrameRatio ratio = geometry.FrameRatio();
        m_pendingResolution = CurrentMagnificationResolution(ratio.first, ratio.second);
    }
    NotifyBusy(Frame(), true);
    // The frame begins at (2W, 2H) on a canvas of 4W x 4H, for 1920 x 1080 at (3840, 2160) on 7680
    // x 4320. The followed place starts equal to it, so the first results don't count as a move.
    m_frameX = m_followedX = 2 * m_liveWidth;
    m_frameY = m_followedY = 2 * m_liveHeight;
    m_canvasWidth = 4 * m_liveWidth;
    m_canvasHeight = 4 * m_liveHeight;
    // Started last, so that a result can't arrive before the fields above are set and be
    // overwritten by them.
    ostimar_stitch_start(m_stitcher.load());
}

// If OnFrameDestroying has already stopped the stitching, this call finds the live mode over and
// returns at once.
CStitchView::~CStitchView() { StopStitch(false); }

void CStitchView::OnFrameDestroying() { StopStitch(false); }

void CStitchView::OnInitialUpdate()
{
    CScopeView::OnInitialUpdate();
    if (!IsLiveMode())
        return;
    // Taken after the live check, so an empty view uses up no number.
    const unsigned number = Frame()->Services().untitled->NextStitch();
    Document()->SetDisplayPath(QStringLiteral("%1%2").arg(Text(u"ids_stitch")).arg(number));
    // Fitted to half the canvas in each direction, so the live frame appears larger than it would
    // if the whole canvas were fitted.
    const ZoomRatio zoom = FitImageToMdiClient(this, 2 * m_liveWidth, 2 * m_liveHeight, false);
    // The canvas description stands for the image: a header without pixels.
    if (PackedDib* canvas = DibAllocate(sizeof(BITMAPINFOHEADER))) {
        *canvas = BITMAPINFOHEADER{};
        canvas->biSize = sizeof(BITMAPINFOHEADER);
        canvas->biPlanes = 1;
        canvas->biBitCount = 24;
        SetImage(DibHandle(canvas), 0);
        SetCanvasSize(m_canvasWidth, m_canvasHeight);
    }
    if (m_pendingResolution >= DBL_EPSILON)
        SetCalibration(m_pendingResolution);
    Zooming().SetRatio(zoom.num, zoom.den);
    // Hooked in after the canvas description and zoom are set up. StopStitch takes the hook out
    // only if this call succeeded, which m_hookInstalled records.
    if (m_source && m_stitcher.load() && velcor_frame_pre(m_source, 1, &CStitchView::FrameHook, this) >= 0)
        m_hookInstalled = true;
    // Posted rather than called, so that the first scroll happens after control has returned to
    // the message loop.
    PostMessage(this, wm::StitchFollow);
}

void CStitchView::SetCanvasSize(int width, int height)
{
    PackedDib* canvas = Document()->Image();
    if (!canvas)
        return;
    canvas->biWidth = width;
    canvas->biHeight = height;
    // The size the pixels would take, with rows padded to four bytes; no memory is allocated for
    // them. A row of 5 pixels has 15 bytes and counts as 16. A negative height counts as 0.
    canvas->biSizeImage = std::uint32_t(DibStride(width, 24) * std::size_t(std::max(0, height)));
    // The same block again: the scroll range and the rulers follow the new size.
    SetImage(DibHandle(canvas), UpdateGeometry | UpdateCalibration);
}

void CStitchView::RegisterStitchCommands()
{
    OnCommand(ViewCommandContext::View, ID_SETUP_FREEZE, [this] {
        // Freezing stops the feeding and the following, but the stitcher keeps its canvas and goes
        // on when the flag is switched back.
        m_unfrozen = !m_unfrozen.load();
        viewport()->update();
    });
    OnUpdateCommand(ViewCommandContext::View, ID_SETUP_FREEZE, [this](CommandUi& ui) {
        ui.Enable(IsLiveMode());
        ui.SetCheck(!IsLiveMode() || !m_unfrozen.load() ? 1 : 0);
    });
    OnUpdateCommand(ViewCommandContext::View, kStitchQualityPane, [this](CommandUi&) { SetStatusIcon(m_state); });
}

void CStitchView::SetStatusIcon(int state)
{
    if (Frame())
        emit Frame()->Notices().stitchStatusIconChanged(state);
}

bool CStitchView::CanEditImage() const { return CScopeView::CanEditImage() && !IsLiveMode(); }
bool CStitchView::HasImage() const { return !IsLiveMode() && CScopeView::HasImage(); }
// The block has no pixels while live, so the base class must not draw it; DrawExtra paints the
// picture instead.
bool CStitchView::ShouldDrawImage() const { return !IsLiveMode(); }
bool CStitchView::WantsBufferedPaint() const { return IsLiveMode() || CScopeView::WantsBufferedPaint(); }

void CStitchView::OnZoomChanged()
{
    // The buffer holds the canvas scaled to the old zoom, so it has to be read again.
    m_needsReading = true;
    viewport()->update();
}

void CStitchView::OnFrameActivated()
{
    SetStatusIcon(m_state);
    if (!Frame())
        return;
    LiveNotifier& notices = Frame()->Notices();
    emit notices.statusPaneText(
        kCanvasSizePane, QStringLiteral("%1 %2 %3").arg(m_canvasWidth).arg(Text(u"ids_mul")).arg(m_canvasHeight));
    const ZoomRatio zoom = Zooming().Ratio();
    emit notices.statusPaneText(
        kZoomPane, QStringLiteral("%1: %2%").arg(Text(u"ids_zoom")).arg(MulDiv(zoom.num, 100, zoom.den)));
}

// --- Threads of the libraries ------------------------------------------------

void CStitchView::FrameHook(void* user, std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                            std::int32_t bitsPerChannel)
{
    auto* view = static_cast<CStitchView*>(user);
    // Counted before the checks, so that once a freeze is set and no call is
    // counted, no frame can still be fed.
    view->m_runningCallbacks.fetch_add(1);
    // Refused frames must be uncounted as well, or StopStitch would wait forever.
    if (!view->IsLiveMode() || !view->m_accepting.load() || !view->m_unfrozen.load()) {
        view->m_runningCallbacks.fetch_sub(1);
        return;
    }
    if (const OlvoFeedTable* feeds = view->m_feeds; feeds && feeds->stitch) {
        feeds->stitch(view->m_stitcher.load(), reinterpret_cast<std::uintptr_t>(pixels),
                      std::uintptr_t(width), std::uintptr_t(height), std::uintptr_t(bitsPerChannel), 0);
        view->m_fedFrames.fetch_add(1);
    }
    view->m_runningCallbacks.fetch_sub(1);
    view->RequestRepaint();
}

void CStitchView::OnResult(void* user, std::intptr_t, std::intptr_t, std::int32_t canvasWidth,
                           std::int32_t canvasHeight, std::intptr_t, std::intptr_t, std::int32_t spare,
                           std::int32_t frameX, std::int32_t frameY, std::int32_t state, float score,
                           std::int32_t contentChanged, std::int32_t resized)
{
    auto* view = static_cast<CStitchView*>(user);
    if (!view->IsLiveMode())
        return;
    // The values are copied into a record because they are used later, on another thread. The
    // score becomes a percentage here: 0.873 is stored as 87.3.
    const StitchResultRecord record{canvasWidth, canvasHeight, spare,      frameX, frameY,
                                    state,       score * 100.0f, contentChanged, resized};
    PostMessage(view, wm::LiveDataReady, 0, 0, MakeBlock(record));
}

void CStitchView::OnStatus(void* user, std::int32_t code)
{
    auto* view = static_cast<CStitchView*>(user);
    if (!view->IsLiveMode())
        return;
    // These codes end the stitching, which touches widgets and shows a message box, so they go to
    // the UI thread. Other codes are kept as the current status until the next one replaces them;
    // DrawExtra shows a hint for 3.
    if (code == 1 || code == 2 || code == 4) {
        PostMessage(view, wm::StitchError, WPARAM(code));
        return;
    }
    view->m_libraryStatus = code;
    view->RequestRepaint();
}

void CStitchView::RequestRepaint()
{
    // Frames can come faster than the UI paints. The exchange lets one repaint message wait in the
    // queue at a time: ten frames before the UI gets to it post a single message.
    if (!m_repaintPending.exchange(true))
        PostMessage(this, wm::LiveCompositionRepaint);
}

// --- UI thread -----------------------------------------------------------------

LRESULT CStitchView::OnMessage(Message& m)
{
    switch (m.id) {
    case wm::LiveDataReady:
        // Results posted before a stop can still be in the queue; the live check keeps them from
        // changing the finished image.
        if (const StitchResultRecord* record = m.Value<StitchResultRecord>(); record && IsLiveMode())
            HandleResult(*record);
        return 0;
    case wm::StitchError:
        if (IsLiveMode())
            HandleError(int(m.wParam));
        return 0;
    case wm::StitchFollow:
        Follow();
        return 0;
    case wm::LiveCompositionRepaint:
        // Cleared before the update, so a frame that arrives from now on can ask for another
        // repaint.
        m_repaintPending = false;
        viewport()->update();
        return 0;
    default:
        return CScopeView::OnMessage(m);
    }
}

void CStitchView::HandleResult(const StitchResultRecord& record)
{
    m_canvasWidth = record.canvasWidth;
    m_canvasHeight = record.canvasHeight;
    m_spare = record.spare;
    m_frameX = record.frameX;
    m_frameY = record.frameY;
    m_state = record.state;
    m_score = record.score;
    m_contentChanged = record.contentChanged;
    m_resized = record.resized;
    // A resize alters the scroll range as well as the pixels, so it goes through SetCanvasSize;
    // new content on the same canvas just needs reading again.
    if (m_resized) {
        SetCanvasSize(m_canvasWidth, m_canvasHeight);
        m_needsReading = true;
    } else if (m_contentChanged) {
        Document()->SetImageModifiedFlag(true);
        m_needsReading = true;
    }
    // The lazy rule uses 0, so the smallest move reaches Follow, and FollowPosition then decides
    // whether the frame has left the view.
    const int threshold = ScrollModeEager() ? kEagerThreshold : 0;
    if (m_resized || std::abs(m_followedX - m_frameX) > threshold || std::abs(m_followedY - m_frameY) > threshold)
        Follow();
    SetStatusIcon(m_state);
    viewport()->update();
}

void CStitchView::HandleError(int code)
{
    // Stopped before the message box opens, because its message loop would otherwise go on
    // handling results and further errors. What was stitched so far is kept.
    StopStitch(true);
    QString text;
    if (code == 2 || code == 4) {
        text = parlo_string(QStringLiteral("ids_memoryx86"));
        // The first text is preferred; the general memory text stands in when the language
        // resources lack it.
        if (text.isEmpty())
            text = parlo_string(QStringLiteral("ids_memory"));
    } else {
        text = Text(u"ids_errgeneric");
    }
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

QRect CStitchView::LiveRect() const
{
    const ZoomRatio z = Zooming().Ratio();
    const int left = MulDiv(m_frameX, z.num, z.den);
    // m_frameY counts from the bottom of the canvas, document coordinates from the top. With
    // canvas height 4320, m_frameY 2160 and frame height 1080 the top is 1079, which MulDiv rounds
    // to 540 at 1:2.
    const int top = MulDiv(m_canvasHeight - m_frameY - m_liveHeight - 1, z.num, z.den);
    return QRect(left, top, MulDiv(m_liveWidth, z.num, z.den), MulDiv(m_liveHeight, z.num, z.den));
}

void CStitchView::Follow()
{
    if (!m_accepting.load() || !m_unfrozen.load() || !IsLiveMode())
        return;
    const ZoomRatio z = Zooming().Ratio();
    const QPoint s = ScrollPosition();
    const QSize c = viewport()->size();
    const bool eager = ScrollModeEager();
    const QRect live = LiveRect();
    const int x = FollowPosition(s.x(), c.width(), MulDiv(m_canvasWidth, z.num, z.den),
                                 MulDiv(m_liveWidth, z.num, z.den), live.left(), eager);
    const int y = FollowPosition(s.y(), c.height(), MulDiv(m_canvasHeight, z.num, z.den),
                                 MulDiv(m_liveHeight, z.num, z.den), live.top(), eager);
    if (x == s.x() && y == s.y())
        return;
    // The followed place changes only when the view really scrolls, so small moves add up until
    // they pass the threshold in HandleResult.
    m_followedX = m_frameX;
    m_followedY = m_frameY;
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
    OnScrollChanged(true);
    // Must come after the scroll bars are set, since it reads the new scroll position.
    ComputeVisibleRect();
    // This corner lies one past the visible part, and QRect::contains excludes it at the buffer's
    // edge. A view that just touches the right or bottom edge of the buffer therefore causes a new
    // read.
    const QPoint bottomRight(m_visible.left() + m_visible.width(), m_visible.top() + m_visible.height());
    if (!m_buffer.contains(m_visible.topLeft()) || !m_buffer.contains(bottomRight))
        m_needsReading = true;
    viewport()->update();
}

void CStitchView::ComputeVisibleRect()
{
    const ZoomRatio z = Zooming().Ratio();
    const QPoint s = ScrollPosition();
    const QSize c = viewport()->size();
    const CanvasSpan h = VisibleCanvasSpan(s.x(), c.width(), m_canvasWidth, z.num, z.den);
    const CanvasSpan v = VisibleCanvasSpan(s.y(), c.height(), m_canvasHeight, z.num, z.den);
    m_visible = QRect(h.start, v.start, h.length, v.length);
}

void CStitchView::DropDisplayBuffer()
{
    m_displayBuffer.reset();
    InvalidateImageCaches();
}

void CStitchView::UpdateDisplayBuffer()
{
    const ZoomRatio z = Zooming().Ratio();
    if (m_needsReading) {
        ComputeVisibleRect();
        const QRect canvas(0, 0, m_canvasWidth, m_canvasHeight);
        // Half a live frame is read beyond each side of the view, so short scrolls can be served
        // from the buffer. With a frame width of 1920 and 3000 to 3800 visible, the buffer spans
        // 2040 to 4760; the canvas edges cut it off.
        const int w2 = m_liveWidth / 2, h2 = m_liveHeight / 2;
        const int left = std::max(0, m_visible.left() - w2);
        const int top = std::max(0, m_visible.top() - h2);
        const int right = std::min(canvas.width(), m_visible.left() + m_visible.width() + w2);
        const int bottom = std::min(canvas.height(), m_visible.top() + m_visible.height() + h2);
        m_buffer = QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
    }
    // The edges are scaled and then subtracted, rather than scaling the width, so the buffer ends
    // where the neighbouring canvas pixel begins. At 1:3, 100 to 200 becomes 33 to 67, a width of
    // 34, where scaling 100 alone gives 33.
    const int outLeft = MulDiv(m_buffer.left(), z.num, z.den);
    const int outTop = MulDiv(m_buffer.top(), z.num, z.den);
    const int outWidth = MulDiv(m_buffer.left() + m_buffer.width(), z.num, z.den) - outLeft;
    const int outHeight = MulDiv(m_buffer.top() + m_buffer.height(), z.num, z.den) - outTop;
    if (m_displayBuffer && (m_displayBuffer->biWidth != outWidth || std::abs(m_displayBuffer->biHeight) != outHeight))
        DropDisplayBuffer();
    if (!m_displayBuffer && outWidth > 0 && outHeight > 0) {
        m_displayBuffer.reset(DibCreate(outWidth, outHeight, 24));
        // A new buffer has no canvas content yet, so it must be read even if nothing else asked
        // for it.
        m_needsReading = true;
        if (!m_displayBuffer) {
            // Posted because this runs during painting, where stopping and opening a message box
            // would be out of place. Code 2 leads to the memory text.
            PostMessage(this, wm::StitchError, 2);
            return;
        }
    }
    if (m_needsReading && m_displayBuffer) {
        m_needsReading = false;
        ++m_bufferReads;
        // The library gets the lower edge of the part as a distance from the canvas bottom: for
        // canvas height 4320, top 1000 and height 2000 that is 1320.
        ostimar_stitch_readdata(m_stitcher.load(), DibBits(m_displayBuffer.get()), outWidth, outHeight,
                                m_buffer.left(), m_canvasHeight - (m_buffer.top() + m_buffer.height()),
                                m_buffer.width(), m_buffer.height());
    }
}

QPoint CStitchView::DisplayOrigin() const { return GetImageDisplayRect().topLeft(); }

void CStitchView::DrawExtra(QPainter& painter, const QRect& visible)
{
    if (!IsLiveMode())
        return;
    const ZoomRatio z = Zooming().Ratio();
    const QPoint origin = DisplayOrigin();
    // Comes before the buffer's position is computed below, because it may move m_buffer and
    // replace the bitmap.
    UpdateDisplayBuffer();
    if (m_displayBuffer) {
        const int outLeft = MulDiv(m_buffer.left(), z.num, z.den);
        const int outTop = MulDiv(m_buffer.top(), z.num, z.den);
        const QRect out(outLeft + origin.x(), outTop + origin.y(), m_displayBuffer->biWidth,
                        std::abs(m_displayBuffer->biHeight));
        DrawDib(m_displayBuffer.get(), painter, out,
                QRect(0, 0, m_displayBuffer->biWidth, std::abs(m_displayBuffer->biHeight)));
    }

    const QRect live = LiveRect().translated(origin);
    const VelcorRect rect{live.left(), live.top(), live.left() + live.width(), live.top() + live.height()};
    const VelcorDrawRecord record{&rect, &rect, nullptr, m_liveWidth, m_liveHeight, z.num, z.den, 0};
    // Drawn after the canvas, so the running frame covers what is stitched beneath it.
    if (m_source)
        velcor_draw_gdi(m_source, &painter, &record);

    const QColor colour = StateColour(m_state);
    if (!colour.isValid())
        return;
    painter.save();
    const int penWidth = PenWidth();
    QPen pen(colour, penWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The rectangle grows by half the pen width, so the stroke runs around the frame instead of
    // over its border pixels: a pen of 2 moves each side out by 1.
    const int half = penWidth / 2;
    painter.drawRect(live.adjusted(-half, -half, half, half));

    const int status = m_libraryStatus.load();
    if (status == 3 || m_score > 0) {
        painter.setFont(QApplication::font());
        const QFontMetrics metrics(painter.font());
        // Reaches at least to the right edge of the view, so that a narrow frame doesn't cut the
        // text off.
        const int right = std::max(live.left() + live.width(), visible.left() + visible.width());
        QRect textRect(QPoint(live.left(), visible.top()), QPoint(right, live.top() - 1));
        if (m_score > 0) {
            painter.setPen(colour);
            painter.drawText(textRect, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                             QString::asprintf("%s: %.1f%%", qUtf8Printable(Text(u"ids_srp")), double(m_score)));
        }
        if (status == 3) {
            // Raised by one line of text, so the hint stands above the score and doesn't overlap
            // it.
            textRect.setBottom(live.top() - metrics.height() - 1);
            painter.setPen(QColor(255, 0, 0));
            painter.drawText(textRect, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                             Text(u"ids_stitchexpand"));
        }
    }
    painter.restore();
}

void CStitchView::StopStitch(bool keep)
{
    if (!IsLiveMode())
        return;
    // No new frame calls should begin once the stitcher is being taken down, so the hook goes
    // first.
    if (m_hookInstalled) {
        velcor_frame_pre(m_source, 0, &CStitchView::FrameHook, this);
        m_hookInstalled = false;
    }
    // From here on frame calls turn back at their live check, queued results are dropped, and
    // HasImage answers for the final image.
    m_liveFrame = nullptr;
    OstimarStitch stitcher = m_stitcher.load();
    const int autoCrop = AppProfile().GetInt(kStitch, QStringLiteral("AutoCrop"), 1) != 0 ? 1 : 0;
    DibHandle panorama(reinterpret_cast<PackedDib*>(g_stopCall(stitcher, keep ? 1 : 0, autoCrop)));
    // A frame call that passed its checks before the line above was counted first, so it is seen
    // here. Deleting the stitcher while such a call is still feeding it would leave the call with
    // a dead handle.
    while (m_runningCallbacks.load() > 0)
        QThread::msleep(30);
    ostimar_stitch_delete(stitcher);
    m_stitcher = nullptr;

    DropDisplayBuffer();
    m_state = 0;
    m_score = -1.0f;
    SetStatusIcon(0);
    viewport()->update();
    NotifyBusy(Frame(), false);

    if (keep && panorama) {
        const int dpi = AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("CaptureDPI"), 0);
        panorama->biXPelsPerMeter = dpi;
        panorama->biYPelsPerMeter = dpi;
        // Possible only now that the live mode is over; this replaces the bare header with a block
        // that has pixels.
        SetImage(std::move(panorama), UpdateGeometry | UpdateCalibration, UndoImageState);
        emit ViewEvents::Instance().thumbnailChanged(this);
    } else {
        // Without a panorama the canvas description goes too: it holds no pixels.
        SetImage(DibHandle(), UpdateGeometry);
    }
    // The main window lays its status bar out anew for the active frame (not while
    // it is going).
    if (QWidget* main = Frame()->window(); MainWindowHost() && Frame()->IsActiveChild() && main != Frame())
        SendMessage(main, wm::StatusLayoutImage, 1);
}
