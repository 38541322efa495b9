#pragma once
// The list of the layer pane: row 0 the background entry (no layer), row r the
// layer r - 1 of the active set, each with a "visible" and a "current" check box
// and the layer's name. The list keeps no copy of the layers: every cell is asked
// of the active set when it is drawn.

#include "measure/objects/MeasureChange.h"

#include <QTreeView>

#include <memory>

class LayerListModel;
class QColor;
class QMenu;

class CLayerList : public QTreeView, public LayerListReceiver
{
    Q_OBJECT
public:
    enum Column
    {
        ColumnVisible = 0,
        ColumnCurrent = 1,
        ColumnName = 2,
    };
    static constexpr int kMinRowHeight = 20;

    explicit CLayerList(QWidget* parent = nullptr);
    ~CLayerList() override;

    // The context menu, the columns; false when a column cannot be made, which ends
    // the setup.
    bool SetUpList();
    // Layer count + 1 rows, none without an active set.
    void RebuildRows();
    int RowCount() const;
    // Row 0 the background entry, row r the shown name of layer r - 1.
    static QString RowText(int row);
    // What the boxes of a row show.
    static bool RowVisibleTicked(int row);
    static bool RowCurrentTicked(int row);
    // The check box of a row's cell, centred in it, in viewport pixels.
    QRect CheckBoxRect(int row, int column) const;
    QSize CheckBoxSize() const;

    // The rows selected, in order.
    std::vector<int> SelectedRows() const;

    // The context menu of a row: the row is remembered, the items enabled by its
    // rules. Runs the chosen item's command.
    QMenu* ContextMenu() const { return m_menu.get(); }
    void PrepareContextMenu(int row);
    int ContextRow() const { return m_contextRow; }
    void RunContextCommand(unsigned id);

    void SetColors(const QColor& text, const QColor& background);
    // The header in the colours of the installed visual style.
    void ApplyHeaderStyle();

    // LayerListReceiver
    void RebuildAllRows() override { RebuildRows(); }
    void AppendRow() override;
    void RemoveLastRow() override;
    void RedrawAllRows() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void DeleteFirstSelected(bool shiftHeld);

    LayerListModel* m_model;
    std::unique_ptr<QMenu> m_menu;
    int m_contextRow = -1;
};
