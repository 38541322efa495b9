#pragma once
// Running the user's measurement scripts. Each run gets a fresh LuaJIT state with
// only the base (without file loading or finalizers), string (with patterns the
// time limit reaches), table, math and bit libraries and text chunks only, bounded
// in time and memory; it runs the chunk once so that it defines its functions,
// then calls main(objects, info) with one table per object. Only this module, its
// pattern functions (ScriptPatterns.cpp) and the object tables (ShapeLua.cpp) see
// the Lua headers.

#include "measure/objects/ShapeTypes.h"

#include <QByteArray>

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

class Shape;

// A script's result: nothing, a truth value, a number or narrow text (in the
// locale's character set).
using ScriptResult = std::variant<std::monostate, bool, double, QByteArray>;

// A result as a measurement row holds it, its text read in the locale's character
// set.
ResultValue ScriptResultValue(const ScriptResult& result);

// Runs `code` over the objects (at least one; the first one's layer set gives the
// resolution). Load errors, objects that cannot be described and results of other
// types give nothing; an error with a message gives that message as text; a run
// that takes too long is stopped and gives the text "script stopped", one that
// wants more memory than its allowance kScriptMemoryText.
ScriptResult RunMeasureScript(const std::vector<Shape*>& objects, const std::string& code);

// How long one run may take before it is stopped, in milliseconds.
inline constexpr int kMeasureScriptTimeLimitMs = 2000;
// The text result of a stopped run.
inline constexpr char kScriptStoppedText[] = "script stopped";
// The memory one run may hold, in bytes, and the text result of a run that
// wanted more.
inline constexpr std::size_t kMeasureScriptMemoryLimit = std::size_t(64) << 20;
inline constexpr char kScriptMemoryText[] = "script stopped: not enough memory";
// The load error of a chunk of bytecode: scripts are text.
inline constexpr char kScriptBinaryText[] = "binary chunks are not accepted";

// Checks a script before it is stored: loads it whole in a fresh state without
// libraries and runs its top level once (the interpreter alone, bounded as the real
// runs are). True when both pass, or when no state can be made; otherwise
// `message` gets the interpreter's error text (empty when the error had none).
bool TestMeasureScript(const std::string& code, QByteArray& message);

