#pragma once
// The layer pane: its toolbar (resource 304) at the top and the layer list below
// it inside a one-pixel frame. The toolbar's commands act on the active image's
// layers and the row selected in the list.

#include "platform/CommandRouter.h"
#include "ui/DockablePaneEx.h"

#include <vector>

class CLayerList;
class CMFCToolBarEx;

class CLayerPane : public CDockablePaneEx, public CommandTarget
{
    Q_OBJECT
public:
    explicit CLayerPane(QWidget* parent = nullptr);
    ~CLayerPane() override;

    // The toolbar and the list are made when the pane first shows them or they are
    // asked for.
    CLayerList* List() const;
    CMFCToolBarEx* ToolBar() const;

    // The toolbar across the top, the list below it; the name column takes the
    // width the other two leave when that is more than 64 pixels at 96 dpi.
    void AdjustLayout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildBody();
    void RegisterToolbarCommands();
    // The one selected row, or -1 when none or several are selected.
    int SingleSelectedRow() const;

    QWidget* m_body = nullptr;
    CMFCToolBarEx* m_toolBar = nullptr;
    CLayerList* m_list = nullptr;
};
