/*
 * Maps a script definition to the measurement column it fills and to the title shown for its row.
 * In every case a user column attached to the definition comes first, and the built-in column kind
 * counts only without one.
 */
#include "measure/objects/ScriptDefinitions.h"

#include "libs/parlo/parlo.h"

#include <iterator>

int ScriptColumnKey(const Luaobj& definition)
{
    return definition.columnType ? definition.columnType->kind : definition.column;
}

bool ScriptDefMatchesColumn(const Luaobj& definition, int key)
{
    // Key 6 is met by a definition of column 6 without a user column, key 200 only by one whose
    // user column has kind 200.
    constexpr int kLastBuiltInKey = 128;
    if (key <= kLastBuiltInKey)
        return !definition.columnType && definition.column == key;
    return definition.columnType && definition.columnType->kind == key;
}

QString ColumnKindName(int kind)
{
    static const char* const kKeys[] = {
        "ids_index",    "ids_name",       "ids_sheet2",        "ids_sheet3",    "ids_sheet4",
        "ids_sheet5",   "ids_angle",      "ids_sheet7",        "ids_sheet8",    "ids_sheet9",
        "ids_width",    "ids_height",     "ids_ecce",          "ids_avgang",    "ids_avglength",
        "ids_starddev", "ids_radius",     "ids_hollowness",    "ids_pdegree",   "ids_fratio",
        "ids_perimeter", "ids_ttllength", "ids_segts",         "ids_edges",     "ids_meanintensity",
        "ids_type",
    };
    if (kind < 0 || kind >= int(std::size(kKeys)))
        return QString();
    return QLatin1String(kKeys[kind]);
}

QString LuaObjectDisplayName(const Luaobj& definition)
{
    if (definition.columnType)
        return definition.columnType->name;
    // A kind outside the table, such as 26, yields an empty key and so an empty title.
    const QString key = ColumnKindName(definition.column);
    return key.isEmpty() ? QString() : parlo_string(key);
}
