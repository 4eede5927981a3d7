/*
 * Moves physics materials and contact data between C++ and Lua as plain tables with named fields.
 * Reading leaves the Lua stack at the height it found, while a push leaves one new table on top.
 */
#include "scripting/lua-bindings/manual/LuaPhysicsConversions.h"

extern "C" {
#include "lua.h"
}

#include <algorithm>

#include "physics/PhysicsContact.h"
#include "physics/PhysicsShape.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"

bool luaval_to_physics_material(lua_State* L, int index, ge::PhysicsMaterial* out, const char*) {
    if (!out || !lua_istable(L, index)) return false;
    auto field = [&](const char* name) {
        // The pop below balances this push, so a relative index such as -1 still names the table
        // when the next field is read. A numeric string counts as a number: "0.5" reads as 0.5.
        lua_getfield(L, index, name);
        const float value = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
        lua_pop(L, 1);
        return value;
    };
    out->density = field("density");
    out->restitution = field("restitution");
    out->friction = field("friction");
    return true;
}

void physics_material_to_luaval(lua_State* L, const ge::PhysicsMaterial& material) {
    lua_createtable(L, 0, 3);
    lua_pushnumber(L, material.density);
    // The value sits on top at -1, so the table is at -2; setting the field pops the value again.
    lua_setfield(L, -2, "density");
    lua_pushnumber(L, material.restitution);
    lua_setfield(L, -2, "restitution");
    lua_pushnumber(L, material.friction);
    lua_setfield(L, -2, "friction");
}

void physics_contactdata_to_luaval(lua_State* L, const ge::PhysicsContactData* data) {
    if (!data) return;
    lua_createtable(L, 0, 3);
    // The library may report more points than the record holds.
    const int most = ge::PhysicsContactData::POINT_MAX;  // a copy: the constant has no definition to bind to
    // A negative count passes as 0 points.
    vec2_array_to_luaval(L, data->points, std::clamp(data->count, 0, most));
    lua_setfield(L, -2, "points");
    vec2_to_luaval(L, data->normal);
    lua_setfield(L, -2, "normal");
    lua_pushnumber(L, ge::PhysicsContactData::POINT_MAX);
    lua_setfield(L, -2, "POINT_MAX");
}
