#pragma once
// The undo pane: the history of the active view's document in a list, with a
// locked toolbar for Undo, Redo, opening the current state as a new image and
// deleting states. A click on a row's mark or a double click jumps to that state,
// and a row can be dragged out of the program as a picture. The history itself is the store in
// view/UndoHistory.h; the pane only shows it and hands the user's wishes on. The
// toolbar and the list are made when the pane first shows them or the history or a
// caller needs them.

#include "platform/WinTypes.h"
#include "ui/DockablePaneEx.h"
#include "ui/DragSource.h"
#include "view/UndoHistory.h"

#include <QPoint>

class CMFCToolBarEx;
class CUndoListCtrl;
class QAction;
class QWidget;

class CUrImplPane : public CDockablePaneEx
{
    Q_OBJECT
public:
    explicit CUrImplPane(QWidget* parent = nullptr);
    ~CUrImplPane() override;

    CUndoListCtrl* List() const;
    CMFCToolBarEx* ToolBar() const;
    // The toolbar's action of a command; null for a command it does not have.
    QAction* Action(UINT commandId) const;

    // The list's background and text in the theme's colours.
    void UpdateListColors();
    // Enables the toolbar's commands for the history shown and the selection.
    void UpdateCommandStates();
    // Shows the history (null: none) in the list; the pane's commands act on it.
    void ShowHistory(UndoHistory* history);
    UndoHistory* ShownHistory() const { return m_link.Shown(); }

    // Runs a toolbar command, as its button does.
    void OnCommand(UINT commandId);

    // Drags the state of a row out of the program; the history does not change.
    // True when the drag ended in a drop.
    bool DragRowOut(int row, const QPoint& point);
    // Plays this pane's drags through `runner` instead of the pointer's drag loop.
    void SetDragRunner(CIDropSource::Runner runner) { m_dragRunner = std::move(runner); }

    // Toolbar and list in the body (creation and every resize).
    void LayoutContent();

private:
    // The body with the toolbar and the list, in the place of the pane's stand-in.
    QWidget* BuildBody();
    void BuildToolBar();
    void SetColumnWidths();

    QWidget* m_body = nullptr;
    CMFCToolBarEx* m_toolBar = nullptr;
    CUndoListCtrl* m_list = nullptr;
    int m_styleListener = -1;
    CIDropSource::Runner m_dragRunner;
    UndoPaneLink m_link;
};

// Empties the pane's list and makes the pane forget its history, for a window that
// has no history to show (the pane hears it through the view events).
void DetachUndoPane();
