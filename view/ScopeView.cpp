#include "view/ScopeView.h"

#include "app/BrandInfo.h"
#include "app/LiveGeometry.h"
#include "app/Magnifications.h"
#include "app/ProcessState.h"
#include "counting/view/CountResultList.h"
#include "imaging/DibGeometry.h"
#include "platform/Dpi.h"
#include "platform/FileNames.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "platform/WinTypes.h"
#include "res/CommandIds.h"
#include "ui/DrawDib.h"
#include "ui/MetadataConversion.h"
#include "measure/objects/MeasureText.h"
#include "measure/settings/LengthUnitTable.h"
#include "ui/Texts.h"
#include "view/ImageLoader.h"
#include "view/LiveWindowServices.h"
#include "view/LoadFailureMessages.h"
#include "view/MouseMode.h"
#include "view/OpenViews.h"
#include "view/SaveServices.h"
#include "view/ScopeFrame.h"
#include "view/ScopeRuler.h"
#include "view/UndoHistory.h"
#include "view/LiveViewPart.h"
#include "view/VideoFrame.h"
#include "view/ViewEvents.h"
#include "view/ViewMetrics.h"
#include "view/ViewOverlays.h"
#include "view/ViewTools.h"
#include "view/ViewEditCommands.h"
#include "view/ViewExtraCommands.h"
#include "view/ViewFileCommands.h"
#include "view/ViewMeasureCommands.h"
#include "view/ViewSaveCommands.h"
#include "view/ViewSerCommands.h"

#include <QApplication>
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

int g_mouseMode = MouseModeTrack;

namespace {

struct PercentCommand
{
    UINT id;
    int percent;
};
// The zoom menu's percentages, then those of the Ctrl+2 to Ctrl+5 keys.
constexpr PercentCommand kPercentCommands[] = {
    {ID_ZOOM_10, 10},     {ID_ZOOM_20, 20},     {ID_ZOOM_25, 25},     {ID_ZOOM_50, 50},   {ID_ZOOM_75, 75},
    {ID_ZOOM_150, 150},   {ID_ZOOM_200, 200},   {ID_ZOOM_300, 300},   {ID_ZOOM_400, 400},
    {ID_ZOOM_KEY_50, 50}, {ID_ZOOM_KEY_33, 33}, {ID_ZOOM_KEY_25, 25}, {ID_ZOOM_KEY_20, 20},
};

constexpr int kFitWhole = 0;
constexpr int kFitWidth = -1;
constexpr int kFitHeight = -2;

// Every part of the view follows a new image.
constexpr unsigned kFullUpdate = CScopeView::UpdateGeometry | CScopeView::UpdateCalibration;
// Taken from the MDI area around a new window's image, at 96 dpi.
constexpr int kFitMargin = 28;

// Half the side of a selection handle.
int HandleHalfSize() { return CurrentViewMetrics().drawingMargin; }

bool IsKeypad(Qt::KeyboardModifiers m) { return m.testFlag(Qt::KeypadModifier); }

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
    , m_frame(frame)
    , m_createdAt(QDateTime::currentDateTime())
    , m_mouseMode(g_mouseMode)
    // Still images and composed ones count changes of their pixels as unsaved.
    , m_document(ImageDocument::Create(kind == ViewKindImage || kind == ViewKindLiveStitch || kind == ViewKindLiveEdf,
                                       this, &CScopeView::OnLayerSetChanged))
    , m_scrollTracker(this)
{
    if (g_bAstronomy)
        m_document->SetTftVariant(std::clamp(AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("TftCompress"), 1), 0, 2));
    if (IsImageViewKind(kind))
        RegisterOpenView(this);
    else if (m_mouseMode == MouseModePipette)
        m_mouseMode = MouseModeTrack; // the pipette reads image pixels only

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
    RegisterCommands();
    RegisterMouseCommands();
    m_selection.RegisterCommands();
    m_counting.RegisterCommands();
    m_calibration.RegisterCommand();
    // The command classes after the view's own commands, in a fixed order: the
    // first handler registered for an id is the one that runs.
    m_saveCommands = std::make_unique<ViewSaveCommands>(*this);
    m_editCommands = std::make_unique<ViewEditCommands>(*this);
    m_serCommands = std::make_unique<ViewSerCommands>(*this);
    m_fileCommands = std::make_unique<ViewFileCommands>(*this);
    m_measureCommands = std::make_unique<ViewMeasureCommands>(*this);
    m_extraCommands = std::make_unique<ViewExtraCommands>(*this);
    m_centreMarker.RegisterCommands();
    emit ViewEvents::Instance().viewMade(this);
}

void CScopeView::SetLivePart(std::unique_ptr<LiveViewPart> live)
{
    m_live = std::move(live);
    // A live window joins an open strip at once; image windows join once they have a picture.
    if (m_live)
        emit ViewEvents::Instance().thumbnailChanged(this);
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
    if (Image())
        m_counting.EndSegmentation();
    m_displayCopy.Drop();
    if (ICountResultList* list = CountResultList())
        list->SetView(this, false);
    DeleteUndoHistory(this);
    disconnect(m_document.get(), nullptr, this, nullptr);
    m_document->Close();
    UnregisterOpenView(this);
    emit ViewEvents::Instance().viewClosing(this);
    m_centreMarker.StorePoint();
}

void CScopeView::OnInitialUpdate()
{
    SetScrollSizes(QSize(0, 0));
    UpdateScrollSteps();
    m_lastScrollPosition = ScrollPosition();

    m_grid.LoadLines();
}

void CScopeView::RegisterCommands()
{
    m_grid.RegisterCommands();
    RegisterFullScreenCommand();
    OnCommand(ID_VIEW_GRAY_CALIBRATION, [this] { OnGreyCalibration(); });
    OnUpdateCommand(ID_VIEW_GRAY_CALIBRATION, [this](CommandUi& ui) {
        ui.Enable(CanGreyCalibrate());
        ui.SetCheck(m_greyCalibration ? 1 : 0);
    });
    OnCommand(ID_VIEW_BEST_FIT, [this] { ZoomToFit(kFitWhole); });
    OnCommand(ID_ZOOM_KEY_FIT, [this] { ZoomToFit(kFitWhole); });
    OnCommand(ID_ZOOM_FIT_WINDOW, [this] { if (HasContent()) ZoomToFit(kFitWhole); });
    OnCommand(ID_ZOOM_FIT_WIDTH, [this] { if (HasContent()) ZoomToFit(kFitWidth); });
    OnCommand(ID_ZOOM_FIT_HEIGHT, [this] { if (HasContent()) ZoomToFit(kFitHeight); });
    for (const PercentCommand& c : kPercentCommands)
        OnCommand(c.id, [this, p = c.percent] { if (HasContent()) SetZoomPercent(p); });
    OnCommand(ID_VIEW_ACTUAL_SIZE, [this] { if (HasContent()) SetZoomPercent(100); });
    OnCommand(ID_VIEW_ZOOM_IN, [this] { ZoomIn(); });
    OnCommand(ID_VIEW_ZOOM_OUT, [this] { ZoomOut(); });

    OnUpdateCommand(ID_VIEW_ACTUAL_SIZE, [this](CommandUi& ui) {
        // Live views need a picture source, which the live window attaches.
        ui.Enable(IsImageViewKind(m_kind) && Image() && !(m_zoom == ZoomRatio{1, 1}));
    });
    OnUpdateCommand(ID_VIEW_BEST_FIT, [this](CommandUi& ui) { ui.Enable(IsImageViewKind(m_kind) && HasContent()); });

    // The status-bar panes of the image.
    OnUpdateCommand(ID_INDICATOR_IMAGE_FILE, [this](CommandUi& ui) { ui.SetText(StatusTexts().file); });
    OnUpdateCommand(ID_INDICATOR_ZOOM, [this](CommandUi& ui) { ui.SetText(StatusTexts().zoom); });
    OnUpdateCommand(ID_INDICATOR_IMAGE_SIZE, [this](CommandUi& ui) { ui.SetText(StatusTexts().size); });
    OnUpdateCommand(ID_INDICATOR_SELECTION, [this](CommandUi& ui) { ui.SetText(StatusTexts().selection); });
    OnUpdateCommand(ID_INDICATOR_RESOLUTION, [this](CommandUi& ui) { ui.SetText(StatusTexts().resolution); });
    OnUpdateCommand(ID_INDICATOR_BITS, [this](CommandUi& ui) { ui.SetText(StatusTexts().bits); });
    // The live window's panes.
    OnUpdateCommand(ID_INDICATOR_MAGNIFICATION, [](CommandUi& ui) { ui.SetText(MagnificationPaneText()); });
    OnUpdateCommand(ID_INDICATOR_LIVE_SIZE, [this](CommandUi& ui) {
        const auto* frame = qobject_cast<const CVideoFrame*>(m_frame);
        ui.SetText(FormatImageSizePane(frame && frame->CaptureHandle(), unsigned(std::max(0, LiveImageWidth())),
                                       unsigned(std::max(0, LiveImageHeight())), DefaultStatusTexts()));
    });
}

// --- The image ---------------------------------------------------------------

void CScopeView::SetImage(DibHandle image, unsigned updateFlags, int undoKind)
{
    m_document->SetImage(std::move(image));
    if (Image() && undoKind != -1) {
        DeleteUndoHistory(this);
        StartUndoHistory(undoKind);
    }
    UpdateAfterImageChange(updateFlags);
    m_document->MarkImageChanged();
}

void CScopeView::StartUndoHistory(int undoKind)
{
    CreateUndoHistory(m_document->Path(), this);
    if (undoKind == UndoImageState)
        UndoHistoryPush(this, Text(u"ids_open"), Image(), UndoImageState, 0);
    else
        UndoHistoryPush(this, QString(), nullptr, unsigned(undoKind), 0);
    ShowUndoHistoryInPane(this);
}

void CScopeView::ClearImage()
{
    if (Image())
        m_counting.EndSegmentation();
    m_selection.Reset();
    m_displayCopy.Drop();
    m_document->Clear();
}

bool CScopeView::HasImage() const { return Image() != nullptr; }

bool CScopeView::GetCompareSource(OpenImageRef& source)
{
    source = OpenImageRef();
    const QString file = m_document->HasFileExtension() ? m_document->Path() : QString();
    if (m_live) {
        source = {this, file, LiveImageMarker(), 0.0};
        return true;
    }
    if (!Image())
        return false;
    source = {this, file, ImageSlot(), 0.0};
    return true;
}

bool CScopeView::GetImageSource(OpenImageRef& source, int& bits)
{
    if (!HasImage())
        return false;
    const int depth = Image()->biBitCount;
    if (bits != 0) {
        if (depth != bits)
            return false;
    } else {
        if (!m_document->IsDeepRgbImage() && depth != 24 && depth != 8)
            return false;
        bits = depth;
    }
    source.view = this;
    source.path = m_document->Path().isEmpty() ? m_document->Title() : m_document->Path();
    source.imageSlot = ImageSlot();
    source.resolution = Resolution();
    return true;
}

bool CScopeView::CanEditImage() const
{
    return Image() && m_kind != ViewKindSer && m_counting.SegmHandle() == 0
           && !m_dialogs.autoCount && !m_dialogs.manualCount;
}

bool CScopeView::CanProcessImage() const
{
    return CanEditImage() && !DibIsHighDepth(Image()->biBitCount);
}

bool CScopeView::CanSegment() const
{
    if (m_counting.SegmHandle() != 0)
        return true;
    return !m_dialogs.manualCount && Image()
           && (Image()->biBitCount == 24 || DibIsHighDepth(Image()->biBitCount));
}

bool CScopeView::ShouldDrawImage() const { return true; }

bool CScopeView::HasContent() const
{
    if (m_live)
        return !m_live->PictureSize().isEmpty();
    return Image() != nullptr;
}

void CScopeView::InvalidateImageCaches()
{
    m_displayCopy.Drop();
    if (IsImageViewKind(m_kind))
        emit ViewEvents::Instance().imageChanged(this);
    if (m_kind == ViewKindImage)
        emit ViewEvents::Instance().thumbnailChanged(this);
}

void CScopeView::UpdateAfterImageChange(unsigned flags)
{
    m_counting.EndSegmentation();
    InvalidateImageCaches();
    // A view whose block holds no pixels yet (a live composition) gives the layers none.
    LayerSetSetImage(&m_document->Layers(), HasImage() ? Image() : nullptr);
    if ((flags & UpdateGeometry) && Image())
        LayerSetSetImageRect(&m_document->Layers(), {0, 0, Image()->biWidth, std::abs(Image()->biHeight)});
    if ((flags & UpdateCalibration) && !g_bAstronomy)
        LayerSetSetResolution(&m_document->Layers(), m_document->FileInfo().resolution);
    if (flags & UpdateGeometry) {
        SetScrollSizes(ZoomedSize()); // 0 x 0 without content
        UpdateScrollSteps();
        const QRect display = GetImageDisplayRect();
        const QPoint scroll = ScrollPosition();
        UpdateRulerOrigin(display.left() - scroll.x(), display.top() - scroll.y());
    }
    m_crossHair.Hide();
    viewport()->update();
    if ((flags & UpdateGeometry) && Image())
        m_guideRect.ResetToThirds(QSize(Image()->biWidth, Image()->biHeight));
    if (m_frame->IsActiveChild()) {
        if (flags & UpdateGeometry)
            ShowZoom();
        UpdateHistogramPane(true);
    }
}

void CScopeView::MarkImageModified(bool endSegmentation)
{
    if (endSegmentation)
        m_counting.EndSegmentation();
    InvalidateImageCaches();
    m_document->MarkImageChanged();
    viewport()->update();
    if (m_frame->IsActiveChild())
        UpdateHistogramPane(true);
}

const PackedDib* CScopeView::GetDrawableImage(int width, int height)
{
    if (!m_displayCopiesAllowed)
        return Image();
    const PackedDib* drawn =
        m_displayCopy.Drawable(Image(), width, height, g_displayCopyBudget, DisplayCopy::kLaterAboveBytes);
    // A large image's copy is made once this paint, which samples only what it
    // shows, is on the screen; the view is then painted again from the copy.
    if (m_displayCopy.CopyPending()) {
        QTimer::singleShot(0, this, [this] {
            if (m_displayCopy.MakePendingCopy(Image(), g_displayCopyBudget))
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

// --- Loading -----------------------------------------------------------------

LRESULT CScopeView::OnOpenPath(Message& m)
{
    QString path;
    if (!m.TakeValue(path) || path.isEmpty())
        return 0;
    return LoadFile(path) ? 1 : 0;
}

bool CScopeView::LoadFile(const QString& path)
{
    ClearImage();
    m_document->BeginLoad(path);

    const ViewServices& services = ViewServicesTable();
    // A download shows its progress over this view.
    const ImageLoader loader(g_bAstronomy ? ImageLoader::Edition::Astronomy : ImageLoader::Edition::Ordinary,
                             ImageFileReaders::Files(), [this, &services](const QString& url) {
                                 return services.downloadUrl ? services.downloadUrl(url, this) : UrlDownload();
                             });
    LoadedImage loaded = loader.Load(path);
    if (!loaded.image) {
        for (const QString& text : LoadFailureMessages(loaded.error, path))
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        CloseAfterFailedLoad();
        return false;
    }
    ShowLoadedImage(std::move(loaded));
    FinishLoad(path);
    return true;
}

void CScopeView::ShowLoadedImage(LoadedImage&& loaded)
{
    FitZoomForImage(loaded.image.get());
    m_document->TakeLoadedImage(loaded);
    UpdateAfterImageChange(kFullUpdate);
    if (!m_document->TakeLoadedContent(loaded))
        AfxMessageBox(Text(u"ids_errordata"), MB_OK | MB_ICONSTOP);
    if (loaded.source == ImageSource::Ser) {
        const SerState& ser = m_document->Ser();
        m_frame->ShowSeekSlider(ser.frameCount);
        PostMessage(window(), wm::SerFramePosition, WPARAM(ser.currentFrame), LPARAM(ser.frameCount));
    }
    // The rulers measure in the calibration the file brought, as the values do.
    if (m_frame->HorizontalRuler() && m_frame->VerticalRuler())
        m_frame->SetRulerResolution(Resolution());
}

void CScopeView::FinishLoad(const QString& path)
{
    emit ViewEvents::Instance().fileUsed(path);
    CreateUndoHistory(path, this);
    SetActiveLayerSet(this);
    UndoHistoryPush(this, Text(u"ids_open"), Image(), UndoImageState, 0);
    ShowUndoHistoryInPane(this);
    m_guideRect.ResetToThirds(QSize(Image()->biWidth, Image()->biHeight));
}

void CScopeView::CloseAfterFailedLoad()
{
    // The frame closes once this load has returned, by its own close rules.
    PostMessage(m_frame, WM_CLOSE);
}

PackedDib* CScopeView::InitImage(DibHandle image, const QByteArray& measurements, int zoomDen, int zoomNum,
                                 const QString& name, const ImageMetadata* metadata, bool captured,
                                 double resolution)
{
    m_document->NameNewImage(name);
    m_document->SetCaptured(captured);
    if (resolution >= DBL_EPSILON)
        m_document->FileInfo().resolution = resolution;
    if (metadata)
        MetadataToFileInfoWithFits(&m_document->FileInfo(), metadata);

    if (zoomDen != 0 && zoomNum != 0)
        SetZoomRatio(zoomNum, zoomDen);
    else if (image)
        FitZoomForImage(image.get());

    m_document->SetImage(std::move(image));
    if (Image())
        StartUndoHistory(UndoImageState);
    // The full update also repaints and sets the guides for the new size.
    UpdateAfterImageChange(kFullUpdate);
    m_document->MarkImageChanged();

    if (!g_bAstronomy && !measurements.isEmpty())
        LayerSetParseMsm(&m_document->Layers(), measurements.constData(), std::size_t(measurements.size()));
    return Image();
}

void CScopeView::FitZoomForImage(const PackedDib* image)
{
    if (!image)
        return;
    const ZoomRatio zoom = FitImageToMdiClient(this, image->biWidth, image->biHeight, false);
    SetZoomRatio(zoom.num, zoom.den);
}

void CScopeView::CopyPixelsFrom(const PackedDib* source)
{
    if (!source || !Image() || source->biWidth != Image()->biWidth || source->biHeight != Image()->biHeight ||
        source->biBitCount != Image()->biBitCount)
        return;
    // Header, colour table and rows as the source lays them out, which must fit the
    // view's block.
    const std::size_t bytes = DibComputeSize(source);
    if (bytes > DibBlockSize(source) || bytes > DibBlockSize(Image()))
        return;
    std::memcpy(Image(), source, bytes);
    InvalidateImageCaches();
    viewport()->update();
}

void CScopeView::SetCalibration(double resolution)
{
    if (!Image() || std::fabs(resolution - m_document->FileInfo().resolution) < DBL_EPSILON)
        return;
    m_document->FileInfo().resolution = resolution;
    if (!g_bAstronomy)
        LayerSetSetResolution(&m_document->Layers(), resolution);
    m_frame->SetRulerResolution(resolution);
    m_document->SetImageModifiedFlag(true);
    viewport()->update();
}

int CScopeView::RestoreUndoImage(CScopeView* view, const std::uint8_t* bytes, std::size_t size)
{
    if (!view || !bytes || size == 0)
        return 0;
    DibHandle image(DibAllocate(size));
    if (!image)
        return 0;
    std::memcpy(image.get(), bytes, size);
    view->m_document->SetImage(std::move(image));
    view->UpdateAfterImageChange(kFullUpdate);
    view->m_document->MarkImageChanged();
    return 1;
}

// --- Geometry ----------------------------------------------------------------

QSize CScopeView::ZoomedSize() const
{
    if (m_live)
        return HasContent() ? m_live->ZoomedSize() : QSize(0, 0);
    if (!Image())
        return QSize(0, 0);
    return ::ZoomedSize(QSize(Image()->biWidth, Image()->biHeight), m_zoom);
}

ZoomRatio CScopeView::DisplayZoom() const
{
    return m_live ? m_live->Zoom() : m_zoom;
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

QString CScopeView::MagnificationPaneText()
{
    const int index = CurrentMagIndex;
    QString name;
    double resolution = 0;
    if (index >= 0 && index < kMagEntryCount) {
        const MagEntry& entry = Magnifications()[std::size_t(index)];
        name = QString::fromUtf16(entry.name);
        resolution = entry.resolution;
    }
    const int unitIndex = CurrentLengthUnit;
    const LengthUnit* unit = unitIndex > 0 && unitIndex < kLengthUnitSlots ? &LengthUnitTable[std::size_t(unitIndex)]
                                                                          : nullptr;
    return FormatMagnificationPane(name, resolution, unit ? unit->factor : 0.0, unit ? unit->abbreviation : QString(),
                                   unsigned(std::max(0, CurrentDecimals())), DefaultStatusTexts());
}

ViewStatusTexts CScopeView::StatusTexts() const
{
    ViewStatusFacts facts;
    facts.hasImage = Image() != nullptr;
    if (Image()) {
        const BITMAPINFOHEADER& header = *Image();
        facts.width = header.biWidth;
        facts.height = std::abs(header.biHeight);
        facts.bitCount = header.biBitCount;
    }
    facts.path = m_document->Path();
    facts.zoom = m_zoom;
    facts.hasSelection = m_selection.IsActive();
    facts.selection = m_selection.PixelRect();
    facts.resolution = Resolution();
    const int unitIndex = CurrentLengthUnit;
    const LengthUnit* unit = unitIndex > 0 && unitIndex < kLengthUnitSlots ? &LengthUnitTable[std::size_t(unitIndex)]
                                                                          : nullptr;
    return MakeViewStatusTexts(facts, Magnifications(), CurrentDecimals(), unit, g_decimalSeparator);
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

void CScopeView::SetZoomRatio(int num, int den)
{
    if (!IsUsableZoom({num, den}))
        return;
    const ZoomRatio zoom = ClampZoomRatio({num, den});
    // Live and playback views zoom through their own setter.
    if (m_live) {
        m_live->SetZoom(den, num, false);
        return;
    }

    if (!Image()) {
        m_zoom = zoom;
    } else {
        const QSize image(Image()->biWidth, Image()->biHeight);
        const QPoint centre = CentreImagePointForZoom(image, m_zoom, ClientSize(), ScrollPosition());
        const QSize before = ZoomedSize();
        m_zoom = zoom;
        const QSize after = ZoomedSize();
        if (after != before) {
            InvalidateImageCaches();
            SetScrollSizes(after);
            UpdateScrollSteps();
            ScrollTo(ScrollForCentre(centre, zoom, after, ClientSize()));
            const QRect display = GetImageDisplayRect();
            const QPoint scroll = ScrollPosition();
            UpdateRulerOrigin(display.left() - scroll.x(), display.top() - scroll.y());
            m_crossHair.Hide();
            viewport()->update();
        }
    }
    OnZoomChanged();
    SendMessage(m_frame, wm::ZoomChanged, WPARAM(zoom.num), LPARAM(zoom.den));
}

void CScopeView::ZoomToFit(int mode)
{
    QSize size;
    if (m_live)
        size = m_live->PictureSize();
    else if (Image())
        size = QSize(Image()->biWidth, Image()->biHeight);
    if (size.width() <= 0 || size.height() <= 0)
        return;

    ScrollBarState bars;
    bars.horizontalShown = horizontalScrollBar()->maximum() > 0;
    bars.verticalShown = verticalScrollBar()->maximum() > 0;
    bars.verticalWidth = verticalScrollBar()->sizeHint().width();
    bars.horizontalHeight = horizontalScrollBar()->sizeHint().height();
    const FitMode fit = mode == kFitWidth ? FitMode::Width : mode == kFitHeight ? FitMode::Height : FitMode::Whole;
    SetZoomRatio(FitZoomPercent(fit, size, ClientSize(), bars), 100);
}

void CScopeView::SetZoomPercent(int percent)
{
    if (percent < 0) {
        ZoomToFit(percent);
        return;
    }
    if (!HasContent())
        return;
    if (m_live)
        m_live->SetZoom(100, percent, false);
    else
        SetZoomRatio(percent, 100);
}

void CScopeView::ZoomIn()
{
    StepZoom(&ZoomStepUp);
}

void CScopeView::ZoomOut()
{
    StepZoom(&ZoomStepDown);
}

void CScopeView::StepZoom(bool (*step)(ZoomRatio&))
{
    ZoomRatio zoom = m_zoom;
    if (!IsImageViewKind(m_kind) || !Image() || !step(zoom))
        return;
    // The image point under the centre stays there.
    QPoint centre;
    const bool onImage = GetCenterImagePoint(centre);
    SetZoomRatio(zoom.num, zoom.den);
    if (onImage)
        ScrollToImagePoint(centre);
}

bool CScopeView::GetCenterImagePoint(QPoint& imagePoint) const
{
    if (!Image())
        return false;
    return CenterImagePoint(GetImageDisplayRect(), QSize(Image()->biWidth, Image()->biHeight), ClientSize(),
                            ScrollPosition(), imagePoint);
}

void CScopeView::ScrollToImagePoint(const QPoint& imagePoint)
{
    if (!Image())
        return;
    const QPoint position = ScrollToImagePointPosition(imagePoint, m_zoom, ZoomedSize(), ClientSize());
    if (position.x() != 0 || position.y() != 0) {
        ScrollTo(position);
        OnScrollChanged(true);
    }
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
    if (g_viewSettings.crossHair >= 0) {
        m_crossHair.Hide();
        viewport()->update();
    }
}

void CScopeView::UpdateRulerOrigin(int x, int y)
{
    // The layers map image pixels to the viewport the same way.
    const ZoomRatio zoom = DisplayZoom();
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

// --- Keys, wheel and panning -------------------------------------------------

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

    // The zoom keys apply only to something shown.
    const bool keypad = IsKeypad(modifiers);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    int fit = 1;      // 1: no fit
    int percent = -1; // -1: no fixed zoom
    int step = 0;     // 1 in, -1 out
    if (key == Qt::Key_Asterisk && keypad)
        fit = kFitWhole;
    else if (key == Qt::Key_Slash && keypad)
        percent = 100;
    else if (ctrl) {
        switch (key) {
        case Qt::Key_0: fit = kFitWhole; break;
        case Qt::Key_1: percent = 100; break;
        case Qt::Key_2: percent = 50; break;
        case Qt::Key_3: percent = 33; break;
        case Qt::Key_4: percent = 25; break;
        case Qt::Key_5: percent = 20; break;
        case Qt::Key_Plus: step = keypad ? 1 : 0; break;
        case Qt::Key_Equal: step = 1; break;
        case Qt::Key_Minus: step = -1; break;
        default: break;
        }
    }
    if (fit == 1 && percent < 0 && step == 0)
        return false;
    if (HasContent()) {
        if (fit != 1)
            ZoomToFit(fit);
        else if (percent > 0)
            SetZoomPercent(percent);
        else if (step > 0)
            ZoomIn();
        else
            ZoomOut();
    }
    return true;
}

bool CScopeView::OnToolKey(QKeyEvent* event, bool pressed)
{
    if (g_bAstronomy || m_mouseMode != MouseModeTool || !HasActiveLayer())
        return false;
    const int key = event->key();
    if (key == Qt::Key_Control || key == Qt::Key_Shift) {
        // The tool's preview follows the keys: the last move again with the keys as
        // they are now.
        ToolForKind(g_currentShapeKind)->OnMouseMove(&m_document->Layers(), this, event->modifiers() | kToolRepeatedMove,
                                                     viewport()->mapFromGlobal(QCursor::pos()));
        return pressed;
    }
    if (!pressed)
        return false;
    if (ToolForKind(g_currentShapeKind)->OnKeyDown(&m_document->Layers(), this, key, std::max(1, event->count()),
                                                   event->modifiers())) {
        viewport()->update();
        emit ViewEvents::Instance().profileChanged(this);
    }
    return true;
}

void CScopeView::keyReleaseEvent(QKeyEvent* event)
{
    OnToolKey(event, false);
    QAbstractScrollArea::keyReleaseEvent(event);
}

void CScopeView::keyPressEvent(QKeyEvent* event)
{
    if (OnToolKey(event, true)) {
        event->accept();
        return;
    }
    if (OnKeyDown(event->key(), event->modifiers()))
        event->accept();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void CScopeView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    const bool zooms = !g_startupSettings.ctrlZoom || event->modifiers().testFlag(Qt::ControlModifier);
    if (zooms && delta != 0) {
        if (delta > 0)
            ZoomIn();
        else
            ZoomOut();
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
    if (m_selection.Flags() != 0 || m_greyCalibration)
        return true;
    if (m_grid.IsShown())
        return true;
    for (ViewOverlaySlot slot : {ViewOverlaySlot::Layers, ViewOverlaySlot::CountMarks, ViewOverlaySlot::GridLines,
                                 ViewOverlaySlot::CameraRects, ViewOverlaySlot::CalibrationLine,
                                 ViewOverlaySlot::AfZones, ViewOverlaySlot::AfStatus})
        if (IsViewOverlayActive(slot, *this))
            return true;
    return m_kind == ViewKindLive && IsViewOverlayActive(ViewOverlaySlot::CentreMarker, *this);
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
        PaintDirect(painter, display);
    painter.restore();
    // Last, over everything, in client coordinates.
    m_crossHair.Draw(painter);
    if (m_live)
        m_live->OnPainted();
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

void CScopeView::PaintPicture(QPainter& painter, const QRect& display)
{
    const QSize client = ClientSize();
    const QPoint scroll = ScrollPosition();
    if (m_live) {
        m_live->PaintPicture(painter, display);
        return;
    }
    // The drawable image decides the source: a display copy of size D is blitted
    // 1:1, the image (or its full-size conversion) stretched.
    const PackedDib* drawn = GetDrawableImage(display.width(), display.height());
    if (!drawn)
        return;
    const QSize drawnSize(drawn->biWidth, drawn->biHeight);
    const bool copyOfDisplaySize = drawn != Image() && drawnSize == display.size();
    const BlitRects r = ComputeBlitRects(display, client, scroll, drawnSize, m_zoom, copyOfDisplaySize);
    DrawDib(drawn, painter, r.dest.translated(display.topLeft()), r.source);
}

void CScopeView::PaintDirect(QPainter& painter, const QRect& display)
{
    PaintPicture(painter, display);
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
    const bool drawImage = m_live || ShouldDrawImage();
    if (drawImage)
        PaintPicture(painter, display);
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
    paintOverlay(ViewOverlaySlot::GridLines);
    m_grid.Draw(painter, display);
    m_selection.Draw(painter);
    paintOverlay(ViewOverlaySlot::CameraRects);
    paintOverlay(ViewOverlaySlot::CalibrationLine);
    if (m_live) {
        paintOverlay(ViewOverlaySlot::CentreMarker);
        paintOverlay(ViewOverlaySlot::AfZones);
    }
    painter.restore();

    // What the view draws of its own goes into the excluded rectangle, which the
    // composed picture leaves alone.
    if (drawImage && !m_live && !excluded.isEmpty()) {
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

void CScopeView::OnLayerSetChanged(QWidget* owner)
{
    if (auto* view = dynamic_cast<CScopeView*>(owner))
        view->m_document->SetLayersModifiedFlag(true);
}

void CScopeView::UpdateTitle()
{
    // Live windows keep the caption the live window gives them.
    if (m_live)
        return;
    if (m_kind == ViewKindImage)
        emit ViewEvents::Instance().thumbnailChanged(this);
    m_frame->setWindowTitle(m_document->Caption());
}

void RefreshViewCallback(CScopeView* view)
{
    if (view)
        view->UpdateAfterImageChange(0);
}

PackedDib* CopyViewImage(const CScopeView* view)
{
    return view && view->Image() ? DibDuplicate(view->Image()) : nullptr;
}

CScopeView* OpenUndoImageInNewWindow(const PackedDib* image)
{
    const UndoCallbacksRecord& callbacks = UndoCallbacks();
    return callbacks.openImage ? callbacks.openImage(image) : nullptr;
}

ZoomRatio FitImageToMdiClient(const CScopeView* view, int width, int height, bool allowDeepZoom)
{
    const QMdiArea* mdi = nullptr;
    for (const QWidget* w = view; w && !mdi; w = w->parentWidget())
        mdi = qobject_cast<const QMdiArea*>(w);
    QSize area = mdi ? mdi->size() : QSize();
    if (area.isEmpty()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry().size();
    }
    const QStyle* style = mdi ? mdi->style() : QApplication::style();
    FitArea fit;
    fit.width = area.width();
    fit.height = area.height();
    fit.marginWidth = DpiScaleX(kFitMargin);
    fit.marginHeight = DpiScaleY(kFitMargin);
    fit.captionHeight = style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 0;
    return FitImageToArea(width, height, fit, allowDeepZoom);
}

ViewServices& ViewServicesTable()
{
    static ViewServices services;
    return services;
}

LRESULT CScopeView::OnMessage(Message& m)
{
    if (m.id == wm::OpenPath)
        return OnOpenPath(m);
    if (m.id == wm::CancelDrawing)
        return OnCancelAction();
    if (m.id == wm::ClearPointerMark) {
        m_pointerMark = false;
        viewport()->update();
        return 0;
    }
    if (m_live)
        m_live->OnMessage(m);
    return 0;
}
