/*
 * Holds constant tables about object kinds and type ids, the lookups that guard them, and the
 * cleanup of plain geometry. Kind names are searched linearly in both directions, while name slots
 * and label items are indexed directly, so those lookups check the range first. Label visibility
 * is a 64-bit mask: GetTypePropertyIds yields a type's item numbers, MaskLabelItems turns them
 * into bits and clears the rest, and HasSeveralLabelValues counts bits through HasLabelItem.
 */
#include "measure/objects/ShapeTypes.h"

#include <algorithm>

namespace {

struct ShapeKindNamePair
{
    int code;
    const char* name;
};

// The names of the kinds in the measurement tables' JSON, searched from the top
// both ways: 31 is written "ELLIPSE2P" and read from both of its names. Kinds
// without an entry are written "NONE". The two-point ellipse (7) comes last so
// that every older name keeps its code.
constexpr ShapeKindNamePair kShapeKindNames[] = {
    {0, "NONE"},          {2, "POINT"},           {3, "ANGLE3"},        {4, "ANGLE4"},         {5, "LINE"},
    {6, "RECT2"},         {33, "RECT3"},          {31, "ELLIPSE2P"},    {31, "ELLIPSE5P"},     {32, "ELLIPSE3P"},
    {8, "POLY"},          {34, "POLY2"},          {10, "PARALLEL2"},    {11, "VERTICAL4"},     {12, "ARC"},
    {13, "CIRCLE1"},      {14, "CIRCLE2"},        {15, "CIRCLE3"},      {16, "ANNULUS"},       {17, "ANNULUS3"},
    {18, "VERTICAL3"},    {19, "VLINE"},          {20, "HLINE"},        {21, "TWOCIRCLE3"},    {22, "TWOCIRCLE1"},
    {23, "PARALLEL4"},    {24, "CURVE1"},         {25, "CURVE2"},       {27, "LINE3P"},        {28, "VLINE3P"},
    {29, "HLINE3P"},      {30, "LINEMULTI"},      {35, "PROFILEDEGREE"}, {36, "CIRCLEHOLLOWNESS"},
    {37, "POLYHOLLOWNESS"}, {38, "FLATNESSRATIO"}, {42, "MEAOBJ"},      {39, "PARALLELANY"},   {40, "PARALLEL3"},
    {41, "VERTICALANY"},  {7, "ELLIPSE2POINT"},
};

// Indexed by the kind itself, so entries must stay in the order of the kind codes; one left out in
// the middle would shift those behind it. Kinds may share a slot: 5, 19 and 20 all give 3.
constexpr int kNamePrefixSlots[ShapeKind::Count] = {
    0, 0, 1,  2,  21, 3,  4,  5,  6,  0,  7,  8,  10, 9,  9,  9,  11, 11, 8,  3,  3, 12,
    12, 19, 13, 22, 0, 18, 18, 18, 24, 5, 5, 4, 23, 14, 15, 16, 17, 20, 25, 26, 0, 0,
};

struct TypeItems
{
    std::uint8_t items[6];
    // The number of valid entries in items. The rest are zero-filled and must not be read as item
    // 0.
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
    // Only the lists that the type id uses are emptied, so typeId must still be the one the
    // geometry was filled under. Bounds, centre and radius keep their values.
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

const char* ShapeKindToName(int kind)
{
    for (const ShapeKindNamePair& pair : kShapeKindNames)
        if (pair.code == kind)
            return pair.name;
    return "NONE";
}

int ShapeKindFromName(std::string_view name)
{
    // The whole name is compared and case counts: "LINE" gives 5, "line" gives None.
    for (const ShapeKindNamePair& pair : kShapeKindNames)
        if (name == pair.name)
            return pair.code;
    return ShapeKind::None;
}

int NamePrefixSlot(int kind)
{
    return kind >= 0 && kind < ShapeKind::Count ? kNamePrefixSlots[kind] : 0;
}

std::pair<const std::uint8_t*, int> GetTypePropertyIds(int typeId)
{
    // A type without items gets the same null pointer and zero count as an id out of range, so
    // callers need only loop up to the count.
    if (typeId < 0 || typeId > 28 || kTypeItems[typeId].count == 0)
        return {nullptr, 0};
    return {kTypeItems[typeId].items, kTypeItems[typeId].count};
}

void MaskLabelItems(std::uint64_t& labelMix, int typeId)
{
    // Type 1 offers items 11 and 8, which makes the mask 0x900; a labelMix of 0xB00 then becomes
    // 0x900. A type without items leaves the mask 0 and clears the whole labelMix.
    const auto [items, count] = GetTypePropertyIds(typeId);
    std::uint64_t mask = 0;
    for (int i = 0; i < count; ++i)
        mask |= std::uint64_t(1) << items[i];
    labelMix &= mask;
}

bool HasLabelItem(int item, std::uint64_t labelMix)
{
    // The range is tested before the shift, because shifting a 64-bit value by a negative count or
    // by 64 and more is undefined.
    return item >= 0 && item < 64 && (labelMix & (std::uint64_t(1) << item)) != 0;
}

bool HasSeveralLabelValues(std::uint64_t labelMix)
{
    if (HasLabelItem(10, labelMix))
        return true;
    int values = 0;
    // Items 9 and 3 together count as two values and give true; items 11 and 9 count as one, since
    // the name is no value.
    for (int item = 1; item <= 22; ++item)
        if (item != kLabelItemName && item != 13 && item != 20 && HasLabelItem(item, labelMix))
            ++values;
    return values >= 2;
}
