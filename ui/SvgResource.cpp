#include "ui/SvgResource.h"

#include <QPainter>
#include <QSvgRenderer>

QImage LoadSvgResourceBitmap(UINT resourceId, int width, int height)
{
    return RenderSvgFile(QStringLiteral(":/svg/%1.svg").arg(resourceId), width, height);
}

QImage RenderSvgFile(const QString& path, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, width, height));
    painter.end();
    return image;
}
