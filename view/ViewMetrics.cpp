#include "view/ViewMetrics.h"

namespace {
ViewMetrics g_metrics;
ViewCursorTable g_cursors;
} // namespace

const ViewMetrics& CurrentViewMetrics()
{
    return g_metrics;
}

void ScaleViewDrawingMargin(int (*scaleX)(int))
{
    g_metrics.drawingMargin = scaleX(ViewMetrics{}.drawingMargin);
}

void ScaleViewLayoutMetrics(int (*scaleY)(int))
{
    const ViewMetrics base;
    g_metrics.frameLayout = scaleY(base.frameLayout);
    g_metrics.rulerSize = scaleY(base.rulerSize);
    g_metrics.rulerMark = scaleY(base.rulerMark);
    g_metrics.mouseSlop = scaleY(base.mouseSlop);
    g_metrics.handleHalfSize = scaleY(base.handleHalfSize);
}

const ViewCursorTable& ViewCursors()
{
    return g_cursors;
}

void LoadViewCursors()
{
    const Qt::CursorShape system[] = {Qt::ArrowCursor,    Qt::SizeAllCursor,  Qt::SizeHorCursor,
                                      Qt::SizeVerCursor,  Qt::SizeFDiagCursor, Qt::SizeBDiagCursor,
                                      Qt::CrossCursor};
    int i = 0;
    for (Qt::CursorShape shape : system)
        g_cursors[i++] = QCursor(shape);
    // The program's own cursor pictures come with the view's mouse modes; their
    // slots keep the arrow until then.
}
