// The cross hair of drawing mode.

#include "view/ViewCrossHair.h"

#include "core/ProgramSettings.h"
#include "view/InteractionGeometry.h"
#include "view/ScopeView.h"

#include <QPainter>

ViewCrossHair::ViewCrossHair(CScopeView& view)
    : ViewCollaborator(view)
{
}

void ViewCrossHair::MoveTo(const QPoint& point)
{
    if (m_view.Settings().view.crossHair < 0)
        return;
    // Only the bands of the old and the new lines are painted again.
    if (m_shown)
        UpdateBands(m_point);
    m_point = point;
    m_shown = true;
    UpdateBands(point);
}

void ViewCrossHair::UpdateBands(const QPoint& point) const
{
    const QRect client(QPoint(0, 0), m_view.ClientSize());
    for (const QLine& line : CrossHairLines(m_view.Settings().view.crossHair, point, client))
        m_view.viewport()->update(QRect(line.p1(), line.p2()).normalized().adjusted(-1, -1, 1, 1));
}

void ViewCrossHair::Draw(QPainter& painter) const
{
    if (!m_shown || m_view.Settings().view.crossHair < 0)
        return;
    painter.save();
    // Inverted, so that the lines show on any picture.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(Qt::black, 0));
    for (const QLine& line : CrossHairLines(m_view.Settings().view.crossHair, m_point, QRect(QPoint(0, 0), m_view.ClientSize())))
        painter.drawLine(line);
    painter.restore();
}
