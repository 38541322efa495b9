#include "measure/panes/MeasurementPanes.h"

#include "measure/panes/LayerList.h"
#include "measure/panes/LayerPane.h"
#include "measure/panes/MeasureList.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/panes/PropertyList.h"
#include "measure/panes/PropertyPane.h"
#include "libs/parlo/parlo.h"
#include "ui/DockablePaneEx.h"
#include "ui/DockingPane.h"
#include "ui/VisualManager.h"

#include <QMainWindow>

CDockablePaneEx* g_pMeasurementPane = nullptr;
CDockablePaneEx* g_pLayerPane = nullptr;
CDockablePaneEx* g_pPropertyPane = nullptr;

namespace {

// Forgets a pane's pointer when the pane goes.
void Track(CDockablePaneEx*& global, CDockablePaneEx* pane)
{
    global = pane;
    QObject::connect(pane, &QObject::destroyed, [&global, pane] {
        if (global == pane)
            global = nullptr;
    });
}

// The colours last given to the panes; a pane that makes its content later takes
// them then.
struct PaneColors
{
    bool set = false;
    COLORREF text = 0;
    COLORREF background = 0;
    COLORREF line = 0;
};
PaneColors g_colors;

void ApplyColors(CMeasurementPane* pane)
{
    pane->List()->SetColors(ToQColor(g_colors.text), ToQColor(g_colors.background));
    pane->List()->ApplyHeaderStyle();
}

void ApplyColors(CLayerPane* pane)
{
    pane->List()->SetColors(ToQColor(g_colors.text), ToQColor(g_colors.background));
    pane->List()->ApplyHeaderStyle();
}

void ApplyColors(CPropertyPane* pane)
{
    PropertyGridColors colors;
    colors.background = colors.descriptionBackground = ToQColor(g_colors.background);
    colors.text = colors.groupText = colors.descriptionText = ToQColor(g_colors.text);
    // No line colour (light styles): the grid keeps its palette's.
    if (g_colors.line != COLORREF(-1))
        colors.groupBackground = colors.line = ToQColor(g_colors.line);
    pane->List()->SetCustomColors(colors);
}

// Once the pane's content is made, it takes the colours given so far.
template <typename Pane>
void ColorWhenMade(Pane* pane)
{
    QObject::connect(pane, &CDockablePaneEx::contentMade, pane, [pane] {
        if (g_colors.set)
            ApplyColors(pane);
    });
}

void AttachOrDock(QMainWindow* frame, CDockablePaneEx* to, CDockablePaneEx* pane)
{
    if (to)
        frame->tabifyDockWidget(to, pane);
    else
        frame->addDockWidget(Qt::LeftDockWidgetArea, pane);
}

} // namespace

CDockablePaneEx* CreateMeasurementPanes(QMainWindow* frame, CDockablePaneEx* undoPane, int width, bool firstRun)
{
    auto* sheet = new CMeasurementPane(frame);
    SetUpDockingPane(sheet, kMeasurementSheetPaneId, width);
    frame->addDockWidget(Qt::BottomDockWidgetArea, sheet);
    Track(g_pMeasurementPane, sheet);

    auto* layers = new CLayerPane(frame);
    SetUpDockingPane(layers, kLayerPaneId, width);
    AttachOrDock(frame, undoPane, layers);
    Track(g_pLayerPane, layers);

    auto* properties = new CPropertyPane(frame);
    SetUpDockingPane(properties, kPropertyPaneId, width);
    // The grid's look and labels come with it, before its colours.
    QObject::connect(properties, &CDockablePaneEx::contentMade, properties, [properties] {
        properties->List()->SetVSDotNetLook(true);
        properties->List()->SetBoolLabels(parlo_string(QStringLiteral("ids_true")),
                                          parlo_string(QStringLiteral("ids_false")));
    });
    AttachOrDock(frame, layers, properties);
    Track(g_pPropertyPane, properties);
    properties->show();
    properties->raise();

    if (firstRun)
        sheet->SetAutoHide(true);
    ColorWhenMade(sheet);
    ColorWhenMade(layers);
    ColorWhenMade(properties);
    return sheet;
}

void RedrawMeasurementList()
{
    if (CMeasurementPane* pane = CMeasurementPane::Instance())
        pane->List()->RedrawAllRows();
}

void SetMeasurementPaneColors(COLORREF text, COLORREF background, COLORREF line)
{
    g_colors = {true, text, background, line};
    // Panes that have not made their content yet take the colours when they do.
    if (CMeasurementPane* pane = CMeasurementPane::Instance(); pane && !pane->IsContentPending())
        ApplyColors(pane);
    if (CLayerPane* pane = CLayerPane::Instance(); pane && !pane->IsContentPending())
        ApplyColors(pane);
    if (CPropertyPane* pane = CPropertyPane::Instance(); pane && !pane->IsContentPending())
        ApplyColors(pane);
}
