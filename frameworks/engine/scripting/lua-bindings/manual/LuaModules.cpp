/*
 * Brings a Lua state from bare engine to running script. Launching gets the engine's stack,
 * registers the native modules, the game's own and then md5 and json, sets the script key and
 * sign, marks the state as prepared, installs the engine as the script engine and runs the entry
 * file. Preparing alone stops before the engine is installed, and a later launch then skips the
 * steps already done. LuaSocket is only entered in package.preload, so its files are read when a
 * script first requires them.
 */
#include "scripting/lua-bindings/manual/LuaModules.h"

#include "core/Log.h"
#include "scripting/lua-bindings/manual/LuaClassCache.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/LuaJson.h"
#include "scripting/lua-bindings/manual/ScriptKeys.h"
#include "scripting/lua-bindings/manual/lua_ge_extension_manual.h"
#include "scripting/lua-bindings/manual/lua_ge_scenebuilder_manual.h"
#include "scripting/lua-bindings/manual/lua_ge_skel_manual.h"
#include "scripting/lua-bindings/manual/lua_ge_studio_manual.h"
#include "scripting/lua-bindings/manual/lua_ge_ui_manual.h"
#include "scripting/lua-bindings/manual/lua_ge_video_manual.h"
#include "scripting/lua-bindings/generated/lua_ge_csloader_auto.h"
#include "scripting/lua-bindings/generated/lua_ge_experimental_video_auto.h"
#include "scripting/lua-bindings/generated/lua_ge_studio_auto.h"
#include "scripting/lua-bindings/generated/lua_ge_ui_auto.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
// Declared by hand inside the extern "C" block, because the openers are C functions and must link
// under their unmangled names.
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
int luaopen_md5_core(lua_State* L);
}

namespace ge::lua {
namespace {

// Where Debian installs LuaSocket's Lua modules.
constexpr const char* kLuaSharePath = "/usr/share/lua/5.1/";

// package.preload loader of one of LuaSocket's Lua files; the file name is
// the loader's upvalue.
int luaFileLoader(lua_State* L) {
    // One C function serves all the plain files: each closure made by preloadFile carries its own
    // file name, so "socket/url.lua" becomes /usr/share/lua/5.1/socket/url.lua.
    const char* file = lua_tostring(L, lua_upvalueindex(1));
    std::string path = std::string(kLuaSharePath) + file;
    // Loading only compiles the file. On failure the message is left on top of the stack, which is
    // where lua_error takes it from, so the script's require fails with that text.
    if (luaL_loadfile(L, path.c_str()) != 0) return lua_error(L);
    lua_pushvalue(L, 1);  // the module name, as require passes it
    // The chunk's single result is what require stores in package.loaded and hands to the script.
    lua_call(L, 1, 1);
    return 1;
}

// What the engine makes of LuaSocket's HTTP module: a request whose script
// set header lines follows its redirects by the engine's rule, hop by hop:
// the headers go along only while the target keeps the origin (scheme, host
// and port); at the first hop to another origin the rest of the chain goes
// without them. LuaSocket's own limits stay: GET and HEAD only, no body,
// never from https to another scheme, five redirects unless the script says
// otherwise. A request without header lines of its own, or with
// `redirect = false`, goes to LuaSocket as it is.
constexpr const char* kHttpRedirectRule = R"lua(
local http = ...
local url = require("socket.url")
local ltn12 = require("ltn12")
local request = http.request
local redirects = {[301] = true, [302] = true, [303] = true, [307] = true}
local defaultPorts = {http = "80", https = "443"}

-- "scheme://host:port" of an address (or of a request's parts).
local function originOf(address, scheme, host, port)
  local parsed = url.parse(address) or {}
  scheme = string.lower(tostring(scheme or parsed.scheme or "http"))
  host = string.lower(tostring(host or parsed.host or ""))
  port = tostring(port or parsed.port or defaultPorts[scheme] or "")
  return scheme .. "://" .. host .. ":" .. port
end

local function hasHeaders(reqt)
  return type(reqt.headers) == "table" and next(reqt.headers) ~= nil
end

-- The target of a redirect reply LuaSocket itself would follow, or nil.
local function redirectTarget(hop, count, code, headers)
  local location = headers and headers.location
  if type(location) ~= "string" or not redirects[code] or hop.source then return nil end
  local method = string.upper(tostring(hop.method or "GET"))
  if method ~= "GET" and method ~= "HEAD" then return nil end
  if hop.maxredirects ~= false and count >= (hop.maxredirects or 5) then return nil end
  location = string.gsub(location, "%s", "")
  if location == "" then return nil end
  local target = url.absolute(hop.url, location)
  local scheme = (url.parse(target) or {}).scheme
  if scheme and not http.schemes[scheme] then return nil end
  local from = string.lower(tostring(hop.scheme or (url.parse(hop.url) or {}).scheme or "http"))
  if from == "https" and scheme ~= "https" then return nil end
  return target
end

local function follow(reqt)
  local sink = reqt.sink or ltn12.sink.null()
  local hop = {}
  for k, v in pairs(reqt) do hop[k] = v end
  local count = reqt.nredirects or 0
  local origin = originOf(reqt.url, reqt.scheme, reqt.host, reqt.port)
  while true do
    -- Each hop's body waits until it is known not to be a redirect.
    local chunks = {}
    hop.redirect = false
    hop.sink = ltn12.sink.table(chunks)
    local ok, code, headers, status = request(hop)
    if not ok then return ok, code end
    local target = redirectTarget(hop, count, code, headers)
    if not target then
      local pumped, err = ltn12.pump.all(ltn12.source.string(table.concat(chunks)), sink, reqt.step)
      if not pumped then return nil, err end
      return ok, code, headers, status
    end
    count = count + 1
    local following = {url = target, method = hop.method, proxy = hop.proxy, maxredirects = reqt.maxredirects,
                  nredirects = count, step = reqt.step}
    if (url.parse(target) or {}).scheme == (url.parse(hop.url) or {}).scheme then following.create = hop.create end
    if originOf(target) ~= origin then
      -- Another origin: none of the script's header lines, for the rest of
      -- the chain too.
      following.sink = sink
      local result, c, h, s = request(following)
      if result and h then h.location = h.location or target end
      return result, c, h, s
    end
    following.headers = reqt.headers
    hop = following
  end
end

http.request = function(reqt, body)
  if type(reqt) ~= "table" or reqt.redirect == false or not hasHeaders(reqt) then return request(reqt, body) end
  return follow(reqt)
end
return http
)lua";

// package.preload loader of LuaSocket's HTTP module under the engine's
// redirect rule.
int luaHttpLoader(lua_State* L) {
    // LuaSocket's own file runs first and leaves its http table on the stack; the rule then wraps
    // the request function of that same table.
    const std::string path = std::string(kLuaSharePath) + "socket/http.lua";
    if (luaL_loadfile(L, path.c_str()) != 0) return lua_error(L);
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    if (luaL_loadstring(L, kHttpRedirectRule) != 0) return lua_error(L);
    // Puts the compiled rule beneath the http table, as lua_call wants the function below its
    // argument.
    lua_insert(L, -2);
    lua_call(L, 1, 1);
    return 1;
}

// Stores the loader without running it; require looks in package.preload before it searches any
// path. The final pop takes off preload and package, so the stack ends level.
void preload(lua_State* L, const char* name, lua_CFunction loader) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, loader);
    lua_setfield(L, -2, name);
    lua_pop(L, 2);
}

// Like preload, but the file name is pushed first so that lua_pushcclosure can take it off the
// stack as the closure's one upvalue.
void preloadFile(lua_State* L, const char* name, const char* file) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushstring(L, file);
    lua_pushcclosure(L, luaFileLoader, 1);
    lua_setfield(L, -2, name);
    lua_pop(L, 2);
}

}  // namespace

void preload_luasocket(lua_State* L) {
    preload(L, "socket.core", luaopen_socket_core);
    preload(L, "mime.core", luaopen_mime_core);
    preload(L, "socket.http", luaHttpLoader);
    static const char* const kFiles[][2] = {
        {"socket", "socket.lua"},         {"socket.url", "socket/url.lua"},
        {"socket.tp", "socket/tp.lua"},   {"socket.ftp", "socket/ftp.lua"},   {"socket.smtp", "socket/smtp.lua"},
        {"socket.headers", "socket/headers.lua"}, {"socket.mbox", "socket/mbox.lua"},
        {"ltn12", "ltn12.lua"},           {"mime", "mime.lua"},
    };
    for (const auto& [name, file] : kFiles) preloadFile(L, name, file);
}

int register_md5_module(lua_State* L) {
    int top = lua_gettop(L);
    luaopen_md5_core(L);
    // The opener's result count is not used; the module is expected as a table on top. Without one
    // the stack is restored and neither package.loaded nor the global is touched.
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return 0;
    }
    // sumhexa as the Lua part of lua-md5 defines it.
    luaL_loadstring(L,
                    "local md5 = ...\n"
                    "function md5.sumhexa(k)\n"
                    "  return (string.gsub(md5.sum(k), '.', function(c) return string.format('%02x', c:byte()) end))\n"
                    "end\n");
    // The chunk receives the module table as its argument and adds sumhexa to it in place. The
    // format pads to two digits, so byte 10 gives "0a" and the text is always twice as long as the
    // digest.
    lua_pushvalue(L, -2);
    lua_call(L, 1, 0);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    // The stack now holds md5, package and loaded, so -3 is the module. Each lua_setfield pops the
    // copy it stores, which is why the same index works again for the second name.
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, "md5");
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, "md5.core");
    lua_pop(L, 2);
    // Takes the module table itself off the stack, so it must come after both package.loaded
    // entries.
    lua_setglobal(L, "md5");
    lua_settop(L, top);
    return 1;
}

int register_network_module(lua_State* L) {
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        preload_luasocket(L);
        register_web_socket(L);
        register_xml_http_request(L);
    }
    // Takes off _G, which stays on the stack during the registrations, so those calls must leave
    // the stack level.
    lua_pop(L, 1);
    return 1;
}

// The ui classes and their hand-written functions, then the video player
// (whose Lua base is geui.Widget) with its listener, then the focus
// listener's Lua side.
int register_ui_module(lua_State* L) {
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        register_all_ge_ui(L);
        register_all_ge_ui_manual(L);
        register_all_ge_experimental_video(L);
        register_all_ge_experimental_video_manual(L);
        register_focus_listener_manual(L);
    }
    lua_pop(L, 1);
    return 1;
}

// The "studio" classes, ge.CSLoader, the hand-written functions over them
// (replacing the generated callback setters), then studio.CustomGUIReader.
int register_studio_module(lua_State* L) {
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        register_all_ge_studio(L);
        register_all_ge_csloader(L);
        register_studio_manual_functions(L);
        register_csloader_manual(L);
        register_all_ge_studio_manual(L);
    }
    lua_pop(L, 1);
    return 1;
}

// The table is static, so the returned span stays valid after the call.
std::span<const LuaModuleEntry> luaModuleEntries() {
    // Null entries wait for their subsystem.
    static constexpr LuaModuleEntry kEntries[] = {
        {"register_simpleaudio_module", register_simpleaudio_module},
        {"register_network_module", register_network_module},
        {"register_scenebuilder_module", register_scenebuilder_module},
        {"register_studio_module", register_studio_module},
        {"register_ui_module", register_ui_module},
        {"register_extension_module", register_extension_module},
        {"register_skel_module", register_skel_module},
        {"register_3d_module", register_3d_module},
        {"register_audioengine_module", register_audioengine_module},
    };
    return kEntries;
}

// The class cache is installed last, after the game's callback, so that classes registered by
// either the engine's modules or the game are already there.
void register_lua_modules(lua_State* L, const std::function<void(lua_State*)>& registerGameModules) {
    for (const LuaModuleEntry& entry : luaModuleEntries()) {
        if (entry.registerModule) entry.registerModule(L);
    }
    // An empty std::function would throw when called, so a launch without game modules passes
    // through here.
    if (registerGameModules) registerGameModules(L);
    register_md5_module(L);
    register_json_module(L);
    installClassCache(L);  // the classes the modules added
}

namespace {

// The registry key marking a state whose launch steps are done.
char g_preparedKey;

// The address of g_preparedKey is the registry key and its value is never read. The mark lives in
// the Lua state, so a new state counts as unprepared: the missing entry reads as nil, hence false.
bool isPrepared(lua_State* L) {
    lua_pushlightuserdata(L, &g_preparedKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool prepared = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return prepared;
}

LuaStack* preparedStack(const std::function<void(lua_State*)>& registerGameModules) {
    LuaEngine* engine = LuaEngine::getInstance();
    if (!engine) return nullptr;
    LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    // On a prepared state the callback is ignored: after a prepare with one callback, a launch
    // with another does not run the second.
    if (isPrepared(L)) return stack;
    register_lua_modules(L, registerGameModules);
    stack->clean();
    // Named locals keep both buffers alive for the whole call below, which takes bare pointers and
    // lengths.
    std::string key = scriptKey();
    std::string sign = scriptSign();
    stack->setXXTEAKeyAndSign(key.data(), static_cast<int>(key.size()), sign.data(), static_cast<int>(sign.size()));
    // Set only after the steps above, so if one of them throws, the next call starts over.
    lua_pushlightuserdata(L, &g_preparedKey);
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return stack;
}

LuaStack* startLuaEngine(const std::function<void(lua_State*)>& registerGameModules) {
    LuaStack* stack = preparedStack(registerGameModules);
    // Installed before the entry file runs, since LuaFunctionRef finds the engine through the
    // manager and would otherwise neither run nor release the script's callbacks.
    if (stack) ScriptEngineManager::getInstance()->setScriptEngine(LuaEngine::getInstance());
    return stack;
}

}  // namespace

// Does the launch steps ahead of time without installing the engine or running a script; false
// means there was no engine instance.
bool prepareLuaEngine(const std::function<void(lua_State*)>& registerGameModules) {
    return preparedStack(registerGameModules) != nullptr;
}

// Answers 0 when the engine cannot start, otherwise the result of running the file.
int launchLuaEngine(const std::string& entryFile, const std::function<void(lua_State*)>& registerGameModules) {
    LuaStack* stack = startLuaEngine(registerGameModules);
    return stack ? stack->executeScriptFile(entryFile.c_str()) : 0;
}

// The variant that reports failure as text. It writes through error without a check when the
// engine cannot start, so the pointer must not be null.
bool launchLuaEngine(const std::string& entryFile, const std::function<void(lua_State*)>& registerGameModules,
                     std::string* error) {
    LuaStack* stack = startLuaEngine(registerGameModules);
    if (!stack) {
        *error = "the Lua engine cannot start";
        return false;
    }
    return stack->runScriptFile(entryFile.c_str(), error);
}

}  // namespace ge::lua
