#pragma once
// The pushers the objects build their script tables with. Each works on the table
// on top of the Lua stack and sets one key of it, except where said.

#include <QPoint>
#include <QPointF>

class Shape;
struct lua_State;

void LuaSetType(lua_State* L, const char* text);
// name = {a, b}
void LuaPushPair(lua_State* L, const char* name, double a, double b);
// Pushes {x, y} on the stack (no key set); the second form divides by the scale.
void LuaPushCenter(lua_State* L, const QPointF& point);
void LuaPushScaledCenter(lua_State* L, const QPointF& point, double pixelsPerUnit);
// name = {{x = , y = }, ...} in integer pixels; without a name the array stays on
// the stack.
void LuaPushPointPair(lua_State* L, const QPoint& p1, const QPoint& p2, const char* name);
void LuaPushPoints(lua_State* L, const QPoint* points, int n, const char* name);
// The object's values under their keys, each only when the object has it.
void LuaPushArea(lua_State* L, const Shape& shape);
void LuaPushLength(lua_State* L, const Shape& shape);
void LuaPushPartAreas(lua_State* L, const Shape& shape);
void LuaPushHollowness(lua_State* L, const Shape& shape);
void LuaPushLengths(lua_State* L, const Shape& shape);
void LuaPushDistance(lua_State* L, const Shape& shape);
