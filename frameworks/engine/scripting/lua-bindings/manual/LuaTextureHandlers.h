#pragma once
// Texture work whose result goes to a Lua function: the (path, function)
// form of ge.TextureCache:addImage and the saves of ge.RenderTexture.
#include <string>

namespace ge {
class RenderTexture;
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

// Queues the render texture's save; once the render has written the file
// (or failed to), the Lua function held by `handler` gets (render texture,
// full path, whether the file was written) at the scheduler's next update.
// The handler id is released after the call, or at once when the save is
// refused (false: a name outside the writable folder).
bool saveWithHandler(RenderTexture* texture, const std::string& name, int format, bool isRGBA, int handler);

}  // namespace ge::lua
