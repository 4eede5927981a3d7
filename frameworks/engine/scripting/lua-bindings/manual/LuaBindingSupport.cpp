/*
 * Gives the bindings their shared checks and table setup: unboxing and type-checking self, raising
 * uniform errors, turning script numbers into masks, and adding functions and constants to class
 * tables. A self check asks the class cache first and falls back to tolua++ only when the cache
 * has no answer. Errors go through raise, which leaves by lua_error and does not return to the
 * binding. The helpers that add functions and constants restore the stack height, and skip
 * silently when the table they look for does not exist.
 */
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"

#include <cstdarg>
#include <cstdint>

#include "core/Log.h"

namespace ge::lua {

namespace {

// tolua++'s walk: for what the class cache does not know.
void* checkSelfSlow(lua_State* L, const char* luaType, const char* function) {
    void* p = nullptr;
    int type = lua_type(L, 1);
    // A table is let through beside a box because tolua.inherit can make one stand for an engine
    // object.
    if (type == LUA_TUSERDATA || type == LUA_TTABLE) {
        tolua_Error err;
        if (tolua_isusertype(L, 1, luaType, 0, &err)) p = tolua_tousertype(L, 1, nullptr);
    }
    // A wrong type and a box without an object both end up here as null.
    if (!p) raise(L, "invalid 'self' in function '%s'", function);
    return p;
}

}  // namespace

void* checkSelfSlow(lua_State* L, const ClassKey& key, const char* function) {
    bool known = false;
    void* p = cachedUserType(L, 1, key.id, &known);
    // Not known means the cache cannot judge this value; known with a null pointer is a final
    // refusal, so it raises without the walk.
    if (!known) return checkSelfSlow(L, key.luaType, function);
    if (!p) raise(L, "invalid 'self' in function '%s'", function);
    return p;
}

void* checkSelfPointer(lua_State* L, const char* luaType, const char* function) {
    bool known = false;
    // Looks the name up on each call, which a ClassKey avoids by carrying its id.
    void* p = cachedUserType(L, 1, classIdOf(luaType), &known);
    if (!known) return checkSelfSlow(L, luaType, function);
    if (!p) raise(L, "invalid 'self' in function '%s'", function);
    return p;
}

int raise(lua_State* L, const char* format, ...) {
    va_list args;
    va_start(args, format);
    lua_pushvfstring(L, format, args);
    // Must come before lua_error, which never returns.
    va_end(args);
    return lua_error(L);
}

int wrongCount(lua_State* L, const char* name, int argc, int expected) {
    return raise(L, "%s has wrong number of arguments: %d, was expecting %d \n", name, argc, expected);
}

bool tableHasField(lua_State* L, int index, const char* name) {
    if (!lua_istable(L, index)) return false;
    lua_pushstring(L, name);
    // The pushed name shifts a relative index by one: a table at -1 is now at -2.
    lua_rawget(L, index < 0 ? index - 1 : index);
    bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return present;
}

int invalidArguments(lua_State* L, const char* function) {
    return raise(L, "invalid arguments in function '%s'", function);
}

std::string describeValue(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TNONE:
        case LUA_TNIL: return "nil";
        case LUA_TUSERDATA: {
            // tolua++'s name of the box's class, when it has one.
            const int top = lua_gettop(L);
            std::string name = "userdata";
            if (lua_getmetatable(L, index)) {
                // Swaps the metatable for the class name registered under it; a twin metatable is
                // registered under the same name.
                lua_rawget(L, LUA_REGISTRYINDEX);
                if (lua_isstring(L, -1)) name = lua_tostring(L, -1);
            }
            // Restores the saved height because lua_getmetatable pushes nothing when there is no
            // metatable.
            lua_settop(L, top);
            return "a " + name;
        }
        case LUA_TNUMBER: return "a number";
        case LUA_TBOOLEAN: return "a boolean";
        case LUA_TSTRING: return "a string";
        case LUA_TTABLE: return "a table";
        case LUA_TFUNCTION: return "a function";
        default: return std::string("a ") + luaL_typename(L, index);
    }
}

int invalidArguments(lua_State* L, const char* function, int argument, const char* forms) {
    // Self holds slot 1, so argument 1 is at index 2.
    const std::string given = describeValue(L, argument + 1);
    return raise(L, "invalid arguments in function '%s': argument %d is %s; it takes %s", function, argument,
                 given.c_str(), forms);
}

int wrongArgument(lua_State* L, const char* name, int argument, const char* forms) {
    const std::string given = describeValue(L, argument + 1);
    return raise(L, "%s: argument %d is %s, which fits none of its forms %s", name, argument, given.c_str(), forms);
}

uint32_t maskFromScript(double value, uint32_t current, const char* function, const char* what) {
    // Tested before any cast, since converting an out-of-range double to an integer is undefined;
    // NaN fails both comparisons.
    const bool inRange = value >= -2147483648.0 && value <= 4294967295.0;
    if (!inRange || value != static_cast<double>(static_cast<int64_t>(value))) {
        log("%s: %g is no 32-bit %s; the mask stays %u", function, value, what, current);
        return current;
    }
    // Goes through int64_t because a negative double has no defined direct conversion to unsigned:
    // -2 becomes 4294967294.
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

unsigned int lightMaskFromScript(double value, unsigned int current) {
    return maskFromScript(value, current, "ge.Sprite3D:setLightMask", "light mask");
}

int physicsMaskFromScript(double value, int current, const char* function) {
    // The casts keep the bit pattern both ways, so a current mask of -1 is logged as 4294967295
    // and returned as -1.
    return static_cast<int>(maskFromScript(value, static_cast<uint32_t>(current), function));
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

namespace {

// Sets t[name] = {values} on the table at the top of the stack.
void setConstants(lua_State* L, const char* name, const NamedNumbers& values) {
    lua_pushstring(L, name);
    lua_createtable(L, 0, static_cast<int>(values.size()));
    for (const auto& [key, value] : values) {
        lua_pushinteger(L, value);
        lua_setfield(L, -2, key);
    }
    // Replaces a table already stored under this name instead of merging into it.
    lua_rawset(L, -3);
}

}  // namespace

void addClassConstants(lua_State* L, const char* luaType, const char* name, const NamedNumbers& values) {
    lua_pushstring(L, luaType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) setConstants(L, name, values);
    lua_pop(L, 1);
}

void addModuleConstants(lua_State* L, const char* module, const char* name, const NamedNumbers& values) {
    lua_getglobal(L, module);
    if (lua_istable(L, -1)) setConstants(L, name, values);
    lua_pop(L, 1);
}

}  // namespace ge::lua
