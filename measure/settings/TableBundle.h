#pragma once
// The table bundle (".jmt"): the five measurement-table files and a column layout
// of the measurement list in one file, to move a measurement setup between
// installations. The 16-byte bundle id, then one compact JSON object.

#include "measure/objects/MeasureTables.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <cstdint>
#include <vector>

struct TableBundle
{
    std::vector<std::uint8_t> meatype;   // a whole ".joj" file
    std::vector<std::uint8_t> coltype;   // ".jco"
    std::vector<std::uint8_t> rowtype;   // ".jro", statistic rows included
    std::vector<std::uint8_t> luaobj;    // ".jlu"
    std::vector<std::uint8_t> colpreset; // ".jct"
    std::vector<std::uint32_t> width;    // 128 column widths
    std::vector<std::int32_t> visible;   // 128 visible flags
    std::vector<std::uint32_t> order;    // 128 kinds; a user column as position | bit 31
};

// Byte vectors as arrays of numbers 0-255. Reading needs all eight keys and
// raises the JSON library's exceptions otherwise.
void TableBundleToJson(nlohmann::json& j, const TableBundle& bundle);
void TableBundleFromJson(const nlohmann::json& j, TableBundle& bundle);

// Writes the current tables and the given layout; false when the file could not
// be written (nothing is reported to the user).
bool ExportTableBundle(const MeasureTableSet& tables, const MeasureColumnTable& layout, const QString& path);
// Reads a bundle and, when it is whole, replaces the five tables with their files
// and applies its layout to `columns`. A bundle that cannot be read, with a layout
// array of another length than 128, or with a table that does not parse changes
// nothing. False when nothing changed.
bool ImportTableBundle(MeasureTableSet& tables, const QString& path, MeasureColumnTable& columns);
