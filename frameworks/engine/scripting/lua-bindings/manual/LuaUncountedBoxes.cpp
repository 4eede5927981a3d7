#include "scripting/lua-bindings/manual/LuaUncountedBoxes.h"

#include "scripting/lua-bindings/manual/tolua_fix.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "tolua++.h"
}

namespace ge::lua {
namespace {

// registry[kRegistry][lightuserdata(object)] = {[luaType] = true, ...}: the
// classes an uncounted object was pushed as (each class tree keeps its own
// box cache).
constexpr const char* kRegistry = "ge_uncounted_boxes";

// Pushes the registry table; creates it when `create`, else pushes nil when
// there is none.
void pushRegistry(lua_State* L, bool create) {
    lua_pushstring(L, kRegistry);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1) || !create) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, kRegistry);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace

void pushUncounted(lua_State* L, void* object, const char* luaType) {
    if (!object || !toluafix_has_class(L, luaType)) {
        lua_pushnil(L);
        return;
    }
    tolua_pushusertype(L, object, luaType);
    pushRegistry(L, true);
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, object);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_pushstring(L, luaType);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 2);  // the object's entry, the registry; the box stays
}

void pushOwnedBox(lua_State* L, void* object, const char* luaType) {
    if (!object || !toluafix_has_class(L, luaType)) {
        lua_pushnil(L);
        return;
    }
    tolua_pushusertype(L, object, luaType);
    tolua_register_gc(L, lua_gettop(L));
}

void forgetUncounted(lua_State* L, const void* object) {
    if (!L || !object || !lua_checkstack(L, 8)) return;
    const int top = lua_gettop(L);
    pushRegistry(L, false);
    if (lua_istable(L, -1)) {
        const int registry = lua_gettop(L);
        void* key = const_cast<void*>(object);
        lua_pushlightuserdata(L, key);
        lua_rawget(L, registry);
        if (lua_istable(L, -1)) {
            const int types = lua_gettop(L);
            lua_pushnil(L);
            while (lua_next(L, types)) {
                lua_pop(L, 1);  // the value; the key (a class name) stays for lua_next
                if (lua_type(L, -1) == LUA_TSTRING) toluafix_forget_pointer(L, key, lua_tostring(L, -1));
            }
            lua_pushlightuserdata(L, key);
            lua_pushnil(L);
            lua_rawset(L, registry);
        }
    }
    lua_settop(L, top);
}

int uncountedObjectCount(lua_State* L) {
    const int top = lua_gettop(L);
    int count = 0;
    pushRegistry(L, false);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            ++count;
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    return count;
}

}  // namespace ge::lua
