#include "scripting/lua-bindings/manual/LuaBindingSupport.h"

#include <cstdarg>

namespace ge::lua {

namespace {

// tolua++'s walk: for what the class cache does not know.
void* checkSelfSlow(lua_State* L, const char* luaType, const char* function) {
    void* p = nullptr;
    int type = lua_type(L, 1);
    if (type == LUA_TUSERDATA || type == LUA_TTABLE) {
        tolua_Error err;
        if (tolua_isusertype(L, 1, luaType, 0, &err)) p = tolua_tousertype(L, 1, nullptr);
    }
    if (!p) raise(L, "invalid 'self' in function '%s'", function);
    return p;
}

}  // namespace

void* checkSelfSlow(lua_State* L, const ClassKey& key, const char* function) {
    bool known = false;
    void* p = cachedUserType(L, 1, key.id, &known);
    if (!known) return checkSelfSlow(L, key.luaType, function);
    if (!p) raise(L, "invalid 'self' in function '%s'", function);
    return p;
}

void* checkSelfPointer(lua_State* L, const char* luaType, const char* function) {
    bool known = false;
    void* p = cachedUserType(L, 1, classIdOf(luaType), &known);
    if (!known) return checkSelfSlow(L, luaType, function);
    if (!p) raise(L, "invalid 'self' in function '%s'", function);
    return p;
}

int raise(lua_State* L, const char* format, ...) {
    va_list args;
    va_start(args, format);
    lua_pushvfstring(L, format, args);
    va_end(args);
    return lua_error(L);
}

int wrongCount(lua_State* L, const char* name, int argc, int expected) {
    return raise(L, "%s has wrong number of arguments: %d, was expecting %d \n", name, argc, expected);
}

bool tableHasField(lua_State* L, int index, const char* name) {
    if (!lua_istable(L, index)) return false;
    lua_pushstring(L, name);
    lua_rawget(L, index < 0 ? index - 1 : index);
    bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return present;
}

int invalidArguments(lua_State* L, const char* function) {
    return raise(L, "invalid arguments in function '%s'", function);
}

void releaseFromScript(lua_State* L, Ref* object) {
    if (object->getReferenceCount() <= object->getAutoreleaseCount()) {
        raise(L, "ge.Ref:release would free an object that an autorelease pool still holds");
        return;
    }
    object->release();
}

void addClassFunctions(lua_State* L, const char* luaType,
                       std::initializer_list<std::pair<const char*, lua_CFunction>> functions) {
    lua_pushstring(L, luaType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        for (const auto& [name, function] : functions) {
            lua_pushstring(L, name);
            lua_pushcfunction(L, function);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
}

}  // namespace ge::lua
