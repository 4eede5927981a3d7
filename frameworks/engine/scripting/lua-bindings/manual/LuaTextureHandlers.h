#pragma once
// Texture loads whose result goes to a Lua function: the (path, function)
// form of ge.TextureCache:addImage.
#include <string>

namespace ge {
class Texture2D;
class TextureCache;
}  // namespace ge

namespace ge::lua {

// Hands the texture of `path` (nil when the file is missing) to the Lua
// function held by `handler`, once, on the main thread: at the scheduler's
// next update when the Director's cache already holds the texture, otherwise
// through the cache's asynchronous load. The handler id is released after
// the call, or when the load is dropped without calling back. Returns null
// (the call itself gives the script nil).
Texture2D* addImageWithHandler(TextureCache* cache, const std::string& path, int handler);

}  // namespace ge::lua
