#pragma once
// Making the program's docking panes: every pane is a CDockablePaneEx named after
// its pane id ("pane407"), which is how a saved window layout finds it again. A
// pane starts empty; the subsystem that owns it fills it.

#include "platform/WinTypes.h"

#include <QString>

class CDockablePaneEx;
class QDockWidget;
class QMainWindow;

// A pane of `frame` with the translated caption of its key, the icon of its id
// (res/svg/<id>.svg) and the given width; not yet docked.
CDockablePaneEx* CreateDockingPane(QMainWindow* frame, UINT paneId, const QString& captionKey, int width);
// The same for a pane of a class of its own, made by its owner with its content:
// the name, the docking features, the icon and the width.
void SetUpDockingPane(CDockablePaneEx* pane, UINT paneId, int width);

// The pane id of a pane made by CreateDockingPane; 0 for any other dock widget.
UINT DockingPaneId(const QDockWidget* pane);
