#pragma once
// Owns one reference id of a Lua function handed to the engine as a
// callback, so that the function is released exactly once: by whoever runs
// it for the last time, or when the last copy of the callback goes without
// having done so (a load the cache dropped, a console command replaced).
// Callbacks may be copied and dropped on worker threads; a release there is
// sent to the main thread through the Director's scheduler.
#include <thread>

namespace ge {
class LuaEngine;
}

namespace ge::lua {

class LuaFunctionRef {
public:
    // Takes over `handler`; made on the main thread.
    explicit LuaFunctionRef(int handler);
    ~LuaFunctionRef();
    LuaFunctionRef(const LuaFunctionRef&) = delete;
    LuaFunctionRef& operator=(const LuaFunctionRef&) = delete;

    // 0 once released.
    int handler() const { return _handler; }
    // Releases the reference now (main thread).
    void release();

    // The Lua engine installed as the script engine, or null (never creates one).
    static LuaEngine* installedEngine();

private:
    int _handler;
    std::thread::id _owner;
};

}  // namespace ge::lua
