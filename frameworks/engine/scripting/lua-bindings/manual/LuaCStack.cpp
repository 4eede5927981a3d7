#include "scripting/lua-bindings/manual/LuaCStack.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace ge::lua {
namespace {

struct StackBounds {
    bool known = false;
    uintptr_t low = 0;  // the lowest usable address
    size_t size = 0;
};

StackBounds readBounds() {
    StackBounds bounds;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return bounds;
    void* address = nullptr;
    size_t size = 0;
    size_t guard = 0;
    if (pthread_attr_getstack(&attr, &address, &size) == 0 && address && size > 0) {
        pthread_attr_getguardsize(&attr, &guard);
        bounds.known = true;
        bounds.low = reinterpret_cast<uintptr_t>(address) + guard;
        bounds.size = size > guard ? size - guard : 0;
    }
    pthread_attr_destroy(&attr);
    return bounds;
}

const StackBounds& threadBounds() {
    thread_local const StackBounds bounds = readBounds();
    return bounds;
}

constexpr const char* kGuarded[][2] = {
    {"string", "gsub"},     {"string", "format"}, {"table", "sort"}, {"coroutine", "resume"},
    {"_G", "load"},         {"_G", "print"},      {"_G", "release_print"},
};

int callGuarded(lua_State* L) {
    if (!cStackAllowsCall()) {
        return luaL_error(L, "%s: calls nested too deep for the C stack", lua_tostring(L, lua_upvalueindex(2)));
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// A closure calling `function` (at the top, popped) through the check.
void pushGuarded(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_pushcclosure(L, callGuarded, 2);
}

// coroutine.wrap: the function it makes resumes the coroutine from C, so it
// is guarded as well.
int guardedWrap(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    pushGuarded(L, "coroutine.wrap");
    return 1;
}

}  // namespace

size_t cStackLeft() {
    const StackBounds& bounds = threadBounds();
    if (!bounds.known) return std::numeric_limits<size_t>::max();
    // The frame address, not a local's: the sanitizer may keep locals on a
    // stack of its own.
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return here > bounds.low ? here - bounds.low : 0;
}

bool cStackAllowsCall() {
    const StackBounds& bounds = threadBounds();
    if (!bounds.known) return true;
    return cStackLeft() >= std::min(kCStackReserve, bounds.size / 2);
}

void guardReentrantLibraryCalls(lua_State* L) {
    for (const auto& entry : kGuarded) {
        lua_getglobal(L, entry[0]);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        lua_getfield(L, -1, entry[1]);
        if (lua_isfunction(L, -1)) {
            const std::string name = std::string(entry[0]) == "_G" ? entry[1] : std::string(entry[0]) + "." + entry[1];
            pushGuarded(L, name.c_str());
            lua_setfield(L, -2, entry[1]);
        } else {
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_getglobal(L, "coroutine");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "wrap");
        if (lua_isfunction(L, -1)) {
            lua_pushcclosure(L, guardedWrap, 1);
            lua_setfield(L, -2, "wrap");
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

}  // namespace ge::lua
