#include "scripting/lua-bindings/manual/LuaTextureHandlers.h"

#include <memory>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/LuaFunctionRef.h"

namespace ge::lua {
namespace {

// Runs the Lua function once with a texture (or nil), then releases it.
void runOnce(LuaFunctionRef& function, Texture2D* texture) {
    LuaEngine* engine = LuaFunctionRef::installedEngine();
    if (!function.handler() || !engine) return;
    // Always the engine's own state: the call may have come from a coroutine
    // that is gone by now.
    LuaStack* stack = engine->getLuaStack();
    if (texture) {
        stack->pushObject(texture, "ge.Texture2D");
    } else {
        stack->pushNil();
    }
    // Leaves the stack as it was, so a run inside the addImage call keeps
    // that call's own values.
    stack->executeFunctionByHandler(function.handler(), 1);
    function.release();
}

}  // namespace

Texture2D* addImageWithHandler(TextureCache* cache, const std::string& path, int handler) {
    auto holder = std::make_shared<LuaFunctionRef>(handler);
    Director* director = Director::getInstance();
    TextureCache* shared = director->getTextureCache();
    if (shared && shared->getTextureForKey(path)) {
        // Never inside this call: the texture goes to the function at the
        // next update, looked up again (it may have been removed by then).
        director->getScheduler()->performFunctionInEngineThread([holder, path] {
            TextureCache* current = Director::getInstance()->getTextureCache();
            runOnce(*holder, current ? current->getTextureForKey(path) : nullptr);
        });
        return nullptr;
    }
    cache->addImageAsync(path, [holder](Texture2D* texture) { runOnce(*holder, texture); });
    return nullptr;
}

}  // namespace ge::lua
