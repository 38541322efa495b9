#pragma once
// The program's SVG resources (res/svg/<id>.svg) rendered at the size asked.

#include "platform/WinTypes.h"

#include <QIcon>
#include <QImage>

// The whole document scaled to width x height on a transparent background, as a
// 32-bit image; a null image when the resource is missing or cannot be rendered.
QImage LoadSvgResourceBitmap(UINT resourceId, int width, int height);
// The same for an SVG document at any path (":/cursors/491.svg").
QImage RenderSvgFile(const QString& path, int width, int height);

// An icon drawn from a square SVG document through RenderSvgFile at each size
// asked for, as Qt's own SVG icons are, without reading the document until a size
// is drawn (":/icons/open.svg"). Null when there is no such document.
QIcon SvgResourceIcon(const QString& path);
