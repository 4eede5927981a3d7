#pragma once
// The Lua side of the launch, and the modules it registers besides "ge".
#include <functional>
#include <string>

struct lua_State;

namespace ge::lua {

// Puts LuaSocket's C modules ("socket.core", "mime.core") and its Lua modules
// ("socket", "socket.http", "ltn12", "mime", ...) into package.preload.
void preload_luasocket(lua_State* L);
// The "md5" module (sum, exor, crypt, decrypt, sumhexa), also as global md5.
int register_md5_module(lua_State* L);

// The launch's Lua steps, in order: creates the Lua engine and makes it the
// script engine; registers the engine's further modules; calls
// `registerGameModules` (the game's own modules); registers md5, then json
// (LuaJson.h); hands the script key and sign (settings) to the stack; runs
// `entryFile`. Returns the entry script's result (0 when it is missing or
// fails; the launch goes on).
int launchLuaEngine(const std::string& entryFile = "src/main.lua",
                    const std::function<void(lua_State*)>& registerGameModules = {});

}  // namespace ge::lua
