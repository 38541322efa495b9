#pragma once
// What the browse window and the folders pane need of the main frame and of other
// parts of the program, installed by the main frame: making an MDI child frame,
// the capture folders, and what happens when the browse view becomes active.
// An entry that is not set does nothing (or fails).

#include <QString>

#include <functional>
#include <vector>

class CScopeView;
class QWidget;

struct BrowseHost
{
    // The main window: it receives WM_USER+101, +109 and +301.
    QWidget* mainWindow = nullptr;
    std::function<QWidget*(const std::function<QWidget*()>& create, unsigned iconId, bool layout)> createChildFrame;
    // The capture save folder of the edition's section, made when `create`; false
    // when there is none.
    std::function<bool(QString& folder, bool create)> captureFolder;
    // The video record folder; empty when there is none.
    std::function<QString()> recordFolder;
    // Closes the counting dialogs of the image windows and empties the image panes.
    std::function<void()> closeOtherCountDialogs;
    std::function<void()> detachPanesFromActiveView;
    // The browser's composition commands (stitching, HDR, focus stacking, colour
    // composite) over the browse list, which the application implements, and the
    // update rules of focus stacking and the colour composite.
    std::function<void(unsigned commandId)> runComposition;
    std::function<bool(unsigned commandId)> compositionEnabled;
    // Saves those of the views that need it, asking as File > Batch Save does.
    std::function<bool(const std::vector<CScopeView*>& views, QWidget* parent)> saveModifiedImages;
};
BrowseHost& BrowseHostTable();
