#include "measure/objects/MeasureScript.h"

#include "measure/objects/LayerSet.h"
#include "measure/objects/ScriptPatterns.h"
#include "measure/objects/Shape.h"
#include "measure/units/LengthUnitTable.h"

#include <lua.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// The watch over the run in progress of a state; the state's registry holds it
// under the address of kWatchKey.
struct RunWatch
{
    std::chrono::steady_clock::time_point deadline;
    bool stopped = false;
};
const char kWatchKey = 0;

RunWatch* WatchOf(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kWatchKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* watch = static_cast<RunWatch*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return watch;
}

void SetWatchOf(lua_State* L, RunWatch* watch)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kWatchKey));
    if (watch)
        lua_pushlightuserdata(L, watch);
    else
        lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Instructions between two looks at the clock.
constexpr int kHookInterval = 10000;

void CountHook(lua_State* L, lua_Debug*)
{
    RunWatch* watch = WatchOf(L);
    if (!watch || std::chrono::steady_clock::now() < watch->deadline)
        return;
    watch->stopped = true;
    // Once stopped, stay stopped: a script that catches the error with pcall meets
    // it again at its very next instruction.
    watch->deadline = std::chrono::steady_clock::time_point::min();
    lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    luaL_error(L, "%s", kScriptStoppedText);
}

// While alive, the count hook stops the run of `L` once the time limit has passed;
// the watch of an enclosing run comes back at the end.
class TimedRun
{
public:
    explicit TimedRun(lua_State* L) : m_state(L), m_outer(WatchOf(L))
    {
        SetWatchOf(L, &m_watch);
        m_watch.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMeasureScriptTimeLimitMs);
        lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookInterval);
    }
    ~TimedRun() { SetWatchOf(m_state, m_outer); }
    TimedRun(const TimedRun&) = delete;
    TimedRun& operator=(const TimedRun&) = delete;

    const RunWatch& Watch() const { return m_watch; }

private:
    RunWatch m_watch;
    lua_State* m_state;
    RunWatch* m_outer;
};

// Count hooks fire only in interpreted code, so the compiler stays off for the
// whole run; the jit library that could switch it back on is never opened.
void KeepInterpreted(lua_State* L)
{
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
}

// The memory one state may hold. Every allocation of the state passes through
// here, so a script that builds ever larger strings or tables meets an error
// instead of taking the machine's memory.
struct MemoryAllowance
{
    std::size_t used = 0;
    std::size_t limit = kMeasureScriptMemoryLimit;
    bool exceeded = false;
};

void* LimitedAlloc(void* context, void* block, std::size_t oldSize, std::size_t newSize)
{
    auto& allowance = *static_cast<MemoryAllowance*>(context);
    // Without a block, the old size is a type tag, not a size.
    const std::size_t old = block ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        allowance.used -= old;
        return nullptr;
    }
    if (newSize > old && allowance.used - old + newSize > allowance.limit) {
        allowance.exceeded = true;
        return nullptr;
    }
    void* grown = std::realloc(block, newSize);
    if (grown)
        allowance.used = allowance.used - old + newSize;
    return grown;
}

// Loads a chunk of text only: the interpreter does not check bytecode, so a
// crafted binary chunk could reach past the sandbox. A binary chunk gets a
// message that says so (the interpreter's own only speaks of a wrong mode).
int LoadTextChunk(lua_State* L, const char* text, std::size_t length, const char* name)
{
    if (length > 0 && text[0] == LUA_SIGNATURE[0]) {
        lua_pushstring(L, kScriptBinaryText);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbufferx(L, text, length, name, "t");
}

// load and loadstring of a string, as text only.
int LoadText(lua_State* L)
{
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* name = luaL_optstring(L, 2, text);
    if (LoadTextChunk(L, text, length, name) == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// collectgarbage with the options that collect or count. A collection runs no
// script code, since no finalizer can be made; stopping or tuning the collector is
// refused, so that every run's memory is collected as its allowance expects.
int CollectGarbage(lua_State* L)
{
    const char* option = luaL_optstring(L, 1, "collect");
    bool allowed = false;
    for (const char* name : {"collect", "count", "step"})
        allowed = allowed || std::strcmp(option, name) == 0;
    if (!allowed)
        return luaL_error(L, "collectgarbage('%s') is not available to measurement scripts", option);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// The libraries a measurement needs and nothing that reaches files, processes,
// other libraries, the debugger or the compiler: scripts travel between users
// as files.
//
// Nothing in them may run where the time limit cannot stop it. LuaJIT runs
// finalizers with the hooks off, during a collection or when the state closes,
// so a looping __gc would hold the program for good: newproxy, the one way to a
// value with a finalizer here (tables' __gc means nothing to LuaJIT), is gone.
// The pattern functions are our own, which the time limit reaches.
void OpenSandbox(lua_State* L)
{
    const struct
    {
        const char* name;
        lua_CFunction open;
    } libraries[] = {
        {"", luaopen_base}, {LUA_STRLIBNAME, luaopen_string}, {LUA_TABLIBNAME, luaopen_table},
        {LUA_MATHLIBNAME, luaopen_math}, {LUA_BITLIBNAME, luaopen_bit},
    };
    for (const auto& library : libraries) {
        lua_pushcfunction(L, library.open);
        lua_pushstring(L, library.name);
        lua_call(L, 1, 0);
    }
    for (const char* name : {"dofile", "loadfile", "module", "require", "newproxy"}) {
        lua_pushnil(L);
        lua_setfield(L, LUA_GLOBALSINDEX, name);
    }
    for (const char* name : {"load", "loadstring"}) {
        lua_pushcfunction(L, LoadText);
        lua_setfield(L, LUA_GLOBALSINDEX, name);
    }
    lua_getfield(L, LUA_GLOBALSINDEX, "collectgarbage");
    lua_pushcclosure(L, CollectGarbage, 1);
    lua_setfield(L, LUA_GLOBALSINDEX, "collectgarbage");
    ReplacePatternFunctions(L);
}

// A fresh state whose allocations count against the allowance.
lua_State* NewLimitedState(MemoryAllowance& allowance)
{
    return lua_newstate(LimitedAlloc, &allowance);
}

double CurrentUnitRatio()
{
    if (CurrentLengthUnit < 0 || CurrentLengthUnit >= kLengthUnitSlots)
        return -1.0;
    return LengthUnitTable[std::size_t(CurrentLengthUnit)].factor;
}

QByteArray CurrentUnitAbbreviation()
{
    if (CurrentLengthUnit < 0 || CurrentLengthUnit >= kLengthUnitSlots)
        return QByteArray();
    return LengthUnitTable[std::size_t(CurrentLengthUnit)].abbreviation.toLocal8Bit();
}

void PushInfo(lua_State* L, const Shape& first)
{
    lua_createtable(L, 0, 3);
    const QByteArray abbreviation = CurrentUnitAbbreviation();
    lua_pushlstring(L, abbreviation.constData(), std::size_t(abbreviation.size()));
    lua_setfield(L, -2, "unitabbr");
    lua_pushnumber(L, CurrentUnitRatio());
    lua_setfield(L, -2, "unitratio");
    const LayerSet* set = first.Set();
    lua_pushnumber(L, set ? set->resolution : 0.0);
    lua_setfield(L, -2, "resolution");
}

ScriptResult ErrorResult(lua_State* L, const RunWatch& watch, const MemoryAllowance& allowance)
{
    if (watch.stopped)
        return QByteArray(kScriptStoppedText);
    if (allowance.exceeded)
        return QByteArray(kScriptMemoryText);
    std::size_t length = 0;
    const char* message = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
    if (!message || length == 0)
        return {};
    return QByteArray(message, qsizetype(length));
}

ScriptResult TakeResult(lua_State* L)
{
    if (lua_type(L, -1) == LUA_TBOOLEAN)
        return lua_toboolean(L, -1) != 0;
    if (lua_isnumber(L, -1))
        return double(lua_tonumber(L, -1));
    if (lua_isstring(L, -1)) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        return QByteArray(text, qsizetype(length));
    }
    return {};
}

struct StateCloser
{
    void operator()(lua_State* L) const { lua_close(L); }
};

} // namespace

ScriptResult RunMeasureScript(const std::vector<Shape*>& objects, const std::string& code)
{
    if (objects.empty() || !objects.front())
        return {};
    MemoryAllowance allowance;
    std::unique_ptr<lua_State, StateCloser> state(NewLimitedState(allowance));
    lua_State* L = state.get();
    if (!L)
        return {};
    KeepInterpreted(L);
    OpenSandbox(L);

    const TimedRun run(L);
    const RunWatch& watch = run.Watch();

    // The whole length: a chunk may hold zero bytes. Text only.
    if (LoadTextChunk(L, code.data(), code.size(), code.c_str()) != 0)
        return {};
    if (lua_pcall(L, 0, 0, 0) != 0) {
        if (watch.stopped || allowance.exceeded)
            return ErrorResult(L, watch, allowance);
        return {};
    }

    lua_getfield(L, LUA_GLOBALSINDEX, "main");
    lua_createtable(L, int(objects.size()), 0);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i] || !objects[i]->PushLua(L))
            return {};
        lua_rawseti(L, -2, int(i + 1));
    }
    PushInfo(L, *objects.front());
    if (lua_pcall(L, 2, 1, 0) != 0)
        return ErrorResult(L, watch, allowance);
    return TakeResult(L);
}

bool TestMeasureScript(const std::string& code, QByteArray& message)
{
    message.clear();
    MemoryAllowance allowance;
    std::unique_ptr<lua_State, StateCloser> state(NewLimitedState(allowance));
    lua_State* L = state.get();
    if (!L)
        return true;
    KeepInterpreted(L);

    const TimedRun run(L);

    // The whole length, so that what is checked is what is stored.
    if (LoadTextChunk(L, code.data(), code.size(), code.c_str()) == 0 &&
        lua_pcall(L, 0, LUA_MULTRET, 0) == 0)
        return true;
    if (allowance.exceeded) {
        message = kScriptMemoryText;
        return false;
    }
    std::size_t length = 0;
    const char* text = lua_isstring(L, -1) ? lua_tolstring(L, -1, &length) : nullptr;
    if (text)
        message = QByteArray(text, qsizetype(length));
    return false;
}

ResultValue ScriptResultValue(const ScriptResult& result)
{
    if (const auto* truth = std::get_if<bool>(&result))
        return *truth;
    if (const auto* number = std::get_if<double>(&result))
        return *number;
    if (const auto* text = std::get_if<QByteArray>(&result))
        return QString::fromLocal8Bit(*text);
    return {};
}
