/*
 * Supplies Lua's print over the engine log, and four math functions that work on matrices and
 * vectors held in Lua values. The math functions share one pattern: they check the exact argument
 * count, convert the arguments, compute in C++ and return one value, with a Lua error for a wrong
 * count or a failed conversion. The two register functions store them as globals, replacing
 * whatever had those names in the state.
 */
#include "scripting/lua-bindings/manual/LuaGlobals.h"

#include <string>

#include "core/Log.h"
#include "core/math/Quaternion.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"

namespace ge::lua {
namespace {

int luaPrint(lua_State* L) {
    int n = lua_gettop(L);
    std::string line;
    // Looked up at each print, so a script's own tostring is honoured. It stays on top of the
    // stack while the loop copies it for each call.
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t len = 0;
        const char* text = lua_tolstring(L, -1, &len);
        // A replaced tostring can return something that is neither a string nor a number, for
        // which lua_tolstring gives null.
        if (!text) return luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1) line += '\t';
        line.append(text, len);
        lua_pop(L, 1);
    }
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    logOutput("%s", line.c_str());
    return 0;
}

int wrongCount(lua_State* L, const char* name, int argc, int expected) {
    return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d\n", name, argc, expected);
}

int mat4_getInversed(lua_State* L) {
    int argc = lua_gettop(L);
    if (argc != 1) return wrongCount(L, "mat4_getInversed", argc, 1);
    Mat4 m;
    if (!luaval_to_mat4(L, 1, &m)) return ge::lua::raise(L, "invalid arguments in function '%s'", "mat4_getInversed");
    mat4_to_luaval(L, m.getInversed());
    return 1;
}

int mat4_transformVector(lua_State* L) {
    int argc = lua_gettop(L);
    if (argc != 2) return wrongCount(L, "mat4_transformVector", argc, 2);
    Mat4 m;
    Vec4 v;
    if (!luaval_to_mat4(L, 1, &m) || !luaval_to_vec4(L, 2, &v)) {
        return ge::lua::raise(L, "invalid arguments in function '%s'", "mat4_transformVector");
    }
    Vec4 out;
    m.transformVector(v, &out);
    vec4_to_luaval(L, out);
    return 1;
}

int mat4_decompose(lua_State* L) {
    int argc = lua_gettop(L);
    if (argc != 1) return wrongCount(L, "mat4_decompose", argc, 1);
    Mat4 m;
    if (!luaval_to_mat4(L, 1, &m)) return ge::lua::raise(L, "invalid arguments in function '%s'", "mat4_decompose");
    Vec3 scale, translation;
    Quaternion rotation;
    m.decompose(&scale, &rotation, &translation);
    lua_createtable(L, 0, 3);
    vec3_to_luaval(L, scale);
    lua_setfield(L, -2, "scale");
    // The quaternion travels as a four-part vector, with w last.
    vec4_to_luaval(L, Vec4(rotation.x, rotation.y, rotation.z, rotation.w));
    lua_setfield(L, -2, "rotation");
    vec3_to_luaval(L, translation);
    lua_setfield(L, -2, "translation");
    return 1;
}

int vec3_cross(lua_State* L) {
    int argc = lua_gettop(L);
    if (argc != 2) return wrongCount(L, "vec3_cross", argc, 2);
    Vec3 a, b, out;
    if (!luaval_to_vec3(L, 1, &a) || !luaval_to_vec3(L, 2, &b)) {
        return ge::lua::raise(L, "invalid arguments in function '%s'", "vec3_cross");
    }
    Vec3::cross(a, b, &out);
    vec3_to_luaval(L, out);
    return 1;
}

}  // namespace

void registerGlobalFunctions(lua_State* L) {
    lua_register(L, "print", luaPrint);
    lua_register(L, "release_print", luaPrint);
}

void registerGlobalMathFunctions(lua_State* L) {
    lua_register(L, "mat4_getInversed", mat4_getInversed);
    lua_register(L, "mat4_transformVector", mat4_transformVector);
    lua_register(L, "mat4_decompose", mat4_decompose);
    lua_register(L, "vec3_cross", vec3_cross);
}

}  // namespace ge::lua
