/*
 * Drives the Lua binding of AssetsManager from script code and checks what the script gets back:
 * events, return values and error texts. SetUp prepares a small package and a version file that a
 * separate HTTP process serves, and defines Lua helpers that append each event to the global table
 * `events`. The tests start an update in Lua, run the engine's loop until a Lua condition holds,
 * then read the globals `am` and `events` through eval. These globals carry the state from one
 * chunk of script to the next within a test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "LuaTestSupport.h"
#include "NetworkTestSupport.h"
#include "SettingsFolder.h"
#include "TestSupport.h"
#include "ZipFixture.h"
#include "scripting/lua-bindings/manual/LuaModules.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"

namespace fs = std::filesystem;

namespace {

class AssetsManagerBindingsTest : public ge::test::LuaTest {
protected:
    // The base class goes first because it provides the Lua state `L`, which the module
    // registration and the helper script need.
    void SetUp() override {
        LuaTest::SetUp();
        settings.emplace(settingsDir.str());
        ge::lua::register_lua_modules(L, nullptr);
        ge::test::useWritableFolder(storage.str());
        fs::create_directories(storage.path() / "update");
        files.write("version.txt", "1.0");
        ASSERT_TRUE(ge::test::writeZip((files.path() / "pkg.zip").string(),
                                       {{"src/main.lua", "return 1"}, {"res/big.bin", std::string(200000, 'b'), false, true}}));
        // record(kind) makes a handler that joins the kind and its arguments with "=", so a
        // progress call with 100 is stored as "progress=100" and a success call without arguments
        // as "success". manager() retains what it creates, and the test that calls it has to
        // release it.
        ok("events = {}\n"
           "function record(kind) return function(...)\n"
           "  local text = kind\n"
           "  for i = 1, select('#', ...) do text = text .. '=' .. tostring(select(i, ...)) end\n"
           "  events[#events + 1] = text end end\n"
           "function last() return events[#events] end\n"
           "function manager(package, version)\n"
           "  local am = ge.AssetsManager:new(package, version, '" + (storage.path() / "update").string() + "')\n"
           "  am:retain()\n"
           "  return am\n"
           "end\n");
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, before the base class takes its own part down.
        settings.reset();
        LuaTest::TearDown();
    }
    std::string url(const std::string& path) const { return peer.url(path); }
    // Evaluates the Lua condition between turns of the loop and compares its text with "true". It
    // gives up after 20 seconds and returns false.
    bool waitFor(const std::string& condition) {
        return ge::test::pumpUntil([&] { return eval(condition) == "true"; }, 20);
    }

    ge::test::TempDir settingsDir;
    std::optional<ge::test::SettingsFolder> settings;
    // Declared before `peer`, whose initialiser reads this path. Destruction runs the other way,
    // so the server ends before its folder is removed.
    ge::test::TempDir files;
    ge::test::TempDir storage;
    ge::test::PeerProcess peer{{"http", files.str()}};
};

TEST_F(AssetsManagerBindingsTest, HandlersReceiveProgressSuccessAndErrors) {
    ok("am = manager('" + url("/pkg.zip") + "', '" + url("/version.txt") + "')\n"
       "am:setDelegate(record('progress'), 0)\n"
       "am:setDelegate(record('success'), 1)\n"
       "am:setDelegate(record('error'), 2)\n"
       "am:setDelegate(record('never'), 3)\n"
       "am:update()\n");
    ASSERT_TRUE(waitFor("last() == 'success'"));
    // The last progress event must be a full 100 and come directly before the success event.
    EXPECT_EQ(eval("events[#events - 1]"), "progress=100");
    EXPECT_EQ(eval("events[1]:sub(1, 9)"), "progress=");
    EXPECT_EQ(eval("am:getVersion()"), "1.0");
    EXPECT_TRUE(fs::exists(storage.path() / "update/src/main.lua"));

    // The same version again: the error handler gets ALREADY_NEWEST; a
    // handler registered again replaces the earlier one.
    ok("events = {}\n"
       "am:setDelegate(record('error2'), 2)\n"
       "am:update()\n");
    ASSERT_TRUE(waitFor("#events == 1"));
    // Runs the loop a little longer, so that an extra event, such as one from the replaced
    // handler, would show in the joined text.
    ge::test::pumpFor(0.1);
    EXPECT_EQ(eval("table.concat(events, ' ')"), "error2=2");
    // A value that is not a function leaves the kind without a handler.
    ok("events = {}\n"
       "am:setDelegate(42, 2)\n"
       "am:checkUpdate()\n");
    // Nothing is expected, so there is no condition to wait for: the loop just runs for a fixed
    // time.
    ge::test::pumpFor(0.1);
    EXPECT_EQ(eval("#events"), "0");
    ok("am:release()");
}

TEST_F(AssetsManagerBindingsTest, GeneratedFunctionsAndCounts) {
    ok("am = ge.AssetsManager:new()\n"
       "am:setStoragePath('somewhere')\n"
       "am:setPackageUrl('http://h/p.zip')\n"
       "am:setVersionFileUrl('http://h/v')\n"
       "am:setConnectionTimeout(12)\n");
    // A relative storage path is placed under the writable folder and gets a closing slash.
    EXPECT_EQ(eval("am:getStoragePath()"), storage.str() + "/somewhere/");
    EXPECT_EQ(eval("am:getPackageUrl()"), "http://h/p.zip");
    EXPECT_EQ(eval("am:getVersionFileUrl()"), "http://h/v");
    EXPECT_EQ(eval("am:getConnectionTimeout()"), "12");
    EXPECT_EQ(eval("ge.AssetsManager:new('a.zip', 'v'):getStoragePath()"), "");
    EXPECT_EQ(eval("tolua.type(ge.AssetsManager:create('a.zip', 'v', 's', 1, 2, 3))"), "ge.AssetsManager");

    // Texts are compared whole, including the spaces and line ends that differ from one message to
    // another. The object before the colon is not counted, so am:setDelegate(print) has 1
    // argument. A wrong count is reported as such; with a right count, the first argument of the
    // wrong type is named.
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"am:setDelegate(print)", "ge.AssetsManager:setDelegate has wrong number of arguments: 1, was expecting 2\n"},
        {"ge.AssetsManager:create('a', 'b', 'c', 1, 2)",
         "ge.AssetsManager:create has wrong number of arguments: 5, was expecting 6\n "},
        {"ge.AssetsManager:new('a', 'b', 'c', 'd')",
         "ge.AssetsManager:AssetsManager has wrong number of arguments: 4, was expecting 0 \n"},
        {"ge.AssetsManager:new({})",
         "invalid arguments in function 'lua_ge_extension_AssetsManager_constructor': "
         "argument 1 is a table;"
         " it takes (string, string, string)"},
        {"ge.AssetsManager:create({}, 'b', 'c', 1, 2, 3)",
         "invalid arguments in function 'lua_ge_extension_AssetsManager_create': argument 1 is a table;"
         " it takes (string, string, string, any, any, any)"},
        {"ge.AssetsManager.setDelegate(nil, print, 0)",
         "invalid 'self' in function 'lua_ge_extension_AssetsManager_setDelegate'"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.code), c.error) << c.code;
}

TEST_F(AssetsManagerBindingsTest, TheDelegateOfCreateIsReplacedAndTheUserObjectOwnsTheScriptDelegate) {
    // A manager from create: its internal delegate gives way to the script's.
    ok("am = ge.AssetsManager:create('" + url("/pkg.zip") + "', '" + url("/status/404") + "', 'update', 0, 0, 0)\n"
       "am:retain()\n"
       "am:setDelegate(record('error'), 2)\n"
       "am:update()\n");
    ASSERT_TRUE(waitFor("#events == 1"));
    // The version address answers 404, which reaches the error handler as code 1.
    EXPECT_EQ(eval("events[1]"), "error=1");

    // A script that replaces the user object frees the delegate: the manager
    // no longer reports, and nothing points at the freed delegate.
    ok("events = {}\n"
       "am:setUserObject(ge.Node:create())\n"
       "am:update()\n");
    // Long enough for the failing request to have reported, had a delegate still been there.
    ge::test::pumpFor(0.2);
    EXPECT_EQ(eval("#events"), "0");
    ok("am:setDelegate(record('again'), 2)\n"
       "am:update()\n");
    ASSERT_TRUE(waitFor("#events == 1"));
    EXPECT_EQ(eval("events[1]"), "again=1");
    ok("am:release(); am = nil");
    // Drops the references the pool still holds. Together with the release above this lets the
    // manager go, and with it the user object that owns the delegate.
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
    // The handlers went with the delegate.
    EXPECT_EQ(ge::ScriptHandlerMgr::getInstance()->objectCount(), 0u);
}

}  // namespace
