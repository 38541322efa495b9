#include "view/ViewMetrics.h"

#include "platform/Dpi.h"
#include "ui/SvgResource.h"

#include <QPixmap>

namespace {

// The system's cursors, then the program's own, drawn at 32 x 32 with the hot spot
// where the picture points: the middle of hands and cross hairs, the tip of pen
// and pipette. A picture that cannot be rendered leaves the arrow in its slot.
ViewCursorTable MakeViewCursors()
{
    ViewCursorTable cursors;
    const Qt::CursorShape system[] = {Qt::ArrowCursor,    Qt::SizeAllCursor,  Qt::SizeHorCursor,
                                      Qt::SizeVerCursor,  Qt::SizeFDiagCursor, Qt::SizeBDiagCursor,
                                      Qt::CrossCursor};
    int i = 0;
    for (Qt::CursorShape shape : system)
        cursors[i++] = QCursor(shape);

    struct OwnCursor
    {
        int id;
        int hotX, hotY;
    };
    constexpr OwnCursor own[] = {{145, 16, 16}, {143, 16, 16}, {194, 16, 16}, {172, 16, 16},
                                 {153, 16, 16}, {490, 1, 30},  {491, 1, 30}};
    constexpr int kSize = 32;
    const int size = DpiScaleX(kSize);
    for (const OwnCursor& c : own) {
        const QImage picture = RenderSvgFile(QStringLiteral(":/cursors/%1.svg").arg(c.id), size, size);
        cursors[i++] = picture.isNull()
                             ? QCursor(Qt::ArrowCursor)
                             : QCursor(QPixmap::fromImage(picture), c.hotX * size / kSize, c.hotY * size / kSize);
    }
    return cursors;
}

} // namespace

ViewMetrics CurrentViewMetrics()
{
    const ViewMetrics base;
    ViewMetrics metrics;
    metrics.drawingMargin = DpiScaleX(base.drawingMargin);
    metrics.frameLayout = DpiScaleY(base.frameLayout);
    metrics.rulerSize = DpiScaleY(base.rulerSize);
    metrics.rulerMark = DpiScaleY(base.rulerMark);
    metrics.mouseSlop = DpiScaleY(base.mouseSlop);
    metrics.handleHalfSize = DpiScaleY(base.handleHalfSize);
    return metrics;
}

const ViewCursorTable& ViewCursors()
{
    // Made on first use, once: cursors need the GUI application.
    static const ViewCursorTable table = MakeViewCursors();
    return table;
}

void LoadViewCursors()
{
    ViewCursors();
}
