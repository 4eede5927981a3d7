/*
 * Ties C++ objects and Lua functions to values in a Lua state through tables in the registry.
 * Objects are filed by id, with pointer and type name, and their boxes are anchored by address;
 * functions are filed by an id that C++ code keeps in their place. Pushing an object fills these
 * tables, and removing it by id clears them and empties the box, so a script that still holds the
 * box finds a null pointer. Two process-wide maps translate C++ type and class names to Lua type
 * names.
 */
#include "scripting/lua-bindings/manual/tolua_fix.h"

#include <cstdlib>
#include <unordered_map>

#include "scripting/lua-bindings/manual/LuaClassCache.h"

namespace {

// Shared by all Lua states. It is raised before use, so the first id is 1 and 0 stays free to mean
// "no function".
int g_functionRefId = 0;

// Together with std::equal_to<> this lets find take a string_view without building a std::string
// for each lookup.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using TypeMap = std::unordered_map<std::string, std::string, StringHash, std::equal_to<>>;

// Built at first use, so registration works however early it happens.
TypeMap& typeIdMap() {
    static TypeMap map;
    return map;
}
TypeMap& classNameMap() {
    static TypeMap map;
    return map;
}

// Pushes registry[name], creating the table when missing.
void pushRegistryTable(lua_State* L, const char* name) {
    // Leaves exactly one more value on the stack in both cases; callers pop it themselves.
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, name);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

// Empties a box and drops it from tolua++'s box cache of its class tree.
void detachBox(lua_State* L, int boxIndex, void* ptr) {
    // Takes a negative index: with 6 values on the stack, -1 becomes 6 + 1 - 1 = 6. The pushes
    // below would shift a relative index.
    boxIndex = lua_gettop(L) + 1 + boxIndex;  // absolute
    if (boxIndex <= 0) return;
    if (lua_type(L, boxIndex) != LUA_TUSERDATA) return;
    void** slot = static_cast<void**>(lua_touserdata(L, boxIndex));
    if (slot && *slot == ptr) *slot = nullptr;
    if (!lua_getmetatable(L, boxIndex)) return;
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, -2);
    // The class's own cache comes first, else the one in the registry. Either way two values lie
    // on the stack afterwards, which the final pop relies on.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_rawget(L, -2);
        // The cache may hold a different box for the same address; that entry has to stay.
        bool same = lua_rawequal(L, -1, boxIndex);
        lua_pop(L, 1);
        if (same) {
            lua_pushlightuserdata(L, ptr);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 2);  // ubox, metatable
}

}  // namespace

void toluafix_open(lua_State* L) {
    for (const char* name : {TOLUA_REFID_PTR_MAPPING, TOLUA_REFID_TYPE_MAPPING,
                             TOLUA_REFID_FUNCTION_MAPPING, TOLUA_VALUE_ROOT}) {
        pushRegistryTable(L, name);
        lua_pop(L, 1);
    }
}

void tolua_pushusertype_and_addtoroot(lua_State* L, void* value, const char* type) {
    int top = lua_gettop(L);
    tolua_pushusertype(L, value, type);
    // Without a box there is nothing to anchor, for example when tolua++ pushes nil for a null
    // value.
    if (lua_gettop(L) == top || !lua_isuserdata(L, -1)) return;
    // A box pushed again as a more derived class gets that class's plain
    // metatable from tolua++; one with a peer keeps the twin.
    ge::lua::syncBoxMetatable(L, -1);
    // This table holds strong references, so the box and the fields a script put on it survive
    // while Lua itself holds no other reference to it.
    pushRegistryTable(L, TOLUA_VALUE_ROOT);
    lua_pushlightuserdata(L, value);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

bool toluafix_has_class(lua_State* L, const char* luaType) {
    if (!luaType) return false;
    luaL_getmetatable(L, luaType);
    bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    return registered;
}

// luaId points to the id kept for the object and is updated here. The result is -1 for a null
// object or luaId and 0 otherwise, also when nil is pushed because the class is missing.
int toluafix_push_geobject(lua_State* L, int objectId, int* luaId, ge::Ref* object, const char* type) {
    if (!object || !luaId) {
        lua_pushnil(L);
        return -1;
    }
    const char* luaType = getLuaTypeName(object, type);
    bool known = false;
    if (*luaId != 0) {
        // Known to this state? (An object may outlive the state that first saw it.)
        pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
        lua_pushinteger(L, *luaId);
        lua_rawget(L, -2);
        // Comparing the pointer, not just the id, catches an id that this state has never seen or
        // holds for another object: a missing entry reads as null, and the object is filed again
        // under objectId.
        known = lua_touserdata(L, -1) == object;
        lua_pop(L, 2);
    }
    if (!known) {
        *luaId = objectId;
        pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
        lua_pushinteger(L, objectId);
        lua_pushlightuserdata(L, object);
        lua_rawset(L, -3);
        lua_pop(L, 1);
        pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
        lua_pushinteger(L, objectId);
        lua_pushstring(L, luaType ? luaType : "");
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    // No Lua class of that type: the caller gets nil. The metatable is looked
    // up first because pushing a box without one leaves the stack unbalanced.
    if (!toluafix_has_class(L, luaType)) {
        lua_pushnil(L);
        return 0;
    }
    tolua_pushusertype_and_addtoroot(L, object, luaType);
    return 0;
}

int toluafix_remove_geobject_by_refid(lua_State* L, int luaId) {
    if (!L || luaId == 0) return 0;
    // The slots are addressed as top+1 to top+6 from here on, so an added push or pop would shift
    // the numbers.
    int top = lua_gettop(L);
    pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);  // top+1
    lua_pushinteger(L, luaId);
    lua_rawget(L, -2);  // top+2: ptr
    void* ptr = lua_touserdata(L, -1);
    // An unknown id, or one removed before, ends here without changes.
    if (!ptr) {
        lua_settop(L, top);
        return 0;
    }
    lua_pushinteger(L, luaId);
    lua_pushnil(L);
    lua_rawset(L, top + 1);

    pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);  // top+3
    lua_pushinteger(L, luaId);
    lua_rawget(L, -2);  // top+4: type name
    // The string stays in slot top+4 until the final settop, so the pointer remains valid after
    // the table entry is cleared.
    const char* type = lua_tostring(L, -1);
    lua_pushinteger(L, luaId);
    lua_pushnil(L);
    lua_rawset(L, top + 3);

    // The anchored box, else the one tolua++ may still cache for the type.
    pushRegistryTable(L, TOLUA_VALUE_ROOT);  // top+5
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2);  // top+6
    if (lua_isuserdata(L, -1)) {
        detachBox(L, -1, ptr);
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, top + 5);
    } else if (type && *type) {
        luaL_getmetatable(L, type);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, "tolua_ubox");
            lua_rawget(L, -2);
            if (lua_istable(L, -1)) {
                lua_pushlightuserdata(L, ptr);
                lua_rawget(L, -2);
                if (lua_isuserdata(L, -1)) detachBox(L, -1, ptr);
            }
        }
    }
    // The branches leave different depths behind; this restores the caller's stack for all of
    // them.
    lua_settop(L, top);
    return 0;
}

int toluafix_ref_function(lua_State* L, int index, int def) {
    if (lua_gettop(L) < std::abs(index) || !lua_isfunction(L, index)) return 0;
    // Made absolute before the table is pushed: with 5 values on the stack, index -2 becomes 4.
    // The same function stored twice gets two ids, and each has to be removed on its own.
    int absIndex = index > 0 ? index : lua_gettop(L) + index + 1;
    ++g_functionRefId;
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, g_functionRefId);
    lua_pushvalue(L, absIndex);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return g_functionRefId;
}

void toluafix_get_function_by_refid(lua_State* L, int refid) {
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    // Takes out the table below the result, leaving the function, or nil for an unknown id.
    lua_remove(L, -2);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid) {
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

bool toluafix_isfunction(lua_State* L, int index, const char* type, int def, tolua_Error* err) {
    if (lua_gettop(L) >= std::abs(index) && lua_isfunction(L, index)) return true;
    // err is filled in on failure alone, for the caller's error message.
    err->index = index;
    err->array = 0;
    err->type = "[not function]";
    return false;
}

int toluafix_function_count(lua_State* L) {
    int count = 0;
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushnil(L);
    // Counted by walking, because removed ids leave gaps and the table's length would not be
    // reliable. The pop keeps the key that lua_next needs.
    while (lua_next(L, -2)) {
        ++count;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return count;
}

// For pointers known by address and type, not by id: it empties and uncaches the box but leaves
// the id tables and the anchor table alone.
void toluafix_forget_pointer(lua_State* L, void* pointer, const char* luaType) {
    if (!L || !pointer || !luaType) return;
    const int top = lua_gettop(L);
    // tolua++ keeps the boxes of a class tree in the root's "tolua_ubox"
    // table, reached from every class metatable (else the registry's).
    luaL_getmetatable(L, luaType);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
    } else {
        // Keeps the stack shape the same, so the registry fallback below also serves an
        // unregistered class.
        lua_pushnil(L);
    }
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (lua_istable(L, -1)) {
        const int ubox = lua_gettop(L);
        lua_pushlightuserdata(L, pointer);
        lua_rawget(L, ubox);
        if (lua_type(L, -1) == LUA_TUSERDATA) {
            if (auto* box = static_cast<void**>(lua_touserdata(L, -1))) *box = nullptr;
            lua_pushlightuserdata(L, pointer);
            lua_pushnil(L);
            lua_rawset(L, ubox);
        }
    }
    lua_settop(L, top);
}

namespace ge::lua {

// The texts are copied into both maps; registering a name again replaces its Lua type.
void registerLuaTypeName(const char* typeIdName, const char* className, const char* luaTypeName) {
    typeIdMap()[typeIdName] = luaTypeName;
    classNameMap()[className] = luaTypeName;
}

const char* luaTypeByTypeIdName(std::string_view typeIdName) {
    const TypeMap& map = typeIdMap();
    auto it = map.find(typeIdName);
    // The pointer survives later insertions, since rehashing does not move the strings, but
    // registering the same name again may invalidate it. An unknown name gives null.
    return it == map.end() ? nullptr : it->second.c_str();
}

const char* luaTypeByClassName(std::string_view className) {
    const TypeMap& map = classNameMap();
    auto it = map.find(className);
    return it == map.end() ? nullptr : it->second.c_str();
}

size_t luaTypeMapSize() { return typeIdMap().size(); }

}  // namespace ge::lua
