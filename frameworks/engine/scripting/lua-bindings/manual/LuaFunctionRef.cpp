/*
 * Gives up a Lua function's reference at most once: release() and the destructor both swap the
 * handler for 0 before acting on it, and the removal is skipped when no Lua engine is installed.
 */
#include "scripting/lua-bindings/manual/LuaFunctionRef.h"

#include <utility>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "core/ScriptEngine.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"

namespace ge::lua {
namespace {

void releaseHandler(int handler) {
    if (LuaEngine* engine = LuaFunctionRef::installedEngine()) engine->removeScriptHandler(handler);
}

}  // namespace

LuaFunctionRef::LuaFunctionRef(int handler) : _handler(handler), _owner(std::this_thread::get_id()) {}

LuaFunctionRef::~LuaFunctionRef() {
    int handler = std::exchange(_handler, 0);
    if (!handler) return;
    if (std::this_thread::get_id() == _owner) {
        releaseHandler(handler);
    } else {
        // The task takes the number by value, since this object may be gone when it runs.
        Director::getInstance()->getScheduler()->performFunctionInEngineThread([handler] { releaseHandler(handler); });
    }
}

void LuaFunctionRef::release() {
    if (int handler = std::exchange(_handler, 0)) releaseHandler(handler);
}

LuaEngine* LuaFunctionRef::installedEngine() {
    return dynamic_cast<LuaEngine*>(ScriptEngineManager::getInstance()->getScriptEngine());
}

}  // namespace ge::lua
