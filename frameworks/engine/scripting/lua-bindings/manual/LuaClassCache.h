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
//   twin metatable, whose __index (a Lua function) looks in the peer first,
//   found in a table of peers kept beside the boxes' environments; the twin is
//   registered like the class (registry[twin] is the class name, tolua_super
//   has an entry), so tolua.type, tolua.cast and tolua_isusertype accept it.
// - A class table accepts new functions (`ge.Sprite.f = ...`).
// - Classes with fields (tolua_variable, such as geexp.AudioProfile) keep
//   tolua++'s own __index and __newindex, which read and write them.
//
// Records belong to their state and go when it closes. Main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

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
inline void* cachedUserType(lua_State* L, int index, int classId, bool* known);

// Moves the box at `index` to its class's plain or twin metatable by whether
// it has a peer table. Anything else is left alone.
void syncBoxMetatable(lua_State* L, int index);

}  // namespace ge::lua

// ---- the inline lookup (bindings call it on every call) ----
namespace ge::lua::detail {

struct ClassRecord {
    std::vector<uint64_t> classes;  // bit per class id: the class and its ancestors
    int plainRef = LUA_NOREF;
    int twinRef = LUA_NOREF;
    int peersRef = LUA_NOREF;  // the state's object -> peer table
    const void* plain = nullptr;
    const void* twin = nullptr;

    bool isA(int id) const {
        size_t word = static_cast<size_t>(id) >> 6;
        return word < classes.size() && ((classes[word] >> (id & 63)) & 1u);
    }
};

// Metatable address -> record for every live state: open addressing over a
// power-of-two table (empty slots have a null key).
struct ClassSlot {
    const void* key = nullptr;
    const ClassRecord* record = nullptr;
};
struct ClassIndexView {
    const ClassSlot* slots = nullptr;
    size_t mask = 0;
};
extern ClassIndexView g_classIndex;

inline size_t hashMetatable(const void* p) {
    auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
    return static_cast<size_t>((bits >> 4) * 0x9E3779B97F4A7C15ull >> 20);
}

inline const ClassRecord* findClassRecord(const void* metatable) {
    const ClassIndexView view = g_classIndex;
    if (!view.slots) return nullptr;
    for (size_t i = hashMetatable(metatable) & view.mask;; i = (i + 1) & view.mask) {
        const ClassSlot& slot = view.slots[i];
        if (slot.key == metatable) return slot.record;
        if (!slot.key) return nullptr;
    }
}

}  // namespace ge::lua::detail

namespace ge::lua {

inline void* cachedUserType(lua_State* L, int index, int classId, bool* known) {
    *known = false;
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
    const detail::ClassRecord* record = detail::findClassRecord(lua_topointer(L, -1));
    lua_settop(L, -2);
    if (!record || !record->isA(classId)) return nullptr;
    *known = true;
    return *static_cast<void**>(lua_touserdata(L, index));
}

// The same for argument 1 of a generated binding, with two calls fewer: the
// metatable stays on the stack (the binding has counted its arguments
// before), and the box is read without asking its type first: only tolua++'s
// boxes carry a class metatable, since debug.setmetatable refuses to give
// one to any other value (installClassCache).
inline void* cachedSelfLeavingMetatable(lua_State* L, int classId, bool* known) {
    *known = false;
    void* box = lua_touserdata(L, 1);
    if (!box || !lua_getmetatable(L, 1)) return nullptr;
    const detail::ClassRecord* record = detail::findClassRecord(lua_topointer(L, -1));
    if (!record || !record->isA(classId)) return nullptr;
    *known = true;
    return *static_cast<void**>(box);
}

}  // namespace ge::lua
