/*
 * Turns each table record into a JSON object and back, field by field. Display names are converted
 * between wide text and UTF-8, GUIDs and script code pass as plain strings, and shape kinds travel
 * as names instead of numbers. A reader fills the given record in place and throws at the first
 * bad field, which leaves the record half filled, so the caller has to discard it. References of
 * script objects come back as pointers into the live tables, so those must be filled first and
 * must outlive the objects.
 */
#include "measure/settings/MeasureTableJson.h"

#include "core/TextConversion.h"
#include "measure/objects/ShapeTypes.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

using nlohmann::json;

namespace {

// A name's position is the number kept in Luaobj::valueType, in both directions: "angle" reads as
// 2, and 2 is written as "angle". A name inserted in the middle would shift all later ones against
// the numbers in use.
constexpr const char* kValueTypeNames[] = {"real", "length", "angle", "area", "percent", "bool", "string"};
// Written instead of leaving the key out, because the reader fetches a reference it needs with
// at(), which throws on a missing key.
constexpr const char* kNoReference = "null";

std::string ReadString(const json& j, const char* key)
{
    return j.at(key).get<std::string>();
}

QString ReadText(const json& j, const char* key)
{
    return Utf8ToWide(j.at(key).get_ref<const std::string&>());
}

std::int32_t ReadInt(const json& j, const char* key)
{
    return JsonToInt32(j.at(key));
}

template <typename Record>
std::string GuidOrNull(const Record* record)
{
    return record ? record->guid : std::string(kNoReference);
}

} // namespace

std::int32_t JsonToInt32(const json& j)
{
    if (j.is_boolean())
        return j.get<bool>() ? 1 : 0;
    // Cut toward zero, then clamped: 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
    if (j.is_number_float()) {
        const double value = std::trunc(j.get<double>());
        constexpr double lo = std::numeric_limits<std::int32_t>::min();
        constexpr double hi = std::numeric_limits<std::int32_t>::max();
        // The negated test also catches NaN, which fails both comparisons and ends as the minimum.
        // Casting a double outside the range would be undefined behaviour.
        if (!(value >= lo && value <= hi))
            return value > 0 ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int32_t>::min();
        return std::int32_t(value);
    }
    // The parser stores non-negative integers as unsigned. They keep their low 32 bits instead of
    // being clamped: 4294967295 gives -1, while 4294967295.0 gives 2147483647.
    if (j.is_number_unsigned())
        return std::int32_t(std::uint32_t(j.get<std::uint64_t>()));
    // Integers, and the library's type error for anything else.
    return std::int32_t(j.get<std::int64_t>());
}

int ShapeKindFromJson(const json& j)
{
    return j.is_string() ? ShapeKindFromName(j.get_ref<const std::string&>()) : 0;
}

void MeatypeToJson(json& j, const Meatype& type)
{
    // Made an array explicitly, so that a type without steps is written as [] and not as null,
    // which the reader refuses.
    json steps = json::array();
    for (const std::int32_t step : type.steps)
        steps.push_back(ShapeKindToName(step));
    j = json{{"guid", type.guid}, {"name", WideToUtf8(type.name)}, {"vec", std::move(steps)}};
}

void MeatypeFromJson(const json& j, Meatype& type)
{
    type.guid = ReadString(j, "guid");
    type.name = ReadText(j, "name");
    const json& steps = j.at("vec");
    // The loop below would also run over an object's values or a single number, so the type is
    // checked first. This exception is not one of the JSON library's: a handler has to catch
    // std::exception to cover both.
    if (!steps.is_array())
        throw std::invalid_argument("\"vec\" is not an array");
    type.steps.clear();
    // A step with an unknown name becomes 0 and keeps its place; it does not make the record fail.
    for (const json& step : steps)
        type.steps.push_back(ShapeKindFromJson(step));
}

void ColtypeToJson(json& j, const Coltype& type)
{
    j = json{{"guid", type.guid}, {"name", WideToUtf8(type.name)}};
}

void ColtypeFromJson(const json& j, Coltype& type)
{
    type.guid = ReadString(j, "guid");
    type.name = ReadText(j, "name");
}

void RowtypeToJson(json& j, const Rowtype& type)
{
    j = json{{"guid", type.guid}, {"name", WideToUtf8(type.name)}};
}

void RowtypeFromJson(const json& j, Rowtype& type)
{
    type.guid = ReadString(j, "guid");
    type.name = ReadText(j, "name");
}

void LuaobjToJson(json& j, const Luaobj& object)
{
    // A number beyond the name table is written as "real" instead of indexing past its end.
    const char* valueType = object.valueType < std::size(kValueTypeNames) ? kValueTypeNames[object.valueType]
                                                                          : kValueTypeNames[LuaReal];
    j = json{
        {"guid", object.guid},
        {"e", valueType},
        {"mtype", object.column},
        {"cguid", GuidOrNull(object.columnType)},
        {"draw", ShapeKindToName(object.objectKind)},
        {"mguid", GuidOrNull(object.measurementType)},
        {"rguid", GuidOrNull(object.rowType)},
        {"code", object.code},
    };
}

void LuaobjFromJson(const MeasureTableSet& tables, const json& j, Luaobj& object)
{
    object.guid = ReadString(j, "guid");
    object.column = ReadInt(j, "mtype");
    // Stays in force when "e" is missing, is not a string or names no known type. The other keys
    // read unconditionally here throw when absent.
    object.valueType = LuaReal;
    const auto e = j.find("e");
    if (e != j.end() && e->is_string())
        for (std::size_t i = 0; i < std::size(kValueTypeNames); ++i)
            if (e->get_ref<const std::string&>() == kValueTypeNames[i]) {
                object.valueType = std::uint8_t(i);
                break;
            }
    object.objectKind = ShapeKindFromJson(j.at("draw"));
    // Cleared first because the record may hold earlier references. Kind 42 then sets only the
    // measurement type and kind 0 only the row type; other kinds set neither, and their "mguid"
    // and "rguid" are not even read. An unknown "draw" name gives 0 and so takes the row-type
    // branch.
    object.columnType = nullptr;
    object.measurementType = nullptr;
    object.rowType = nullptr;
    if (object.objectKind == 42)
        object.measurementType = FindByGuid(tables.MeatypeTable, ReadString(j, "mguid"));
    else if (object.objectKind == 0)
        object.rowType = FindByGuid(tables.RowtypeTable, ReadString(j, "rguid"));
    // Independent of the object kind: "cguid" is needed only for column 0.
    if (object.column == 0)
        object.columnType = FindByGuid(tables.ColtypeTable, ReadString(j, "cguid"));
    object.code = ReadString(j, "code");
}

void ColpresetItemToJson(json& j, const ColpresetItem& item)
{
    j = json{{"guid", item.guid}, {"mtype", item.mtype}, {"visible", item.visible}, {"width", item.width}};
}

void ColpresetItemFromJson(const json& j, ColpresetItem& item)
{
    item.mtype = ReadInt(j, "mtype");
    item.width = ReadInt(j, "width");
    item.guid = ReadString(j, "guid");
    // The flag is kept as an integer, so a stored true reads as 1.
    item.visible = ReadInt(j, "visible");
}

void ColpresetToJson(json& j, const Colpreset& preset)
{
    json items = json::array();
    for (const ColpresetItem& item : preset.items) {
        json element;
        ColpresetItemToJson(element, item);
        items.push_back(std::move(element));
    }
    j = json{{"name", WideToUtf8(preset.name)}, {"vec", std::move(items)}};
}

void ColpresetFromJson(const json& j, Colpreset& preset)
{
    preset.name = ReadText(j, "name");
    const json& items = j.at("vec");
    if (!items.is_array())
        throw std::invalid_argument("\"vec\" is not an array");
    preset.items.clear();
    for (const json& element : items) {
        ColpresetItem item;
        ColpresetItemFromJson(element, item);
        preset.items.push_back(std::move(item));
    }
}
