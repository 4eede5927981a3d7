#pragma once
// Fast paths over tolua++'s classes, installed into a Lua state once its
// classes are registered:
//
// - Type checks in O(1): every class metatable maps (by its address) to a
//   record with the class id and the ids of the class and its ancestors as a
//   bitset. The map is built from tolua++'s own registry data (the class name
//   under registry[mt], the ancestors under registry.tolua_super[mt]), so it
//   accepts exactly what tolua_isusertype accepts; anything it does not know
//   takes tolua++'s walk.
// - Method lookups without a C call: a class metatable's __index is the
//   metatable itself, whose own metatable is the base class's, so a method is
//   found through plain table lookups along the class chain (methods added to
//   or replaced in any class table later are seen at once). A box that has a
//   peer table (a Lua field set on it, tolua.setpeer) moves to its class's
//   twin metatable, whose __index looks in the peer first; the twin is
//   registered like the class (registry[twin] is the class name, tolua_super
//   has an entry), so tolua.type, tolua.cast and tolua_isusertype accept it.
// - A class table accepts new functions (`ge.Sprite.f = ...`).
//
// Records belong to their state and go when it closes. Main thread only.
struct lua_State;

namespace ge::lua {

// The process-wide id of a Lua class name, interned on first use.
int classIdOf(const char* luaType);

// A class name with its id resolved once (bindings keep one per class).
struct ClassKey {
    explicit ClassKey(const char* type) : luaType(type), id(classIdOf(type)) {}
    const char* luaType;
    int id;
};

// Installs the fast paths on every tolua++ class of `L` that does not have
// them yet; call again after registering more classes.
void installClassCache(lua_State* L);

// The pointer held by the box at `index` when the value is a box of class
// `classId` or a class derived from it; `known` tells whether the cache
// could answer (false: ask tolua++). A stale box answers null with known.
void* cachedUserType(lua_State* L, int index, int classId, bool* known);

// Moves the box at `index` to its class's plain or twin metatable by whether
// it has a peer table. Anything else is left alone.
void syncBoxMetatable(lua_State* L, int index);

}  // namespace ge::lua
