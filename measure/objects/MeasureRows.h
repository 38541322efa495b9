#pragma once
// The rows of the measurement table: fixed-size formatted rows for the exports,
// the cell texts of the measurement list, the texts of script results, the export
// column filter, the display names of object groups and the CSV log's lines. The
// row sequence and the column statistics of a layer are CLayer's (Layer.h).

#include "measure/objects/MeasureScript.h"
#include "measure/objects/ShapeTypes.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <variant>
#include <vector>

class CLayer;
class Shape;
struct Luaobj;
struct LayerSet;
struct MeasureColumnTable;
struct ShapeGroup;

inline constexpr int kMeasureCellChars = 128;
inline constexpr int kMeasureValueListChars = 1024;

// One formatted row, zero-filled before use: a cell per column slot, each ending
// in a zero, and the segment lengths of a polygon-like object, ";"-separated.
struct MeasureRow
{
    char16_t cells[128][kMeasureCellChars];
    char16_t values[kMeasureValueListChars];
};
static_assert(sizeof(MeasureRow) == (128 * kMeasureCellChars + kMeasureValueListChars) * sizeof(char16_t));

// Rows kept in one contiguous block, and whether their lengths are calibrated.
struct MeasureRowTable
{
    std::vector<MeasureRow> rows;
    bool calibrated = false;
};

// A cell's text, cut to 127 units and ended; and back.
void SetMeasureCell(char16_t* cell, const QString& text);
QString MeasureCellText(const char16_t* cell);

// One entry of a layer's row sequence: an object or a typed group.
struct MeasureRowItem
{
    Shape* shape = nullptr;
    const ShapeGroup* group = nullptr;
};

// Zeroes the row and fills the cells of the shown slots for the object at row
// `rowIndex`; always true.
bool FormatMeasureRow(Shape* shape, int rowIndex, MeasureRow& row);
// The rows of every layer of the set in order, then the calibrated flag.
void LayerSetBuildResultRows(LayerSet* set, MeasureRowTable& table);
// The set is calibrated: resolution above DBL_EPSILON and a unit factor above 0.
bool LayerSetIsCalibrated(const LayerSet* set);

// The value of a column kind that the measurement list shows for an object: the
// built-in formatter where the kind has one and its condition holds, else the
// object's script cell. False with an empty text when there is neither.
bool FormatListCell(Shape* shape, int kind, QString& out);
// The cell of any row of the list: object, group or statistic/user row (row
// numbers from 0; `items` is the layer's row sequence).
QString MeasureListCellText(CLayer* layer, const std::vector<MeasureRowItem>& items, int row, int kind);
// The list row of the layer's object at `index` when it has a row of its own, -1
// otherwise.
int MeasureListRowOfShape(const CLayer* layer, int index);

// The text of a script result: text as it is, a number with the value format
// (times the angle factor for results declared as angles), "ids_true" or
// "ids_false", and "ids_typemis" for anything else.
void FormatScriptResult(QString& out, const Luaobj& definition, const ScriptResult& result);
void FormatScriptResultCell(char16_t* cell, const Luaobj& definition, const ScriptResult& result);

// Script cells of objects and groups (FormatObjectScriptCell and
// EvaluateObjectScriptCell for an object). A group script runs over the members
// of a complete group in order; its cell is the cached text with `useCache`, else
// the first definition of the group's measurement type for the column, "ids_na"
// when it cannot run. False and nothing written when no definition matches.
bool FormatScriptCell(Shape* shape, int kind, QString& out, bool useCache);
bool EvaluateScriptCell(Shape* shape, int kind, bool useCache, double& value);
bool FormatGroupScriptCell(int kind, QString& out, const ShapeGroup& group, bool useCache);
// The number of the first matching definition only.
bool EvaluateGroupScriptCell(int kind, const ShapeGroup& group, bool useCache, double& value);
// Runs a group script when the group is complete and has members, caching its
// text and value in the group under the key; false otherwise.
bool EvaluateLuaObject(const ShapeGroup& group, const Luaobj& definition, int key);
// The group's cached number or text of a key; false when absent (or no number).
bool GetGroupScriptNumber(int key, double& out, const ShapeGroup& group);
bool CopyGroupScriptText(int key, QString& out, const ShapeGroup& group);
// Empties the script results of every object and group of every layer set (the
// definitions changed) and redraws the measurement list.
void ClearScriptCaches();

// A copy of the layout with every slot from 1 on hidden that no row of the table
// fills.
void PrepareExportColumns(MeasureColumnTable& out, const MeasureColumnTable& layout, const MeasureRowTable& table);

// The group's own name, else its definition's name with its number among the
// layer's groups of that definition ("Gap1"); false and `out` untouched for an
// unnamed group of no definition.
bool ShapeGroupGetDisplayName(const ShapeGroup& group, QString& out);

// A CSV cell: enclosed in double quotes, inner ones doubled, when it holds a comma,
// a double quote, CR or LF.
QString CsvCell(const QString& text);
// Appends one line per object to the log file: the shown columns of the object's
// layout without the row number and name, CR LF after each; UTF-8 or the
// locale's character set. False when a write fails.
bool WriteShapeRowsCsv(std::FILE* file, bool utf8, const std::vector<Shape*>& shapes);

// Appends the objects' rows to the log file at `path` (nothing without one), starting a
// new file with the UTF-8 mark when ("Settings", "CSVUTF8") is set and keeping
// an existing file's encoding; every failure shows the last error's box.
void AppendShapesToCsvLog(const QString& path, const std::vector<Shape*>& shapes);
