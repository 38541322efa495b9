#include "measure/objects/ShapeTypes.h"

#include <algorithm>

namespace {

// "mtype" names by kind; null for kinds without a name of their own.
constexpr const char* kKindNames[ShapeKind::Count] = {
    "NONE",          nullptr,          "POINT",        "ANGLE3",        "ANGLE4",        "LINE",
    "RECT2",         nullptr,          "POLY",         nullptr,         "PARALLEL2",     "VERTICAL4",
    "ARC",           "CIRCLE1",        "CIRCLE2",      "CIRCLE3",       "ANNULUS",       "ANNULUS3",
    "VERTICAL3",     "VLINE",          "HLINE",        "TWOCIRCLE3",    "TWOCIRCLE1",    "PARALLEL4",
    "CURVE1",        "CURVE2",         nullptr,        "LINE3P",        "VLINE3P",       "HLINE3P",
    "LINEMULTI",     "ELLIPSE2P",      "ELLIPSE3P",    "RECT3",         "POLY2",         "PROFILEDEGREE",
    "CIRCLEHOLLOWNESS", "POLYHOLLOWNESS", "FLATNESSRATIO", "PARALLELANY", "PARALLEL3",    "VERTICALANY",
    "MEAOBJ",        nullptr,
};

constexpr int kNamePrefixSlots[ShapeKind::Count] = {
    0, 0, 1,  2,  21, 3,  4,  5,  6,  0,  7,  8,  10, 9,  9,  9,  11, 11, 8,  3,  3, 12,
    12, 19, 13, 22, 0, 18, 18, 18, 24, 5, 5, 4, 23, 14, 15, 16, 17, 20, 25, 26, 0, 0,
};

struct TypeItems
{
    std::uint8_t items[6];
    int count;
};

// Label items by Shape::GetTypeId 0-28.
constexpr TypeItems kTypeItems[29] = {
    {{11, 1}, 2},                 // 0 point
    {{11, 8}, 2},                 // 1 angle
    {{11, 2}, 2},                 // 2 line-like rectangle kinds
    {{11, 9, 3, 10, 19}, 5},      // 3 rectangle
    {{}, 0},                      // 4
    {{11, 9, 3, 5, 12, 19}, 6},   // 5 ellipse
    {{11, 9, 3, 19}, 4},          // 6 polygon
    {{}, 0},                      // 7 text
    {{11, 4}, 2},                 // 8
    {{11, 2}, 2},                 // 9
    {{11, 9, 3, 7, 6, 19}, 6},    // 10 circle
    {{11, 2, 7, 6, 8}, 5},        // 11 arc
    {{11, 9, 3, 7, 6, 19}, 6},    // 12 annulus
    {{11, 4, 19}, 3},             // 13
    {{11, 4}, 2},                 // 14
    {{}, 0},                      // 15 scale bar
    {{11, 2}, 2},                 // 16
    {{11, 14, 13, 15}, 4},        // 17
    {{11}, 1},                    // 18 arrow
    {{11, 14, 13, 15}, 4},        // 19
    {{11, 16}, 2},                // 20
    {{11, 17}, 2},                // 21
    {{11, 17}, 2},                // 22
    {{11, 18}, 2},                // 23
    {{}, 0},                      // 24
    {{11, 21, 22, 20}, 4},        // 25
    {{11, 9, 3, 19}, 4},          // 26
    {{11, 4}, 2},                 // 27
    {{11, 2, 21, 22, 20}, 5},     // 28
};

} // namespace

ShapeRect ShapeRect::Normalized() const
{
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

void ShapeGeometryFree(ShapeGeometry* geometry)
{
    if (!geometry)
        return;
    switch (geometry->typeId) {
    case 6:
    case 16:
    case 17:
    case 19:
    case 26:
        geometry->points.clear();
        break;
    case 22:
        geometry->points.clear();
        geometry->points2.clear();
        break;
    default:
        break;
    }
    geometry->name.clear();
}

void DestroyShapeGeometry(ShapeGeometry* geometry)
{
    ShapeGeometryFree(geometry);
}

QString ShapeKindName(int kind)
{
    if (kind < 0 || kind >= ShapeKind::Count || !kKindNames[kind])
        return QStringLiteral("NONE");
    return QString::fromLatin1(kKindNames[kind]);
}

int ShapeKindFromName(const QString& name)
{
    if (name == QLatin1String("ELLIPSE5P"))
        return ShapeKind::Ellipse2P;
    for (int kind = 0; kind < ShapeKind::Count; ++kind)
        if (kKindNames[kind] && name == QLatin1String(kKindNames[kind]))
            return kind;
    return -1;
}

int NamePrefixSlot(int kind)
{
    return kind >= 0 && kind < ShapeKind::Count ? kNamePrefixSlots[kind] : 0;
}

std::pair<const std::uint8_t*, int> GetTypePropertyIds(int typeId)
{
    if (typeId < 0 || typeId > 28 || kTypeItems[typeId].count == 0)
        return {nullptr, 0};
    return {kTypeItems[typeId].items, kTypeItems[typeId].count};
}

void MaskLabelItems(std::uint64_t& labelMix, int typeId)
{
    const auto [items, count] = GetTypePropertyIds(typeId);
    std::uint64_t mask = 0;
    for (int i = 0; i < count; ++i)
        mask |= std::uint64_t(1) << items[i];
    labelMix &= mask;
}

bool HasLabelItem(int item, std::uint64_t labelMix)
{
    return item >= 0 && item < 64 && (labelMix & (std::uint64_t(1) << item)) != 0;
}

bool HasSeveralLabelValues(std::uint64_t labelMix)
{
    if (HasLabelItem(10, labelMix))
        return true;
    int values = 0;
    for (int item = 1; item <= 22; ++item)
        if (item != kLabelItemName && item != 13 && item != 20 && HasLabelItem(item, labelMix))
            ++values;
    return values >= 2;
}
