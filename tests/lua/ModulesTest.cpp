// The modules the launch registers besides "ge", and the launch itself.
#include <string>
#include <vector>

#include "LuaTestSupport.h"
#include "ResourceRoot.h"
#include "TestSupport.h"
#include "core/FileUtils.h"
#include "scripting/lua-bindings/manual/LuaModules.h"
#include "scripting/lua-bindings/manual/ScriptCipher.h"
#include "scripting/lua-bindings/manual/ScriptKeys.h"

namespace ge::test {
namespace {

using LuaModules = LuaTest;

TEST_F(LuaModules, LuaSocketRunsOnLuaJitWithItsLuaParts) {
    // Port 0 lets the system pick a free port, which getsockname reads back. The connection waits
    // in the listening socket's queue until accept, so one thread can play both ends. The results
    // are assigned without local so that eval can read them once the chunk has ended.
    lua::preload_luasocket(L);
    ok(R"(
        local socket = require("socket")
        local server = assert(socket.bind("127.0.0.1", 0))
        local _, port = server:getsockname()
        local client = assert(socket.connect("127.0.0.1", port))
        local peer = server:accept()
        client:send("ping\n")
        line = peer:receive("*l")
        client:close(); peer:close(); server:close()
        escaped = require("socket.url").escape("a b")
        encoded = (require("mime").b64("hi"))
        http = type(require("socket.http").request)
    )");
    // The "*l" pattern drops the line end, so "ping\n" arrives as "ping".
    EXPECT_EQ(eval("line"), "ping");
    EXPECT_EQ(eval("escaped"), "a%20b");
    EXPECT_EQ(eval("encoded"), "aGk=");
    EXPECT_EQ(eval("http"), "function");
}

TEST_F(LuaModules, Md5SumsAndCiphers) {
    lua::register_md5_module(L);
    EXPECT_EQ(eval("md5.sumhexa('abc')"), "900150983cd24fb0d6963f7d28e17f72");
    // The global and the module that require returns are one table, so a change made through
    // either is seen through both.
    EXPECT_EQ(eval("require('md5') == md5"), "true");
    EXPECT_EQ(eval("md5.decrypt(md5.crypt('secret', 'key'), 'key')"), "secret");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaModules, ModuleEntriesRunInTheLaunchOrderBeforeTheGamesMd5AndJson) {
    std::vector<std::string> names, built;
    for (const lua::LuaModuleEntry& entry : lua::luaModuleEntries()) {
        names.push_back(entry.name);
        // An entry without a function still keeps its place in the order but counts as not built,
        // hence the two lists.
        if (entry.registerModule) built.push_back(entry.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"register_simpleaudio_module", "register_network_module",
                                               "register_scenebuilder_module", "register_studio_module",
                                               "register_ui_module", "register_extension_module",
                                               "register_skel_module", "register_3d_module",
                                               "register_audioengine_module"}));
    // The entries whose subsystems are built; docs/lua.md lists them.
    EXPECT_EQ(built, (std::vector<std::string>{"register_simpleaudio_module", "register_network_module",
                                               "register_scenebuilder_module", "register_studio_module", "register_ui_module",
                                               "register_extension_module",
                                               "register_skel_module", "register_3d_module",
                                               "register_audioengine_module"}));

    // The game's modules come after the engine's and before md5 and json.
    std::string seenByGame;
    // The callback probes the state at the moment the game's modules would register. The first
    // probe pushes package, preload and socket.core, so it pops three; the second pushes md5 and
    // json, at -2 and -1, and pops two. Each adds its words only when it holds, so a failure shows
    // which half of the order broke.
    lua::register_lua_modules(L, [&](lua_State* state) {
        lua_getglobal(state, "package");
        lua_getfield(state, -1, "preload");
        lua_getfield(state, -1, "socket.core");
        seenByGame += lua_isfunction(state, -1) ? "socket " : "";
        lua_pop(state, 3);
        lua_getglobal(state, "md5");
        lua_getglobal(state, "json");
        seenByGame += lua_isnil(state, -2) && lua_isnil(state, -1) ? "before md5 and json" : "";
        lua_pop(state, 2);
    });
    EXPECT_EQ(seenByGame, "socket before md5 and json");
    // Once the call has returned, both globals are tables, and requiring socket runs the preloaded
    // loader.
    EXPECT_EQ(eval("type(md5) .. type(json) .. type(require('socket').connect)"), "tabletablefunction");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaModules, AModuleEntryRegistersNothingWithoutAGlobalTable) {
    // This clears only the field named _G. The table itself stays reachable through
    // LUA_GLOBALSINDEX, which the checks below use.
    ok("_G = nil");
    // The result is 1 although nothing was registered, so it cannot be read as proof that the
    // module is there.
    EXPECT_EQ(lua::register_network_module(L), 1);
    EXPECT_EQ(lua_gettop(L), 0);
    lua_getfield(L, LUA_GLOBALSINDEX, "package");
    lua_getfield(L, -1, "preload");
    lua_getfield(L, -1, "socket.core");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 3);
}

TEST_F(LuaModules, LaunchRunsTheSignedEntryScriptWithTheConfiguredKey) {
    // Declared before the root, the folder is destroyed after it and so exists for as long as the
    // root points there.
    TempDir dir;
    ResourceRoot root(dir.str());

    // The launch is handed neither key nor sign, so it has to find the configured ones itself. The
    // script's own test shows that md5 and the socket preload were in place before it ran.
    dir.write("src/main.lua", lua::encryptScript("launched = md5 ~= nil and package.preload['socket.core'] ~= nil\n"
                                                 "return 9",
                                                 lua::scriptKey(), lua::scriptSign()));
    bool gameModules = false;
    // The result is the script's return value, 9. Comparing the state with L shows that the launch
    // used the fixture's engine and made no second one.
    EXPECT_EQ(lua::launchLuaEngine("src/main.lua", [&](lua_State* state) { gameModules = state == L; }), 9);
    EXPECT_TRUE(gameModules);
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), engine);
    EXPECT_EQ(eval("launched"), "true");
}

TEST_F(LuaModules, APreparedLaunchRegistersOnceAndStartsTheEngineOnlyAtLaunch) {
    TempDir dir;
    ResourceRoot root(dir.str());
    // The and/or chain gives 7 only if md5, json and gameModule are all set when the script runs,
    // and 0 otherwise.
    dir.write("src/main.lua", lua::encryptScript("return md5 ~= nil and json ~= nil and gameModule and 7 or 0",
                                                 lua::scriptKey(), lua::scriptSign()));
    // From here on L and engine belong to the destroyed engine, so the rest of the test goes by
    // return values, the counter and getInstance().
    LuaEngine::destroyInstance();  // the launch makes its own engine
    int registrations = 0;
    auto gameModules = [&](lua_State* state) {
        ++registrations;
        lua_pushboolean(state, 1);
        lua_setglobal(state, "gameModule");
    };
    ASSERT_TRUE(lua::prepareLuaEngine(gameModules));
    // Prepared ahead, the engine is not the script engine until the launch.
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);
    // The same callback is passed again but must not run, as this engine already has its modules:
    // the count stays at 1.
    EXPECT_EQ(lua::launchLuaEngine("src/main.lua", gameModules), 7);
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), LuaEngine::getInstance());

    // A new engine is prepared again.
    LuaEngine::destroyInstance();
    // No prepare call comes first this time, so the launch does the registering itself and the
    // count rises to 2.
    EXPECT_EQ(lua::launchLuaEngine("src/main.lua", gameModules), 7);
    EXPECT_EQ(registrations, 2);
}

TEST_F(LuaModules, GlobalMathFunctions) {
    // The z part is 1 * 1 - 0 * 0 = 1.
    EXPECT_EQ(eval("vec3_cross({x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0}).z"), "1");
    EXPECT_EQ(eval("mat4_getInversed({2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1})[1]"), "0.5");
    // Matrices are flat lists in column order with the translation in elements 13 to 15, so x
    // becomes 1 * 1 + 5 * 1 = 6; with w = 0 the 5 would drop out.
    EXPECT_EQ(eval("mat4_transformVector({1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1}, {x = 1, y = 0, z = 0, w = 1}).x"), "6");
    EXPECT_EQ(eval("mat4_decompose({1,0,0,0, 0,1,0,0, 0,0,1,0, 1,2,3,1}).translation.z"), "3");
    EXPECT_EQ(run("vec3_cross({})"), "vec3_cross has wrong number of arguments: 1, was expecting 2\n");
}

}  // namespace
}  // namespace ge::test
