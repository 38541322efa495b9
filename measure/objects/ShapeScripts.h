#pragma once
// The script cells of one object: the results of the script definitions written
// for its kind, cached in the object by column key until its geometry changes.

#include <QString>

class Shape;
struct Luaobj;
struct ShapeDetails;

// Runs a script definition for the finished object and caches its text and value
// under the column key; false (nothing run) while it is being drawn.
bool RunObjectScript(Shape& shape, const Luaobj& definition, int key);
// The cached script result of a column key: its text (null when absent), and its
// value when that is a number.
const QString* CachedScriptText(const Shape& shape, int key);
bool CachedScriptNumber(const Shape& shape, int key, double& out);
// The script cell of a column key: the cached text with `useCache`, else the
// first matching definition's result, "ids_na" when it cannot be run. False, and
// `out` untouched, when no definition is for this kind and column.
bool FormatObjectScriptCell(Shape& shape, int key, QString& out, bool useCache);
// The script number of a column key: the cached number with `useCache`, else that
// of the first matching definition that evaluates. False when there is none or
// the result is no number.
bool EvaluateObjectScriptCell(Shape& shape, double& out, int key, bool useCache);
// One row per script definition for the object's kind, when the details ask for
// rows: its cached or fresh text, "ids_na" while the object is being drawn.
void AddScriptRows(Shape& shape, ShapeDetails* details, bool useCache);
