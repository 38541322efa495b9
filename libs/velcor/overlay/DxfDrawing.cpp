#include "libs/velcor/overlay/DxfDrawing.h"

#include <QList>
#include <QPointF>

#include <cmath>
#include <vector>

namespace velcor {

namespace {

struct Pair
{
    int code;
    QByteArray value;
};

bool ReadPairs(const QByteArray& text, std::vector<Pair>& out)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 2)
        return false;
    out.reserve(std::size_t(lines.size() / 2));
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        bool ok = false;
        const int code = lines[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
        out.push_back({code, lines[i + 1].trimmed()});
    }
    return true;
}

double Num(const QByteArray& v) { return v.toDouble(); }

// One entity: its group pairs up to the next entity.
struct Entity
{
    QByteArray type;
    std::vector<Pair> pairs;
    double Value(int code, double fallback = 0) const
    {
        for (const Pair& p : pairs)
            if (p.code == code)
                return Num(p.value);
        return fallback;
    }
};

void AddPolyline(QPainterPath& path, const std::vector<QPointF>& points, bool closed)
{
    if (points.size() < 2)
        return;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    if (closed)
        path.closeSubpath();
}

} // namespace

std::optional<QPainterPath> ParseDxf(const QByteArray& text)
{
    std::vector<Pair> pairs;
    if (!ReadPairs(text, pairs))
        return std::nullopt;
    // Entities of the ENTITIES section.
    std::vector<Entity> entities;
    bool inEntities = false;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        if (p.code == 0 && p.value == "SECTION" && i + 1 < pairs.size() && pairs[i + 1].code == 2) {
            inEntities = pairs[i + 1].value == "ENTITIES";
            ++i;
            continue;
        }
        if (p.code == 0 && p.value == "ENDSEC") {
            inEntities = false;
            continue;
        }
        if (!inEntities)
            continue;
        if (p.code == 0)
            entities.push_back({p.value, {}});
        else if (!entities.empty())
            entities.back().pairs.push_back(p);
    }

    QPainterPath path;
    std::vector<QPointF> polyline;
    bool polylineClosed = false;
    bool inPolyline = false;
    for (const Entity& e : entities) {
        if (e.type == "LINE") {
            path.moveTo(e.Value(10), e.Value(20));
            path.lineTo(e.Value(11), e.Value(21));
        } else if (e.type == "CIRCLE") {
            const double r = e.Value(40);
            if (r > 0)
                path.addEllipse(QPointF(e.Value(10), e.Value(20)), r, r);
        } else if (e.type == "ARC") {
            const double r = e.Value(40);
            if (r <= 0)
                continue;
            const double start = e.Value(50), end = e.Value(51);
            double sweep = end - start;
            if (sweep <= 0)
                sweep += 360;
            const QRectF box(e.Value(10) - r, e.Value(20) - r, 2 * r, 2 * r);
            // QPainterPath puts angle a at (cx + r cos a, cy - r sin a); the path is in
            // DXF units with y up, so the angles change sign.
            path.arcMoveTo(box, -start);
            path.arcTo(box, -start, -sweep);
        } else if (e.type == "LWPOLYLINE") {
            std::vector<QPointF> points;
            double x = 0;
            bool haveX = false;
            for (const Pair& p : e.pairs) {
                if (p.code == 10) {
                    x = Num(p.value);
                    haveX = true;
                } else if (p.code == 20 && haveX) {
                    points.emplace_back(x, Num(p.value));
                    haveX = false;
                }
            }
            AddPolyline(path, points, (int(e.Value(70)) & 1) != 0);
        } else if (e.type == "POLYLINE") {
            inPolyline = true;
            polyline.clear();
            polylineClosed = (int(e.Value(70)) & 1) != 0;
        } else if (e.type == "VERTEX" && inPolyline) {
            polyline.emplace_back(e.Value(10), e.Value(20));
        } else if (e.type == "SEQEND" && inPolyline) {
            AddPolyline(path, polyline, polylineClosed);
            inPolyline = false;
        }
    }
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace velcor
