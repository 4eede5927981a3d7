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
    uintptr_t high = 0;
    size_t size = 0;  // the whole stack, its guard pages included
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
        bounds.high = reinterpret_cast<uintptr_t>(address) + size;
        bounds.size = size;
    }
    pthread_attr_destroy(&attr);
    return bounds;
}

const StackBounds& threadBounds() {
    thread_local const StackBounds bounds = readBounds();
    return bounds;
}

// The frame address, not a local's: the sanitizer may keep locals on a
// stack of its own.
uintptr_t here() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

int stackAllowsCoroutineStart(lua_State* L) {
    lua_pushboolean(L, cStackAllowsCall());
    return 1;
}

// Lua: given the stack check, the library's coroutine.running and
// coroutine.status and the limit, a function that wraps a coroutine's body
// so that it runs the checks first. The body is tail-called: nothing of
// the wrapper stays on the coroutine's stack. A coroutine's level is its
// starter's plus one while the coroutine that made it waits on a resume
// (it started this one, or one that did), else one.
constexpr const char* kStartThroughCheck = R"(
local stackAllows, running, status, limit = ...
local levels = setmetatable({}, {__mode = "k"})
return function(body)
    local maker = running()
    return function(...)
        local level = 1
        if maker ~= nil and status(maker) == "normal" then level = (levels[maker] or 1) + 1 end
        if level > limit then
            error("coroutine: more than " .. limit .. " coroutines started inside each other", 0)
        end
        if not stackAllows() then error("coroutine: calls nested too deep for the C stack", 0) end
        levels[running()] = level
        return body(...)
    end
end
)";

// coroutine.create and coroutine.wrap: upvalue 1 is the library's function,
// upvalue 2 the maker of kStartThroughCheck. A C function's coroutine starts
// through the check too: it may call back into Lua (print through
// __tostring). What is not a function is refused as the library refuses it.
int startThroughCheck(lua_State* L) {
    if (!lua_isfunction(L, 1)) return luaL_typerror(L, 1, "function");
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    lua_replace(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

struct ScriptThread {
    const std::function<int()>* body;
    int result = -1;
};

void* runScriptThread(void* argument) {
    auto* thread = static_cast<ScriptThread*>(argument);
    thread->result = (*thread->body)();
    return nullptr;
}

}  // namespace

size_t cStackLeft() {
    const StackBounds& bounds = threadBounds();
    if (!bounds.known) return std::numeric_limits<size_t>::max();
    const uintptr_t frame = here();
    return frame > bounds.low ? frame - bounds.low : 0;
}

bool cStackAllowsCall() { return cStackLeft() >= kCStackReserve; }

bool onScriptStack() {
    const StackBounds& bounds = threadBounds();
    return !bounds.known || bounds.size >= kScriptStackSize;
}

int runOnScriptStack(const std::function<int()>& body) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return -1;
    ScriptThread thread{&body};
    pthread_t id;
    const bool made = pthread_attr_setstacksize(&attr, kScriptStackSize) == 0 &&
                      pthread_create(&id, &attr, runScriptThread, &thread) == 0;
    pthread_attr_destroy(&attr);
    if (!made) return -1;
    pthread_join(id, nullptr);
    return thread.result;
}

void guardCoroutineStarts(lua_State* L) {
    lua_getglobal(L, "coroutine");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    // One maker, so that both functions' coroutines share their levels.
    if (luaL_loadbuffer(L, kStartThroughCheck, std::char_traits<char>::length(kStartThroughCheck),
                        "=coroutine start") != 0) {
        lua_pop(L, 2);  // the message and the table
        return;
    }
    lua_pushcfunction(L, stackAllowsCoroutineStart);
    lua_getfield(L, -3, "running");
    lua_getfield(L, -4, "status");
    lua_pushinteger(L, kMaxNestedCoroutines);
    if (lua_pcall(L, 4, 1, 0) != 0) {
        lua_pop(L, 2);
        return;
    }
    for (const char* name : {"create", "wrap"}) {
        lua_getfield(L, -2, name);
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        lua_pushvalue(L, -2);
        lua_pushcclosure(L, startThroughCheck, 2);
        lua_setfield(L, -3, name);
    }
    lua_pop(L, 1);  // the maker
    lua_pop(L, 1);
}

}  // namespace ge::lua
