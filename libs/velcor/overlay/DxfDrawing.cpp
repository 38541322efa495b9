#include "libs/velcor/overlay/DxfDrawing.h"

#include <QList>
#include <QPointF>

#include <cmath>
#include <limits>
#include <vector>

namespace velcor {

namespace {

struct Pair
{
    int code;
    QByteArray value;
};

// The group pairs of DXF text one at a time: a code line, then a value line.
class PairReader
{
public:
    explicit PairReader(const QByteArray& text) : m_text(text) {}

    // False at the end (a lone last line is no pair) or at a code that is no
    // number (the whole text is then no DXF).
    bool Next(Pair& pair)
    {
        QByteArrayView code;
        QByteArrayView value;
        if (!Line(code) || !Line(value))
            return false;
        bool ok = false;
        pair.code = code.trimmed().toInt(&ok);
        m_bad = !ok;
        if (!ok)
            return false;
        pair.value = value.trimmed().toByteArray();
        return true;
    }
    bool Bad() const { return m_bad; }

private:
    bool Line(QByteArrayView& line)
    {
        if (m_next > m_text.size())
            return false;
        qsizetype end = m_text.indexOf('\n', m_next);
        if (end < 0)
            end = m_text.size();
        line = QByteArrayView(m_text).sliced(m_next, end - m_next);
        m_next = end + 1;
        return true;
    }

    const QByteArray& m_text;
    qsizetype m_next = 0;
    bool m_bad = false;
};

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
    // The flags of group 70 are a small integer; a damaged file's value beyond an
    // int (or not a number) has no bits to read and counts as none.
    int Flags() const
    {
        const double v = Value(70);
        return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() ? int(v) : 0;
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

// The largest drawing a watermark may be: it is drawn over every live frame, so
// its cost must stay that of a logo or a reticle (a circle takes 13 elements, a
// line 2). A file beyond it is refused as soon as it is known, before the rest of
// it is read.
constexpr int kMaxPathElements = 10000;

namespace {

// Adds one entity to the drawing; the polyline state carries POLYLINE, VERTEX and
// SEQEND across entities.
struct DrawingBuilder
{
    QPainterPath path;
    std::vector<QPointF> polyline;
    bool polylineClosed = false;
    bool inPolyline = false;

    void Add(const Entity& e)
    {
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
                return;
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
            AddPolyline(path, points, (e.Flags() & 1) != 0);
        } else if (e.type == "POLYLINE") {
            inPolyline = true;
            polyline.clear();
            polylineClosed = (e.Flags() & 1) != 0;
        } else if (e.type == "VERTEX" && inPolyline) {
            polyline.emplace_back(e.Value(10), e.Value(20));
        } else if (e.type == "SEQEND" && inPolyline) {
            AddPolyline(path, polyline, polylineClosed);
            inPolyline = false;
        }
    }

    bool TooLarge() const
    {
        return path.elementCount() > kMaxPathElements || polyline.size() > std::size_t(kMaxPathElements);
    }
};

} // namespace

std::optional<QPainterPath> ParseDxf(const QByteArray& text)
{
    // Each entity of the ENTITIES section is drawn as soon as its pairs are read,
    // so that a large file is never held as pairs or entities whole.
    PairReader reader(text);
    DrawingBuilder drawing;
    std::optional<Entity> entity;
    const auto finish = [&entity, &drawing]() {
        if (entity)
            drawing.Add(*entity);
        entity.reset();
        return !drawing.TooLarge();
    };
    bool inEntities = false;
    bool sectionOpened = false; // the last pair was SECTION: a name may follow
    int pairs = 0;
    Pair p;
    while (reader.Next(p)) {
        ++pairs;
        const bool named = sectionOpened && p.code == 2;
        sectionOpened = false;
        if (named) {
            inEntities = p.value == "ENTITIES";
            continue;
        }
        if (p.code == 0 && (p.value == "SECTION" || p.value == "ENDSEC")) {
            if (!finish())
                return std::nullopt;
            sectionOpened = p.value == "SECTION";
            if (p.value == "ENDSEC")
                inEntities = false;
            continue;
        }
        if (!inEntities)
            continue;
        if (p.code == 0) {
            if (!finish())
                return std::nullopt;
            entity = Entity{p.value, {}};
        } else if (entity) {
            // An entity's own pairs are few; more than a drawing may hold is no watermark.
            if (entity->pairs.size() > std::size_t(2 * kMaxPathElements))
                return std::nullopt;
            entity->pairs.push_back(p);
        }
    }
    if (reader.Bad() || pairs == 0 || !finish())
        return std::nullopt;
    if (drawing.path.isEmpty())
        return std::nullopt;
    return drawing.path;
}

} // namespace velcor
