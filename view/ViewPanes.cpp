// Which view the panes follow: activation of an image or live view, the histogram
// pane, the zoom box, and the view's reaction to changes of its measurements.

#include "view/ViewPanes.h"

#include "core/LiveFrameSlot.h"
#include "core/Magnifications.h"
#include "measure/objects/MeasureSettings.h"
#include "imaging/DibHistogram.h"
#include "histogram/HistogramPane.h"
#include "measure/objects/MeasureText.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/CommandRouter.h"
#include "res/CommandIds.h"
#include "view/ImageDocument.h"
#include "view/MouseMode.h"
#include "view/OpenViews.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ViewPicture.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"
#include "view/ViewCalibrationLine.h"
#include "view/ViewCounting.h"
#include "view/ViewEvents.h"
#include "view/ViewMouseMode.h"
#include "view/ViewSelection.h"
#include "view/ViewTools.h"
#include "view/ViewZoom.h"

#include <algorithm>

namespace {

// Measurement changes the view reacts to.
constexpr int kSelectionChanged = 6;
constexpr int kCurrentLayerChanged = 8;

// The views a manual count dialog may be open on: the image views, then the view
// of the live window `offers` name.
std::vector<CScopeView*> ViewsInOrder(const WindowOffers& offers)
{
    std::vector<CScopeView*> views;
    if (const ScopeViewList* list = AttachedOpenViewList())
        views = *list;
    if (CScopeFrame* live = offers.LiveWindow(); live && live->View())
        views.push_back(live->View());
    return views;
}

// The live window's magnification pane: the current magnification in the current
// length unit.
QString MagnificationPaneText()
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

} // namespace

ViewPanes::ViewPanes(CScopeView& view)
    : ViewCollaborator(view)
{
    // The histogram of the active window follows its pixels wherever they were
    // changed from. (A new block lays the view out, which fills the pane anew.)
    QObject::connect(view.Document().get(), &ImageDocument::pixelsChanged, &view, [this] {
        if (m_view.Frame()->IsActiveChild())
            UpdateHistogramPane(true);
    });
}

void ViewPanes::RegisterStatusPanes()
{
    // The status-bar panes of the image.
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_INDICATOR_IMAGE_FILE, [this](CommandUi& ui) { ui.SetText(StatusTexts().file); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_INDICATOR_ZOOM, [this](CommandUi& ui) { ui.SetText(StatusTexts().zoom); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_INDICATOR_IMAGE_SIZE, [this](CommandUi& ui) { ui.SetText(StatusTexts().size); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_INDICATOR_SELECTION, [this](CommandUi& ui) { ui.SetText(StatusTexts().selection); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_INDICATOR_RESOLUTION, [this](CommandUi& ui) { ui.SetText(StatusTexts().resolution); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_INDICATOR_BITS, [this](CommandUi& ui) { ui.SetText(StatusTexts().bits); });
    // The live window's panes.
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_INDICATOR_MAGNIFICATION, [](CommandUi& ui) { ui.SetText(MagnificationPaneText()); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_INDICATOR_LIVE_SIZE, [this](CommandUi& ui) {
        // Shown while a capture is open behind the picture.
        const ViewPicture& picture = m_view.Picture();
        const QSize size = picture.PictureSize();
        ui.SetText(FormatImageSizePane(picture.HasCaptureHandle(), unsigned(std::max(0, size.width())),
                                       unsigned(std::max(0, size.height())), DefaultStatusTexts()));
    });
}

ViewStatusTexts ViewPanes::StatusTexts() const
{
    ViewStatusFacts facts;
    const ImageDocument& document = *m_view.Document();
    facts.hasImage = document.Image() != nullptr;
    if (document.Image()) {
        const BITMAPINFOHEADER& header = *document.Image();
        facts.width = header.biWidth;
        facts.height = std::abs(header.biHeight);
        facts.bitCount = header.biBitCount;
    }
    facts.path = document.Path();
    facts.zoom = m_view.Zooming().Ratio();
    facts.hasSelection = m_view.Selection().IsActive();
    facts.selection = m_view.Selection().PixelRect();
    facts.resolution = document.Resolution();
    const int unitIndex = CurrentLengthUnit;
    const LengthUnit* unit = unitIndex > 0 && unitIndex < kLengthUnitSlots ? &LengthUnitTable[std::size_t(unitIndex)]
                                                                          : nullptr;
    return MakeViewStatusTexts(facts, Magnifications(), CurrentDecimals(), unit, MeasureOptions().decimalSeparator);
}

void ViewPanes::OnActivateView(bool activate, CScopeView* activated, CScopeView*)
{
    CScopeView* const self = &m_view;
    if (activate && activated == self) {
        // Another window's calibration dialog ends with the switch. (Moving the
        // focus into a dialog deactivates no window, so only a switch counts.)
        for (CScopeView* view : ViewsInOrder(m_view.Offers()))
            if (view != self)
                view->Calibration().CloseDialog();
        ViewEvents& events = ViewEvents::Instance();
        emit events.otherViewsRefresh(self);
        // The undo pane shows this view's history.
        emit events.undoHistoryShown(&m_view.Document()->Undo());
        if (m_view.Measures())
            SetActiveLayerSet(self);
        emit events.countResultsFollow(self, m_view.ShowsOwnImage());
        emit events.profileFollows(self);
        if (m_view.Picture().HasOpenPicture())
            ShowZoom();
        if (!m_view.Dialogs().manualCount)
            TakeOverManualCountDialog();
    }
    // What the scroll view's own activation does: the keys go to the view.
    if (activate && activated == self)
        m_view.setFocus(Qt::ActiveWindowFocusReason);
}

void ViewPanes::TakeOverManualCountDialog()
{
    CScopeView* owner = nullptr;
    for (CScopeView* view : ViewsInOrder(m_view.Offers())) {
        if (view != &m_view && view->Dialogs().manualCount) {
            owner = view;
            break;
        }
    }
    if (!owner)
        return;
    IManualCountDialog* dialog = std::exchange(owner->Dialogs().manualCount, nullptr);
    // The marks stay with the view they were set on; the dialog keeps the types.
    owner->Counting().CountMarks() = dialog->DetachFromView();
    owner->viewport()->update();

    m_view.Dialogs().manualCount = dialog;
    dialog->SetView(&m_view);
    std::swap(dialog->MarkTypes(), m_view.Counting().CountMarks());
    std::vector<ManualCountMarkType>& types = dialog->MarkTypes();
    if (types.empty() && !dialog->DefaultTypes().empty())
        types = dialog->DefaultTypes();
    const int count = int(types.size());
    dialog->SetCurrentType(count == 0 ? -1 : std::min(dialog->CurrentType(), count - 1));
    dialog->FillTypeList();
    dialog->MarksChanged();
    m_view.viewport()->update();
}

void ViewPanes::ShowZoom()
{
    ViewEvents& events = ViewEvents::Instance();
    const ZoomRatio zoom = m_view.Picture().ShownZoom();
    if (zoom.den > 0 && zoom.num > 0)
        emit events.zoomShown(unsigned(zoom.num), unsigned(zoom.den));
}

void ViewPanes::UpdateHistogramPane(bool show)
{
    emit ViewEvents::Instance().histogramPaneWanted(&m_view, show);
}

void ViewPanes::FillHistogramPane(CHistogramPane& pane, bool show)
{
    const bool fill = show && pane.IsShown();
    // A live picture feeds the pane from its camera.
    if (m_view.Picture().FeedHistogramPane(pane, fill))
        return;
    if (!fill) {
        pane.SetData(0, 1, {});
        return;
    }
    if (!m_view.HasImage())
        return;
    pane.SetSource(nullptr, 0);
    DibHistogram histogram;
    if (ComputeDibHistogram(m_view.Document()->Image(), histogram))
        pane.SetData(histogram.bitsPerChannel, histogram.monochrome, std::move(histogram.bins));
    else
        pane.SetData(0, 1, {});
}

void ViewPanes::RefreshLineProfile()
{
    emit ViewEvents::Instance().profileChanged(&m_view);
}

void ViewPanes::OnMeasureChange(int code)
{
    m_lastMeasureChange = code;
    if (code == kCurrentLayerChanged)
        m_view.MouseMode().FitCurrentLayer();
    if (code == kCurrentLayerChanged || code == kSelectionChanged)
        RefreshLineProfile();
}
