#pragma once
// The three panes of the measurement layers: the measurement sheet (pane 541), the
// layer pane (520) and the property pane (535). The main frame has them made beside
// its own panes; what they show is filled in by the layer and measurement windows.

#include "platform/WinTypes.h"

class CDockablePaneEx;
class QMainWindow;

constexpr UINT kMeasurementSheetPaneId = 541;
constexpr UINT kLayerPaneId = 520;
constexpr UINT kPropertyPaneId = 535;

// The panes while they exist, else null.
extern CDockablePaneEx* g_pMeasurementPane;
extern CDockablePaneEx* g_pLayerPane;
extern CDockablePaneEx* g_pPropertyPane;

// Makes the three panes in the frame, each `width` wide: the sheet docked at the
// bottom (auto-hidden on a first run, when the profile holds no saved layout), the
// layer pane as a tab of `undoPane` (docked on the left when there is none) and the
// property pane as a tab of the layer pane, shown and active. Returns the sheet.
CDockablePaneEx* CreateMeasurementPanes(QMainWindow* frame, CDockablePaneEx* undoPane, int width, bool firstRun);

// The measurement list's text and background (and the line colour of the panes
// that draw lines); nothing in the astronomy edition.
void SetMeasurementPaneColors(COLORREF text, COLORREF background, COLORREF line);
// Redraws every row of the measurement list, when the sheet exists.
void RedrawMeasurementList();
