// The view's side of automatic counting: the library's segmentation of the image,
// its undo entries, the split strokes, the labels burnt into the image, the
// selected objects, the previews and colour probes of the method pages, and the
// two counting commands.

#include "view/ScopeView.h"

#include "app/ProcessState.h"
#include "app/StartupSettings.h"
#include "counting/view/CountResultList.h"
#include "libs/velcor/velcor.h"
#include "measure/objects/MeasureText.h"
#include "measure/settings/LengthUnitTable.h"
#include "res/CommandIds.h"
#include "ui/DibText.h"
#include "ui/Texts.h"
#include "view/ScopeFrame.h"
#include "view/UndoHistory.h"
#include "view/VideoFrame.h"

#include <cstdlib>
#include <memory>

namespace {

// The settings are read afresh each time a segmentation starts. Without the globals block a
// default CountGlobals supplies them, so counting does not depend on the block being there.
SegmSettings CurrentSegmSettings()
{
    const CountGlobals globals = g_countGlobals ? *g_countGlobals : CountGlobals();
    return SegmSettings{globals.os, globals.withHoles, globals.shape};
}

int CurrentLabelMode() { return g_countGlobals ? g_countGlobals->label : 0; }
int CurrentLabelType() { return g_countGlobals ? g_countGlobals->labelType : 0; }

BITMAPINFOHEADER* Header(PackedDib* image) { return image; }

// The counted objects of a segmentation, freed with the library's allocator.
struct CountObjects
{
    // Filled by olvo_segm_result with a block that this object then owns, which is why the
    // destructor must release it with free.
    CountObject* objects = nullptr;
    int count = 0;
    explicit CountObjects(OlvoSegmHandle handle)
    {
        // A negative count becomes 0, so a failed query and a picture without objects look alike
        // to callers and their loops simply do not run.
        count = olvo_segm_result(handle, nullptr, &objects);
        if (count <= 0)
            count = 0;
    }
    ~CountObjects() { std::free(objects); }
    // A copy would hold the same block and free it a second time.
    CountObjects(const CountObjects&) = delete;
    CountObjects& operator=(const CountObjects&) = delete;
};

void LoadCountList()
{
    if (ICountResultList* list = CountResultList())
        list->LoadResults();
}

} // namespace

// Runs at most one segmentation per view: with a handle already there it returns at once, so
// PreviewCountMethod and GetSegmPixelColor can call it every time. It may also fail, so callers
// have to test m_segmHandle afterwards.
void CScopeView::StartSegmentation()
{
    if (m_segmHandle != 0 || !Image())
        return;
    // The original is kept before the library works on the picture and before labels are burnt
    // into it.
    UndoHistorySaveOriginal(this, Image());
    m_segmHandle = olvo_segm_init(Header(Image()), CurrentSegmSettings());
    if (m_segmHandle == 0)
        return;
    // The library's first split entry, which has no points, and the undo entry pushed after it
    // carry the same id, so that the two can be matched.
    const unsigned id = ++SegmIdCounter;
    olvo_segm_split_add(m_segmHandle, Header(Image()), nullptr, 0, std::int32_t(id));
    UndoHistoryPush(this, Text(u"ids_objcount"), nullptr, UndoSegmentationStart, id);
}

// The part after the handle test also runs when no segmentation is active, so leftover stroke,
// selection, category and dialog state is cleared either way.
void CScopeView::EndSegmentation()
{
    if (m_segmHandle != 0) {
        olvo_segm_fini(m_segmHandle);
        m_segmHandle = 0;
        UndoHistoryCutSegmentation(this);
    }
    m_splitStroke = false;
    m_splitPoints.clear();
    m_selectedCountIds.clear();
    m_countCategories.clear();
    // The member is emptied before Close is called. Should closing the dialog lead back here, the
    // pointer is already null and the dialog is not closed twice.
    if (IAutoCountDialog* automatic = std::exchange(m_dialogs.autoCount, nullptr))
        automatic->Close();
    LoadCountList();
}

void CScopeView::RefreshCount(bool clearSelection)
{
    // This has to come before the drawing, because DrawCountLabels filters by the selection: once
    // it is empty, label mode 2 draws nothing and the other modes label all objects.
    if (clearSelection)
        m_selectedCountIds.clear();
    // Labels change the pixels themselves, so the caches are dropped after the drawing and before
    // the repaint.
    DrawCountLabels();
    InvalidateImageCaches();
    viewport()->update();
    LoadCountList();
}

// Stamps the labels into the image and does not remove earlier ones. Callers that replace existing
// labels run olvo_segm_outimg on the image first.
void CScopeView::DrawCountLabels()
{
    if (m_segmHandle == 0 || !Image())
        return;
    const int mode = CurrentLabelMode();
    // Mode 2 labels selected objects only. In the other modes an empty selection means no filter
    // at all.
    if (mode == 2 && m_selectedCountIds.empty())
        return;
    const CountObjects result(m_segmHandle);
    if (result.count == 0)
        return;
    // Length per pixel in the current unit, left at 1 (plain pixels) without a valid unit or
    // resolution. With a table factor of 1000 and a resolution of 2000 it is 0.5: a perimeter of
    // 80 pixels reads 40, and an area of 400 reads 100 because the factor applies twice.
    double factor = 1.0;
    if (CurrentLengthUnit > 0 && CurrentLengthUnit < kLengthUnitSlots && m_document->FileInfo().resolution > 0)
        factor = LengthUnitTable[std::size_t(CurrentLengthUnit)].factor / m_document->FileInfo().resolution;
    // Mode 2 shows the object's id whatever label type is set.
    const int type = mode == 2 ? 0 : CurrentLabelType();
    const DibTextContext context = CreateDibTextContext(Image());
    for (int i = 0; i < result.count; ++i) {
        const CountObject& object = result.objects[i];
        // A category the view does not have would be a library fault: no label.
        if (object.category < 0 || std::size_t(object.category) >= m_countCategories.size())
            continue;
        if (!m_selectedCountIds.empty()
            && std::find(m_selectedCountIds.begin(), m_selectedCountIds.end(), std::uint32_t(object.id))
                   == m_selectedCountIds.end())
            continue;
        QString text;
        if (type == 1)
            text = FormatSingle(object.area * factor * factor);
        else if (type == 2)
            text = FormatSingle(object.perimeter * factor);
        else
            text = QString::number(object.id);
        const COLORREF colour = m_countCategories[std::size_t(object.category)].extra.labelcolor;
        StampTextOnDib(text, int(object.labelX), int(object.labelY), colour, mode != 1, context);
    }
}

void CScopeView::SelectCountObjectsFromList()
{
    if (m_segmHandle == 0)
        return;
    std::vector<std::uint32_t> ids;
    if (const ICountResultList* list = CountResultList()) {
        // Negative tags are left out, as the conversion to unsigned would turn them into huge ids.
        for (int tag : list->SelectedRowTags())
            if (tag >= 0)
                ids.push_back(std::uint32_t(tag));
    }
    // The comparison includes the order, so the same rows in another order count as a change.
    // Without a result list ids stays empty, which clears an existing selection.
    if (ids == m_selectedCountIds)
        return;
    m_selectedCountIds = std::move(ids);
    // The library writes its picture first and the labels go on top; the other way round they
    // would be overwritten.
    olvo_segm_outimg(m_segmHandle, Header(Image()));
    DrawCountLabels();
    MarkImageModified(false);
    viewport()->update();
}

void CScopeView::PreviewCountMethod(const CountMethodParam& param, const SegmRenderBlock& render)
{
    StartSegmentation();
    if (m_segmHandle == 0)
        return;
    // Method 2 without cubes does not go through the renderer; the library fills the image with
    // olvo_segm_inimg instead.
    if (param.method == 2 && param.cubes.empty())
        olvo_segm_inimg(m_segmHandle, Header(Image()));
    else
        olvo_segm_render(m_segmHandle, Header(Image()), MakeSegmRenderParams(param), render);
    InvalidateImageCaches();
    viewport()->update();
}

PixelColor CScopeView::GetSegmPixelColor(const QPoint& client)
{
    PixelColor color;
    IAutoCountDialog* automatic = m_dialogs.autoCount;
    if (!automatic || !Image())
        return color;
    const QRect display = GetImageDisplayRect();
    const QPoint scroll = ScrollPosition();
    const ZoomRatio zoom = Zoom();
    // From client to image pixels: add the scroll offset, take off the picture's left edge, then
    // undo the zoom. With scroll 100, client 60, edge 10 and a zoom of 1:2, 150 becomes 300.
    const int x = MulDiv(scroll.x() + client.x() - display.left(), zoom.den, zoom.num);
    const int y = MulDiv(scroll.y() + client.y() - display.top(), zoom.den, zoom.num);
    // Probing a colour can therefore begin a segmentation, with its undo entry.
    StartSegmentation();
    if (m_segmHandle == 0)
        return color;
    const int page = automatic->OpenMethodPage();
    // c0 stays at -1 on a page without a probe, and the default colour is returned.
    int c0 = -1, c1 = -1, c2 = -1;
    if (page == 1)
        olvo_segm_pos(m_segmHandle, 1, x, y, m_pickNeighbourhood, &c0, &c1, &c2);
    else if (page == 2 || page == 3)
        olvo_segm_pos(m_segmHandle, page == 2 ? 1 : 0, x, y, 1, &c0, &c1, &c2);
    if (c0 >= 0)
        color = PixelColor{c0, c1, c2};
    return color;
}

void CScopeView::OnCountUnitChange(int code)
{
    if (code != 18 || m_segmHandle == 0)
        return;
    // Labels in mode 2 are ids, which no unit affects, so refilling the list is enough. In the
    // other modes areas and perimeters may change, so picture and labels are made again.
    if (CurrentLabelMode() == 2) {
        if (ICountResultList* list = CountResultList())
            list->FillList();
        return;
    }
    olvo_segm_outimg(m_segmHandle, Header(Image()));
    RefreshCount(true);
}

void CScopeView::DrawSplitSegment(const QPoint& from, const QPoint& to)
{
    if (SplitStrokes().drawSegment) {
        SplitStrokes().drawSegment(this, from, to);
        return;
    }
    if (Image())
        olvo_line(Header(Image()), OlvoPoint{from.x(), from.y()}, OlvoPoint{to.x(), to.y()}, 0, 0, 0);
}

void CScopeView::AddSplit(const std::vector<QPoint>& stroke, unsigned id)
{
    // An installed hook replaces the whole method, including the refresh at its end.
    if (SplitStrokes().addSplit) {
        SplitStrokes().addSplit(this, stroke, id);
        return;
    }
    if (m_segmHandle == 0 || !Image())
        return;
    std::vector<OlvoPoint> points;
    points.reserve(stroke.size());
    for (const QPoint& p : stroke)
        points.push_back(OlvoPoint{p.x(), p.y()});
    olvo_segm_split_add(m_segmHandle, Header(Image()), points.data(), std::int32_t(points.size()),
                        std::int32_t(id));
    RefreshCount(true);
}

int CScopeView::ApplyCountRoi()
{
    if (m_segmHandle == 0 || !Image())
        return 0;
    // Four zeros go to the library when the region is off, when nothing is selected and when the
    // selection covers the whole picture.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool noSelection = false;
    if (m_countRoiEnabled) {
        const QRect selection = m_selection.PixelRect();
        const int width = Image()->biWidth;
        const int height = std::abs(Image()->biHeight);
        if (selection.isEmpty()) {
            noSelection = true;
        } else if (selection.width() < width || selection.height() < height) {
            x0 = selection.left();
            x1 = selection.left() + selection.width();
            // The rows are counted from the bottom here, and the upper bounds are exclusive. In a
            // picture 1000 high, a selection with top 100 and height 200 gives y0 = 700 and y1 =
            // 900.
            y0 = height - (selection.top() + selection.height());
            y1 = height - selection.top();
        }
    }
    const int result = olvo_segm_roi(m_segmHandle, Header(Image()), x0, y0, x1, y1);
    if (result != 0) {
        m_selectedCountIds.clear();
        DrawCountLabels();
        InvalidateImageCaches();
        viewport()->update();
        LoadCountList();
    }
    // The region is switched on but nothing is selected, so the view changes to the selection tool
    // for the user to draw one.
    if (noSelection && m_mouseMode != 1)
        OnMouseModeSelect();
    return result;
}

// --- Commands ------------------------------------------------------------------

bool CScopeView::CanCountAuto() const
{
    return !IsVideoViewKind(m_kind) && CanSegment() && CountDialogs().openAuto;
}

bool CScopeView::CanCountManual() const
{
    if (m_dialogs.manualCount || !CountDialogs().openManual)
        return false;
    if (IsVideoViewKind(m_kind)) {
        // A missing frame or one of another type gives a null handle, and the command is then
        // disabled.
        const auto* video = dynamic_cast<const CVideoFrame*>(m_frame);
        const HVELCOR handle = video ? video->CaptureHandle() : nullptr;
        return handle && velcor_can_grab(handle, 0) != 0;
    }
    return !m_dialogs.autoCount && HasImage();
}

bool CScopeView::CanSplitObjects() const { return Image() && m_segmHandle != 0; }

void CScopeView::OnCountAuto()
{
    // An open dialog is checked here because CanCountAuto does not look at it.
    if (m_dialogs.autoCount || !CanSegment() || !CountDialogs().openAuto)
        return;
    CloseModelessViewDialogs();
    CountDialogs().openAuto(this);
    viewport()->update();
}

void CScopeView::OnCountManual()
{
    if (!CanCountManual())
        return;
    CloseModelessViewDialogs();
    CountDialogs().openManual(this);
    viewport()->update();
}

void CScopeView::RegisterCountCommands()
{
    // A command whose dialog is not there stays hidden: no view handles it.
    if (CountDialogs().openAuto)
        OnCommand(ID_PROCESS_COUNT_AUTO, [this] { OnCountAuto(); });
    // The state handler is registered even without a dialog; CanCountAuto tests for openAuto
    // itself.
    OnUpdateCommand(ID_PROCESS_COUNT_AUTO, [this](CommandUi& ui) { ui.Enable(CanCountAuto()); });
    if (CountDialogs().openManual)
        OnCommand(ID_PROCESS_COUNT_MANUAL, [this] { OnCountManual(); });
    OnUpdateCommand(ID_PROCESS_COUNT_MANUAL, [this](CommandUi& ui) { ui.Enable(CanCountManual()); });
    OnUpdateCommand(ID_OBJECT_SPLIT, [this](CommandUi& ui) {
        ui.Enable(CanSplitObjects());
        ui.SetCheck(m_splitStroke ? 1 : 0);
    });
}
