// Work a script queues with the network (a request's reply, a connection's
// events) keeps what it runs with until it has run: the node its handler
// touches may go in every way a script lets a node go while the work is in
// flight, and the reply then reaches no freed memory.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "LuaTestSupport.h"
#include "NetworkTestSupport.h"
#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "core/WeakRef.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace ge::test {
namespace {

class HandlerLifetimeBindingsTest : public LuaTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(stage.ok()) << stage.error();
        ASSERT_NE(http.port(), 0);
        ASSERT_NE(ws.port(), 0);
        LuaTest::SetUp();
        lua::register_lua_modules(L, nullptr);
        files.write("hello.txt", "hello world");
        stage.runScene();
        stage.frame();  // the scene runs from this frame on
        ASSERT_NE(stage.director->getRunningScene(), nullptr);
    }
    // The stage resets the engine (the Lua engine with it) as it goes.
    void TearDown() override {}

    // Steps frames until the script's `ran` is set.
    bool waitForHandler() {
        for (int i = 0; i < 2000; ++i) {
            if (eval("ran") == "true") return true;
            stage.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    TempDir files;
    PeerProcess http{{"http", files.str()}};
    PeerProcess ws{{"ws"}};
    WindowStage stage{16, 16};
};

// (queueing call × how the node its handler touches goes): the handler still
// runs once, and the node it names is gone or whole, never freed memory.
TEST_F(HandlerLifetimeBindingsTest, AHandlerOutlivesTheNodeItTouchesHoweverTheNodeGoes) {
    const std::string handler = "function() ran = true; pcall(function() node:setTag(7) end) end";
    const std::pair<const char*, std::string> calls[] = {
        {"XMLHttpRequest:send",
         "local x = ge.XMLHttpRequest:new(); x:open('GET', '" + http.url("/delay/300/hello.txt") + "')\n"
         "x:registerScriptHandler(" + handler + "); x:send()"},
        {"WebSocket:sendString",
         "local h = " + handler + "\n"
         "sock = ge.WebSocket:create('ws://127.0.0.1:" + std::to_string(ws.port()) + "/')\n"
         "sock:registerScriptHandler(function() sock:sendString('ping') end, 0)\n"
         "sock:registerScriptHandler(function() h(); sock:close() end, 1)"},
    };
    const std::pair<const char*, const char*> ways[] = {
        {"removeFromParent", "node:removeFromParent()"},
        {"removeAllChildren", "holder:removeAllChildren()"},
        {"replaceScene", "holder = nil; ge.Director:getInstance():replaceScene(ge.Scene:create())"},
        {"last script reference", "node:release()"},
    };
    for (const auto& [call, queue] : calls) {
        for (const auto& [way, drop] : ways) {
            SCOPED_TRACE(std::string(call) + " × " + way);
            ok("ran = false\n"
               "holder = ge.Node:create(); ge.Director:getInstance():getRunningScene():addChild(holder)\n"
               "node = ge.Node:create()\n"
               "if '" + std::string(way) + "' == 'last script reference' then node:retain()\n"
               "else holder:addChild(node) end");
            WeakRef<Node> watched(global<Node>("node"));
            ASSERT_NE(watched.get(), nullptr);
            ok(queue);
            ok(drop);
            // The node (and for replaceScene its scene) goes with the frame's
            // pool; the reply comes later.
            stage.frame();
            stage.frame();
            ok("collectgarbage(); collectgarbage()");
            ASSERT_EQ(watched.get(), nullptr);
            ASSERT_TRUE(waitForHandler());
            ok("node = nil; holder = nil; sock = nil; collectgarbage()");
            stage.frame();
        }
    }
}

}  // namespace
}  // namespace ge::test
