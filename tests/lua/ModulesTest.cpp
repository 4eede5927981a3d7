// The modules the launch registers besides "ge", and the launch itself.
#include <cstdlib>
#include <optional>

#include "LuaTestSupport.h"
#include "TestSupport.h"
#include "core/FileUtils.h"
#include "scripting/lua-bindings/manual/LuaModules.h"
#include "scripting/lua-bindings/manual/ScriptCipher.h"
#include "scripting/lua-bindings/manual/ScriptKeys.h"

namespace ge::test {
namespace {

using LuaModules = LuaTest;

TEST_F(LuaModules, LuaSocketRunsOnLuaJitWithItsLuaParts) {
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
    EXPECT_EQ(eval("line"), "ping");
    EXPECT_EQ(eval("escaped"), "a%20b");
    EXPECT_EQ(eval("encoded"), "aGk=");
    EXPECT_EQ(eval("http"), "function");
}

TEST_F(LuaModules, Md5SumsAndCiphers) {
    lua::register_md5_module(L);
    EXPECT_EQ(eval("md5.sumhexa('abc')"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(eval("require('md5') == md5"), "true");
    EXPECT_EQ(eval("md5.decrypt(md5.crypt('secret', 'key'), 'key')"), "secret");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaModules, LaunchRunsTheSignedEntryScriptWithTheConfiguredKey) {
    TempDir dir;
    FileUtils::destroyInstance();
    std::optional<std::string> oldRoot;
    if (const char* root = getenv("GE_RESOURCE_ROOT")) oldRoot = root;
    setenv("GE_RESOURCE_ROOT", dir.str().c_str(), 1);

    dir.write("src/main.lua", lua::encryptScript("launched = md5 ~= nil and package.preload['socket.core'] ~= nil\n"
                                                 "return 9",
                                                 lua::scriptKey(), lua::scriptSign()));
    bool gameModules = false;
    EXPECT_EQ(lua::launchLuaEngine("src/main.lua", [&](lua_State* state) { gameModules = state == L; }), 9);
    EXPECT_TRUE(gameModules);
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), engine);
    EXPECT_EQ(eval("launched"), "true");

    FileUtils::destroyInstance();
    if (oldRoot) {
        setenv("GE_RESOURCE_ROOT", oldRoot->c_str(), 1);
    } else {
        unsetenv("GE_RESOURCE_ROOT");
    }
}

TEST_F(LuaModules, GlobalMathFunctions) {
    EXPECT_EQ(eval("vec3_cross({x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0}).z"), "1");
    EXPECT_EQ(eval("mat4_getInversed({2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1})[1]"), "0.5");
    EXPECT_EQ(eval("mat4_transformVector({1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1}, {x = 1, y = 0, z = 0, w = 1}).x"), "6");
    EXPECT_EQ(eval("mat4_decompose({1,0,0,0, 0,1,0,0, 0,0,1,0, 1,2,3,1}).translation.z"), "3");
    EXPECT_EQ(run("vec3_cross({})"), "vec3_cross has wrong number of arguments: 1, was expecting 2\n");
}

}  // namespace
}  // namespace ge::test
