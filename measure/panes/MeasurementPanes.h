#pragma once
// The three panes of the measurement layers: the measurement sheet (pane 541), the
// layer pane (520) and the property pane (535). The main frame has them made beside
// its own panes and keeps them; what they show is filled in by the layer and
// measurement windows.

#include "platform/WinTypes.h"

#include <QPointer>

#include <memory>

class CDockablePaneEx;
class CLayerPane;
class CMeasureList;
class CMeasurementPane;
class CPropertyPane;
class QMainWindow;
class QPoint;
struct MeasurementContext;

constexpr UINT kMeasurementSheetPaneId = 541;
constexpr UINT kLayerPaneId = 520;
constexpr UINT kPropertyPaneId = 535;

class MeasurementPanes
{
public:
    // Makes the three panes in the frame, each `width` wide: the sheet docked at the
    // bottom (auto-hidden on a first run, when the profile holds no saved layout),
    // the layer pane as a tab of `undoPane` (docked on the left when there is none)
    // and the property pane as a tab of the layer pane, shown and active. The sheet's
    // list gets the header menu.
    MeasurementPanes(QMainWindow* frame, MeasurementContext& context, CDockablePaneEx* undoPane, int width,
                     bool firstRun, void (*headerMenu)(CMeasureList& list, int column, const QPoint& screenPos));
    ~MeasurementPanes();
    MeasurementPanes(const MeasurementPanes&) = delete;
    MeasurementPanes& operator=(const MeasurementPanes&) = delete;

    // The panes while they exist, else null.
    CDockablePaneEx* Sheet() const;
    CDockablePaneEx* Layers() const;
    CDockablePaneEx* Properties() const;

    // The measurement list's text and background (and the line colour of the panes
    // that draw lines); a pane that makes its content later takes them then.
    void SetColors(COLORREF text, COLORREF background, COLORREF line);

    struct Colors
    {
        bool set = false;
        COLORREF text = 0;
        COLORREF background = 0;
        COLORREF line = 0;
    };

private:
    QPointer<CMeasurementPane> m_sheet;
    QPointer<CLayerPane> m_layers;
    QPointer<CPropertyPane> m_properties;
    // Shared with the panes, which take the colours when they make their content.
    std::shared_ptr<Colors> m_colors;
};

// Redraws every row of the measurement list, when the sheet exists.
void RedrawMeasurementList();
