#include "measure/layers/MeasurementPanes.h"

#include "ui/DockablePaneEx.h"
#include "ui/DockingPane.h"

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
    CDockablePaneEx* sheet = CreateDockingPane(frame, kMeasurementSheetPaneId, QStringLiteral("ids_sheet"), width);
    frame->addDockWidget(Qt::BottomDockWidgetArea, sheet);
    Track(g_pMeasurementPane, sheet);

    CDockablePaneEx* layers = CreateDockingPane(frame, kLayerPaneId, QStringLiteral("ids_layer"), width);
    AttachOrDock(frame, undoPane, layers);
    Track(g_pLayerPane, layers);

    CDockablePaneEx* properties = CreateDockingPane(frame, kPropertyPaneId, QStringLiteral("ids_measurement"), width);
    AttachOrDock(frame, layers, properties);
    Track(g_pPropertyPane, properties);
    properties->show();
    properties->raise();

    if (firstRun)
        sheet->SetAutoHide(true);
    return sheet;
}

// The panes show nothing of their own yet: a repaint is all a change needs.
void RedrawMeasurementList()
{
    if (g_pMeasurementPane)
        g_pMeasurementPane->update();
}

void RefreshPropertyPane(int)
{
    if (g_pPropertyPane)
        g_pPropertyPane->update();
}
