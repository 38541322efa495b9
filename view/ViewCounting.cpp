// The view's side of counting: the library's segmentation of the image, its undo
// entries, the split strokes, the labels burnt into the image, the selected
// objects, the previews and colour probes of the method pages, the marks of
// manual counting and the two counting commands.

#include "view/ViewCounting.h"

#include "core/ProgramSettings.h"
#include "view/counting/CountResultList.h"
#include "libs/ostimar/olvo.h"
#include "measure/objects/MeasureText.h"
#include "measure/units/LengthUnitTable.h"
#include "res/CommandIds.h"
#include "ui/DibText.h"
#include "ui/Texts.h"
#include "platform/CommandRouter.h"
#include "platform/Dpi.h"
#include "platform/WinTypes.h"
#include "view/ViewPicture.h"
#include "view/ScopeFrame.h"
#include "view/UntitledNumbers.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"
#include "view/ViewMetrics.h"
#include "view/ViewMouseMode.h"
#include "view/ViewSelection.h"
#include "view/ViewZoom.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// The counting dialogs the program lent the view's frame.
const CountDialogEntries& CountDialogs(const CScopeView& view)
{
    // The entries are looked up through the frame at each call, so the view must have its frame by
    // then. An entry can be empty, and callers test it before use.
    return view.Frame()->Services().countDialogs;
}

SegmSettings SegmSettingsOf(const CountGlobals& counting)
{
    return SegmSettings{counting.os, counting.withHoles, counting.shape};
}

// The library takes a plain bitmap header; the implicit conversion does for the packed image
// without a cast.
BITMAPINFOHEADER* Header(PackedDib* image) { return image; }

// Undo entries of object splitting.
constexpr unsigned kUndoSplit = 1;

// The counted objects of a segmentation, freed with the library's allocator.
struct CountObjects
{
    // Owns one result array for the length of a scope. Copying is deleted because two owners would
    // free the same array.
    CountObject* objects = nullptr;
    int count = 0;
    explicit CountObjects(OlvoSegmHandle handle)
    {
        // A zero or negative answer becomes a count of 0, so loops over the result simply do not
        // run.
        count = olvo_segm_result(handle, nullptr, &objects);
        if (count <= 0)
            count = 0;
    }
    // Runs for an empty result too, as free accepts null.
    ~CountObjects() { std::free(objects); }
    CountObjects(const CountObjects&) = delete;
    CountObjects& operator=(const CountObjects&) = delete;
};

void LoadCountList()
{
    // There may be no result list, in which case there is nothing to reload.
    if (ICountResultList* list = CountResultList())
        list->LoadResults();
}

} // namespace

ViewCounting::ViewCounting(CScopeView& view)
    : ViewCollaborator(view)
{
}

// Returns without a word when there is no image or the library refuses it, so callers test
// m_segmHandle afterwards. A second call while a segmentation runs does nothing.
void ViewCounting::StartSegmentation()
{
    if (m_segmHandle != 0 || !m_view.Document()->Image())
        return;
    // Must come before the library gets the image, since its results are later written into the
    // same pixels.
    m_view.Document()->Undo().SaveOriginal(m_view.Document()->Image());
    m_segmHandle = olvo_segm_init(Header(m_view.Document()->Image()), SegmSettingsOf(m_view.Settings().counting));
    if (m_segmHandle == 0)
        return;
    const unsigned id = m_view.Frame()->Services().untitled->NextSegmentationId();
    // Adds a split without points under a fresh id. The undo entry pushed next carries the same
    // id, which links the history to the library's state.
    olvo_segm_split_add(m_segmHandle, Header(m_view.Document()->Image()), nullptr, 0, std::int32_t(id));
    m_view.Document()->Undo().Push(Text(u"ids_objcount"), nullptr, UndoSegmentationStart, id);
}

// Can be called without a segmentation: the library and the undo history are then left alone, but
// the view's counting state is still cleared, the dialog closed and the list reloaded.
void ViewCounting::EndSegmentation()
{
    if (m_segmHandle != 0) {
        olvo_segm_fini(m_segmHandle);
        m_segmHandle = 0;
        m_view.Document()->Undo().CutSegmentation();
    }
    m_splitStroke = false;
    m_splitPoints.clear();
    m_selectedIds.clear();
    m_categories.clear();
    // The view's pointer is emptied before Close, so code that runs during the closing finds no
    // automatic dialog to close again.
    if (IAutoCountDialog* automatic = std::exchange(m_view.Dialogs().autoCount, nullptr))
        automatic->Close();
    // Last, so that the list loads after the handle, selection and categories are gone.
    LoadCountList();
}

void ViewCounting::Refresh(bool clearSelection)
{
    // Has to precede DrawLabels, which filters by the selected ids.
    if (clearSelection)
        m_selectedIds.clear();
    DrawLabels();
    // The result and its labels are in the pixels now: the window holds another
    // picture than its file, and closing it asks first.
    m_view.Document()->NotifyPixelsChanged();
    LoadCountList();
}

// Only adds text to the pixels and removes none. A caller that changes which labels show must
// first have the library write its result into the image again, as SelectObjectsFromList and
// OnUnitChange do.
void ViewCounting::DrawLabels()
{
    if (m_segmHandle == 0 || !m_view.Document()->Image())
        return;
    const int mode = m_view.Settings().counting.label;
    // Setting 2 labels selected objects only, so an empty selection means no labels here; under
    // the other settings it means all objects.
    if (mode == 2 && m_selectedIds.empty())
        return;
    const CountObjects result(m_segmHandle);
    if (result.count == 0)
        return;
    // Turns pixel lengths into the current unit, and stays 1 without a valid unit or a known
    // resolution, which leaves values in pixels. With a factor of 0.5 a perimeter of 10 reads 5,
    // and an area of 40 reads 10 because the factor applies twice.
    double factor = 1.0;
    if (CurrentLengthUnit > 0 && CurrentLengthUnit < kLengthUnitSlots && m_view.Document()->FileInfo().resolution > 0)
        factor = LengthUnitTable[std::size_t(CurrentLengthUnit)].factor / m_view.Document()->FileInfo().resolution;
    // Setting 2 overrides the label type with 0, the object's number.
    const int type = mode == 2 ? 0 : m_view.Settings().counting.labelType;
    // Made once for the image and shared by all the labels of this pass.
    const DibTextContext context = CreateDibTextContext(m_view.Document()->Image());
    for (int i = 0; i < result.count; ++i) {
        const CountObject& object = result.objects[i];
        // A category the view does not have would be a library fault: no label.
        if (object.category < 0 || std::size_t(object.category) >= m_categories.size())
            continue;
        // With a selection, objects outside it get no label, whatever the setting.
        if (!m_selectedIds.empty()
            && std::find(m_selectedIds.begin(), m_selectedIds.end(), std::uint32_t(object.id))
                   == m_selectedIds.end())
            continue;
        QString text;
        if (type == 1)
            text = FormatSingle(object.area * factor * factor);
        else if (type == 2)
            text = FormatSingle(object.perimeter * factor);
        else
            text = QString::number(object.id);
        const COLORREF colour = m_categories[std::size_t(object.category)].extra.labelcolor;
        StampTextOnDib(text, int(object.labelX), int(object.labelY), colour, mode != 1, context);
    }
}

void ViewCounting::SelectObjectsFromList()
{
    if (m_segmHandle == 0)
        return;
    std::vector<std::uint32_t> ids;
    if (const ICountResultList* list = CountResultList()) {
        // Rows with a negative tag stand for no object and are passed over. Without a list the ids
        // stay empty, which drops the selection.
        for (int tag : list->SelectedRowTags())
            if (tag >= 0)
                ids.push_back(std::uint32_t(tag));
    }
    // Skips the rendering when nothing changed. The comparison includes the order, so the same
    // rows in another order are drawn again.
    if (ids == m_selectedIds)
        return;
    m_selectedIds = std::move(ids);
    // The library writes its result first, then the labels go on top; in the other order the new
    // labels would be overwritten.
    olvo_segm_outimg(m_segmHandle, Header(m_view.Document()->Image()));
    DrawLabels();
    m_view.Document()->NotifyPixelsChanged();
}

void ViewCounting::PreviewMethod(const CountMethodParam& param, const SegmRenderBlock& render)
{
    StartSegmentation();
    if (m_segmHandle == 0)
        return;
    // Method 2 without colour cubes has nothing to render, so the library's input image call is
    // used instead.
    if (param.method == 2 && param.cubes.empty())
        olvo_segm_inimg(m_segmHandle, Header(m_view.Document()->Image()));
    else
        olvo_segm_render(m_segmHandle, Header(m_view.Document()->Image()), MakeSegmRenderParams(param), render);
    // A preview reports a redraw, whereas Refresh reports changed pixels, which mark the picture
    // as modified.
    m_view.Document()->NotifyPixelsRedrawn();
}

// A probe can itself start a segmentation, undo entry included, when the automatic dialog is open
// and none runs yet.
PixelColor ViewCounting::GetSegmPixelColor(const QPoint& client)
{
    PixelColor color;
    IAutoCountDialog* automatic = m_view.Dialogs().autoCount;
    if (!automatic || !m_view.Document()->Image())
        return color;
    const QRect display = m_view.GetImageDisplayRect();
    const QPoint scroll = m_view.ScrollPosition();
    const ZoomRatio zoom = m_view.Zooming().Ratio();
    // Client to image: with scroll 100, client x 60, display left 0 and a zoom of 2:1, x is 160 *
    // 1 / 2 = 80.
    const int x = MulDiv(scroll.x() + client.x() - display.left(), zoom.den, zoom.num);
    const int y = MulDiv(scroll.y() + client.y() - display.top(), zoom.den, zoom.num);
    StartSegmentation();
    if (m_segmHandle == 0)
        return color;
    // Page 1 probes with the neighbourhood the user picked, pages 2 and 3 with a fixed 1. Other
    // pages make no library call.
    const int page = automatic->OpenMethodPage();
    int c0 = -1, c1 = -1, c2 = -1;
    if (page == 1)
        olvo_segm_pos(m_segmHandle, 1, x, y, m_pickNeighbourhood, &c0, &c1, &c2);
    else if (page == 2 || page == 3)
        olvo_segm_pos(m_segmHandle, page == 2 ? 1 : 0, x, y, 1, &c0, &c1, &c2);
    // c0 is still -1 when no page asked or the library gave no colour, and the default colour is
    // then returned.
    if (c0 >= 0)
        color = PixelColor{c0, c1, c2};
    return color;
}

void ViewCounting::OnUnitChange(int code)
{
    if (code != 18 || m_segmHandle == 0)
        return;
    // Under setting 2 the labels are object numbers, which have no unit, so only the list is
    // filled again and the image stays as it is.
    if (m_view.Settings().counting.label == 2) {
        if (ICountResultList* list = CountResultList())
            list->FillList();
        return;
    }
    // Labels in the old unit are in the pixels, so the result is written afresh before Refresh
    // stamps the new ones. Refresh(true) also drops the selection.
    olvo_segm_outimg(m_segmHandle, Header(m_view.Document()->Image()));
    Refresh(true);
}

// Draws into the image's own pixels, not over the view. The points must have their rows counted
// from the bottom, as the stroke stores them.
void ViewCounting::DrawSplitSegment(const QPoint& from, const QPoint& to)
{
    if (m_view.Document()->Image())
        olvo_line(Header(m_view.Document()->Image()), OlvoPoint{from.x(), from.y()}, OlvoPoint{to.x(), to.y()}, 0, 0, 0);
}

// Hands the stroke to the library under the id that EndSplitStroke also gives to its undo entry.
// The selected objects are dropped by the refresh.
void ViewCounting::AddSplit(const std::vector<QPoint>& stroke, unsigned id)
{
    if (m_segmHandle == 0 || !m_view.Document()->Image())
        return;
    std::vector<OlvoPoint> points;
    points.reserve(stroke.size());
    for (const QPoint& p : stroke)
        points.push_back(OlvoPoint{p.x(), p.y()});
    olvo_segm_split_add(m_segmHandle, Header(m_view.Document()->Image()), points.data(), std::int32_t(points.size()),
                        std::int32_t(id));
    Refresh(true);
}

int ViewCounting::ApplyRoi()
{
    if (m_segmHandle == 0 || !m_view.Document()->Image())
        return 0;
    // Four zeros stand for the whole image. They are kept when the limit is off, when nothing is
    // selected and when the selection covers the full picture.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool noSelection = false;
    if (m_roiEnabled) {
        const QRect selection = m_view.Selection().PixelRect();
        const int width = m_view.Document()->Image()->biWidth;
        // biHeight is negative for a top-down bitmap, so the sign is taken off before it serves as
        // a size.
        const int height = std::abs(m_view.Document()->Image()->biHeight);
        if (selection.isEmpty()) {
            noSelection = true;
        } else if (selection.width() < width || selection.height() < height) {
            x0 = selection.left();
            x1 = selection.left() + selection.width();
            // The selection counts rows from the top, the library from the bottom. In an image
            // 1000 high, a selection at top 100 with height 200 gives y0 = 700 and y1 = 900.
            y0 = height - (selection.top() + selection.height());
            y1 = height - selection.top();
        }
    }
    const int result = olvo_segm_roi(m_segmHandle, Header(m_view.Document()->Image()), x0, y0, x1, y1);
    // The old ids are cleared before the labels are drawn, or DrawLabels would filter the new
    // result by them. An answer of 0 leaves image, selection and list as they were.
    if (result != 0) {
        m_selectedIds.clear();
        DrawLabels();
        m_view.Document()->NotifyPixelsRedrawn();
        LoadCountList();
    }
    // The limit is on but there is no rectangle: the view goes to its select command so that the
    // user can draw one, unless mode 1 is already current.
    if (noSelection && m_view.MouseMode().Current() != 1)
        m_view.MouseMode().OnSelectCommand();
    return result;
}

// --- Commands ------------------------------------------------------------------

bool ViewCounting::CanSegment() const
{
    // A running segmentation answers for itself. Otherwise an image of 24 bits or high depth is
    // needed and the manual dialog must be closed.
    if (m_segmHandle != 0)
        return true;
    const PackedDib* image = m_view.Document()->Image();
    return !m_view.Dialogs().manualCount && image
           && (image->biBitCount == 24 || DibIsHighDepth(image->biBitCount));
}

bool ViewCounting::CanCountAuto() const
{
    return m_view.ShowsOwnImage() && CanSegment() && CountDialogs(m_view).openAuto;
}

bool ViewCounting::CanCountManual() const
{
    // A second manual dialog on the same view is refused. The picture is then asked for a frame
    // and told whether the automatic dialog is open.
    if (m_view.Dialogs().manualCount || !CountDialogs(m_view).openManual)
        return false;
    // A live window counts on the frame it would grab.
    return m_view.Picture().HasFrameToCount(m_view.Dialogs().autoCount != nullptr);
}

bool ViewCounting::CanSplitObjects() const { return m_view.Document()->Image() && m_segmHandle != 0; }

void ViewCounting::OnCountAuto()
{
    if (m_view.Dialogs().autoCount || !CanSegment() || !CountDialogs(m_view).openAuto)
        return;
    // The other modeless dialogs are closed before the new one opens; the reverse order could
    // close the new one as well.
    CloseModelessViewDialogs();
    CountDialogs(m_view).openAuto(&m_view);
    m_view.viewport()->update();
}

void ViewCounting::OnCountManual()
{
    if (!CanCountManual())
        return;
    CloseModelessViewDialogs();
    CountDialogs(m_view).openManual(&m_view);
    m_view.viewport()->update();
}

// The openers are tested once, here, so the frame's services must be in place before the commands
// are registered.
void ViewCounting::RegisterCommands()
{
    // A command whose dialog is not there stays hidden: no view handles it.
    if (CountDialogs(m_view).openAuto)
        m_view.OnCommand(ViewCommandContext::View, ID_PROCESS_COUNT_AUTO, [this] { OnCountAuto(); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_PROCESS_COUNT_AUTO, [this](CommandUi& ui) { ui.Enable(CanCountAuto()); });
    if (CountDialogs(m_view).openManual)
        m_view.OnCommand(ViewCommandContext::View, ID_PROCESS_COUNT_MANUAL, [this] { OnCountManual(); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_PROCESS_COUNT_MANUAL, [this](CommandUi& ui) { ui.Enable(CanCountManual()); });
    // Only the button's state is registered here, not a handler for the command: enabled during a
    // segmentation, checked in split mode.
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_OBJECT_SPLIT, [this](CommandUi& ui) {
        ui.Enable(CanSplitObjects());
        ui.SetCheck(m_splitStroke ? 1 : 0);
    });
}

// --- Manual counting -----------------------------------------------------------

bool ViewCounting::ManualClick(const QPoint& point)
{
    IManualCountDialog* manual = m_view.Dialogs().manualCount;
    if (!manual)
        return false;
    // A reference to the dialog's own list, so marks added or erased here are changed in the
    // dialog directly.
    std::vector<ManualCountMarkType>& types = manual->MarkTypes();
    if (manual->IsDeleteMode()) {
        bool removed = false;
        for (ManualCountMarkType& type : types) {
            // The size is held between 2 and 7 before dpi scaling, so a mark of size 1 can still
            // be hit as if it were 2.
            const int radius = DpiScaleX(std::clamp(type.sizeIndex, 2, 7));
            const auto hit = std::find_if(type.marks.begin(), type.marks.end(), [&](const QPoint& mark) {
                // Distances are measured in client pixels, so the hit area does not shrink or grow
                // with the zoom. They are compared squared: with radius 5, an offset of (3, 4)
                // gives 25 <= 25 and hits.
                const QPoint d = m_view.ImageToClientPoint(mark) - point;
                return d.x() * d.x() + d.y() * d.y() <= radius * radius;
            });
            // At most one mark of each type goes per click, the first hit in its list.
            if (hit != type.marks.end()) {
                type.marks.erase(hit);
                removed = true;
            }
        }
        if (removed) {
            manual->MarksChanged();
            m_view.viewport()->update();
        }
        return removed;
    }
    const int current = manual->CurrentType();
    QPoint p;
    // No valid current type, or a click off the picture, adds nothing and tells the caller so. The
    // mark is stored in image pixels and thus keeps its place when the view zooms or scrolls.
    if (current < 0 || current >= int(types.size()) || !m_view.ClientToImagePoint(point, p))
        return false;
    types[std::size_t(current)].marks.push_back(p);
    manual->MarksChanged();
    m_view.viewport()->update();
    return true;
}

// --- Split strokes -------------------------------------------------------------

void ViewCounting::BeginSplitStroke(const QPoint& point)
{
    m_splitPoints.clear();
    QPoint p;
    // A press off the picture still starts the stroke, but without a first point. Rows are flipped
    // for the library: in a frame 600 high, row 0 becomes 599.
    if (m_view.ClientToImagePoint(point, p))
        m_splitPoints.emplace_back(p.x(), m_view.FrameSize().height() - 1 - p.y());
    m_view.CaptureMouse();
}

void ViewCounting::ContinueSplitStroke(const QPoint& point)
{
    // A method page previews in the image meanwhile: the stroke waits.
    if (m_view.Dialogs().autoCount && m_view.Dialogs().autoCount->HasChildDialog())
        return;
    m_view.SetViewCursor(CursorSplit);
    QPoint p;
    // The answer is not tested, so unlike the press a move adds its point even when it lies off
    // the picture.
    m_view.ClientToImagePoint(point, p);
    m_splitPoints.emplace_back(p.x(), m_view.FrameSize().height() - 1 - p.y());
    // Only the newest pair is drawn, as the earlier segments are already in the pixels.
    if (m_splitPoints.size() >= 2) {
        DrawSplitSegment(m_splitPoints[m_splitPoints.size() - 2], m_splitPoints.back());
        m_view.Document()->NotifyPixelsRedrawn();
    }
    m_view.viewport()->update();
}

void ViewCounting::EndSplitStroke(bool released)
{
    m_view.ReleaseMouseCapture();
    // A stroke that was broken off, or has fewer than two points, cuts nothing and leaves no undo
    // entry.
    if (released && m_splitPoints.size() >= 2) {
        // One id goes to both the library's split and the undo entry, so the two can be matched
        // later.
        const unsigned id = m_view.Frame()->Services().untitled->NextSegmentationId();
        AddSplit(m_splitPoints, id);
        m_view.Document()->NotifyPixelsRedrawn();
        m_view.Document()->Undo().Push(Text(u"ids_objsplit"), nullptr, kUndoSplit, id);
    }
    m_splitPoints.clear();
}
