#pragma once
// The user's script-defined values as the objects read them: each script object
// (LuaobjTable) belongs to one column of the measurement list and to one object
// kind (or to a measurement type, or to a row type). While the table is absent
// there are no script values.

#include "measure/objects/MeasureTables.h"

#include <QString>

// The column key of a definition: its user column's key, else its column kind;
// 0 when it has neither.
int ScriptColumnKey(const Luaobj& definition);

// Whether a definition fills the column of a key: keys up to 128 are built-in
// column kinds (for definitions without a user column), larger ones the kinds of
// user columns.
bool ScriptDefMatchesColumn(const Luaobj& definition, int key);

// The translation key of a built-in column kind 0-25 ("ids_index", "ids_name",
// ...); empty for other kinds.
QString ColumnKindName(int kind);

// The row name of a definition: its user column's name, else the translated title
// of its column kind.
QString LuaObjectDisplayName(const Luaobj& definition);
