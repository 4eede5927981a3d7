#include "scripting/lua-bindings/manual/LuaTextureHandlers.h"

#include <memory>
#include <thread>
#include <utility>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "core/ScriptEngine.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"

namespace ge::lua {
namespace {

// The engine installed as script engine, without creating one.
LuaEngine* installedLuaEngine() {
    return dynamic_cast<LuaEngine*>(ScriptEngineManager::getInstance()->getScriptEngine());
}

// Owns one reference to a Lua function: running it releases the reference,
// and so does the holder's end when it never ran (a load the cache dropped).
// The cache may drop a request on its loader thread; the release then goes
// to the main thread through the scheduler.
class TextureHandler {
public:
    explicit TextureHandler(int handler) : _handler(handler), _owner(std::this_thread::get_id()) {}
    ~TextureHandler() {
        int handler = std::exchange(_handler, 0);
        if (!handler) return;
        if (std::this_thread::get_id() == _owner) {
            release(handler);
        } else {
            Director::getInstance()->getScheduler()->performFunctionInEngineThread([handler] { release(handler); });
        }
    }
    TextureHandler(const TextureHandler&) = delete;
    TextureHandler& operator=(const TextureHandler&) = delete;

    void run(Texture2D* texture) {
        int handler = std::exchange(_handler, 0);
        LuaEngine* engine = installedLuaEngine();
        if (!handler || !engine) return;
        // Always the engine's own state: the call may have come from a
        // coroutine that is gone by now.
        LuaStack* stack = engine->getLuaStack();
        if (texture) {
            stack->pushObject(texture, "ge.Texture2D");
        } else {
            stack->pushNil();
        }
        // Leaves the stack as it was, so a run inside the addImage call
        // keeps that call's own values.
        stack->executeFunctionByHandler(handler, 1);
        engine->removeScriptHandler(handler);
    }

private:
    static void release(int handler) {
        if (LuaEngine* engine = installedLuaEngine()) engine->removeScriptHandler(handler);
    }

    int _handler;
    std::thread::id _owner;
};

}  // namespace

Texture2D* addImageWithHandler(TextureCache* cache, const std::string& path, int handler) {
    auto holder = std::make_shared<TextureHandler>(handler);
    Director* director = Director::getInstance();
    TextureCache* shared = director->getTextureCache();
    if (shared && shared->getTextureForKey(path)) {
        // Never inside this call: the texture goes to the function at the
        // next update, looked up again (it may have been removed by then).
        director->getScheduler()->performFunctionInEngineThread([holder, path] {
            TextureCache* current = Director::getInstance()->getTextureCache();
            holder->run(current ? current->getTextureForKey(path) : nullptr);
        });
        return nullptr;
    }
    cache->addImageAsync(path, [holder](Texture2D* texture) { holder->run(texture); });
    return nullptr;
}

}  // namespace ge::lua
