#include "view/ScopeView.h"

#include "core/BrandInfo.h"
#include "core/LiveGeometry.h"
#include "core/Magnifications.h"
#include "core/ProgramSettings.h"
#include "view/counting/CountResultList.h"
#include "imaging/DibGeometry.h"
#include "measure/objects/MeasureText.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "platform/FileNames.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "platform/WinTypes.h"
#include "res/CommandIds.h"
#include "ui/DrawDib.h"
#include "ui/MetadataConversion.h"
#include "ui/Texts.h"
#include "view/ImageDocument.h"
#include "view/ImageLoader.h"
#include "view/InteractionGeometry.h"
#include "view/LiveViewPart.h"
#include "view/LiveWindowServices.h"
#include "view/LoadFailureMessages.h"
#include "view/MouseMode.h"
#include "view/OpenViews.h"
#include "view/SaveServices.h"
#include "view/StillPicture.h"
#include "view/ScopeFrame.h"
#include "view/ScopeRuler.h"
#include "view/UndoHistory.h"
#include "view/VideoFrame.h"
#include "view/ViewCalibrationLine.h"
#include "view/ViewCentreMarker.h"
#include "view/ViewCommandSet.h"
#include "view/ViewCounting.h"
#include "view/ViewCrossHair.h"
#include "view/ViewDragOut.h"
#include "view/ViewEvents.h"
#include "view/ViewFullScreen.h"
#include "view/ViewGeometry.h"
#include "view/ViewGreyCalibration.h"
#include "view/ViewGrid.h"
#include "view/ViewGuideRect.h"
#include "view/ViewLoader.h"
#include "view/ViewMetrics.h"
#include "view/ViewMouseMode.h"
#include "view/ViewOverlays.h"
#include "view/ViewPicture.h"
#include "view/ViewPanes.h"
#include "view/ViewSelection.h"
#include "view/ViewSerCommands.h"
#include "view/ViewTools.h"
#include "view/ViewTouch.h"
#include "view/ViewUndo.h"
#include "view/ViewZoom.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// Every part of the view follows a new image.
constexpr unsigned kFullUpdate = CScopeView::UpdateGeometry | CScopeView::UpdateCalibration;

// Half the side of a selection handle.
int HandleHalfSize() { return CurrentViewMetrics().drawingMargin; }

// The layer set's change callback: marks the measurements modified.
void OnLayerSetChanged(QWidget* owner)
{
    if (auto* view = dynamic_cast<CScopeView*>(owner))
        view->Document()->SetLayersModifiedFlag(true);
}

// The picture a view shows until a live window hands it its live part, chosen
// once by the kind: a SER movie's frame, or the document's image.
std::unique_ptr<StillPicture> MakeStillPicture(ViewKind kind, const ImageDocument& document, ViewZoom& zoom,
                                               StillPicture::PaintImage paint, MoviePicture::SeekKey seekKey)
{
    if (kind == ViewKindSer)
        return std::make_unique<MoviePicture>(document, zoom, std::move(paint), std::move(seekKey));
    return std::make_unique<StillPicture>(document, zoom, std::move(paint));
}

} // namespace

QColor GetWorkspaceColor(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* area = qobject_cast<const QMdiArea*>(w))
            return area->background().color();
    return widget ? widget->palette().color(QPalette::Dark) : QColor(Qt::darkGray);
}

CScopeView::CScopeView(CScopeFrame* frame, ViewKind kind, QWidget* parent)
    : MessageReceiver<QAbstractScrollArea>(parent)
    , m_kind(kind)
    , m_offers(frame->Offers())
    , m_tools(*frame->Services().tools)
    , m_showsOwnImage(IsImageViewKind(kind))
    , m_frame(frame)
    , m_settings(frame->Settings())
    // Still images and composed ones count changes of their pixels as unsaved.
    , m_document(ImageDocument::Create(kind == ViewKindImage || kind == ViewKindLiveStitch || kind == ViewKindLiveEdf,
                                       this, &OnLayerSetChanged, m_offers, frame->Services().measurement))
    , m_zoom(std::make_unique<ViewZoom>(*this, static_cast<IViewScrolling&>(*this)))
    , m_mouseMode(std::make_unique<ViewMouseMode>(*this, m_tools))
    , m_grid(std::make_unique<ViewGrid>(*this, *m_zoom))
    , m_calibration(std::make_unique<ViewCalibrationLine>(*this, *m_zoom))
    , m_guideRect(std::make_unique<ViewGuideRect>(*this, *m_zoom))
    , m_crossHair(std::make_unique<ViewCrossHair>(*this))
    , m_centreMarker(std::make_unique<ViewCentreMarker>(*this, *m_zoom))
    , m_dragOut(std::make_unique<ViewDragOut>(*this))
    // The count region follows the selection.
    , m_selection(std::make_unique<ViewSelection>(*this, *m_zoom, [this] { m_counting->ApplyRoi(); }))
    , m_counting(std::make_unique<ViewCounting>(*this))
    , m_greyCalibration(std::make_unique<ViewGreyCalibration>(*this))
    , m_fullScreen(std::make_unique<ViewFullScreen>(*this, static_cast<IViewScrolling&>(*this)))
    , m_panes(std::make_unique<ViewPanes>(*this))
    , m_touch(std::make_unique<ViewTouch>(*this))
    , m_loader(std::make_unique<ViewLoader>(*this))
    , m_still(MakeStillPicture(
          kind, *m_document, *m_zoom,
          [this](QPainter& painter, const QRect& display) { PaintImage(painter, display); },
          [this](int key, Qt::KeyboardModifiers modifiers) { return OnMovieKey(key, modifiers); }))
    , m_picture(m_still.get())
    , m_scrollTracker(this)
{
    if (m_offers.saveTypes.telescopeFiles)
        m_document->SetTftVariant(std::clamp(AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("TftCompress"), 1), 0, 2));
    if (m_showsOwnImage)
        RegisterOpenView(this);

    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Every paint covers the whole viewport: the background around the image, the
    // image itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // The pipette, the cross hair and the ruler markers follow the mouse without a
    // button held.
    viewport()->setMouseTracking(true);
    // Touch: two fingers pan the picture or pinch its zoom.
    viewport()->grabGesture(Qt::PanGesture);
    viewport()->grabGesture(Qt::PinchGesture);

    // A click in a scroll bar's trough moves by the view's page step, half a page.
    for (int axis = 0; axis < 2; ++axis) {
        QScrollBar* bar = axis == 0 ? horizontalScrollBar() : verticalScrollBar();
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, axis](int action) {
            if (m_pageStep[axis] <= 0)
                return;
            if (action == QAbstractSlider::SliderPageStepAdd)
                bar->setSliderPosition(bar->value() + m_pageStep[axis]);
            else if (action == QAbstractSlider::SliderPageStepSub)
                bar->setSliderPosition(bar->value() - m_pageStep[axis]);
        });
    }
    connect(m_document.get(), &ImageDocument::titleChanged, this, [this] { UpdateTitle(); });
    connect(m_document.get(), &ImageDocument::pixelsChanged, this, [this] { OnPixelsChanged(); });
    RegisterCommands();
    m_mouseMode->RegisterCommands();
    m_selection->RegisterCommands();
    m_counting->RegisterCommands();
    m_calibration->RegisterCommand();
    m_commands = std::make_unique<ViewCommandSet>(*this);
    m_centreMarker->RegisterCommands();
    emit ViewEvents::Instance().viewMade(this);
}

void CScopeView::SetLivePart(LiveViewPart* live)
{
    m_live = live;
    m_picture = live ? static_cast<ViewPicture*>(live) : m_still.get();
    // A live window joins an open strip at once; image windows join once they have a picture.
    if (live)
        emit ViewEvents::Instance().thumbnailChanged(this);
}

// The view reports the document's flags under its own names (view/ScopeView.h
// keeps the document's header out of everything that includes the view).
static_assert(std::uint32_t(CScopeView::FlagLoadedFromFile) == std::uint32_t(ImageDocument::FlagLoadedFromFile));
static_assert(std::uint32_t(CScopeView::FlagImageModified) == std::uint32_t(ImageDocument::FlagImageModified));
static_assert(std::uint32_t(CScopeView::FlagLayersModified) == std::uint32_t(ImageDocument::FlagLayersModified));

std::uint32_t CScopeView::Flags() const
{
    return m_selection->Flags() | m_document->Flags();
}

CScopeView::~CScopeView()
{
    // The calibration dialog belongs to this view and goes with it.
    if (ICalibrationDialog* calibration = std::exchange(m_dialogs.calibration, nullptr))
        calibration->Close();
    // So do its other tool dialogs, pinned or not: none may outlive the view it
    // works on. A dialog that is a child of this view (the automatic count) hands
    // its state back to the view as it goes, so it goes now, while the view is
    // still whole, rather than among the children its widget base deletes once it
    // is not; the others go once their closing is handled.
    const auto deleteIfChild = [this](auto* dialog) {
        if (auto* object = dynamic_cast<QObject*>(dialog); object && object->parent() == this)
            delete object;
    };
    if (IAutoCountDialog* autoCount = std::exchange(m_dialogs.autoCount, nullptr)) {
        autoCount->Close();
        deleteIfChild(autoCount);
    }
    if (ICalibrationDialog* guiding = std::exchange(m_dialogs.guiding, nullptr))
        guiding->Close();
    if (IManualCountDialog* manualCount = std::exchange(m_dialogs.manualCount, nullptr)) {
        manualCount->Close();
        deleteIfChild(manualCount);
    }
    // The document's content stays for a worker that still holds it; only what the
    // view made of it goes.
    if (m_document->Image())
        m_counting->EndSegmentation();
    m_displayCopy.Drop();
    if (ICountResultList* list = CountResultList())
        list->SetView(this, false);
    disconnect(m_document.get(), nullptr, this, nullptr);
    m_document->Close();
    UnregisterOpenView(this);
    emit ViewEvents::Instance().viewClosing(this);
    m_centreMarker->StorePoint();
}

void CScopeView::OnInitialUpdate()
{
    SetScrollSizes(QSize(0, 0));
    UpdateScrollSteps();
    m_lastScrollPosition = ScrollPosition();

    m_grid->LoadLines();
}

void CScopeView::RegisterCommands()
{
    m_grid->RegisterCommands();
    m_fullScreen->RegisterCommand();
    m_greyCalibration->RegisterCommand();
    m_zoom->RegisterCommands();
    m_panes->RegisterStatusPanes();
}

// --- The image ---------------------------------------------------------------

void CScopeView::SetImage(DibHandle image, unsigned updateFlags, int undoKind)
{
    m_document->SetImage(std::move(image));
    if (m_document->Image() && undoKind != -1)
        StartViewUndoHistory(this, undoKind); // a new history in place of the old one
    UpdateAfterImageChange(updateFlags);
    m_document->MarkImageChanged();
}

void CScopeView::ClearImage()
{
    if (m_document->Image())
        m_counting->EndSegmentation();
    m_selection->Reset();
    m_displayCopy.Drop();
    m_document->Clear();
}

bool CScopeView::HasImage() const { return m_document->Image() != nullptr; }

bool CScopeView::CanEditImage() const
{
    return m_document->Image() && m_picture->CanEditPixels() && m_counting->SegmHandle() == 0
           && !m_dialogs.autoCount && !m_dialogs.manualCount;
}

bool CScopeView::CanProcessImage() const
{
    return CanEditImage() && !DibIsHighDepth(m_document->Image()->biBitCount);
}

bool CScopeView::ShouldDrawImage() const { return true; }

bool CScopeView::HasContent() const
{
    return m_picture->HasContent();
}

void CScopeView::InvalidateImageCaches() { m_displayCopy.Drop(); }

void CScopeView::UpdateAfterImageChange(unsigned flags)
{
    m_counting->EndSegmentation();
    InvalidateImageCaches();
    // What was placed on the old picture must lie on the new one: the selection
    // shrinks to it, and the calibration line starts again on a picture of another
    // size (or the calibration ends with the picture).
    if ((flags & UpdateGeometry) && m_selection->IsActive())
        m_selection->Clamp();
    m_calibration->FollowImage();
    // A view whose block holds no pixels yet (a live composition) gives the layers none.
    LayerSetSetImage(&m_document->Layers(), HasImage() ? m_document->Image() : nullptr);
    if ((flags & UpdateGeometry) && m_document->Image())
        LayerSetSetImageRect(&m_document->Layers(), {0, 0, m_document->Image()->biWidth, std::abs(m_document->Image()->biHeight)});
    if ((flags & UpdateCalibration) && Measures())
        LayerSetSetResolution(&m_document->Layers(), m_document->FileInfo().resolution);
    if (flags & UpdateGeometry) {
        SetScrollSizes(ZoomedSize()); // 0 x 0 without content
        UpdateScrollSteps();
        const QRect display = GetImageDisplayRect();
        const QPoint scroll = ScrollPosition();
        UpdateRulerOrigin(display.left() - scroll.x(), display.top() - scroll.y());
    }
    m_crossHair->Hide();
    viewport()->update();
    if ((flags & UpdateGeometry) && m_document->Image())
        m_guideRect->ResetToThirds(QSize(m_document->Image()->biWidth, m_document->Image()->biHeight));
    if (m_frame->IsActiveChild()) {
        if (flags & UpdateGeometry)
            m_panes->ShowZoom();
        m_panes->UpdateHistogramPane(true);
    }
    // A profile drawn along a line of the old picture reads the new one.
    if (flags & UpdateGeometry)
        emit ViewEvents::Instance().profileLineChanged(this);
}

void CScopeView::OnPixelsChanged()
{
    InvalidateImageCaches();
    viewport()->update();
}

const PackedDib* CScopeView::GetDrawableImage(int width, int height)
{
    if (!m_displayCopiesAllowed)
        return m_document->Image();
    const PackedDib* drawn =
        m_displayCopy.Drawable(m_document->Image(), width, height, m_settings.displayCopyBudget, DisplayCopy::kLaterAboveBytes);
    // A large image's copy is made once this paint, which samples only what it
    // shows, is on the screen; the view is then painted again from the copy.
    if (m_displayCopy.CopyPending()) {
        QTimer::singleShot(0, this, [this] {
            if (m_displayCopy.MakePendingCopy(m_document->Image(), m_settings.displayCopyBudget))
                viewport()->update();
        });
    }
    return drawn;
}

void CScopeView::SetDisplayCopiesAllowed(bool allowed) { m_displayCopiesAllowed = allowed; }

int CScopeView::RunOnImageSlot(const std::function<int(PackedDib**)>& operation)
{
    int result = 0;
    if (m_document->RunOnImageSlot(operation, result))
        InvalidateImageCaches(); // the old block is gone: nothing may keep pointing at it
    return result;
}

void CScopeView::CopyPixelsFrom(const PackedDib* source)
{
    if (!source || !m_document->Image() || source->biWidth != m_document->Image()->biWidth || source->biHeight != m_document->Image()->biHeight ||
        source->biBitCount != m_document->Image()->biBitCount)
        return;
    // Header, colour table and rows as the source lays them out, which must fit the
    // view's block.
    const std::size_t bytes = DibComputeSize(source);
    if (bytes > DibBlockSize(source) || bytes > DibBlockSize(m_document->Image()))
        return;
    std::memcpy(m_document->Image(), source, bytes);
    m_document->NotifyPixelsRedrawn();
}

void CScopeView::SetCalibration(double resolution)
{
    if (!m_document->Image() || std::fabs(resolution - m_document->FileInfo().resolution) < DBL_EPSILON)
        return;
    m_document->FileInfo().resolution = resolution;
    if (Measures())
        LayerSetSetResolution(&m_document->Layers(), resolution);
    m_frame->SetRulerResolution(resolution);
    m_document->SetImageModifiedFlag(true);
    viewport()->update();
}

// --- Geometry ----------------------------------------------------------------

QSize CScopeView::ZoomedSize() const
{
    return HasContent() ? m_picture->ZoomedSize() : QSize(0, 0);
}

QSize CScopeView::ClientSize() const { return viewport()->size(); }

QPoint CScopeView::ScrollPosition() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QRect CScopeView::GetImageDisplayRect() const { return ImageDisplayRect(ZoomedSize(), ClientSize()); }

bool CScopeView::IsPointOnImage(const QPoint& client) const
{
    return GetImageDisplayRect().contains(client + ScrollPosition());
}

bool CScopeView::IsPointNearImage(const QPoint& client) const
{
    const int h = HandleHalfSize();
    const QRect display = GetImageDisplayRect();
    return !display.isEmpty() && display.adjusted(-h, -h, h, h).contains(client + ScrollPosition());
}

// --- Zoom and scrolling ------------------------------------------------------

void CScopeView::SetScrollSizes(const QSize& total)
{
    const QSize client = ClientSize();
    horizontalScrollBar()->setRange(0, std::max(0, total.width() - client.width()));
    horizontalScrollBar()->setPageStep(std::max(1, client.width()));
    verticalScrollBar()->setRange(0, std::max(0, total.height() - client.height()));
    verticalScrollBar()->setPageStep(std::max(1, client.height()));
}

void CScopeView::UpdateScrollSteps()
{
    const QSize client = ClientSize();
    const int pages[2] = {client.width(), client.height()};
    QScrollBar* bars[2] = {horizontalScrollBar(), verticalScrollBar()};
    for (int axis = 0; axis < 2; ++axis) {
        int page = 0, line = 0;
        if (ScrollStepsForPage(pages[axis], page, line)) {
            m_pageStep[axis] = page;
            m_lineStep[axis] = line;
            bars[axis]->setSingleStep(std::max(1, line));
        }
    }
}

bool CScopeView::HasScrollBar() const
{
    return horizontalScrollBar()->maximum() > 0 || verticalScrollBar()->maximum() > 0;
}

void CScopeView::ScrollTo(const QPoint& position)
{
    horizontalScrollBar()->setValue(position.x());
    verticalScrollBar()->setValue(position.y());
}

void CScopeView::KeepScrollPosition()
{
    m_lastScrollPosition = ScrollPosition();
}

void CScopeView::ScrollByDelta(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    const QPoint scroll = ScrollPosition();
    const int x = horizontalScrollBar()->maximum() > 0 ? std::max(0, scroll.x() - dx) : 0;
    const int y = verticalScrollBar()->maximum() > 0 ? std::max(0, scroll.y() - dy) : 0;
    ScrollTo(QPoint(x, y));
    OnScrollChanged(false);
}

void CScopeView::OnScrollChanged(bool force)
{
    const QPoint scroll = ScrollPosition();
    if (!force && scroll == m_lastScrollPosition)
        return;
    m_lastScrollPosition = scroll;
    const QRect display = GetImageDisplayRect();
    UpdateRulerOrigin(display.left() - scroll.x(), display.top() - scroll.y());
    if (m_settings.view.crossHair >= 0) {
        m_crossHair->Hide();
        viewport()->update();
    }
}

void CScopeView::UpdateRulerOrigin(int x, int y)
{
    // The layers map image pixels to the viewport the same way.
    const ZoomRatio zoom = m_zoom->DisplayRatio();
    LayerSetSetZoom(&m_document->Layers(), zoom.num, zoom.den);
    LayerSetSetOrigin(&m_document->Layers(), x, y);
    // The rulers measure from the frame's client area, in which the viewport sits
    // at its own offset.
    const QPoint offset = viewport()->pos();
    SendMessage(m_frame, wm::RulerOrigin, WPARAM(x + offset.x()), LPARAM(y + offset.y()));
}

void CScopeView::scrollContentsBy(int, int)
{
    viewport()->update();
    OnScrollChanged(false);
}

void CScopeView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    SetScrollSizes(ZoomedSize());
    UpdateScrollSteps();
    const QRect display = GetImageDisplayRect();
    const QPoint scroll = ScrollPosition();
    UpdateRulerOrigin(display.left() - scroll.x(), display.top() - scroll.y());
}

void CScopeView::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (m_fullScreen->IsOn())
        m_fullScreen->Toggle();
}

// --- Keys, wheel and panning -------------------------------------------------

bool CScopeView::OnMovieKey(int key, Qt::KeyboardModifiers modifiers)
{
    // A SER movie's picture that cannot scroll the way of the key steps through the
    // frames instead, as the seek slider does when it has the focus.
    const bool sideways = key == Qt::Key_Left || key == Qt::Key_Right;
    const QScrollBar* bar = sideways ? horizontalScrollBar() : verticalScrollBar();
    return bar->maximum() <= 0 && m_commands->Ser().OnSeekKey(key, modifiers);
}

bool CScopeView::OnKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    QScrollBar* horizontal = horizontalScrollBar();
    QScrollBar* vertical = verticalScrollBar();
    switch (key) {
    case Qt::Key_PageUp:
        vertical->setValue(vertical->value() - std::max(1, m_pageStep[1]));
        return true;
    case Qt::Key_PageDown:
        vertical->setValue(vertical->value() + std::max(1, m_pageStep[1]));
        return true;
    case Qt::Key_Home:
        vertical->setValue(0);
        return true;
    case Qt::Key_End:
        vertical->setValue(vertical->maximum());
        return true;
    case Qt::Key_Left:
        horizontal->setValue(horizontal->value() - horizontal->singleStep());
        return true;
    case Qt::Key_Right:
        horizontal->setValue(horizontal->value() + horizontal->singleStep());
        return true;
    case Qt::Key_Up:
        vertical->setValue(vertical->value() - vertical->singleStep());
        return true;
    case Qt::Key_Down:
        vertical->setValue(vertical->value() + vertical->singleStep());
        return true;
    default:
        break;
    }

    return m_zoom->OnZoomKey(key, modifiers);
}

bool CScopeView::OnToolKey(QKeyEvent* event, bool pressed)
{
    if (!Measures() || m_mouseMode->Current() != MouseModeTool || !HasActiveLayer())
        return false;
    const int key = event->key();
    if (key == Qt::Key_Control || key == Qt::Key_Shift) {
        // The tool's preview follows the keys: the last move again with the keys as
        // they are now.
        m_tools.CurrentTool()->OnMouseMove(&m_document->Layers(), this, event->modifiers() | kToolRepeatedMove,
                                                     viewport()->mapFromGlobal(QCursor::pos()));
        return pressed;
    }
    if (!pressed)
        return false;
    if (m_tools.CurrentTool()->OnKeyDown(&m_document->Layers(), this, key, std::max(1, event->count()),
                                                   event->modifiers())) {
        viewport()->update();
        emit ViewEvents::Instance().profileChanged(this);
    }
    return true;
}

bool CScopeView::OnCalibrationKey(int key, Qt::KeyboardModifiers modifiers)
{
    const QPoint step = ArrowKeyStep(key);
    if (!m_dialogs.calibration || step.isNull() || !(modifiers & (Qt::ControlModifier | Qt::ShiftModifier)))
        return false;
    const int end = m_modifierSides.RightOnly(modifiers) ? CalibrationSecondEnd : CalibrationFirstEnd;
    m_calibration->NudgeEnd(end, step.x(), step.y());
    return true;
}

void CScopeView::keyReleaseEvent(QKeyEvent* event)
{
    m_modifierSides.OnKey(*event, false);
    OnToolKey(event, false);
    QAbstractScrollArea::keyReleaseEvent(event);
}

void CScopeView::focusOutEvent(QFocusEvent* event)
{
    // The keys held now are released where the view does not see it.
    m_modifierSides.Forget();
    QAbstractScrollArea::focusOutEvent(event);
}

void CScopeView::keyPressEvent(QKeyEvent* event)
{
    m_modifierSides.OnKey(*event, true);
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // The first that takes the key ends its handling.
    if (OnCalibrationKey(key, modifiers) || OnToolKey(event, true) ||
        m_picture->OnPictureKey(key, modifiers) || OnKeyDown(key, modifiers))
        event->accept();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void CScopeView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    const bool zooms = !m_settings.startup.ctrlZoom || event->modifiers().testFlag(Qt::ControlModifier);
    if (zooms && delta != 0) {
        if (delta > 0)
            m_zoom->StepIn();
        else
            m_zoom->StepOut();
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void CScopeView::RepaintFrameRulersAndView()
{
    if (m_frame) {
        m_frame->update();
        if (m_frame->HorizontalRuler())
            m_frame->HorizontalRuler()->update();
        if (m_frame->VerticalRuler())
            m_frame->VerticalRuler()->update();
    }
    viewport()->update();
}

// --- Painting ----------------------------------------------------------------

QRect CScopeView::GetExcludedRect(int& code) const
{
    code = 0;
    return QRect();
}

bool CScopeView::WantsBufferedPaint() const
{
    if (m_selection->Flags() != 0 || m_greyCalibration->IsOn())
        return true;
    if (m_grid->IsShown())
        return true;
    for (ViewOverlaySlot slot : {ViewOverlaySlot::Layers, ViewOverlaySlot::CountMarks, ViewOverlaySlot::CameraRects,
                                 ViewOverlaySlot::CalibrationLine, ViewOverlaySlot::AfZones, ViewOverlaySlot::AfStatus})
        if (IsViewOverlayActive(slot, *this))
            return true;
    // The centre marker shows on a live camera's picture only.
    for (ViewOverlaySlot slot : m_picture->OwnOverlays())
        if (IsViewOverlayActive(slot, *this))
            return true;
    return false;
}

void CScopeView::DrawExtra(QPainter&, const QRect&) {}

void CScopeView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // Only what the paint exposes is converted and drawn.
    painter.setClipRegion(event->region());
    const QRect display = GetImageDisplayRect();
    EraseBackground(painter, display);
    if (!HasContent())
        return;
    painter.save();
    painter.translate(-ScrollPosition());
    if (WantsBufferedPaint())
        PaintBuffered(painter, display);
    else
        m_picture->PaintPicture(painter, display);
    painter.restore();
    // Last, over everything, in client coordinates.
    m_crossHair->Draw(painter);
    m_picture->OnPainted();
}

void CScopeView::EraseBackground(QPainter& painter, const QRect& display)
{
    const QRect client(QPoint(0, 0), ClientSize());
    if (client.isEmpty())
        return;
    int code = 0;
    QRegion bands(client);
    if (!display.isEmpty())
        bands -= display.translated(-ScrollPosition());
    bands -= GetExcludedRect(code);
    const QColor workspace = GetWorkspaceColor(this);
    for (const QRect& r : bands)
        painter.fillRect(r, workspace);
}

void CScopeView::PaintImage(QPainter& painter, const QRect& display)
{
    const QSize client = ClientSize();
    const QPoint scroll = ScrollPosition();
    // The drawable image decides the source: a display copy of size D is blitted
    // 1:1, the image (or its full-size conversion) stretched.
    const PackedDib* drawn = GetDrawableImage(display.width(), display.height());
    if (!drawn)
        return;
    const QSize drawnSize(drawn->biWidth, drawn->biHeight);
    const bool copyOfDisplaySize = drawn != m_document->Image() && drawnSize == display.size();
    const BlitRects r = ComputeBlitRects(display, client, scroll, drawnSize, m_zoom->Ratio(), copyOfDisplaySize);
    DrawDib(drawn, painter, r.dest.translated(display.topLeft()), r.source);
}

void CScopeView::PaintBuffered(QPainter& painter, const QRect& display)
{
    const QPoint scroll = ScrollPosition();
    const QRect visible = QRect(scroll, ClientSize()) & display;
    if (visible.isEmpty())
        return;
    int code = 0;
    const QRect excluded = GetExcludedRect(code).translated(scroll) & visible;

    // Everything but the excluded rectangle shows the composed picture.
    painter.save();
    painter.setClipRegion(QRegion(visible) - QRegion(excluded), Qt::IntersectClip);
    // Only the composing views (EDF, stitching) draw something else instead.
    const bool drawImage = ShouldDrawImage();
    if (drawImage)
        m_picture->PaintPicture(painter, display);
    else
        DrawExtra(painter, visible);

    auto paintOverlay = [&](ViewOverlaySlot slot) {
        if (IsViewOverlayActive(slot, *this)) {
            painter.save();
            GetViewOverlay(slot).paint(painter, *this, display);
            painter.restore();
        }
    };
    paintOverlay(ViewOverlaySlot::Layers);
    paintOverlay(ViewOverlaySlot::CountMarks);
    m_grid->Draw(painter, display);
    m_selection->Draw(painter);
    paintOverlay(ViewOverlaySlot::CameraRects);
    paintOverlay(ViewOverlaySlot::CalibrationLine);
    // The centre marker and the autofocus zones of a live camera's picture.
    for (ViewOverlaySlot slot : m_picture->OwnOverlays())
        paintOverlay(slot);
    painter.restore();

    // What the view draws of its own goes into the excluded rectangle, which the
    // composed picture leaves alone.
    if (drawImage && !excluded.isEmpty()) {
        painter.save();
        painter.setClipRect(excluded, Qt::IntersectClip);
        DrawExtra(painter, visible);
        painter.restore();
    }
    if (IsViewOverlayActive(ViewOverlaySlot::AfStatus, *this)) {
        painter.save();
        painter.setClipRect(visible, Qt::IntersectClip);
        GetViewOverlay(ViewOverlaySlot::AfStatus).paint(painter, *this, display);
        painter.restore();
    }
}

// --- Window state ------------------------------------------------------------

void CScopeView::UpdateTitle()
{
    // Live windows keep the caption the live window gives them.
    if (!m_picture->TitledByDocument())
        return;
    m_frame->setWindowTitle(m_document->Caption());
}

ViewServices& ViewServicesTable()
{
    static ViewServices services;
    return services;
}

LRESULT CScopeView::OnMessage(Message& m)
{
    if (m.id == wm::OpenPath)
        return m_loader->OnOpenPath(m);
    if (m.id == wm::CancelDrawing)
        return OnCancelAction();
    if (m.id == wm::ClearPointerMark) {
        m_counting->SetPointerMark(false);
        viewport()->update();
        return 0;
    }
    m_picture->OnMessage(m);
    return 0;
}
