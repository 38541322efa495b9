/*
 * Fills the lists of one details request. The Add methods append at the end, so entries keep the
 * order of the calls, and texts are cut with left() to the room the header sets. None of them
 * looks at the request's flags; testing WantsProperties, WantsPoints or WantsRows is left to the
 * caller.
 */
#include "measure/objects/ShapeDetails.h"

PropertyValues PropertyItem::Values() const
{
    // get_if gives null when the item holds a text, a font or label items, so such an item reads
    // as 0, 0, 0 where std::get would throw.
    if (const auto* values = std::get_if<PropertyValues>(&data))
        return *values;
    return {};
}

void ShapeDetails::AddRow(const QString& name, const QString& value, int kind)
{
    rows.push_back(ResultRow{kind, nullptr, name.left(kRowNameMax), value.left(kRowValueMax)});
}

void ShapeDetails::AddObjectRow(Shape* object, const QString& name, int kind)
{
    rows.push_back(ResultRow{kind, object, name.left(kRowNameMax), QString()});
}

void ShapeDetails::AddProperty(int id, int value)
{
    properties.push_back(PropertyItem{id, PropertyValues{value, 0, 0}});
}

void ShapeDetails::AddProperty3(int id, int value, int second)
{
    properties.push_back(PropertyItem{id, PropertyValues{value, second, 0}});
}

void ShapeDetails::AddProperty4(int id, int value, int second, int third)
{
    properties.push_back(PropertyItem{id, PropertyValues{value, second, third}});
}

void ShapeDetails::AddFont(int id, const LogFontRecord& font)
{
    properties.push_back(PropertyItem{id, font});
}

void ShapeDetails::AddLabelItems(int id, int typeId, std::uint64_t labelMix)
{
    properties.push_back(PropertyItem{id, PropertyLabelItems{typeId, labelMix}});
}

void ShapeDetails::AddPoint(const QString& label, const QPoint& point)
{
    PointItem item;
    item.kind = 0;
    item.label = label.left(kPointLabelMax);
    item.point = point;
    points.push_back(std::move(item));
}

void ShapeDetailsAddText(ShapeDetails* details, int id, const QString& text)
{
    if (details)
        details->properties.push_back(PropertyItem{id, text.left(kPropertyTextMax)});
}
