#pragma once
// The undo pane's list: one row per state of the history the pane shows, with the
// current-entry mark (a check box), the 1-based number and the label. It shows what
// the history tells it and reports clicks on a mark, double clicks and the start of
// a drag; the pane decides what they do.

#include "view/UndoList.h"

#include <QPoint>
#include <QTableWidget>

class CUndoListCtrl : public QTableWidget, public IUndoList
{
    Q_OBJECT
public:
    explicit CUndoListCtrl(QWidget* parent = nullptr);

    void InsertRow(int row, int number, const QString& label) override;
    void DeleteRow(int row) override;
    void DeleteAllRows() override;
    int RowCount() const override { return rowCount(); }
    void SetMarks(int row) override;
    void SetSingleSelection(bool single) override;
    void Renumber() override;
    std::vector<int> SelectedRows() const override;

    // The row whose mark is checked, -1 for none.
    int CheckedRow() const;
    // The area of a row's check box, in viewport coordinates.
    QRect CheckBoxRect(int row) const;

signals:
    // A click (either button) on a row's check box, or a double click on a row.
    void jumpRequested(int row);
    // A drag begins on a row, at a point of the viewport.
    void dragRequested(int row, const QPoint& point);
    // Rows, marks or the selection mode changed: command states may change too.
    void contentChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    QPoint m_pressPoint;
};
