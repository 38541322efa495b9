/*
 * Builds the three measurement panes, docks them, and passes recolouring and redraws on to their
 * lists. CreateMeasurementPanes sets each pane up, places it and then records it in a global
 * pointer, which is nulled again when the pane is destroyed. The redraw and colour functions go
 * through each class's Instance() instead and skip a pane that does not exist.
 */
#include "measure/layers/MeasurementPanes.h"

#include "app/BrandInfo.h"
#include "measure/layers/LayerList.h"
#include "measure/layers/LayerPane.h"
#include "measure/layers/MeasureList.h"
#include "measure/layers/MeasurementPane.h"
#include "measure/layers/PropertyList.h"
#include "measure/layers/PropertyPane.h"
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
    // The lambda holds a reference to the global, so only a variable that outlives the pane may be
    // passed. Comparing first keeps the late destruction of an old pane from clearing the pointer
    // to its successor.
    QObject::connect(pane, &QObject::destroyed, [&global, pane] {
        if (global == pane)
            global = nullptr;
    });
}

// With no pane to share tabs with, the pane gets a place on the left.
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
    SetUpDockingPane(frame, sheet, kMeasurementSheetPaneId, width);
    frame->addDockWidget(Qt::BottomDockWidgetArea, sheet);
    Track(g_pMeasurementPane, sheet);

    auto* layers = new CLayerPane(frame);
    SetUpDockingPane(frame, layers, kLayerPaneId, width);
    AttachOrDock(frame, undoPane, layers);
    Track(g_pLayerPane, layers);

    auto* properties = new CPropertyPane(frame);
    SetUpDockingPane(frame, properties, kPropertyPaneId, width);
    properties->List()->SetVSDotNetLook(true);
    properties->List()->SetBoolLabels(parlo_string(QStringLiteral("ids_true")), parlo_string(QStringLiteral("ids_false")));
    // Tabs onto the layer pane, so that one must already be docked.
    AttachOrDock(frame, layers, properties);
    Track(g_pPropertyPane, properties);
    properties->show();
    // Raised last so that its tab, not the layers', is in front.
    properties->raise();

    if (firstRun)
        sheet->SetAutoHide(true);
    return sheet;
}

void RedrawMeasurementList()
{
    if (CMeasurementPane* pane = CMeasurementPane::Instance())
        pane->List()->RedrawAllRows();
}

void SetMeasurementPaneColors(COLORREF text, COLORREF background, COLORREF line)
{
    // With g_bAstronomy set the lists keep the colours they have.
    if (g_bAstronomy)
        return;
    if (CMeasurementPane* pane = CMeasurementPane::Instance()) {
        pane->List()->SetColors(ToQColor(text), ToQColor(background));
        pane->List()->ApplyHeaderStyle();
    }
    if (CLayerPane* pane = CLayerPane::Instance()) {
        pane->List()->SetColors(ToQColor(text), ToQColor(background));
        pane->List()->ApplyHeaderStyle();
    }
    if (CPropertyPane* pane = CPropertyPane::Instance()) {
        PropertyGridColors colors;
        colors.background = colors.descriptionBackground = ToQColor(background);
        colors.text = colors.groupText = colors.descriptionText = ToQColor(text);
        // No line colour (light styles): the grid keeps its palette's.
        if (line != COLORREF(-1))
            colors.groupBackground = colors.line = ToQColor(line);
        pane->List()->SetCustomColors(colors);
    }
}
