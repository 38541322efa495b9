// The measurement commands of the view: the kinds and their toolbar groups, the
// user's measurement objects, the scale bar, the drawing order, Combine and
// Uncombine, and the layer dialogs.

#include "view/ViewMeasureCommands.h"

#include "core/BrandInfo.h"
#include "measure/objects/LayerSet.h"
#include "res/CommandIds.h"
#include "view/MouseMode.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewCounting.h"
#include "view/ViewMouseMode.h"
#include "view/ViewTools.h"
#include "view/ViewZoom.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

// One row ties a command to the kind it chooses. Register walks the table, so a new kind with a
// plain command needs only a row here.
struct MeasurementCommand
{
    UINT id;
    int kind;
};

// One command per measurement kind.
constexpr MeasurementCommand kMeasurementCommands[] = {
    {ID_MEASURE_OBJECT_SELECT, 1},
    {ID_MEASURE_POINT, 2},
    {ID_MEASURE_ANGLE_3POINTS, 3},
    {ID_MEASURE_ANGLE_4POINTS, 4},
    {ID_MEASURE_LINE, 5},
    {ID_MEASURE_RECT_2POINTS, 6},
    {ID_MEASURE_ELLIPSE_2POINTS, 7},
    {ID_MEASURE_POLYGON_MULTIPOINT, 8},
    {ID_MEASURE_TEXT, 9},
    {ID_MEASURE_PARALLEL_4POINTS, 10},
    {ID_MEASURE_VERTICAL_4POINTS, 11},
    {ID_MEASURE_ARC, 12},
    {ID_MEASURE_CIRCLE_CENTER_RADIUS, 13},
    {ID_MEASURE_CIRCLE_2POINTS, 14},
    {ID_MEASURE_CIRCLE_3POINTS, 15},
    {ID_MEASURE_ANNULUS_CENTER_RADIUS, 16},
    {ID_MEASURE_ANNULUS_3POINTS, 17},
    {ID_MEASURE_VERTICAL_3POINTS, 18},
    {ID_MEASURE_LINE_VERTICAL, 19},
    {ID_MEASURE_LINE_HORIZONTAL, 20},
    {ID_MEASURE_TWO_CIRCLES_3POINTS, 21},
    {ID_MEASURE_TWO_CIRCLES_CENTER_RADIUS, 22},
    {ID_MEASURE_PARALLEL_8POINTS, 23},
    {ID_MEASURE_CURVE_RANDOM, 24},
    {ID_MEASURE_CURVE_MULTIPOINT, 25},
    {ID_MEASURE_ARROW, 26},
    {ID_MEASURE_LINE3P, 27},
    {ID_MEASURE_LINE3P_VERTICAL, 28},
    {ID_MEASURE_LINE3P_HORIZONTAL, 29},
    {ID_MEASURE_LINE_MULTIPOINT, 30},
    {ID_MEASURE_ELLIPSE_5POINTS, 31},
    {ID_MEASURE_ELLIPSE_3POINTS, 32},
    {ID_MEASURE_RECT_3POINTS, 33},
    {ID_MEASURE_POLYGON_RANDOM, 34},
    {ID_MEASURE_PROFILE_DEGREE, 35},
    {ID_MEASURE_CIRCLE_HOLLOWNESS, 36},
    {ID_MEASURE_POLYGON_HOLLOWNESS, 37},
    {ID_MEASURE_FLATNESS_RATIO, 38},
    {ID_MEASURE_PARALLEL, 39},
    {ID_MEASURE_PARALLEL_3POINTS, 40},
    {ID_MEASURE_VERTICAL, 41},
};

// The lists point into arrays that live as long as this namespace-scope table. Register still
// copies them into vectors, so its handlers do not depend on that.
struct MeasurementGroup
{
    UINT id;
    std::initializer_list<int> kinds;
};

// The main toolbar's group buttons and the kinds each stands for.
const MeasurementGroup kMeasurementGroups[] = {
    {ID_MEASURE_ANGLE_MENU, {3, 4}},
    {ID_MEASURE_RECT_MENU, {6, 33}},
    {ID_MEASURE_ELLIPSE_MENU, {7, 31, 32}},
    {ID_MEASURE_POLYGON_MENU, {8, 34}},
    {ID_MEASURE_CIRCLE_MENU, {13, 14, 15}},
    {ID_MEASURE_ANNULUS_MENU, {16, 17}},
    {ID_MEASURE_VERTICAL_MENU, {11, 18, 41}},
    {ID_MEASURE_TWO_CIRCLES_MENU, {21, 22}},
    {ID_MEASURE_PARALLEL_MENU, {10, 23, 39, 40}},
    {ID_MEASURE_CURVE_MENU, {24, 25}},
    {ID_MEASURE_CUSTOM_MENU, {42}},
};

// The one kind missing from kMeasurementCommands: it is reached through the Custom command range,
// after the tools have accepted a measurement object.
constexpr int kTemplateKind = 42;
} // namespace

// The handlers registered here keep `this`, so the object must live as long as the view can still
// run its commands.
ViewMeasureCommands::ViewMeasureCommands(CScopeView& view) : ViewCollaborator(view)
{
    Register();
}

void ViewMeasureCommands::Register()
{
    for (const MeasurementCommand& c : kMeasurementCommands) {
        m_view.OnCommand(ViewCommandContext::View, c.id, [this, kind = c.kind] { ChooseMeasurementKind(kind); });
        m_view.OnUpdateCommand(ViewCommandContext::View, c.id, [this, kind = c.kind](CommandUi& ui) {
            ui.Enable(CanChooseMeasurementKind(kind));
            // Both tests are needed: the tool choice can still name this kind while the view
            // itself is tracking or selecting, and the button must then be unchecked.
            ui.SetCheck(m_view.MouseMode().Current() == MouseModeTool && m_view.Tools().Kind() == kind ? 1 : 0);
        });
    }
    for (const MeasurementGroup& g : kMeasurementGroups) {
        // Groups get an update handler only. The check looks at the kind and not at the mode, so
        // with kind 32 chosen the ellipse button stays checked even while the view tracks.
        m_view.OnUpdateCommand(ViewCommandContext::View, g.id, [this, kinds = std::vector<int>(g.kinds)](CommandUi& ui) {
            ui.Enable(m_view.HasImageOrSource());
            ui.SetCheck(std::find(kinds.begin(), kinds.end(), m_view.Tools().Kind()) != kinds.end() ? 1 : 0);
        });
    }

    // The user's measurement objects of the Custom menus.
    m_view.OnCommandRange(ViewCommandContext::View, ID_MEASURE_CUSTOM_FIRST, ID_MEASURE_CUSTOM_LAST, [this](UINT id) {
        IMeasurementTools* tools = MeasurementTools();
        if (!m_view.HasImageOrSource() || !tools)
            return;
        // The offset in the range is the object's index: ID_MEASURE_CUSTOM_FIRST + 2 asks for
        // index 2. The view enters drawing mode only if the tools accept that object; otherwise
        // mode and kind stay as they were.
        if (tools->ChooseMeaobj(int(id - ID_MEASURE_CUSTOM_FIRST)))
            ChooseMeasurementKind(kTemplateKind);
    });
    m_view.OnUpdateCommandRange(ViewCommandContext::View, ID_MEASURE_CUSTOM_FIRST, ID_MEASURE_CUSTOM_LAST, [this](CommandUi& ui) {
        // The tools set the state of the item themselves. Without them nothing else would, so it
        // is disabled here.
        if (IMeasurementTools* tools = MeasurementTools())
            tools->UpdateMeaobjCommand(&m_view.Document()->Layers(), ui, m_view.MouseMode().Current() == MouseModeTool);
        else
            ui.Enable(false);
    });

    m_view.OnCommand(ViewCommandContext::View, ID_MEASURE_SCALE_BAR, [this] { OnScaleBar(); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_MEASURE_SCALE_BAR, [this](CommandUi& ui) { ui.Enable(m_view.Measures() && m_view.HasImageOrSource()); });

    const std::pair<UINT, int> zOrder[] = {{ID_LAYER_ORDER_TOP, ZOrderTop},
                                           {ID_LAYER_ORDER_BOTTOM, ZOrderBottom},
                                           {ID_LAYER_ORDER_UP, ZOrderUp},
                                           {ID_LAYER_ORDER_DOWN, ZOrderDown}};
    for (const auto& [id, step] : zOrder) {
        // The value is copied under its own name because a structured binding cannot be captured
        // directly before C++20. The copy also outlives the local table.
        m_view.OnCommand(ViewCommandContext::View, id, [this, step = step] {
            if (m_view.Measures() && m_view.HasActiveLayer())
                LayerSetZOrder(&m_view.Document()->Layers(), step);
        });
        m_view.OnUpdateCommand(ViewCommandContext::View, id, [this](CommandUi& ui) {
            // Stricter than the handler, which asks for an active layer but leaves the case of no
            // selected object to LayerSetZOrder.
            ui.Enable(m_view.Measures() && m_view.HasActiveLayer() && LayerSetGetSelectedObject(&m_view.Document()->Layers()));
        });
    }

    // Combine and Uncombine work on the view's own set, which lies below the view.
    const std::pair<UINT, bool> grouping[] = {{ID_LAYER_COMBINE, true}, {ID_LAYER_UNCOMBINE, false}};
    for (const auto& [id, combine] : grouping) {
        m_view.OnCommand(ViewCommandContext::View, id, [this, combine = combine] {
            LayerSet& layers = m_view.Document()->Layers();
            // Tested again here, since a command can arrive without its update handler having run.
            // The null tests must come before `selected` is read, and a single selected object
            // changes nothing.
            if (m_view.Measures() && layers.currentLayer && layers.selection && layers.selection->selected.size() > 1)
                layers.currentLayer->GroupSelection(combine);
            m_view.viewport()->update();
        });
        m_view.OnUpdateCommand(ViewCommandContext::View, id, [this, combine = combine](CommandUi& ui) {
            ui.Enable(m_view.Measures()
                      && (combine ? LayerSetCanCombine(&m_view.Document()->Layers()) : LayerSetCanUncombine(&m_view.Document()->Layers())));
        });
    }

    // The layer dialogs; all but New need a layer, Rename a current one too.
    for (UINT id : {UINT(ID_LAYER_NEW), UINT(ID_LAYER_RENAME), UINT(ID_LAYER_REMOVE), UINT(ID_LAYER_SHOW_HIDE),
                    UINT(ID_LAYER_CURRENT), UINT(ID_LAYER_IMPORT), UINT(ID_LAYER_EXPORT)}) {
        // One handler serves all seven commands; the captured id tells the tools which dialog to
        // run.
        m_view.OnCommand(ViewCommandContext::View, id, [this, id] {
            if (IMeasurementTools* tools = MeasurementTools(); tools && m_view.Measures())
                tools->LayerMenuCommand(&m_view.Document()->Layers(), m_view.window(), id);
        });
        m_view.OnUpdateCommand(ViewCommandContext::View, id, [this, id](CommandUi& ui) {
            const LayerSet& layers = m_view.Document()->Layers();
            const bool hasLayer = !layers.layers.empty();
            // New and Import work on a set without layers. For the others, a set with one empty
            // layer allows Remove but not Export, which needs at least one shape, and Rename also
            // needs a current index of 0 or more.
            if (id == ID_LAYER_NEW || id == ID_LAYER_IMPORT)
                ui.Enable(true);
            else if (id == ID_LAYER_EXPORT)
                ui.Enable(LayerSetCountShapes(&layers) > 0);
            else if (id == ID_LAYER_RENAME)
                ui.Enable(hasLayer && layers.currentIndex >= 0);
            else
                ui.Enable(hasLayer);
        });
    }
}

// --- Measurement kinds ---------------------------------------------------------

bool ViewMeasureCommands::CanChooseMeasurementKind(int kind) const
{
    if (!m_view.HasImageOrSource())
        return false;
    // Selection needs a layer to pick objects from. The drawing kinds need only an image area, so
    // they can be chosen before any layer exists.
    if (kind == kShapeKindSelect)
        return LayerSetLayerTotal(&m_view.Document()->Layers()) >= 1;
    return !m_view.Document()->Layers().imageRect.IsEmpty();
}

// Does nothing without a picture, or for selection without a layer. The image area that
// CanChooseMeasurementKind asks for is not tested here, so callers other than the commands should
// ask that method first.
void ViewMeasureCommands::ChooseMeasurementKind(int kind)
{
    if (!m_view.HasImageOrSource())
        return;
    if (kind == kShapeKindSelect && LayerSetLayerTotal(&m_view.Document()->Layers()) < 1)
        return;
    m_view.Counting().SetSplitStrokeMode(false);
    // Only this view changes its mode; the tool choice keeps the mode new views take.
    m_view.Tools().SetMouseMode(MouseModeTool);
    // The mode is set before a layer is made current below. FitCurrentLayer, which answers a layer
    // change, would otherwise still find the select mode and switch the view to tracking.
    m_view.MouseMode().Set(MouseModeTool);
    m_view.Tools().ChooseKind(kind);
    // -1 means no current layer, the state OnSelectCommand leaves behind. Layer 0 exists here
    // because the test above has already turned away an empty set.
    if (kind == kShapeKindSelect && LayerSetCurrentLayer(&m_view.Document()->Layers()) == -1)
        LayerSetMakeLayerCurrent(&m_view.Document()->Layers(), 0);
    m_view.viewport()->update();
}

void ViewMeasureCommands::OnScaleBar()
{
    if (!m_view.Measures() || !m_view.HasImageOrSource())
        return;
    // The image pixel under the centre of the window.
    const QSize client = m_view.ClientSize();
    const QPoint scroll = m_view.ScrollPosition();
    const QRect display = m_view.GetImageDisplayRect();
    const ZoomRatio zoom = m_view.Zooming().DisplayRatio();
    // Adding the scroll position and taking off the display origin gives the offset within the
    // shown image; den / num turns it into image pixels. With a client width of 800, scroll 100,
    // left 20 and zoom 1/2 this is (400 + 100 - 20) * 2 / 1 = 960. Multiplying first matters in
    // whole numbers: at zoom 3/2, 480 * 2 / 3 is 320, while 2 / 3 alone would be 0.
    const QPoint centre((client.width() / 2 + scroll.x() - display.left()) * zoom.den / zoom.num,
                        (client.height() / 2 + scroll.y() - display.top()) * zoom.den / zoom.num);
    LayerSetAddScalebar(&m_view.Document()->Layers(), centre);
    // Counted after the bar is added, so a layer that came with it counts too. With none, the view
    // keeps its mode and is only repainted.
    if (LayerSetLayerTotal(&m_view.Document()->Layers()) >= 1)
        ChooseMeasurementKind(kShapeKindSelect);
    m_view.viewport()->update();
}
