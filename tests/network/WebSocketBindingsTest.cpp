#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "LuaTestSupport.h"
#include "NetworkTestSupport.h"
#include "TestSupport.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace {

class WebSocketBindingsTest : public ge::test::LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        ge::lua::register_lua_modules(L, nullptr);
        ok("events = {}\n"
           "function record(kind) return function(value)\n"
           "  if type(value) == 'table' then value = 'table:' .. table.concat(value, ',') end\n"
           "  events[#events + 1] = kind .. '=' .. tostring(value) end end\n");
    }
    // Steps the main loop until the script recorded `count` events.
    bool waitFor(int count) {
        return ge::test::pumpUntil([&] { return std::stoi(eval("#events")) >= count; });
    }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(peer.port()) + "/"; }

    ge::test::PeerProcess peer{{"ws"}};
};

TEST_F(WebSocketBindingsTest, ScriptsTalkThroughHandlers) {
    ok("ws = ge.WebSocket:create('" + url() + "')\n"
       "ws:registerScriptHandler(record('open'), 0)\n"
       "ws:registerScriptHandler(record('ignored'), 1)\n"
       "ws:registerScriptHandler(record('message'), 1)\n"
       "ws:registerScriptHandler(record('close'), 2)\n"
       "ws:registerScriptHandler(record('error'), 3)\n");
    EXPECT_EQ(eval("ws:getReadyState()"), "0");
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(eval("events[1]"), "open=");
    EXPECT_EQ(eval("ws:getReadyState()"), "1");
    ok("ws:sendString('hello')");
    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(eval("events[2]"), "message=hello");
    ok("ws:sendString('a\\0\\255')");  // a zero byte: sent as binary
    ASSERT_TRUE(waitFor(3));
    EXPECT_EQ(eval("events[3]"), "message=table:97,0,255");
    ok("ws:close()");
    ASSERT_TRUE(waitFor(4));
    EXPECT_EQ(eval("events[4]"), "close=");
    EXPECT_EQ(eval("ws:getReadyState()"), "3");
    EXPECT_EQ(eval("#events"), "4");
}

TEST_F(WebSocketBindingsTest, BinaryMessagesPastTheirBoundCloseTheConnection) {
    // Each byte of a binary message becomes a table entry: 4 MiB arrive,
    // one byte more fails the connection (its close reaches the script).
    ok("ws = ge.WebSocket:create('" + url() + "')\n"
       "ws:registerScriptHandler(record('open'), 0)\n"
       "ws:registerScriptHandler(function(t) events[#events + 1] = 'message=' .. #t end, 1)\n"
       "ws:registerScriptHandler(record('close'), 2)\n");
    ASSERT_TRUE(waitFor(1));
    ok("ws:sendString('flood:binary:1:4194304')");
    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(eval("events[2]"), "message=4194304");
    ok("ws:sendString('flood:binary:1:4194305')");
    ASSERT_TRUE(waitFor(3));
    EXPECT_EQ(eval("events[3]"), "close=");
    EXPECT_EQ(eval("ws:getReadyState()"), "3");
}

TEST_F(WebSocketBindingsTest, ErrorHandlersAreNeverCalled) {
    ok("ws = ge.WebSocket:createByAProtocol('ws://127.0.0.1:1/', 'chat')\n"
       "ws:registerScriptHandler(record('error'), 3)\n"
       "ws:registerScriptHandler(record('close'), 2)\n");
    ASSERT_TRUE(waitFor(1));
    ge::test::pumpFor(0.2);
    EXPECT_EQ(eval("table.concat(events, ' ')"), "close=");
}

TEST_F(WebSocketBindingsTest, UnregisteredHandlersAreNotCalled) {
    ok("ws = ge.WebSocket:create('" + url() + "')\n"
       "ws:registerScriptHandler(record('open'), 0)\n"
       "ws:registerScriptHandler(record('message'), 1)\n"
       "ws:unregisterScriptHandler(1)\n");
    ASSERT_TRUE(waitFor(1));
    ok("ws:sendString('x')");
    ge::test::pumpFor(0.5);
    EXPECT_EQ(eval("#events"), "1");
    ok("ws:close(); ws = nil; collectgarbage()");
}

// A peer that takes the connection and never answers the handshake keeps
// a socket connecting: a close at any moment of that, and the collection
// of such a socket, return at once with one close event.
TEST_F(WebSocketBindingsTest, ClosingWhileConnectingReturnsWithOneClose) {
    ge::test::SilentListener listener;
    ASSERT_NE(listener.port(), 0);
    const std::string silent = listener.wsUrl();
    for (int delayMs : {0, 5, 30, 120, 400}) {
        SCOPED_TRACE(delayMs);
        ok("events = {}\n"
           "ws = ge.WebSocket:create('" + silent + "')\n"
           "ws:registerScriptHandler(record('close'), 2)\n"
           "ws:registerScriptHandler(record('open'), 0)\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        EXPECT_EQ(eval("ws:getReadyState()"), "0");
        ok("ws:close()");
        EXPECT_EQ(eval("ws:getReadyState()"), "2");
        ge::test::pumpFor(0.2);
        EXPECT_EQ(eval("table.concat(events, ' ')"), "close=");
        EXPECT_EQ(eval("ws:getReadyState()"), "3");
        // Collected while connecting.
        ok("ws = ge.WebSocket:create('" + silent + "'); ws = nil");
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ok("collectgarbage(); collectgarbage()");
    }
}

// A script that sends its last messages and closes in the same frame (a
// player leaving a room): every message reaches the peer, then the close
// frame; the close handler runs from the main loop, after close() returned.
TEST_F(WebSocketBindingsTest, MessagesSentJustBeforeACloseReachThePeer) {
    ok("ws = ge.WebSocket:create('" + url() + "')\n"
       "ws:registerScriptHandler(record('open'), 0)\n"
       "ws:registerScriptHandler(record('close'), 2)\n");
    ASSERT_TRUE(waitFor(1));
    ok("for i = 1, 8 do assert(ws:sendString('score ' .. i)) end\n"
       "ws:close()\n"
       "seenAfterClose = table.concat(events, ' ') .. ' ' .. ws:getReadyState()\n");
    EXPECT_EQ(eval("seenAfterClose"), "open= 2");
    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(eval("table.concat(events, ' ') .. ' ' .. ws:getReadyState()"), "open= close= 3");

    ok("events = {}\n"
       "asker = ge.WebSocket:create('" + url() + "')\n"
       "asker:registerScriptHandler(function() asker:sendString('received?') end, 0)\n"
       "asker:registerScriptHandler(record('received'), 1)\n");
    ASSERT_TRUE(waitFor(1));
    std::string expected = "received=";
    for (int i = 1; i <= 8; ++i) expected += "text:score " + std::to_string(i) + "|";
    EXPECT_EQ(eval("events[1]"), expected + "close:1000");
    ok("asker:close()");
}

// What a script reads of a socket moves with the events the main loop
// hands it: a connection refused at once on the socket's own thread still
// reads as connecting until its close arrives, and a script's close of it
// reads as closing until then.
TEST_F(WebSocketBindingsTest, TheStateAScriptReadsMovesOnlyWithItsEvents) {
    ok("refused = ge.WebSocket:create('ws://127.0.0.1:1/')\n"
       "refused:registerScriptHandler(record('close'), 2)\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the refusal is met meanwhile
    EXPECT_EQ(eval("refused:getReadyState()"), "0");
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(eval("events[1] .. refused:getReadyState()"), "close=3");

    ok("events = {}\n"
       "closed = ge.WebSocket:create('ws://127.0.0.1:1/')\n"
       "closed:registerScriptHandler(record('close'), 2)\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ok("closed:close()");
    EXPECT_EQ(eval("closed:getReadyState()"), "2");
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(eval("table.concat(events, ' ') .. closed:getReadyState()"), "close=3");
}

// sendString says whether the message went: true on an open socket; false,
// with a line, before the socket opens and after it closed.
TEST_F(WebSocketBindingsTest, SendStringSaysWhetherTheMessageWent) {
    ge::test::SilentListener silent;
    ASSERT_NE(silent.port(), 0);
    ge::test::LogCapture log;
    ok("waiting = ge.WebSocket:create('" + silent.wsUrl() + "')");
    EXPECT_EQ(eval("waiting:sendString('early')"), "false");
    EXPECT_EQ(eval("waiting:sendString('a\\0b')"), "false");
    EXPECT_TRUE(log.contains("websocket: " + silent.wsUrl() +
                             ": a text message of 5 bytes is not sent: the socket is still connecting"));
    EXPECT_TRUE(log.contains("websocket: " + silent.wsUrl() +
                             ": a binary message of 3 bytes is not sent: the socket is still connecting"));
    ok("ws = ge.WebSocket:create('" + url() + "')\n"
       "ws:registerScriptHandler(record('open'), 0)\n"
       "ws:registerScriptHandler(record('message'), 1)\n");
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(eval("ws:sendString('hello')"), "true");
    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(eval("events[2]"), "message=hello");
    ok("ws:close()");
    EXPECT_EQ(eval("ws:sendString('late')"), "false");
    EXPECT_TRUE(log.contains("websocket: " + url() + ": a text message of 4 bytes is not sent: the socket is no longer open"));
    ok("waiting:close()");
}

TEST_F(WebSocketBindingsTest, ArgumentsAreChecked) {
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"ge.WebSocket:create('ws://h/', 'extra')",
         "error in function 'create'.\n     argument #3 is 'string'; '[no object]' expected."},
        {"ge.WebSocket:create(nil)", "error in function 'create'.\n     argument #2 is 'nil'; 'string' expected."},
        {"ge.WebSocket:createByAProtocol('ws://h/')", "error in function 'createByAProtocol'."},
        {"ge.WebSocket:createByProtocolArray('ws://h/', {'a'})", "error in function 'createByProtocolArray'."},
        {"ge.WebSocket.getReadyState({})", "error in function 'getReadyState'."},
        {"ge.WebSocket:create('ws://127.0.0.1:1/'):sendString()", "error in function 'sendString'."},
        {"ge.WebSocket:create('ws://127.0.0.1:1/'):registerScriptHandler(1, 0)",
         "error in function 'registerScriptHandler'."},
        {"ge.WebSocket:create('ws://127.0.0.1:1/'):unregisterScriptHandler('x')",
         "error in function 'unregisterScriptHandler'."},
        // Kinds are 0..3: another number would name some other kind of handler.
        {"ge.WebSocket:create('ws://127.0.0.1:1/'):registerScriptHandler(function() end, 4)",
         "error in function 'registerScriptHandler'.\n     argument #3 is 'number'; 'kind 0..3' expected."},
        {"ge.WebSocket:create('ws://127.0.0.1:1/'):registerScriptHandler(function() end, -16)",
         "error in function 'registerScriptHandler'."},
        {"ge.WebSocket:create('ws://127.0.0.1:1/'):registerScriptHandler(function() end, 1.5)",
         "error in function 'registerScriptHandler'."},
        {"ge.WebSocket:create('ws://127.0.0.1:1/'):unregisterScriptHandler(30)",
         "error in function 'unregisterScriptHandler'."},
    };
    for (const Case& c : cases) {
        std::string error = run(c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << "\n" << error;
    }
    ok("collectgarbage()");
}

}  // namespace
