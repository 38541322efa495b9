// The script cells of one object: the results of the script definitions written
// for its kind, cached by column key until its geometry changes.

#include "measure/objects/ShapeScripts.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureRows.h"
#include "measure/objects/MeasureScript.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/ScriptDefinitions.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/Shape.h"

namespace {

QString ScriptNotAvailable()
{
    return parlo_string(QStringLiteral("ids_na"));
}

// Leaves `out` alone when nothing is cached, which FormatObjectScriptCell needs in order to go on
// to the definitions with an untouched text.
bool CopyCachedScriptText(const Shape& shape, int key, QString& out)
{
    const QString* text = CachedScriptText(shape, key);
    if (!text)
        return false;
    out = *text;
    return true;
}

// A single-object script of this kind for the column.
bool IsObjectScriptFor(const Luaobj& definition, int kind, int key)
{
    return !definition.measurementType && definition.objectKind == kind && ScriptDefMatchesColumn(definition, key);
}

} // namespace

// True means that the script was run, not that it gave a usable value: whatever result comes back
// is stored as text and as value, replacing an earlier entry of the key.
bool RunObjectScript(Shape& shape, const Luaobj& definition, int key)
{
    if (!shape.finished)
        return false;
    const ScriptResult result = RunMeasureScript({&shape}, definition.code);
    // Taken only after the run, because the index operator inserts an empty entry for a new key,
    // and a lookup would already count that as cached.
    ResultCacheEntry& entry = shape.resultCache[key];
    FormatScriptResult(entry.text, definition, result);
    entry.value = ScriptResultValue(result);
    return true;
}

// The pointer leads into the object's cache and holds only as long as the entry stays there; a
// caller that needs the text longer copies it, as CopyCachedScriptText does.
const QString* CachedScriptText(const Shape& shape, int key)
{
    const auto cached = shape.resultCache.find(key);
    return cached == shape.resultCache.end() ? nullptr : &cached->second.text;
}

bool CachedScriptNumber(const Shape& shape, int key, double& out)
{
    const auto cached = shape.resultCache.find(key);
    // An entry whose value is not a double counts as absent here, though CachedScriptText still
    // finds its text.
    if (cached == shape.resultCache.end() || !std::holds_alternative<double>(cached->second.value))
        return false;
    out = std::get<double>(cached->second.value);
    return true;
}

bool FormatObjectScriptCell(Shape& shape, int key, QString& out, bool useCache)
{
    // Without definitions there are no script cells, whatever was cached.
    if (!shape.Context().tables.LuaobjTable)
        return false;
    if (useCache && CopyCachedScriptText(shape, key, out))
        return true;
    for (const Luaobj& definition : *shape.Context().tables.LuaobjTable) {
        if (!IsObjectScriptFor(definition, shape.GetKind(), key))
            continue;
        // The first matching definition settles the cell; later ones are not tried, even when this
        // one cannot be run. The text comes back through the cache, so both calls must use the
        // same key.
        if (!RunObjectScript(shape, definition, key) || !CopyCachedScriptText(shape, key, out))
            out = ScriptNotAvailable();
        return true;
    }
    return false;
}

bool EvaluateObjectScriptCell(Shape& shape, double& out, int key, bool useCache)
{
    if (!shape.Context().tables.LuaobjTable)
        return false;
    // A cached result that is no number does not end the search: the definitions below are then
    // run afresh.
    if (useCache && CachedScriptNumber(shape, key, out))
        return true;
    // The first definition that evaluates serves the number.
    for (const Luaobj& definition : *shape.Context().tables.LuaobjTable)
        if (IsObjectScriptFor(definition, shape.GetKind(), key) && RunObjectScript(shape, definition, key))
            return CachedScriptNumber(shape, key, out);
    return false;
}

void AddScriptRows(Shape& shape, ShapeDetails* details, bool useCache)
{
    // Tested before the loop, so details that want no rows cost no script run.
    if (!details || !details->WantsRows() || !shape.Context().tables.LuaobjTable)
        return;
    for (const Luaobj& definition : *shape.Context().tables.LuaobjTable) {
        const int key = ScriptColumnKey(definition);
        // Filters by kind but not by column, since every column of the kind gets its row; a
        // definition with the key 0 gets none.
        if (definition.measurementType || key == 0 || definition.objectKind != shape.GetKind())
            continue;
        QString value;
        if (shape.finished) {
            auto cached = shape.resultCache.find(key);
            // The iterator has to be fetched again after a run, because the entry may not have
            // existed when it was first looked up.
            if (!useCache || cached == shape.resultCache.end()) {
                if (RunObjectScript(shape, definition, key))
                    cached = shape.resultCache.find(key);
                else
                    cached = shape.resultCache.end();
            }
            if (cached != shape.resultCache.end())
                value = cached->second.text;
            else
                value = ScriptNotAvailable();
        } else {
            value = ScriptNotAvailable();
        }
        details->AddRow(LuaObjectDisplayName(definition), value, RowKind::Script);
    }
}
