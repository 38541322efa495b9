#pragma once
// The pattern functions of the measurement scripts' string library (find, match,
// gmatch, gsub), in a matcher of our own. LuaJIT's matcher runs inside one C call,
// where no count hook fires: a pattern that backtracks without end, such as
// string.rep('a*', 30) .. 'b' over sixty a's, would hold the UI thread for good.
// Ours gives the state's count hook its turn every few thousand steps, as the
// interpreter does between instructions, so the time limit of a run stops a
// pattern as it stops a loop. Its recursion is bounded ("pattern too complex") and
// a plain search takes linear time. Patterns, captures and replacements mean what
// they mean in LuaJIT.

struct lua_State;

// Replaces find, match, gmatch and gsub in the string table of `L`, which must
// have its string library open. Strings' methods use the same table.
void ReplacePatternFunctions(lua_State* L);
