#pragma once
// The JSON forms of the measurement-table records, one writer and one reader per
// record type. Writers give objects whose keys the library orders by byte value.
// Readers raise the JSON library's exceptions (and std::range_error for text that
// is not UTF-8) on a missing key or a wrong type: whoever parses a whole table
// catches them and drops the table.
//
// Integers are read from a JSON integer, a number with a fraction (cut toward
// zero) or a boolean. A script object names the records it refers to by GUID,
// resolved against the live tables; a reference to nothing is written as the
// four-letter string "null".

#include "measure/objects/MeasureTables.h"

#include <nlohmann/json_fwd.hpp>

void MeatypeToJson(nlohmann::json& j, const Meatype& type);
void MeatypeFromJson(const nlohmann::json& j, Meatype& type);
// Column and row types share one form: {"guid", "name"}. Reading leaves a column
// type's visible flag as it was.
void ColtypeToJson(nlohmann::json& j, const Coltype& type);
void ColtypeFromJson(const nlohmann::json& j, Coltype& type);
void RowtypeToJson(nlohmann::json& j, const Rowtype& type);
void RowtypeFromJson(const nlohmann::json& j, Rowtype& type);
void LuaobjToJson(nlohmann::json& j, const Luaobj& object);
void LuaobjFromJson(const MeasureTableSet& tables, const nlohmann::json& j, Luaobj& object);
void ColpresetItemToJson(nlohmann::json& j, const ColpresetItem& item);
void ColpresetItemFromJson(const nlohmann::json& j, ColpresetItem& item);
void ColpresetToJson(nlohmann::json& j, const Colpreset& preset);
void ColpresetFromJson(const nlohmann::json& j, Colpreset& preset);

// The kind a JSON value names; 0 for a value that is not a known name.
int ShapeKindFromJson(const nlohmann::json& j);
// An int32 in the readers' lenient form (see above); throws for other types.
std::int32_t JsonToInt32(const nlohmann::json& j);
