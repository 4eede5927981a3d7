#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "LuaTestSupport.h"
#include "NetworkTestSupport.h"
#include "TestSupport.h"
#include "core/Ref.h"
#include "network/AssetsManagerEx.h"
#include "network/EventAssetsManagerEx.h"
#include "scene/EventDispatcher.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace {

std::string md5(const std::string& bytes) { return ge::test::md5Hex(bytes); }

class AssetsManagerExBindingsTest : public ge::test::LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        director()->getEventDispatcher()->setEnabled(true);
        ge::lua::register_lua_modules(L, nullptr);
        ge::test::useWritableFolder(writable.str());
    }
    // A version of the content: its files under pkg/ and its manifest.
    std::string manifest(const std::string& version, const std::string& a, const std::string& b) const {
        return "{\"packageUrl\": \"" + peer.url("/pkg/") + "\", \"remoteManifestUrl\": \"" +
               peer.url("/project.manifest") + "\", \"version\": \"" + version + "\", \"assets\": {" +
               "\"a.lua\": {\"md5\": \"" + md5(a) + "\"}, \"b.png\": {\"md5\": \"" + md5(b) + "\"}}}";
    }

    ge::test::TempDir server;
    ge::test::TempDir app;
    ge::test::TempDir writable;
    ge::test::TempDir storage{writable.path()};
    ge::test::PeerProcess peer{{"http", server.str()}};
};

// A script's progress bar: the width follows the events' percentages, and
// the script learns the end from UPDATE_DONE.
TEST_F(AssetsManagerExBindingsTest, AScriptFollowsAnUpdateThroughItsListener) {
    std::string big(300000, 'x');
    server.write("pkg/a.lua", "return 2");
    server.write("pkg/b.png", big);
    server.write("project.manifest", manifest("2.0", "return 2", big));
    std::string initial = app.write("project.manifest", manifest("1.0", "return 1", "old"));
    ok("codes, bar, done = {}, 0, false\n"
       "am = ge.AssetsManagerEx:create('" + initial + "', '" + storage.str() + "')\n"
       "am:retain()\n"
       "listener = ge.EventListenerAssetsManagerEx:create(am, function(event)\n"
       "  local code = event:getEventCode()\n"
       "  if code ~= 5 then codes[#codes + 1] = code end\n"
       "  if code == 5 then bar = math.max(bar, math.floor(event:getPercentByFile() * 2)) end\n"
       "  if code == 6 then assert(event:getAssetsManagerEx() == am) end\n"
       "  if code == 8 then done = true; doneMessage = event:getMessage() end\n"
       "end)\n"
       "ge.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)\n"
       "assert(am:getLocalManifest():getVersion() == '1.0')\n"
       "assert(am:getLocalManifest():isLoaded())\n"
       "assert(am:getState() == 0)\n"
       "am:update()\n");
    ASSERT_TRUE(ge::test::pumpUntil([&] { return eval("done") == "true"; }, 15));
    EXPECT_EQ(eval("bar"), "200");
    EXPECT_EQ(eval("doneMessage"), "");
    // Progress aside: NEW_VERSION_AVAILABLE from the manifest, two assets
    // done, UPDATE_DONE.
    EXPECT_EQ(eval("table.concat(codes, ',')"), "3,6,6,8");
    EXPECT_EQ(eval("am:getState()"), "9");
    EXPECT_EQ(eval("am:getLocalManifest():getVersion()"), "2.0");
    EXPECT_EQ(eval("am:getRemoteManifest() == nil"), "true");
    EXPECT_EQ(eval("am:getStoragePath()"), storage.str() + "/");
    ok("ge.Director:getInstance():getEventDispatcher():removeEventListener(listener)\n"
       "am:release()\n");
}

// A script may destroy the files' instance whenever it likes: here right
// after starting the update and again at every event it hears before the
// last, so each download finishes, and each step reads and writes, after the
// instance the manager started with is gone. The update still lands whole,
// and its folder goes in front of the search paths of the instance in force.
TEST_F(AssetsManagerExBindingsTest, AnUpdateGoesOnWhileTheScriptDestroysTheFilesInstance) {
    server.write("pkg/a.lua", "return 2");
    server.write("pkg/b.png", "new");
    server.write("project.manifest", manifest("2.0", "return 2", "new"));
    std::string initial = app.write("project.manifest", manifest("1.0", "return 1", "old"));
    ok("codes, done = {}, false\n"
       "am = ge.AssetsManagerEx:create('" + initial + "', '" + storage.str() + "')\n"
       "am:retain()\n"
       "listener = ge.EventListenerAssetsManagerEx:create(am, function(event)\n"
       "  local code = event:getEventCode()\n"
       "  if code ~= 5 then codes[#codes + 1] = code end\n"
       "  if code == 8 then done = true else ge.FileUtils:destroyInstance() end\n"
       "end)\n"
       "ge.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)\n"
       "am:update()\n"
       "ge.FileUtils:destroyInstance()\n");
    ASSERT_TRUE(ge::test::pumpUntil([&] { return eval("done") == "true"; }, 10)) << eval("table.concat(codes, ',')");
    EXPECT_EQ(eval("table.concat(codes, ',')"), "3,6,6,8");
    EXPECT_EQ(eval("am:getLocalManifest():getVersion()"), "2.0");
    EXPECT_EQ(eval("ge.FileUtils:getInstance():getSearchPaths()[1]"), storage.str() + "/");
    EXPECT_EQ(eval("ge.FileUtils:getInstance():getStringFromFile('a.lua')"), "return 2");
    ok("ge.Director:getInstance():getEventDispatcher():removeEventListener(listener)\n"
       "am:release()\n");
}

TEST_F(AssetsManagerExBindingsTest, ListenerCreationChecksItsArguments) {
    ok("am = ge.AssetsManagerEx:create('" + app.str() + "/none', '" + storage.str() + "')");
    std::string error = run("ge.EventListenerAssetsManagerEx:create(am)");
    EXPECT_NE(error.find("create has wrong number of arguments: 1, was expecting 2 \n"), std::string::npos) << error;
    // A value that is not a function: the listener is made, each event logs.
    ge::test::LogCapture lines;
    ok("listener = ge.EventListenerAssetsManagerEx:create(am, 5)\n"
       "ge.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)\n"
       "am:checkUpdate()\n"
       "ge.Director:getInstance():getEventDispatcher():removeEventListener(listener)\n");
    EXPECT_TRUE(lines.contains("does not reference a Lua function")) << "";
    // Another object as the manager is refused: its listener would wait for
    // events no manager sends.
    error = run("ge.EventListenerAssetsManagerEx:create(ge.Node:create(), function() end)");
    EXPECT_NE(error.find("invalid arguments in function 'lua_ge_Extension_EventListenerAssetsManagerEx_create'"),
              std::string::npos)
        << error;
}

// A script that names a folder outside the writable one gets a manager that
// does nothing and says so.
TEST_F(AssetsManagerExBindingsTest, AStorageFolderOutsideTheWritableFolderIsRefused) {
    std::string initial = app.write("project.manifest", manifest("1.0", "return 1", "old"));
    ok("am = ge.AssetsManagerEx:create('" + initial + "', '..')\n"
       "codes = {}\n"
       "listener = ge.EventListenerAssetsManagerEx:create(am, function(event)\n"
       "  codes[#codes + 1] = event:getEventCode()\n"
       "end)\n"
       "ge.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)\n"
       "am:update()\n"
       "ge.Director:getInstance():getEventDispatcher():removeEventListener(listener)\n");
    EXPECT_EQ(eval("am:getStoragePath()"), "");
    EXPECT_EQ(eval("am:getState() == ge.AssetsManagerEx.State.UPDATE_FAILED"), "true");
    EXPECT_EQ(eval("am:getLocalManifest() == nil"), "true");
    EXPECT_EQ(eval("table.concat(codes, ',')"), "0");  // LOCAL_MANIFEST_MISSING
}

// The listener's function goes with the listener.
TEST_F(AssetsManagerExBindingsTest, TheListenersFunctionIsReleasedWithIt) {
    const int before = registryCount("toluafix_refid_function_mapping");
    ok("am = ge.AssetsManagerEx:create('" + app.str() + "/none', '" + storage.str() + "')\n"
       "listener = ge.EventListenerAssetsManagerEx:create(am, function() end)\n"
       "listener:retain()");
    EXPECT_EQ(registryCount("toluafix_refid_function_mapping"), before + 1);
    ok("listener:release() listener = nil");
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(registryCount("toluafix_refid_function_mapping"), before);
}

// The codes a listener receives and the manager's states have their names.
TEST_F(AssetsManagerExBindingsTest, CodesAndStatesHaveTheirNames) {
    using Code = ge::extension::EventAssetsManagerEx::EventCode;
    using State = ge::extension::AssetsManagerEx::State;
    EXPECT_EQ(eval("ge.EventAssetsManagerEx.EventCode.NEW_VERSION_AVAILABLE"),
              std::to_string(static_cast<int>(Code::NEW_VERSION_AVAILABLE)));
    EXPECT_EQ(eval("ge.EventAssetsManagerEx.EventCode.DECOMPRESS_FAILED"),
              std::to_string(static_cast<int>(Code::DECOMPRESS_FAILED)));
    EXPECT_EQ(eval("ge.AssetsManagerEx.State.UP_TO_DATE"), std::to_string(static_cast<int>(State::UP_TO_DATE)));
    EXPECT_EQ(eval("ge.Control.State.HIGHLIGHTED"), "2");
    EXPECT_EQ(eval("ge.Control.EventType.VALUE_CHANGED"), "256");
}

}  // namespace
