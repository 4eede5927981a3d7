#pragma once
// Helpers of the generated bindings of sprite frames, animations, progress
// timers and render textures.
#include <string>
#include <sys/types.h>

struct lua_State;

namespace ge {
class Sprite;
class SpriteFrameCache;
}  // namespace ge

namespace ge::lua {

// Queues the removal of a sheet's frames; the Lua function held by `handler`
// (0: none) runs once, on the main thread, after the removal. Its reference
// is released then, or when the cache drops the request without calling.
void removeSpriteFramesAsync(SpriteFrameCache* cache, const std::string& plist, int handler);

// Shows frame `index` (from 0) of the named animation of the shared
// animation cache; raises a Lua error when the cache has no such animation
// or the index is out of range.
void showAnimationFrame(lua_State* L, Sprite* sprite, const std::string& name, ssize_t index);

}  // namespace ge::lua
