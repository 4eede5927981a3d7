// Script loading (plain, signed, missing, through the search paths) and Lua
// handlers called by the engine.
#include <thread>

#include "LuaTestSupport.h"
#include "ResourceRoot.h"
#include "TestSupport.h"
#include "core/FileUtils.h"
#include "core/Scheduler.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scripting/lua-bindings/manual/ScriptCipher.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"

namespace ge::test {
namespace {

// Turns each byte into two lowercase hex digits, high half first, so byte 0x85 becomes "85". The
// loop variable is unsigned because a plain char may be negative from 0x80 up, and the shifted
// value would then index before the digit table.
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Vectors computed with an independent JavaScript implementation of the
// corrected block TEA over the same layout (data words, then the length).
TEST(ScriptCipher, MatchesReferenceVectorsAndRoundTrips) {
    struct Vector {
        const char* plain;
        const char* key;
        // Hex of the sealed bytes after the sign. Its length follows from the layout: "return 42"
        // has 9 bytes, padded to 3 words, plus the length word makes 4 words, which is 16 bytes or
        // 32 digits.
        const char* cipher;
    };
    const Vector vectors[] = {
        {"print('hello')", "7qbWeh", "85f5c5c0f029e42d95d4a93f0666550fa6c822f4"},
        {"return 42", "7qbWeh", "7095d1735837025c5d2523ab7d4ab8a5"},
        {"abcd", "0123456789abcdef", "4f899b071e20367b"},
    };
    for (const Vector& v : vectors) {
        // The sign is stored unencrypted in front of the cipher bytes, so its 5 characters are
        // checked and cut off before the comparison with the vector.
        std::string sealed = lua::encryptScript(v.plain, v.key, "XXTEA");
        EXPECT_EQ(sealed.substr(0, 5), "XXTEA");
        EXPECT_EQ(hex(sealed.substr(5)), v.cipher) << v.plain;
        std::string plain;
        ASSERT_TRUE(lua::decryptScript(sealed, v.key, "XXTEA", &plain));
        EXPECT_EQ(plain, v.plain);
    }
}

TEST(ScriptCipher, RejectsDamagedContainers) {
    std::string sealed = lua::encryptScript("return 1", "7qbWeh", "XXTEA");
    // A marker value: the final comparison after the five rejected inputs proves that a failed
    // decryption leaves the output string alone.
    std::string plain = "untouched";
    EXPECT_FALSE(lua::decryptScript(sealed, "wrong!", "XXTEA", &plain));
    // One byte short, so the cipher part is no longer a whole number of 4-byte words.
    EXPECT_FALSE(lua::decryptScript(sealed.substr(0, sealed.size() - 1), "7qbWeh", "XXTEA", &plain));
    // Sign plus 4 bytes is one single word, too few to hold both data and length. The next two
    // inputs are the bare sign and a text shorter than the sign.
    EXPECT_FALSE(lua::decryptScript("XXTEA1234", "7qbWeh", "XXTEA", &plain));
    EXPECT_FALSE(lua::decryptScript("XXTEA", "7qbWeh", "XXTEA", &plain));
    EXPECT_FALSE(lua::decryptScript("XXTE", "7qbWeh", "XXTEA", &plain));
    EXPECT_EQ(plain, "untouched");
    // An empty script is valid input: the call succeeds and overwrites the marker with "", so
    // callers must tell failure by the return value and not by an empty result.
    ASSERT_TRUE(lua::decryptScript(lua::encryptScript("", "k", "XXTEA"), "k", "XXTEA", &plain));
    EXPECT_EQ(plain, "");
}

// Scripts are read through FileUtils, rooted in a fresh folder.
class LuaScripts : public LuaTest {
protected:
    // The numbers are the lengths of the key and the sign, and must change together with the
    // strings.
    void setKey() { stack->setXXTEAKeyAndSign("7qbWeh", 6, "XXTEA", 5); }

    // Must stay declared before root, whose initializer reads dir.str(). Members are built in
    // declaration order and destroyed in reverse, so the folder also outlives the root that points
    // to it.
    TempDir dir;
    ResourceRoot root{dir.str()};
};

TEST_F(LuaScripts, PlainAndSignedScriptsRunThroughTheSearchPaths) {
    // With the key set from the start, the first half shows that a file without the sign still
    // runs as plain Lua.
    setKey();
    dir.write("src/main.lua", "ran = 'plain'\nreturn 3\n");
    EXPECT_EQ(engine->executeScriptFile("src/main.lua"), 3);
    EXPECT_EQ(eval("ran"), "plain");

    // Overwrites the same path, so the results 4 and 'signed' also prove that the file is read
    // again on the second run and not served from an earlier load.
    dir.write("src/main.lua", lua::encryptScript("ran = 'signed'\nreturn 4\n", "7qbWeh", "XXTEA"));
    EXPECT_EQ(engine->executeScriptFile("src/main.lua"), 4);
    EXPECT_EQ(eval("ran"), "signed");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaScripts, RequireFindsSignedModulesThroughThePackagePath) {
    setKey();
    // require turns the dot in 'app.util' into a folder separator, so with "src" on the path the
    // module is found at src/app/util.lua. The main script is plain while the module is signed,
    // which sends decryption through the require loader.
    stack->addSearchPath("src");
    dir.write("src/app/util.lua", lua::encryptScript("return {value = 11}", "7qbWeh", "XXTEA"));
    dir.write("src/main.lua", "util = require('app.util')\n");
    engine->executeScriptFile("src/main.lua");
    EXPECT_EQ(eval("util.value"), "11");
}

TEST_F(LuaScripts, MissingBrokenAndUndecryptableScriptsAreReported) {
    // Stays active for the whole test; the three checks look for different texts, so an earlier
    // message cannot satisfy a later one.
    LogCapture capture;
    EXPECT_EQ(engine->executeScriptFile("src/missing.lua"), 0);
    EXPECT_TRUE(capture.contains("[LUA ERROR] cannot open script file 'src/missing.lua'"));

    dir.write("src/broken.lua", "this is not lua");
    EXPECT_EQ(engine->executeScriptFile("src/broken.lua"), 0);
    EXPECT_TRUE(capture.contains("[LUA ERROR] src/broken.lua:1:"));

    setKey();
    // Sealed with a key other than the one set on the stack: the sign matches, so decryption is
    // attempted and has to fail.
    dir.write("src/sealed.lua", lua::encryptScript("return 1", "other!", "XXTEA"));
    EXPECT_EQ(engine->executeScriptFile("src/sealed.lua"), 0);
    EXPECT_TRUE(capture.contains("signed script cannot be decrypted"));
    EXPECT_EQ(lua_gettop(L), 0);
}

using LuaHandlers = LuaTest;

TEST_F(LuaHandlers, HandlerCallsReturnTheirFirstResultAndEmptyTheStack) {
    ok("f_true = function() return true end; f_num = function(a, b) return a + b + 0.9 end");
    lua_getglobal(L, "f_true");
    int first = toluafix_ref_function(L, -1, 0);
    lua_getglobal(L, "f_num");
    int second = toluafix_ref_function(L, -1, 0);
    // Drops both functions from the stack. They stay callable because the registry now holds them
    // under the returned ids.
    lua_settop(L, 0);
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    // Results come back as an int: true becomes 1, and below 3 + 4 + 0.9 = 7.9 is cut to 7.
    EXPECT_EQ(stack->executeFunctionByHandler(first, 0), 1);
    // Arguments are pushed in call order, and the count given to the call must match the number
    // pushed, since the call consumes them.
    stack->pushInt(3);
    stack->pushInt(4);
    EXPECT_EQ(stack->executeFunctionByHandler(second, 2), 7);
    EXPECT_EQ(lua_gettop(L), 0);

    // The same function gets a second id of its own, so each id has to be removed separately.
    int copy = engine->reallocateScriptHandler(first);
    EXPECT_GT(copy, second);
    EXPECT_EQ(stack->executeFunctionByHandler(copy, 0), 1);
    engine->removeScriptHandler(first);
    LogCapture capture;
    // A removed id is reported and yields 0 instead of raising an error; reallocating it gives -1.
    EXPECT_EQ(stack->executeFunctionByHandler(first, 0), 0);
    EXPECT_TRUE(capture.contains("[LUA ERROR] function refid '" + std::to_string(first) +
                                 "' does not reference a Lua function"));
    EXPECT_EQ(engine->reallocateScriptHandler(first), -1);
    lua_pushnil(L);
    // A value that is not a function gets id 0, which no real handler has, as ids start above 0.
    EXPECT_EQ(toluafix_ref_function(L, -1, 0), 0);
    lua_settop(L, 0);
}

TEST_F(LuaHandlers, ErrorsAreLoggedWithTracebackOrGivenToTheScriptsHandler) {
    ok("function fails() local x = nil; return x.field end");
    lua_getglobal(L, "fails");
    int handler = toluafix_ref_function(L, -1, 0);
    lua_settop(L, 0);
    {
        LogCapture capture;
        EXPECT_EQ(stack->executeFunctionByHandler(handler, 0), 0);
        bool found = false;
        for (const std::string& line : capture.lines()) {
            // Calling rfind with position 0 tests for a prefix. All three parts must be in the
            // same log entry, so a traceback logged separately would not count.
            if (line.rfind("[LUA ERROR] ", 0) == 0 && line.find("attempt to index") != std::string::npos &&
                line.find("stack traceback") != std::string::npos) {
                found = true;
            }
        }
        EXPECT_TRUE(found);
    }
    // Defined after the handler was registered, yet it takes effect on the next call, so the
    // global has to be looked up when the error occurs.
    ok("function __G__TRACKBACK__(msg) caught = msg end");
    EXPECT_EQ(stack->executeFunctionByHandler(handler, 0), 0);
    EXPECT_NE(eval("caught"), "nil");
    EXPECT_EQ(lua_gettop(L), 0);
    // A handler of the script's that fails itself does not swallow the error.
    ok("function __G__TRACKBACK__(msg) error('the handler fails too') end");
    {
        LogCapture capture;
        EXPECT_EQ(stack->executeFunctionByHandler(handler, 0), 0);
        EXPECT_TRUE(capture.contains("[LUA ERROR] ")) << "nothing logged";
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaHandlers, HandlerRegistryReleasesReplacedAndFreedHandlers) {
    // Counts are compared with this starting value, so functions already registered by the fixture
    // do not matter.
    int baseline = toluafix_function_count(L);
    ok("node = ge.Node:create()");
    auto* node = global<Node>("node");
    ok("h1 = function() end; h2 = function() end");
    ok("ScriptHandlerMgr:getInstance():registerScriptHandler(node, h1, 5)");
    ok("ScriptHandlerMgr:getInstance():registerScriptHandler(node, h2, 5)");  // replaces, releasing h1
    ok("ScriptHandlerMgr:getInstance():registerScriptHandler(node, h1, 6)");
    // Three registrations leave two references: h2 for kind 5 and h1 for kind 6. Without the
    // release on replacement the count would be baseline + 3.
    EXPECT_EQ(toluafix_function_count(L), baseline + 2);
    auto* mgr = ScriptHandlerMgr::getInstance();
    EXPECT_NE(mgr->getObjectHandler(static_cast<Ref*>(node), ScriptHandlerMgr::HandlerType::KEYPAD), 0);
    EXPECT_EQ(run("ScriptHandlerMgr:getInstance():registerScriptHandler({}, h1, 6)"),
              "invalid arguments in function 'lua_ScriptHandlerMgr_registerScriptHandler'");

    PoolManager::getInstance()->getCurrentPool()->clear();  // frees the node
    // Lua's global still names the node but does not keep it alive, and its destruction must drop
    // both handlers. The node pointer must not be used from here on.
    EXPECT_EQ(toluafix_function_count(L), baseline);
    EXPECT_EQ(mgr->objectCount(), 0u);
}

TEST_F(LuaHandlers, ScheduleAndCommonEventsReachTheirHandlers) {
    ok("function tick(dt) got = dt end; function common(name, source) seen = name .. ':' .. tolua.type(source) end");
    lua_getglobal(L, "tick");
    int tick = toluafix_ref_function(L, -1, 0);
    lua_getglobal(L, "common");
    int common = toluafix_ref_function(L, -1, 0);
    lua_settop(L, 0);

    // 0.25 has an exact float value, so it reaches Lua and prints as "0.25" without rounding
    // digits.
    SchedulerScriptData schedule{tick, 0.25f, nullptr};
    ScriptEvent event{kScheduleEvent, &schedule};
    engine->sendEvent(&event);
    EXPECT_EQ(eval("got"), "0.25");

    Node* source = Node::create();
    CommonScriptData withSource(common, "clicked", source, "ge.Node");
    ScriptEvent commonEvent{kCommonEvent, &withSource};
    engine->sendEvent(&commonEvent);
    EXPECT_EQ(eval("seen"), "clicked:ge.Node");

    // Clears the earlier result, so that a handler wrongly run for id 0 would show up.
    ok("seen = nil");
    CommonScriptData none(0, "ignored");
    ScriptEvent noneEvent{kCommonEvent, &none};
    EXPECT_EQ(engine->sendEvent(&noneEvent), 0);
    EXPECT_EQ(eval("seen"), "nil");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaHandlers, WorkerResultsReachLuaOnTheMainThread) {
    Scheduler* scheduler = director()->getScheduler();
    ok("results = {}; function onResult(name) results[#results + 1] = name end");
    lua_getglobal(L, "onResult");
    int handler = toluafix_ref_function(L, -1, 0);
    lua_settop(L, 0);

    const std::thread::id mainThread = std::this_thread::get_id();
    bool ranOnMain = true;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            // i is copied because the loop has moved on by the time the function runs. The rest is
            // captured by reference, which holds because the update that runs the queue happens
            // inside this test.
            scheduler->performFunctionInEngineThread([&, i] {
                ranOnMain = ranOnMain && std::this_thread::get_id() == mainThread;
                CommonScriptData data(handler, ("result" + std::to_string(i)).c_str());
                ScriptEvent event{kCommonEvent, &data};
                ScriptEngineManager::getInstance()->getScriptEngine()->sendEvent(&event);
            });
        }
    });
    // Joining first means all three functions are queued before the update, so one update must run
    // them all, in the order they were queued.
    worker.join();
    EXPECT_EQ(eval("#results"), "0");  // nothing runs before the next update
    scheduler->update(1.0f / 60);
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(eval("table.concat(results, ',')"), "result0,result1,result2");
}

TEST_F(LuaHandlers, NodeUpdateAndNodeEventsFromLuaAndAFailingHandlerLetsTheFrameGoOn) {
    Scheduler* scheduler = director()->getScheduler();
    // The scene is retained since no parent holds it, and is released in the last line. The second
    // node's handler raises an error in every frame, while the first node adds up its time steps.
    ok(R"(
        events = {}
        calls = 0
        scene = ge.Scene:create(); scene:retain()
        node = ge.Node:create()
        node:registerScriptHandler(function(event) events[#events + 1] = event end)
        scene:addChild(node)
        other = ge.Node:create()
        other:scheduleUpdateWithPriorityLua(function(dt) calls = calls + 1; error("boom") end, 0)
        scene:addChild(other)
        total = 0
        node:scheduleUpdateWithPriorityLua(function(dt) total = total + dt end, 1)
    )");
    auto* scene = global<Scene>("scene");
    ASSERT_NE(scene, nullptr);
    // The four enter and exit calls are made on the scene alone; the recorded events show that it
    // passes them on to its child.
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
    LogCapture capture;
    scheduler->update(0.5f);
    scheduler->update(0.25f);
    // 0.5 + 0.25, so neither frame was cut short by the failing handler. That handler also stays
    // scheduled after its first error, hence 2 calls.
    EXPECT_EQ(eval("total"), "0.75");
    EXPECT_EQ(eval("calls"), "2");
    EXPECT_TRUE(capture.contains("boom"));
    scene->onExitTransitionDidStart();
    scene->onExit();
    EXPECT_EQ(eval("table.concat(events, ',')"), "enter,enterTransitionFinish,exitTransitionStart,exit");
    // The node is cleaned up before the scene is released, because that release may destroy the
    // children the scene owns.
    ok("node:unscheduleUpdate(); node:unregisterScriptHandler(); scene:release()");
}

TEST_F(LuaHandlers, KeypadAndControlEventsUseTheHandlerKinds) {
    ok("layer = ge.Node:create(); keys = {}; function onKey(k) keys[#keys + 1] = k end");
    ok("ScriptHandlerMgr:getInstance():registerScriptHandler(layer, onKey, 5)");
    auto* layer = global<Node>("layer");
    // Three codes give two entries, in sending order, so one of the codes adds nothing to the
    // list.
    for (int code : {18, 7, 3}) {
        BasicScriptData data{static_cast<Ref*>(layer), &code};
        ScriptEvent event{kKeypadEvent, &data};
        engine->sendEvent(&event);
    }
    EXPECT_EQ(eval("table.concat(keys, ',')"), "menuClicked,backClicked");

    ok("masks = {}; function onControl(sender, mask) masks[#masks + 1] = mask end");
    ok("ScriptHandlerMgr:getInstance():registerScriptHandler(layer, onControl, 9)");  // bit 2
    // Bits 2 and 4 make 4 + 16 = 20. Only the kind for bit 2 is registered, so the handler runs
    // once, and it receives the whole mask and not just its own bit.
    int mask = (1 << 2) | (1 << 4);
    BasicScriptData data{static_cast<Ref*>(layer), &mask};
    ScriptEvent event{kControlEvent, &data};
    engine->sendEvent(&event);
    EXPECT_EQ(eval("table.concat(masks, ',')"), "20");
}

}  // namespace
}  // namespace ge::test
