#include "scripting/lua-bindings/manual/LuaTextureHandlers.h"

#include <memory>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "core/RefPtr.h"
#include "renderer/Texture2D.h"
#include "scene/RenderTexture.h"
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

bool saveWithHandler(RenderTexture* texture, const std::string& name, int format, bool isRGBA, int handler) {
    auto holder = std::make_shared<LuaFunctionRef>(handler);
    auto done = [holder](RenderTexture* saved, const std::string& fullPath, bool written) {
        // Out of the render: the function runs at the next update, with the
        // render texture held until then.
        Director::getInstance()->getScheduler()->performFunctionInEngineThread(
            [holder, kept = RefPtr<RenderTexture>(saved), fullPath, written] {
                LuaEngine* engine = LuaFunctionRef::installedEngine();
                if (!holder->handler() || !engine) return;
                LuaStack* stack = engine->getLuaStack();
                stack->pushObject(kept.get(), "ge.RenderTexture");
                stack->pushString(fullPath.c_str(), static_cast<int>(fullPath.size()));
                stack->pushBoolean(written);
                stack->executeFunctionByHandler(holder->handler(), 3);
                holder->release();
            });
    };
    const bool queued = format < 0 ? texture->saveToFile(name, isRGBA, done)
                                   : texture->saveToFile(name, static_cast<Image::Format>(format), isRGBA, done);
    if (!queued) holder->release();
    return queued;
}

}  // namespace ge::lua
