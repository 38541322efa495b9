#pragma once
// The property pane: the property grid inside a one-pixel margin. It follows the
// change hub while it exists and rebuilds the grid from the selection whenever it
// is shown, whatever the grid showed before it was hidden. The grid is made when the
// pane first shows it or the change hub or a caller needs it.

#include "measure/objects/MeasureChange.h"
#include "ui/DockablePaneEx.h"

class CPropertyList;

class CPropertyPane : public CDockablePaneEx, public PropertyPaneReceiver
{
    Q_OBJECT
public:
    explicit CPropertyPane(QWidget* parent = nullptr);
    ~CPropertyPane() override;

    CPropertyList* List() const;

    // PropertyPaneReceiver
    bool IsPaneVisible() const override;
    void RebuildFromSelection() override;
    void Refresh(int code, const void* detail) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* BuildBody();
    // Builds the grid again from the selection, as showing the pane does.
    void RebuildShownGrid();

    CPropertyList* m_list = nullptr;
};
