/*
 * Builds the sheet, layer and property panes in the main frame and keeps weak pointers to them
 * beside one shared colour record. Colours reach a pane by two routes: SetColors overwrites the
 * record and paints the panes whose content exists, while a handler on contentMade paints a later
 * one from the same record. The constructor's blocks run in docking order, because the property
 * pane is tabbed onto the layer pane.
 */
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

namespace {

using Colors = MeasurementPanes::Colors;

// The overloads differ by pane type, so the templates below pick one by the pointer they hold.
// Only the property pane's overload uses the line colour.
void ApplyColors(CMeasurementPane* pane, const Colors& colors)
{
    pane->List()->SetColors(ToQColor(colors.text), ToQColor(colors.background));
    pane->List()->ApplyHeaderStyle();
}

void ApplyColors(CLayerPane* pane, const Colors& colors)
{
    pane->List()->SetColors(ToQColor(colors.text), ToQColor(colors.background));
    pane->List()->ApplyHeaderStyle();
}

void ApplyColors(CPropertyPane* pane, const Colors& given)
{
    PropertyGridColors colors;
    colors.background = colors.descriptionBackground = ToQColor(given.background);
    colors.text = colors.groupText = colors.descriptionText = ToQColor(given.text);
    // No line colour (light styles): the grid keeps its palette's.
    if (given.line != COLORREF(-1))
        colors.groupBackground = colors.line = ToQColor(given.line);
    pane->List()->SetCustomColors(colors);
}

// Once the pane's content is made, it takes the colours given so far.
template <typename Pane>
void ColorWhenMade(Pane* pane, const std::shared_ptr<const Colors>& colors)
{
    // The handler shares ownership of the record, so it stays valid without the MeasurementPanes
    // object. With the pane as context, the connection ends when the pane does.
    QObject::connect(pane, &CDockablePaneEx::contentMade, pane, [pane, colors] {
        // Until SetColors has run once, the record holds only placeholder zeros, which would paint
        // black on black.
        if (colors->set)
            ApplyColors(pane, *colors);
    });
}

// Colours a pane that exists and has made its content.
template <typename Pane>
void ColorIfMade(Pane* pane, const Colors& colors)
{
    // Asking a pending sheet for its list would make the content early, so such a pane is left to
    // its contentMade handler.
    if (pane && !pane->IsContentPending())
        ApplyColors(pane, colors);
}

void AttachOrDock(QMainWindow* frame, CDockablePaneEx* to, CDockablePaneEx* pane)
{
    if (to)
        frame->tabifyDockWidget(to, pane);
    else
        frame->addDockWidget(Qt::LeftDockWidgetArea, pane);
}

} // namespace

MeasurementPanes::MeasurementPanes(QMainWindow* frame, MeasurementContext& context, CDockablePaneEx* undoPane,
                                   int width, bool firstRun,
                                   void (*headerMenu)(CMeasureList& list, int column, const QPoint& screenPos))
    : m_colors(std::make_shared<Colors>())
{
    auto* sheet = new CMeasurementPane(context, frame, headerMenu);
    SetUpDockingPane(sheet, kMeasurementSheetPaneId, width);
    frame->addDockWidget(Qt::BottomDockWidgetArea, sheet);
    m_sheet = sheet;

    auto* layers = new CLayerPane(frame);
    SetUpDockingPane(layers, kLayerPaneId, width);
    AttachOrDock(frame, undoPane, layers);
    m_layers = layers;

    auto* properties = new CPropertyPane(frame);
    SetUpDockingPane(properties, kPropertyPaneId, width);
    // The grid's look and labels come with it, before its colours.
    QObject::connect(properties, &CDockablePaneEx::contentMade, properties, [properties] {
        properties->List()->SetVSDotNetLook(true);
        properties->List()->SetBoolLabels(parlo_string(QStringLiteral("ids_true")),
                                          parlo_string(QStringLiteral("ids_false")));
    });
    AttachOrDock(frame, layers, properties);
    m_properties = properties;
    // Shown after the handler above is connected, so content made by showing still gets its look
    // and labels.
    properties->show();
    properties->raise();

    if (firstRun)
        sheet->SetAutoHide(true);
    // Content made before this point misses nothing: no colours are set yet, and SetColors finds
    // it through ColorIfMade.
    ColorWhenMade(sheet, std::shared_ptr<const Colors>(m_colors));
    ColorWhenMade(layers, std::shared_ptr<const Colors>(m_colors));
    ColorWhenMade(properties, std::shared_ptr<const Colors>(m_colors));
}

// Deletes no pane: the members only watch them.
MeasurementPanes::~MeasurementPanes() = default;

CDockablePaneEx* MeasurementPanes::Sheet() const
{
    return m_sheet;
}

CDockablePaneEx* MeasurementPanes::Layers() const
{
    return m_layers;
}

CDockablePaneEx* MeasurementPanes::Properties() const
{
    return m_properties;
}

void MeasurementPanes::SetColors(COLORREF text, COLORREF background, COLORREF line)
{
    *m_colors = {true, text, background, line};
    // Panes that have not made their content yet take the colours when they do.
    ColorIfMade(m_sheet.data(), *m_colors);
    ColorIfMade(m_layers.data(), *m_colors);
    ColorIfMade(m_properties.data(), *m_colors);
}

void RedrawMeasurementList()
{
    if (CMeasurementPane* pane = CMeasurementPane::Instance())
        pane->List()->RedrawAllRows();
}
