/*
 * Queues the removal of a sheet's frames with an optional call back into Lua, and shows one frame
 * of a cached animation on a sprite. The first helper keeps the Lua function alive through a
 * LuaFunctionRef that the callback shares; the second turns a bad name or index into a Lua error.
 */
#include "scripting/lua-bindings/manual/LuaFrameSupport.h"

#include <memory>

#include "actions/Animation.h"
#include "actions/AnimationCache.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/LuaFunctionRef.h"

namespace ge::lua {

void removeSpriteFramesAsync(SpriteFrameCache* cache, const std::string& plist, int handler) {
    if (!handler) {
        cache->removeSpriteFramesFromFileAsync(plist, nullptr);
        return;
    }
    // Copies of the callback share the reference; the last one to go
    // releases it if the function never ran.
    auto function = std::make_shared<LuaFunctionRef>(handler);
    cache->removeSpriteFramesFromFileAsync(plist, [function] {
        LuaEngine* engine = LuaFunctionRef::installedEngine();
        // A handler of 0 means the function has already run, so a second call does nothing.
        if (!function->handler() || !engine) return;
        engine->getLuaStack()->executeFunctionByHandler(function->handler(), 0);
        // Released right after the run, without waiting for the last copy of the callback to go.
        function->release();
    });
}

void showAnimationFrame(lua_State* L, Sprite* sprite, const std::string& name, ssize_t index) {
    Animation* animation = AnimationCache::getInstance()->getAnimation(name);
    if (!animation) {
        raise(L, "ge.Sprite:setDisplayFrameWithAnimationName: no animation '%s' in the animation cache",
              name.c_str());
        return;
    }
    const auto& frames = animation->getFrames();
    // With 4 frames, 0 to 3 pass, while -1 and 4 raise.
    if (index < 0 || static_cast<size_t>(index) >= frames.size()) {
        raise(L, "ge.Sprite:setDisplayFrameWithAnimationName: frame %d of '%s' is out of range (%d frames)",
              static_cast<int>(index), name.c_str(), static_cast<int>(frames.size()));
        return;
    }
    sprite->setSpriteFrame(frames.at(static_cast<size_t>(index))->getSpriteFrame());
}

}  // namespace ge::lua
