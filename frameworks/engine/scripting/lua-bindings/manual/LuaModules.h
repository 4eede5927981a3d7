#pragma once
// The Lua side of the launch, and the modules it registers besides "ge".
#include <functional>
#include <span>
#include <string>

struct lua_State;

namespace ge::lua {

// Puts LuaSocket's C modules ("socket.core", "mime.core") and its Lua modules
// ("socket", "socket.http", "ltn12", "mime", ...) into package.preload.
void preload_luasocket(lua_State* L);
// The "md5" module (sum, exor, crypt, decrypt, sumhexa), also as global md5.
int register_md5_module(lua_State* L);

// The network module entry: LuaSocket's preload (preload_luasocket), then
// the WebSocket and XMLHttpRequest classes.
// Like every module entry it registers only when the global "_G" is a table,
// and returns 1.
int register_network_module(lua_State* L);
// The "studio" classes (UI actions, timelines, armature records, readers),
// ge.CSLoader and studio.CustomGUIReader; runs before the ui module.
int register_studio_module(lua_State* L);
// The ui classes ("geui"), then the video player ("geexp").
int register_ui_module(lua_State* L);

// ge.WebSocket (hand-written), part of the network module.
int register_web_socket(lua_State* L);
// ge.XMLHttpRequest (hand-written, over the HTTP client), registered last by
// the network module.
int register_xml_http_request(lua_State* L);

// The audio module entries: the simple audio engine ("ge.SimpleAudioEngine")
// and the audio engine ("geexp.AudioEngine", "geexp.AudioProfile" with its
// fields, and AudioEngine's "setFinishCallback").
int register_simpleaudio_module(lua_State* L);
int register_audioengine_module(lua_State* L);
// The 3D classes, ge.Sprite3D's setBlendFunc and getAABB, and the value
// classes ge.AABB, ge.OBB and ge.Ray.
int register_3d_module(lua_State* L);

// One Lua module entry of the launch. `registerModule` stays null until the
// module's subsystem is part of the engine; such an entry is skipped.
struct LuaModuleEntry {
    const char* name;
    int (*registerModule)(lua_State* L);
};

// The engine's module entries in the order the launch runs them:
// register_simpleaudio_module, register_network_module,
// register_scenebuilder_module, register_studio_module, register_ui_module,
// register_extension_module, register_skel_module, register_3d_module,
// register_audioengine_module.
std::span<const LuaModuleEntry> luaModuleEntries();

// The launch's module registrations on `L`, in order: the engine's module
// entries that are built, `registerGameModules` (the game's own modules),
// md5, then json (LuaJson.h). The core "ge" module is the stack's own.
void register_lua_modules(lua_State* L, const std::function<void(lua_State*)>& registerGameModules = {});

// The launch's Lua steps that need no GL, ahead of it: creates the Lua
// engine, register_lua_modules, hands the script key and sign (settings) to
// the stack. A launch after it skips them (once per Lua state), so a client
// can do them while the GL driver loads. False when the engine cannot start.
bool prepareLuaEngine(const std::function<void(lua_State*)>& registerGameModules = {});

// The launch's Lua steps, in order: prepareLuaEngine (unless done for this
// engine's state); makes the engine the script engine; runs `entryFile`. Returns the entry script's
// result (0 when it is missing or fails; the launch goes on).
int launchLuaEngine(const std::string& entryFile = "src/main.lua",
                    const std::function<void(lua_State*)>& registerGameModules = {});
// The same launch, telling whether the entry script ran: false when the Lua
// engine cannot start or the script cannot be read, does not compile or
// raises at its top level, with the error's text in `error`.
bool launchLuaEngine(const std::string& entryFile, const std::function<void(lua_State*)>& registerGameModules,
                     std::string* error);

}  // namespace ge::lua
