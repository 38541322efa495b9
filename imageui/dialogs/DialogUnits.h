#pragma once
// Dialog templates give positions in dialog units: a quarter of the dialog font's
// average character width across, an eighth of its height down.

#include <QFontMetrics>
#include <QRect>
#include <QWidget>

inline QRect MapDialogRect(const QWidget* dialog, int x, int y, int width, int height)
{
    const QFontMetrics metrics(dialog->font());
    const int baseX = metrics.averageCharWidth();
    const int baseY = metrics.height();
    return QRect(x * baseX / 4, y * baseY / 8, width * baseX / 4, height * baseY / 8);
}
