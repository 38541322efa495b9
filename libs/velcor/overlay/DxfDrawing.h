#pragma once
// A line drawing read from an ASCII DXF file: the LINE, CIRCLE, ARC, LWPOLYLINE
// and POLYLINE entities of its ENTITIES section, in drawing units with y pointing
// up (as DXF has it). Other entities are skipped; a file without any drawable
// entity, or that is not DXF text, gives no drawing.

#include <QByteArray>
#include <QPainterPath>

#include <optional>

namespace velcor {

std::optional<QPainterPath> ParseDxf(const QByteArray& text);

} // namespace velcor
