#pragma once
// The boxes of objects that are not reference counted. A reference-counted
// object's box is emptied when the object ends (Ref's destructor); the others
// go through here:
//
// - an object someone else owns (a physics world, joint or debug drawer, a
//   contact record for the length of a handler, an audio profile of the
//   audio engine, a singleton) is pushed with pushUncounted, which records it
//   in the state's registry of uncounted objects. Its owner calls
//   ScriptEngineManager::uncountedObjectEnded(object) as it ends it
//   (core/ScriptEngine.h), and every box of it is emptied: a script that kept
//   one gets "invalid 'self'" instead of freed memory;
// - a new object the box itself owns (a script's `new`) is pushed with
//   pushOwnedBox: Lua's collector deletes it with the box.
//
// No other code pushes a box of a plain pointer (tools/check_script_boxes.py).
#include <type_traits>

struct lua_State;

namespace ge::lua {

// Pushes the box of `object` as `luaType` (nil for null or an unregistered
// class) and records it until its owner announces its end.
void pushUncounted(lua_State* L, void* object, const char* luaType);
template <class T>
void pushUncounted(lua_State* L, T* object, const char* luaType) {
    pushUncounted(L, static_cast<void*>(const_cast<std::remove_const_t<T>*>(object)), luaType);
}

// Pushes a new box that owns `object`: the class's collector ("__gc" of its
// metatable, e.g. tolua++'s delete) frees it with the box.
void pushOwnedBox(lua_State* L, void* object, const char* luaType);

// Empties every box of `object` pushed through pushUncounted and forgets it.
void forgetUncounted(lua_State* L, const void* object);

// How many objects the registry names (for tests).
int uncountedObjectCount(lua_State* L);

}  // namespace ge::lua
