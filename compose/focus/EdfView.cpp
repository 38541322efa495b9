/*
 * Stacks the frames of a live window into the document's image while showing the live picture as
 * an inset in one corner. A frame hook feeds the stacker on a library thread, the stacker reports
 * through DataReady and Error, and both only post messages, so pixels and widgets are touched in
 * OnMessage. The constructor creates and starts the stacker, OnInitialUpdate sets the image and
 * then installs the hook, and StopEdf undoes this in a fixed order. Afterwards the view behaves as
 * an ordinary image view.
 */
#include "compose/focus/EdfView.h"

#include "core/BrandInfo.h"
#include "core/ErrorBoxes.h"
#include "core/LiveFrameSlot.h"
#include "core/LiveGeometry.h"
#include "core/Magnifications.h"
#include "view/WindowHost.h"
#include "libs/ostimar/olvo.h"
#include "measure/objects/MeasureChange.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "platform/WinTypes.h"
#include "res/CommandIds.h"
#include "ui/Texts.h"
#include "view/ImageDocument.h"
#include "view/LiveNotifier.h"
#include "view/LiveViewPart.h"
#include "view/ScopeFrame.h"
#include "view/UntitledNumbers.h"
#include "view/VideoFrame.h"
#include "view/ViewCommandContext.h"
#include "view/ViewEvents.h"
#include "view/ViewMetrics.h"
#include "view/ViewZoom.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace {

const QString kEdf = QStringLiteral("EDF");
constexpr std::uint32_t kEdfBusyBit = 0x800;

// When set, the constructor skips the grab and starts from the black picture.
bool g_startGrabFails = false;

// The picture of the live window the stacking follows: the live window of the
// view's offers.
const LiveGeometry& LiveWindowGeometry(const WindowOffers& offers) { return GeometryOf(offers.LiveWindow()); }

// Returns null when the live window has no size yet; the view then begins without a pending image.
PackedDib* BlackLiveImage(const WindowOffers& offers)
{
    const int width = LiveWindowGeometry(offers).ImageWidth();
    const int height = LiveWindowGeometry(offers).ImageHeight();
    if (width <= 0 || height <= 0)
        return nullptr;
    return DibCreate(width, height, 24); // zero-filled rows: black
}

void EdfViewNotifyBusy(const CScopeFrame* frame, bool on)
{
    if (frame)
        emit frame->Notices().busyChanged(on ? 1 : 0, kEdfBusyBit);
}

} // namespace

// Index 3, the default in the profile, and every index outside 0 to 6 give 25 percent.
int CEdfView::InsetPercentForIndex(int index)
{
    static constexpr int kPercents[] = {40, 35, 30, 25, 20, 15, 10};
    return index >= 0 && index < 7 ? kPercents[index] : 25;
}

// Brings the stored number into the corners 1 to 4: 0 becomes 1, while a negative number or one
// above 4 becomes 4.
int CEdfView::CornerFromProfile(int value)
{
    if (value == 0)
        return 1;
    if (value < 0 || value > 4)
        return 4;
    return value;
}

// Corner 1 is bottom left, 2 bottom right, 3 top left and 4 top right. For an 800 by 600 client,
// 25 percent and a live picture of 1600 by 1200, w is 200 and h is 150, so corner 2 covers 600 to
// 799 across and 450 to 599 down.
QRect CEdfView::InsetRectFor(int corner, const QRect& client, int percent, int liveWidth, int liveHeight)
{
    const int l = client.left(), t = client.top();
    // Computed from the width and height because QRect's own right() and bottom() lie one pixel
    // further in.
    const int r = client.left() + client.width(), b = client.top() + client.height();
    const int w = (r - l) * percent / 100;
    const int h = liveWidth > 0 ? MulDiv(w, liveHeight, liveWidth) : 0;
    // Corners 1 and 3 end at w itself, as the client's left edge is 0.
    int left = l, right = w, top = b - h, bottom = b;
    switch (corner) {
    case 2:
        left = r - w;
        right = r;
        break;
    case 3:
        top = t;
        bottom = t + h;
        break;
    case 4:
        left = r - w;
        right = r;
        top = t;
        bottom = t + h;
        break;
    default:
        break;
    }
    // The edges so far are exclusive; a QRect made from two points includes both, hence the minus
    // one.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void CEdfView::SetStartGrabFailsForTest(bool fails) { g_startGrabFails = fails; }

CScopeView* CEdfView::Create(CScopeFrame* frame, ViewKind kind, QWidget* parent)
{
    return new CEdfView(frame, kind, parent);
}

CEdfView::CEdfView(CScopeFrame* frame, ViewKind kind, QWidget* parent)
    : CScopeView(frame, kind, parent), m_feeds(frame ? frame->Services().processingFeeds : nullptr)
{
    // Comes before the early return below, so the freeze command is registered even in a view that
    // stays empty.
    RegisterEdfCommands();
    ReadInsetSize();
    // Without a live window there is nothing to stack: the view stays empty.
    CScopeFrame* live = Offers().LiveWindow();
    if (!live)
        return;
    m_liveFrame = live;
    // A live window that is not a video frame leaves no source handle: no hook is installed and
    // the inset is painted black.
    if (auto* video = qobject_cast<CVideoFrame*>(live))
        m_source = video->CaptureHandle();
    const int method = std::clamp(AppProfile().GetInt(kEdf, QStringLiteral("Method"), 0), 0, 2);
    m_stacker = ostimar_edf_new(method, &CEdfView::DataReady, &CEdfView::Error, this);
    m_corner = CornerFromProfile(AppProfile().GetInt(kEdf, QStringLiteral("Pos"), 1));
    // StopEdf sends the matching end of the busy state.
    EdfViewNotifyBusy(Frame(), true);

    // The stacking starts from the current live picture, or black.
    PackedDib* start = nullptr;
    if (live && !g_startGrabFails)
        start = live->GrabLiveFrame(false, VELCOR_FORMAT_RGB24, nullptr, nullptr, false);
    if (!start)
        start = BlackLiveImage(Offers());
    // Held here until OnInitialUpdate gives it to the document.
    m_pendingImage.reset(start);
    // With "Res" at 0 the live window's scale is not taken over.
    if (AppProfile().GetInt(kEdf, QStringLiteral("Res"), 1) != 0) {
        const LiveFrameRatio ratio = GeometryOf(live).FrameRatio();
        m_pendingResolution = CurrentMagnificationResolution(ratio.first, ratio.second);
    }
    // Started before any hook is installed, so the first frame fed finds the stacker running.
    ostimar_edf_start(m_stacker.load());
}

// StopEdf returns at once when live mode is already over, so it may follow an earlier stop.
CEdfView::~CEdfView() { StopEdf(false); }

void CEdfView::OnFrameDestroying()
{
    // The window goes: the stacked image goes with it, the thumbnail is not refreshed.
    StopEdf(false);
}

void CEdfView::OnInitialUpdate()
{
    CScopeView::OnInitialUpdate();
    if (!IsLiveMode())
        return;
    const unsigned number = Frame()->Services().untitled->NextFocusStack();
    Document()->SetDisplayPath(QStringLiteral("%1%2").arg(Text(u"ids_edf")).arg(number));
    const LiveGeometry& live = LiveWindowGeometry(Offers());
    // The zoom is worked out from the live picture's size and applied only after the image is set.
    const ZoomRatio zoom = FitImageToMdiClient(this, live.ImageWidth(), live.ImageHeight(), false);
    if (m_pendingImage) {
        SetImage(std::move(m_pendingImage), UpdateGeometry | UpdateCalibration);
        // A resolution of zero or practically zero means there is none, and the image keeps its
        // calibration.
        if (m_pendingResolution >= DBL_EPSILON)
            SetCalibration(m_pendingResolution);
    }
    Zooming().SetRatio(zoom.num, zoom.den);
    // Installed last, when the image that receives the stacked pixels is in place. The flag is set
    // only on success, and StopEdf removes the hook only if it is set.
    if (m_source && m_stacker.load() &&
        velcor_frame_pre(m_source, 1, &CEdfView::FrameHook, this) >= 0)
        m_hookInstalled = true;
}

void CEdfView::RegisterEdfCommands()
{
    OnCommand(ViewCommandContext::View, ID_SETUP_FREEZE, [this] {
        // Freezing only keeps frames from the stacker; the hook stays installed and the live inset
        // goes on being drawn.
        m_unfrozen = !m_unfrozen.load();
        viewport()->update();
    });
    OnUpdateCommand(ViewCommandContext::View, ID_SETUP_FREEZE, [this](CommandUi& ui) {
        ui.Enable(IsLiveMode());
        // The command is ticked while frozen, and also once live mode has ended, when it is
        // disabled as well.
        ui.SetCheck(!IsLiveMode() || !m_unfrozen.load() ? 1 : 0);
    });
}

void CEdfView::ReadInsetSize()
{
    m_insetSize = InsetPercentForIndex(AppProfile().GetInt(kEdf, QStringLiteral("Size"), 3));
}

HVELCOR CEdfView::SourceHandle() const { return IsLiveMode() ? m_source : nullptr; }

// While the stacking runs, this and HasImage answer no, as the pixels are still being replaced;
// the two tests for painting below answer yes, so the view is drawn all the same.
bool CEdfView::CanEditImage() const { return CScopeView::CanEditImage() && !IsLiveMode(); }
bool CEdfView::HasImage() const { return !IsLiveMode() && CScopeView::HasImage(); }
bool CEdfView::ShouldDrawImage() const { return IsLiveMode() || CScopeView::HasImage(); }
bool CEdfView::WantsBufferedPaint() const { return IsLiveMode() || CScopeView::WantsBufferedPaint(); }

QRect CEdfView::InsetRect(int corner) const
{
    return InsetRectFor(corner, QRect(QPoint(0, 0), viewport()->size()), m_insetSize,
                        LiveWindowGeometry(Offers()).ImageWidth(), LiveWindowGeometry(Offers()).ImageHeight());
}

// Code 0 with an empty rectangle means nothing is excluded; otherwise code is the corner the inset
// occupies.
QRect CEdfView::GetExcludedRect(int& code) const
{
    if (!IsLiveMode()) {
        code = 0;
        return QRect();
    }
    code = m_corner;
    return InsetRect(m_corner);
}

void CEdfView::paintEvent(QPaintEvent* event)
{
    CScopeView::paintEvent(event);
    if (!IsLiveMode())
        return;
    // The inset may reach past the image into the workspace around it: it is drawn
    // last, over the whole client area.
    QPainter painter(viewport());
    painter.setClipRegion(event->region());
    // DrawExtra does nothing without this flag, so a call from the base class's painting does not
    // draw the inset a first time.
    m_insetPass = true;
    DrawExtra(painter, QRect(QPoint(0, 0), viewport()->size()));
    m_insetPass = false;
}

void CEdfView::DrawExtra(QPainter& painter, const QRect&)
{
    if (!IsLiveMode() || !m_insetPass)
        return;
    // The inset lies in client coordinates, whatever the scrolling.
    painter.save();
    painter.resetTransform();
    const QRect inset = InsetRect(m_corner);
    // The library's rectangle gets exclusive right and bottom edges, one more than QRect's.
    const VelcorRect rect{inset.left(), inset.top(), inset.left() + inset.width(), inset.top() + inset.height()};
    const ZoomRatio zoom = Zooming().Ratio();
    const LiveGeometry& live = LiveWindowGeometry(Offers());
    const VelcorDrawRecord record{&rect, &rect, nullptr, live.ImageWidth(), live.ImageHeight(), zoom.num, zoom.den, 0};
    // Without a source, or when the library returns 1, the inset becomes a black field rather than
    // showing the image beneath.
    if (HVELCOR source = SourceHandle(); !source || velcor_draw_gdi(source, &painter, &record) == 1)
        painter.fillRect(inset, Qt::black);
    // During a drag a red frame marks the corner where the inset would land.
    if (m_dragging && m_hotCorner != 0) {
        painter.setClipping(false);
        painter.setPen(QPen(QColor(255, 0, 0), 0));
        const QRect hot = InsetRect(m_hotCorner);
        const QPoint tl(hot.left(), hot.top()), tr(hot.left() + hot.width(), hot.top());
        const QPoint br(hot.left() + hot.width(), hot.top() + hot.height()), bl(hot.left(), hot.top() + hot.height());
        painter.drawLine(tl, tr);
        painter.drawLine(tr, br);
        painter.drawLine(br, bl);
        painter.drawLine(bl, tl);
    }
    painter.restore();
}

// --- Threads of the libraries ------------------------------------------------

void CEdfView::FrameHook(void* user, std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                         std::int32_t bitsPerChannel)
{
    auto* view = static_cast<CEdfView*>(user);
    // Counted before the checks, so that once a freeze is set and no call is
    // counted, no frame can still be fed.
    view->m_runningCallbacks.fetch_add(1);
    if (!view->IsLiveMode() || !view->m_accepting.load() || !view->m_unfrozen.load()) {
        // Each way out must take the count back, or StopEdf would wait for ever.
        view->m_runningCallbacks.fetch_sub(1);
        return;
    }
    // Without a feed function the frame is neither stacked nor counted, but the repaint below
    // still follows.
    if (const OlvoFeedTable* feeds = view->m_feeds; feeds && feeds->edf) {
        feeds->edf(view->m_stacker.load(), reinterpret_cast<std::uintptr_t>(pixels),
                   std::uintptr_t(width), std::uintptr_t(height), std::uintptr_t(bitsPerChannel), 0);
        view->m_fedFrames.fetch_add(1);
    }
    view->m_runningCallbacks.fetch_sub(1);
    view->RequestRepaint();
}

// Does not read the pixels here; OnMessage fetches them on the UI thread.
void CEdfView::DataReady(void* user)
{
    auto* view = static_cast<CEdfView*>(user);
    if (view->IsLiveMode() && view->m_stacker.load())
        PostMessage(view, wm::LiveDataReady);
}

void CEdfView::Error(void* user, std::int32_t code)
{
    auto* view = static_cast<CEdfView*>(user);
    if (view->IsLiveMode())
        PostMessage(view, wm::EdfError, WPARAM(code));
}

void CEdfView::RequestRepaint()
{
    // The exchange lets one repaint message wait at a time, so fast frames cannot fill the queue.
    if (!m_repaintPending.exchange(true))
        PostMessage(this, wm::LiveCompositionRepaint);
}

// --- UI thread -----------------------------------------------------------------

LRESULT CEdfView::OnMessage(Message& m)
{
    switch (m.id) {
    case wm::LiveDataReady:
        // The message may have been posted before StopEdf ran; the stacker is null by then and the
        // message is ignored.
        if (OstimarEdf stacker = m_stacker.load(); stacker && Document()->Image()) {
            PackedDib* image = Document()->Image();
            const int rowBytes = int(DibStride(image->biWidth, image->biBitCount));
            // Writes over the document's image in place, so the row length must be that of this
            // image, padding included.
            ostimar_edf_readdata(stacker, DibBits(image), rowBytes);
            Document()->NotifyPixelsRedrawn();
        }
        return 0;
    case wm::EdfError:
        // A further error already queued finds live mode over and brings up no second box.
        if (IsLiveMode()) {
            // Stopped before the box appears, because a modal box keeps handling messages while it
            // is open.
            StopEdf(true);
            if (int(m.wParam) == 2)
                ShowOutOfMemoryBox();
            else
                AfxMessageBox(Text(u"ids_errgeneric"), MB_OK | MB_ICONEXCLAMATION);
        }
        return 0;
    case wm::EdfInsetChanged:
        ReadInsetSize();
        viewport()->update();
        return 0;
    case wm::LiveCompositionRepaint:
        // Cleared before the update, so a frame that comes in from now on can post again.
        m_repaintPending = false;
        viewport()->update();
        return 0;
    default:
        return CScopeView::OnMessage(m);
    }
}

// Ends the stacking in an order that matters: the hook goes first, then the stacker is stopped,
// running calls are waited for, and only then is it deleted. The image stays in the document as
// the result.
void CEdfView::StopEdf(bool refreshThumbnail)
{
    if (!IsLiveMode())
        return;
    if (m_hookInstalled) {
        // Removal returns once a running call of the hook has ended.
        velcor_frame_pre(m_source, 0, &CEdfView::FrameHook, nullptr);
        m_hookInstalled = false;
    }
    OstimarEdf stacker = m_stacker.load();
    ostimar_edf_stop(stacker);
    m_stopping = true;
    // A hook call still counted may be using the stacker, so deletion waits and looks again every
    // 30 milliseconds.
    while (m_runningCallbacks.load() > 0)
        QThread::msleep(30);
    ostimar_edf_delete(stacker);
    // Null tells DataReady and the message handler that nothing is left to read.
    m_stacker = nullptr;
    m_stopping = false;
    m_liveFrame = nullptr;
    // The inset disappears with live mode, so a drag in progress is given up.
    if (m_dragging)
        CancelDrag();

    const PackedDib* image = Document()->Image();
    // The measuring layers now get the finished image, its area and its resolution, with the
    // height made positive for images stored top down.
    if (Measures() && image) {
        LayerSet& layers = Document()->Layers();
        LayerSetSetImage(&layers, image);
        LayerSetSetImageRect(&layers, {0, 0, image->biWidth, std::abs(image->biHeight)});
        LayerSetSetResolution(&layers, Document()->Resolution());
        if (layers.ownerWindow)
            layers.ownerWindow->update();
        layers.redraw = true;
        NotifyMeasurementChange(&layers, 3, &layers);
        Frame()->SetRulerResolution(Document()->Resolution());
    }
    viewport()->update();
    EdfViewNotifyBusy(Frame(), false);
    if (refreshThumbnail)
        emit ViewEvents::Instance().thumbnailChanged(this);
    // The main window lays its status bar out anew for the active frame (not while
    // it is going).
    if (QWidget* main = Frame()->window(); MainWindowHost() && Frame()->IsActiveChild() && main != Frame())
        SendMessage(main, wm::StatusLayoutImage, 1);
    // The corner is saved here rather than after each drag; the next view starts from it.
    AppProfile().WriteInt(kEdf, QStringLiteral("Pos"), m_corner);
}

// --- Dragging the inset --------------------------------------------------------

void CEdfView::SetCursorResource(int slot) { viewport()->setCursor(ViewCursors()[std::size_t(slot)]); }

void CEdfView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton && IsLiveMode() && m_corner != 0 && InsetRect(m_corner).contains(point)) {
        m_mouseHeld = true;
        SetCursorResource(CursorGrab);
        // Starting from the present corner shows the red frame at once, before the mouse moves.
        m_hotCorner = m_corner;
        m_dragging = true;
        viewport()->update();
        event->accept();
        return;
    }
    CScopeView::mousePressEvent(event);
}

void CEdfView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (!m_dragging) {
        if (IsLiveMode() && InsetRect(m_corner).contains(point)) {
            SetCursorResource(CursorHand);
            event->accept();
            return;
        }
        CScopeView::mouseMoveEvent(event);
        return;
    }
    // Over none of the four places the target falls back to the present corner, so letting go
    // there moves nothing. Where places overlap, the lowest corner number wins.
    int hot = m_corner;
    for (int corner = 1; corner <= 4; ++corner)
        if (InsetRect(corner).contains(point)) {
            hot = corner;
            break;
        }
    // Repaints only when the target changes, not with each movement of the mouse.
    if (hot != m_hotCorner) {
        m_hotCorner = hot;
        viewport()->update();
    }
    event->accept();
}

void CEdfView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        CScopeView::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    m_mouseHeld = false;
    SetCursorResource(CursorHand);
    // The inset moves only now; until the button is released it stays in its old corner.
    if (m_corner != m_hotCorner && m_hotCorner != 0)
        m_corner = m_hotCorner;
    m_hotCorner = 0;
    viewport()->update();
    event->accept();
}

// Leaves m_corner untouched, so the inset stays where it was before the drag.
void CEdfView::CancelDrag()
{
    m_dragging = false;
    m_mouseHeld = false;
    m_hotCorner = 0;
    SetCursorResource(CursorHand);
    viewport()->update();
}

void CEdfView::keyPressEvent(QKeyEvent* event)
{
    // During a drag any key cancels it, and the key is used up without reaching the base class.
    if (m_dragging) {
        CancelDrag();
        event->accept();
        return;
    }
    CScopeView::keyPressEvent(event);
}
