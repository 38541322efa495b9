// The scripts' pattern functions against LuaJIT's own: the same answers (or an
// error where LuaJIT's gives one) over a table of patterns that walks every item
// of the pattern language.

#include "measure/objects/ScriptPatterns.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

namespace {

// Lets a unique_ptr own a Lua state, so that it is closed on every way out of a test, a failed
// assertion included.
struct StateCloser
{
    void operator()(lua_State* L) const { lua_close(L); }
};
using State = std::unique_ptr<lua_State, StateCloser>;

// The two kinds of state differ in nothing but the replacement. It has to come after
// luaL_openlibs, which installs the standard string functions and would otherwise put them back
// over the new ones.
State NewState(bool ours)
{
    State state(luaL_newstate());
    luaL_openlibs(state.get());
    if (ours)
        ReplacePatternFunctions(state.get());
    return state;
}

// The values of an expression as text ("error" when it raised one).
std::string Evaluate(lua_State* L, const std::string& expression)
{
    // The expression runs inside pcall, so a raised error becomes the word 'error' whatever its
    // message. Results are counted with select('#'), which keeps nils, and carry their type, so
    // the number 1 and the text '1' differ: finding 'l' in 'hello' from -2 gives
    // "number:4,number:4". The helper each runs an iterator to its end and joins the first two
    // values of each round.
    const std::string chunk = R"(
        local function show(ok, ...)
            if not ok then return 'error' end
            local parts = {}
            for i = 1, select('#', ...) do parts[i] = type((select(i, ...))) .. ':' .. tostring((select(i, ...))) end
            return table.concat(parts, ',')
        end
        local function each(f, s, v)
            local parts = {}
            for a, b in f, s, v do parts[#parts + 1] = tostring(a) .. '/' .. tostring(b) end
            return table.concat(parts, ' ')
        end
        return show(pcall(function() return )" + expression + R"( end)))";
    // Reached when the chunk does not compile or fails outside the inner pcall; the text differs
    // from 'error', so a mistyped case is not taken for a pattern that was refused.
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "case") != 0 || lua_pcall(L, 0, 1, 0) != 0)
        return "broken case: " + std::string(lua_tostring(L, -1));
    // Copied before the pop, because Lua may collect the string once it is off the stack. The pop
    // leaves the stack as it was, since one state serves all the cases.
    std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return text;
}

TEST(ScriptPatternsTest, PatternsMeanWhatLuaJitMakesOfThem)
{
    // Expected answers are not written down, as the stock functions supply them, so a new case is
    // just one more line. Backslashes are doubled to reach Lua as its own escapes: '\\0' here is a
    // zero byte there. The last case nests 40 captures, more than the 32 that Lua allows by
    // default.
    const char* const cases[] = {
        // Plain searches, start positions and anchors.
        "string.find('hello world', 'o w')",
        "string.find('hello', 'l', -2)",
        "string.find('hello', 'l', 10)",
        "string.find('hello', '', 10)",
        "string.find('hello', '', -10)",
        "string.find('a.b', '.', 1, true)",
        "string.find('a+b', '+', 1, true)",
        "string.find('', '')",
        "string.find('abc', '^b')",
        "string.find('abc', '^a')",
        "string.find('abc', 'c$')",
        "string.find('a$c', 'a$c')",
        "string.find(12345, 34)",
        // Classes, sets and their complements.
        "string.match('Ab1 ,\\t\\0x', '%a+')",
        "string.match('ab12', '%d+')",
        "string.match('  x', '%S')",
        "string.match('x\\1y', '%c')",
        "string.match('a, b', '%p')",
        "string.match('ab_c1', '[%w_]+')",
        "string.match('DEADbeefxyz', '%x+')",
        "string.match('abcDEF', '%u+')",
        "string.match('abcDEF', '%l+')",
        "string.match('a b', '%g+')",
        "string.match('a\\0b', '%z')",
        "string.match('a\\0b', '%Z+')",
        "string.match('x-y', '[a-z]%-[a-z]')",
        "string.match('abc]', '[]]')",
        "string.match(']abc', '[^]]+')",
        "string.match('b-', '[a-]+')",
        "string.match('%x', '%%x')",
        "string.match('\\200\\201', '[\\128-\\255]+')",
        // Quantifiers.
        "string.match('aaab', 'a*')",
        "string.match('aaab', 'a-b')",
        "string.match('b', 'a+b')",
        "string.match('ab', 'a?b')",
        "string.match('b', 'a?b')",
        "string.match('<<a>>', '<(.-)>')",
        "string.match('<<a>>', '<(.*)>')",
        // Captures, positions, back references, balances and frontiers.
        "string.match('key = value', '(%w+)%s*=%s*(%w+)')",
        "string.find('key = value', '(%w+)%s*=%s*(%w+)')",
        "string.match('hello', '()ll()')",
        "string.match('abcabc', '(abc)%1')",
        "string.match('x = \"a\" y', '([\"\\'])(.-)%1')",
        "string.match('f(a(b)c) d', '%b()')",
        "string.match('THE (quick) fox', '%f[%a]%a+')",
        "string.match('THE (quick) fox', '%f[%l]%a+')",
        "string.find('abc', '%f[%z]')",
        "string.match('abc', '((a)(b))')",
        // gmatch: every match, empty matches, a leading '^' as a character.
        "each(string.gmatch('one two  three', '%a+'))",
        "each(string.gmatch('k1=v1, k2=v2', '(%w+)=(%w+)'))",
        "each(string.gmatch('abc', ''))",
        "each(string.gmatch('abc', 'x*'))",
        "each(string.gmatch('^a^a', '^a'))",
        "each(('a1b2'):gmatch('%d'))",
        // gsub: texts, captures, tables, functions, limits and anchors.
        "string.gsub('hello world', 'o', '0')",
        "string.gsub('hello world', '(%w+)', '<%1>')",
        "string.gsub('hello', '', '-')",
        "string.gsub('abc', '%w', '%0%0')",
        "string.gsub('abc', '%w', '%%')",
        "string.gsub('abc', 'b', '%x')",
        "string.gsub('a b c', '%a', 'x', 2)",
        "string.gsub('aaa', '^a', 'b')",
        "string.gsub('$name and $age', '%$(%w+)', {name = 'Ann', age = 5})",
        "string.gsub('a b', '%a', {a = false})",
        "string.gsub('a b', '%a', function(c) return c:upper() end)",
        "string.gsub('a b', '%a', function(c) if c == 'a' then return nil end return 1.5 end)",
        "string.gsub('a b', '(%a)()', function(c, p) return c .. p end)",
        "string.gsub('abc', 'b', 7)",
        // Errors.
        "string.find('a', '%')",
        "string.find('a', '[a')",
        "string.find('a', '[')",
        "string.find('a', '(a')",
        "string.find('a', 'a)')",
        "string.find('a', '%1')",
        "string.find('a', '(a)%2')",
        "string.find('a', '%b')",
        "string.find('a', '%fa')",
        "string.gsub('a', 'a', '%2')",
        "string.gsub('a', 'a', true)",
        "string.gsub('a', 'a', {a = {}})",
        "string.find('a', string.rep('(', 40) .. 'a' .. string.rep(')', 40))",
    };
    // Both states live through the whole table, so a case must be a plain expression that leaves
    // no globals or changed library functions behind for the next one.
    const State stock = NewState(false);
    const State ours = NewState(true);
    for (const char* expression : cases)
        EXPECT_EQ(Evaluate(ours.get(), expression), Evaluate(stock.get(), expression)) << expression;
}

TEST(ScriptPatternsTest, DeepPatternsEndWithAnError)
{
    // Each level of the matcher is a frame on the C stack: a pattern of a thousand
    // optional items is refused instead of going a thousand frames deep.
    const State ours = NewState(true);
    // Here the expected result is spelled out instead of being taken from a stock state, because
    // the depth limit belongs to the replaced functions.
    EXPECT_EQ(Evaluate(ours.get(), "string.find(string.rep('a', 1000), string.rep('a?', 1000))"), "error");
    // The inner pcall catches the error and select(2, ...) passes on its message as an ordinary
    // value; otherwise Evaluate would reduce it to 'error' and hide the reason.
    const std::string message = Evaluate(
        ours.get(), "select(2, pcall(string.find, string.rep('a', 1000), string.rep('a?', 1000)))");
    // Searched for rather than compared, since Evaluate puts the type in front of the message.
    EXPECT_NE(message.find("pattern too complex"), std::string::npos) << message;
}

} // namespace
