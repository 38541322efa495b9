#include "measure/objects/MeasureScript.h"

#include "measure/layers/LayerSet.h"
#include "measure/objects/Shape.h"
#include "measure/settings/LengthUnitTable.h"

#include <lua.hpp>

#include <chrono>
#include <memory>
#include <utility>

namespace {

int g_runCount = 0;

// The watch over the run in progress: scripts run one at a time on the UI thread.
struct RunWatch
{
    std::chrono::steady_clock::time_point deadline;
    bool stopped = false;
};
RunWatch* g_watch = nullptr;

// Instructions between two looks at the clock.
constexpr int kHookInterval = 10000;

void CountHook(lua_State* L, lua_Debug*)
{
    if (!g_watch || std::chrono::steady_clock::now() < g_watch->deadline)
        return;
    g_watch->stopped = true;
    // Once stopped, stay stopped: a script that catches the error with pcall meets
    // it again at its very next instruction.
    g_watch->deadline = std::chrono::steady_clock::time_point::min();
    lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    luaL_error(L, "%s", kScriptStoppedText);
}

// Count hooks fire only in interpreted code, so the compiler stays off for the
// whole run, and a script may not switch it back on.
void KeepInterpreted(lua_State* L)
{
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_getfield(L, LUA_GLOBALSINDEX, "jit");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, [](lua_State*) -> int { return 0; });
        lua_setfield(L, -2, "on");
    }
    lua_pop(L, 1);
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

ScriptResult ErrorResult(lua_State* L, const RunWatch& watch)
{
    if (watch.stopped)
        return QByteArray(kScriptStoppedText);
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

int MeasureScriptRunCount()
{
    return g_runCount;
}

ScriptResult RunMeasureScript(const std::vector<Shape*>& objects, const std::string& code)
{
    if (objects.empty() || !objects.front())
        return {};
    ++g_runCount;
    std::unique_ptr<lua_State, StateCloser> state(luaL_newstate());
    lua_State* L = state.get();
    if (!L)
        return {};
    luaL_openlibs(L);
    KeepInterpreted(L);

    RunWatch watch;
    watch.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMeasureScriptTimeLimitMs);
    RunWatch* const outer = std::exchange(g_watch, &watch);
    struct Restore
    {
        RunWatch* outer;
        ~Restore() { g_watch = outer; }
    } restore{outer};
    lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookInterval);

    // The whole length: a chunk may hold zero bytes.
    if (luaL_loadbuffer(L, code.data(), code.size(), code.c_str()) != 0)
        return {};
    if (lua_pcall(L, 0, 0, 0) != 0)
        return watch.stopped ? ScriptResult(QByteArray(kScriptStoppedText)) : ScriptResult();

    lua_getfield(L, LUA_GLOBALSINDEX, "main");
    lua_createtable(L, int(objects.size()), 0);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i] || !objects[i]->PushLua(L))
            return {};
        lua_rawseti(L, -2, int(i + 1));
    }
    PushInfo(L, *objects.front());
    if (lua_pcall(L, 2, 1, 0) != 0)
        return ErrorResult(L, watch);
    return TakeResult(L);
}

bool TestMeasureScript(const std::string& code, QByteArray& message)
{
    message.clear();
    std::unique_ptr<lua_State, StateCloser> state(luaL_newstate());
    lua_State* L = state.get();
    if (!L)
        return true;
    KeepInterpreted(L);

    RunWatch watch;
    watch.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMeasureScriptTimeLimitMs);
    RunWatch* const outer = std::exchange(g_watch, &watch);
    struct Restore
    {
        RunWatch* outer;
        ~Restore() { g_watch = outer; }
    } restore{outer};
    lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookInterval);

    // The whole length, so that what is checked is what is stored.
    if (luaL_loadbuffer(L, code.data(), code.size(), code.c_str()) == 0 &&
        lua_pcall(L, 0, LUA_MULTRET, 0) == 0)
        return true;
    std::size_t length = 0;
    const char* text = lua_isstring(L, -1) ? lua_tolstring(L, -1, &length) : nullptr;
    if (text)
        message = QByteArray(text, qsizetype(length));
    return false;
}
