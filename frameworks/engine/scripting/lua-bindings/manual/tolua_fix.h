#pragma once
// Object identity between the engine and Lua, on top of tolua++: one userdata
// box per engine object, registry tables keyed by object id, and Lua function
// references held by integer ids. Main thread only.
#include <string>
#include <string_view>
#include <typeinfo>

#include "core/Ref.h"

extern "C" {
#include "tolua++.h"
}

#define TOLUA_REFID_PTR_MAPPING "toluafix_refid_ptr_mapping"
#define TOLUA_REFID_TYPE_MAPPING "toluafix_refid_type_mapping"
#define TOLUA_REFID_FUNCTION_MAPPING "toluafix_refid_function_mapping"
#define TOLUA_VALUE_ROOT "tolua_value_root"

// Creates the registry tables above (idempotent).
void toluafix_open(lua_State* L);

// Pushes the one box of `object` typed by its dynamic class (or `type`), records
// id -> pointer and id -> type on the first push and anchors the box so later
// pushes return the same userdata. Nil and -1 for a null object or id field.
// The box holds the object's `ge::Ref*` address (see toRef/fromRef below).
// When no Lua class of the resolved type exists, nil is pushed.
int toluafix_push_geobject(lua_State* L, int objectId, int* luaId, ge::Ref* object, const char* type);
// Whether a Lua class of that name is registered: tolua's push of a box
// whose class has no metatable reads through nil.
bool toluafix_has_class(lua_State* L, const char* luaType);

// Forgets the object of that Lua id: registry entries and anchor go, and the
// box is emptied so that a stale userdata reads as a null pointer.
int toluafix_remove_geobject_by_refid(lua_State* L, int luaId);

// Function references: a new id (first 1) for the function at `index`, 0
// when the value is not a function.
int toluafix_ref_function(lua_State* L, int index, int def);
// Pushes the function of `refid` (nil when it holds none).
void toluafix_get_function_by_refid(lua_State* L, int refid);
void toluafix_remove_function_by_refid(lua_State* L, int refid);
bool toluafix_isfunction(lua_State* L, int index, const char* type, int def, tolua_Error* err);
// Number of live function references (for leak checks).
int toluafix_function_count(lua_State* L);

// Empties the box tolua++ keeps for `pointer` under the class `luaType` (a
// value that is not an engine object, pushed with tolua_pushusertype) and
// forgets it: the object is gone, and a later call with the box reads null.
void toluafix_forget_pointer(lua_State* L, void* pointer, const char* luaType);

// tolua_pushusertype, then anchors the box in "tolua_value_root" so that it
// lives as long as the engine object does.
void tolua_pushusertype_and_addtoroot(lua_State* L, void* value, const char* type);

namespace ge::lua {

// Type-name maps filled by every class registration: run-time type name
// ("N2ge4NodeE") -> Lua type name ("ge.Node"), and short name -> Lua type name.
void registerLuaTypeName(const char* typeIdName, const char* className, const char* luaTypeName);
// The Lua type name of a run-time type name, or null.
const char* luaTypeByTypeIdName(std::string_view typeIdName);
const char* luaTypeByClassName(std::string_view className);
size_t luaTypeMapSize();

}  // namespace ge::lua

// The Lua type of an object's dynamic class, else `fallback`; null for null.
template <class T>
const char* getLuaTypeName(T* object, const char* fallback) {
    if (!object) return nullptr;
    const char* name = ge::lua::luaTypeByTypeIdName(typeid(*object).name());
    return name ? name : fallback;
}
