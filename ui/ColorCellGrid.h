#pragma once
// A grid of colour cells in a fixed number of columns: the palette of the colour
// bar and of the colour dialog's standard page. The mouse or the arrow keys pick
// a cell; a click, Return or Space applies it.

#include "platform/WinTypes.h"

#include <QList>
#include <QWidget>

#include <functional>

class ColorCellGrid : public QWidget
{
public:
    ColorCellGrid(QList<COLORREF> colors, int columns, QWidget* parent = nullptr);

    const QList<COLORREF>& Colors() const { return m_colors; }
    int Columns() const { return m_columns; }
    // The cell drawn as the current colour (-1 for none).
    void SetCurrentColor(COLORREF color);
    int CurrentIndex() const { return m_current; }
    // The cell under the point, or -1 (gaps and the area below the last row).
    int CellAt(const QPoint& point) const;
    QRect CellRect(int index) const;

    // Called with the cell's index when a cell is applied.
    void SetOnApply(std::function<void(int index)> onApply) { m_onApply = std::move(onApply); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int Rows() const;
    void Apply(int index);
    void SetHot(int index);

    QList<COLORREF> m_colors;
    int m_columns;
    int m_current = -1;
    int m_hot = -1;
    int m_cell;    // cell size in pixels
    int m_spacing; // gap between cells
    std::function<void(int)> m_onApply;
};
