/*
 * Shows a list of colours as a grid of equal cells and reports the index of the one applied.
 * Painting and hit testing both take positions from CellRect, so what is drawn is what can be
 * clicked. Two indices, -1 for none, carry the state: m_hot follows the mouse and the arrow keys,
 * m_current is the chosen cell. Mouse and keyboard both end in Apply, which moves m_current before
 * it calls the callback.
 */
#include "ui/ColorCellGrid.h"

#include "platform/Dpi.h"
#include "ui/VisualManager.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// At least one column is kept because Rows() and CellRect() divide by the count.
ColorCellGrid::ColorCellGrid(QList<COLORREF> colors, int columns, QWidget* parent)
    : QWidget(parent), m_colors(std::move(colors)), m_columns(std::max(1, columns)), m_cell(DpiScaleX(16)),
      m_spacing(DpiScaleX(3))
{
    // Without tracking, move events come only while a button is held, and hovering would not mark
    // a cell.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ColorCellGrid::SetCurrentColor(COLORREF color)
{
    // When a colour occurs twice the first cell is marked; a colour not in the list leaves no cell
    // marked.
    const auto it = std::find(m_colors.cbegin(), m_colors.cend(), color);
    m_current = it == m_colors.cend() ? -1 : int(it - m_colors.cbegin());
    update();
}

int ColorCellGrid::Rows() const
{
    // Rounds up so that a part-filled last row counts: 23 colours in 10 columns give (23 + 9) / 10
    // = 3.
    return (int(m_colors.size()) + m_columns - 1) / m_columns;
}

QRect ColorCellGrid::CellRect(int index) const
{
    const int pitch = m_cell + m_spacing;
    // At 96 dpi the pitch is 16 + 3 = 19. Index 12 in 10 columns is column 2, row 1, so its corner
    // is at x 3 + 38 = 41, y 3 + 19 = 22.
    return QRect(m_spacing + (index % m_columns) * pitch, m_spacing + (index / m_columns) * pitch, m_cell, m_cell);
}

int ColorCellGrid::CellAt(const QPoint& point) const
{
    for (int i = 0; i < m_colors.size(); ++i)
        if (CellRect(i).contains(point))
            return i;
    return -1;
}

QSize ColorCellGrid::sizeHint() const
{
    const int pitch = m_cell + m_spacing;
    // Fewer colours than columns make the grid narrower; an empty list still gets the width of one
    // cell.
    const int columns = std::min<int>(m_columns, std::max<int>(1, m_colors.size()));
    return QSize(m_spacing + columns * pitch, m_spacing + Rows() * pitch);
}

void ColorCellGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    for (int i = 0; i < m_colors.size(); ++i) {
        const QRect cell = CellRect(i);
        if (i == m_hot || i == m_current) {
            // The hot cell and the current colour stand out with a frame around them.
            const QRect frame = cell.adjusted(-2, -2, 1, 1);
            // The hot colour wins when a cell is both hot and current.
            painter.setPen(i == m_hot ? pal.color(QPalette::Highlight) : pal.color(QPalette::WindowText));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(frame);
        }
        painter.fillRect(cell, ToQColor(m_colors[i]));
        painter.setPen(pal.color(QPalette::Mid));
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }
}

void ColorCellGrid::SetHot(int index)
{
    if (index != m_hot) {
        m_hot = index;
        update();
    }
}

void ColorCellGrid::mouseMoveEvent(QMouseEvent* event)
{
    SetHot(CellAt(event->position().toPoint()));
}

void ColorCellGrid::leaveEvent(QEvent*)
{
    SetHot(-1);
}

void ColorCellGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The cell under the release counts, wherever the press was; a release in a gap applies
    // nothing.
    const int index = CellAt(event->position().toPoint());
    if (index >= 0)
        Apply(index);
}

void ColorCellGrid::keyPressEvent(QKeyEvent* event)
{
    const int count = int(m_colors.size());
    if (count == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // With no hot cell the keys start from the current one, or from cell 0 if there is none.
    int hot = m_hot >= 0 ? m_hot : std::max(m_current, 0);
    switch (event->key()) {
    case Qt::Key_Left: hot = std::max(0, hot - 1); break;
    case Qt::Key_Right: hot = std::min(count - 1, hot + 1); break;
    case Qt::Key_Up: hot = hot >= m_columns ? hot - m_columns : hot; break;
    // Up and Down stay put when the target does not exist. With 23 colours in 10 columns, Down
    // from 12 reaches 22, but from 15 it would need 25 and does not move.
    case Qt::Key_Down: hot = hot + m_columns < count ? hot + m_columns : hot; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With no hot cell the key only marks the starting cell, through SetHot below; a second
        // press applies it.
        if (m_hot >= 0) {
            Apply(m_hot);
            return;
        }
        break;
    default: QWidget::keyPressEvent(event); return;
    }
    SetHot(hot);
}

void ColorCellGrid::Apply(int index)
{
    m_current = index;
    update();
    if (m_onApply)
        m_onApply(index);
}
