#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>
#include <string>

#include "LuaTestSupport.h"
#include "NetworkTestSupport.h"
#include "TestSupport.h"
#include "core/EngineSettings.h"
#include "network/CurlSupport.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace {

class XMLHttpRequestBindingsTest : public ge::test::LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        ge::lua::register_lua_modules(L, nullptr);
        files.write("hello.txt", "hello world");
        ok("calls = 0\n"
           "function request(method, path, configure)\n"
           "  local xhr = ge.XMLHttpRequest:new()\n"
           "  xhr:open(method, '" + peer.url("") + "' .. path)\n"
           "  if configure then configure(xhr) end\n"
           "  xhr:registerScriptHandler(function() calls = calls + 1; done = xhr end)\n"
           "  done = nil\n"
           "  return xhr\n"
           "end\n");
    }
    void TearDown() override {
        ge::EngineSettings::getInstance().resetToDefaults();
        LuaTest::TearDown();
    }
    // Runs `code`, which sends one request, and waits for its handler.
    bool sendAndWait(const std::string& code) {
        ok(code);
        return ge::test::pumpUntil([&] { return eval("done ~= nil") == "true"; }, 15);
    }

    ge::test::TempDir files;
    ge::test::PeerProcess peer{{"http", files.str()}};
};

TEST_F(XMLHttpRequestBindingsTest, GetDeliversStatusBodyAndHeaders) {
    ok("x = ge.XMLHttpRequest:new()");
    EXPECT_EQ(eval("x.readyState"), "0");
    EXPECT_EQ(eval("x.status"), "0");
    ASSERT_TRUE(sendAndWait("request('GET', '/redirect/2/hello.txt'):send()"));
    EXPECT_EQ(eval("done.readyState"), "4");
    EXPECT_EQ(eval("done.status"), "200");
    EXPECT_EQ(eval("done.statusText"), "OK");
    EXPECT_EQ(eval("done.responseText"), "hello world");
    EXPECT_EQ(eval("done.response"), "hello world");
    EXPECT_EQ(eval("done:getResponseHeader('content-length')"), "11");
    EXPECT_EQ(eval("done:getResponseHeader('X-Missing')"), "nil");
    // The headers of the last response of the redirect chain only.
    std::string all = eval("done:getAllResponseHeaders()");
    EXPECT_NE(all.find("Content-Length: 11\r\n"), std::string::npos) << all;
    EXPECT_EQ(all.find("Location"), std::string::npos) << all;
    ge::test::pumpFor(0.1);
    EXPECT_EQ(eval("calls"), "1");
}

TEST_F(XMLHttpRequestBindingsTest, MethodsBodiesAndRequestHeaders) {
    struct Case {
        std::string send;
        std::string reply;
    } cases[] = {
        {"request('POST', '/echo', function(x) x:setRequestHeader('X-Game', 'pmx 1') end):send('hello')",
         "POST len=5 body=hello x-game=pmx 1"},
        {"request('post', '/echo'):send('a\\0b')", std::string("POST len=3 body=a\0b", 19)},
        {"request('PUT', '/echo'):send()", "PUT len=0 body="},
        {"request('delete', '/echo'):send()", "DELETE len=-1 body="},
        {"request('GET', '/echo'):send('ignored')", "GET len=-1 body="},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(sendAndWait(c.send)) << c.send;
        EXPECT_EQ(eval("done.status"), "200") << c.send;
        ok("reply = done.response");
        lua_getglobal(L, "reply");
        size_t length = 0;
        const char* bytes = lua_tolstring(L, -1, &length);
        EXPECT_EQ(std::string(bytes ? bytes : "", length), c.reply) << c.send;
        lua_pop(L, 1);
    }
}

TEST_F(XMLHttpRequestBindingsTest, ErrorStatusesFailuresAndBounds) {
    ge::EngineSettings::getInstance().setString(ge::network::kMaxResponseBytesSetting, "2000");
    files.write("big.bin", std::string(5000, 'b'));
    struct Case {
        std::string send;
        std::string status;
        std::string statusText;
        std::string response;
    } cases[] = {
        {"request('GET', '/status/404'):send()", "404", "Not Found", "status 404"},
        {"request('POST', '/status/500'):send('x')", "500", "Internal Server Error", "status 500"},
        {"request('GET', '/big.bin'):send()", "0", "", ""},             // past the size bound
        {"request('GET', '/lie'):send()", "0", "", ""},                 // shorter than announced
        {"request('GET', '/garbage'):send()", "0", "", ""},
        {"request('PATCH', '/echo'):send()", "0", "", ""},              // not a method of the client
        {"request('Get', '/echo'):send()", "0", "", ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(sendAndWait(c.send)) << c.send;
        EXPECT_EQ(eval("done.readyState"), "4") << c.send;
        EXPECT_EQ(eval("done.status"), c.status) << c.send;
        EXPECT_EQ(eval("done.statusText"), c.statusText) << c.send;
        EXPECT_EQ(eval("done.response"), c.response) << c.send;
    }
    // Nobody listens on port 1.
    ASSERT_TRUE(sendAndWait("done = nil; x = ge.XMLHttpRequest:new(); x:open('GET', 'http://127.0.0.1:1/')\n"
                            "x:registerScriptHandler(function() done = x end); x:send()"));
    EXPECT_EQ(eval("done.status"), "0");
}

// A failed or timed-out request is logged by its scheme, host, port and
// path: the user information, query and fragment stay out of the log.
TEST_F(XMLHttpRequestBindingsTest, LoggedAddressesCarryNoSecrets) {
    ge::test::LogCapture log;
    ASSERT_TRUE(sendAndWait("x = ge.XMLHttpRequest:new()\n"
                            "x:open('GET', 'http://user:PASSWORD@127.0.0.1:1/api?access_token=SECRET#FRAGMENT')\n"
                            "x:registerScriptHandler(function() done = x end); x:send()"));
    EXPECT_TRUE(log.contains("XMLHttpRequest: http://127.0.0.1:1/api failed"));
    ASSERT_TRUE(sendAndWait("done = nil; x = ge.XMLHttpRequest:new(); x.timeout = 200\n"
                            "x:open('GET', '" + peer.url("/hang/x?sig=SECRET") + "')\n"
                            "x:registerScriptHandler(function() done = x end); x:send()"));
    EXPECT_TRUE(log.contains("XMLHttpRequest: " + peer.url("/hang/x") + " timed out"));
    for (const std::string& line : log.lines()) {
        for (const char* secret : {"PASSWORD", "SECRET", "FRAGMENT", "user"}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

// Header lines a script sets go only to the origin it asked, whichever way
// it sends: through LuaSocket's HTTP module as through XMLHttpRequest, a
// redirect to another origin (a second peer, at another port) carries none
// of them, also after hops within the first origin. Judged by the header
// lines the second peer received.
TEST_F(XMLHttpRequestBindingsTest, ScriptHeadersStayWithTheirOriginOnRedirects) {
    ge::test::PeerProcess far{{"http", files.str()}};
    ASSERT_NE(far.port(), 0);
    const std::string farHost = "Host: 127.0.0.1:" + std::to_string(far.port());
    const std::string farHeaders = far.url("/headers");
    ok("http = require('socket.http'); ltn12 = require('ltn12')\n"
       "secrets = {Authorization = 'Bearer s1', ['X-Game'] = 's2', Cookie = 'id=s3', ['Proxy-Authorization'] = 's4'}\n"
       "function fetch(address, extra)\n"
       "  local body = {}\n"
       "  local reqt = {url = address, headers = secrets, sink = ltn12.sink.table(body)}\n"
       "  for k, v in pairs(extra or {}) do reqt[k] = v end\n"
       "  local result, code, headers = http.request(reqt)\n"
       "  return table.concat(body), tostring(result and code or code), headers\n"
       "end\n");
    auto showsSecret = [](const std::string& received) {
        for (const char* secret : {"s1", "s2", "s3", "s4"}) {
            if (received.find(secret) != std::string::npos) return true;
        }
        return false;
    };
    struct Case {
        const char* name;
        std::string address;
        bool reachesFar;
    };
    for (int status : {301, 302, 303, 307}) {
        const std::string code = std::to_string(status);
        const Case cases[] = {
            {"to the far origin", peer.url("/goto/" + code + "?" + farHeaders), true},
            {"within the origin, then to the far origin",
             peer.url("/goto/" + code + "?" + peer.url("/goto/" + code + "?" + farHeaders)), true},
            {"within the origin", peer.url("/goto/" + code + "?" + peer.url("/headers")), false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(code + " " + c.name);
            ok("received, status = fetch('" + c.address + "')");
            EXPECT_EQ(eval("status"), "200");
            const std::string received = eval("received");
            EXPECT_EQ(received.find(farHost) != std::string::npos, c.reachesFar) << received;
            EXPECT_EQ(showsSecret(received), !c.reachesFar) << "socket.http: " << received;

            ASSERT_TRUE(sendAndWait("x = request('GET', '" + c.address.substr(peer.url("").size()) + "', function(x)\n"
                                    "  for k, v in pairs(secrets) do x:setRequestHeader(k, v) end\n"
                                    "end); x:send()"));
            EXPECT_EQ(eval("done.status"), "200");
            const std::string xhrReceived = eval("done.responseText");
            EXPECT_EQ(xhrReceived.find(farHost) != std::string::npos, c.reachesFar) << xhrReceived;
            EXPECT_EQ(showsSecret(xhrReceived), !c.reachesFar) << "XMLHttpRequest: " << xhrReceived;
        }
    }
    // A script that asks for no redirects gets the redirect itself; one that
    // sends no header lines of its own is followed as LuaSocket does.
    ok("received, status, headers = fetch('" + peer.url("/goto/302?" + farHeaders) + "', {redirect = false})");
    EXPECT_EQ(eval("status"), "302");
    EXPECT_EQ(eval("headers.location"), farHeaders);
    ok("plain, plainStatus = http.request('" + peer.url("/goto/302?" + farHeaders) + "')");
    EXPECT_EQ(eval("plainStatus"), "200");
    EXPECT_NE(eval("plain").find(farHost), std::string::npos);
    // The chain stays within LuaSocket's limit of five.
    ok("received, status = fetch('" + peer.url("/redirect/6/hello.txt") + "')");
    EXPECT_EQ(eval("status"), "302");
    ok("received, status = fetch('" + peer.url("/redirect/5/hello.txt") + "')");
    EXPECT_EQ(eval("status"), "200");
    EXPECT_EQ(eval("received"), "hello world");
}

// A DELETE is followed only within its origin: redirected to another one
// it fails, and its line says why (it has no body to speak of); a 303
// makes it a GET, which goes anywhere without the script's header lines.
TEST_F(XMLHttpRequestBindingsTest, ADeleteRedirectedToAnotherOriginFailsAndSaysWhy) {
    ge::test::PeerProcess far{{"http", files.str()}};
    ASSERT_NE(far.port(), 0);
    const struct {
        int status;
        const char* answer;  // "": refused
    } rows[] = {{301, ""}, {302, ""}, {303, "GET len=-1 body="}, {307, ""}, {308, ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        ge::test::LogCapture log;
        ASSERT_TRUE(sendAndWait("request('DELETE', '/goto/" + std::to_string(row.status) + "?" + far.url("/echo") +
                                "', function(x) x:setRequestHeader('X-Game', 'secret') end):send()"));
        if (*row.answer) {
            EXPECT_EQ(eval("done.status"), "200");
            EXPECT_EQ(eval("done.responseText"), row.answer);
        } else {
            EXPECT_EQ(eval("done.status"), "0");
            EXPECT_TRUE(log.contains("redirect not followed: a redirect that would send a DELETE to another origin"));
        }
        for (const std::string& line : log.lines()) EXPECT_EQ(line.find("body to another"), std::string::npos) << line;
    }
}

TEST_F(XMLHttpRequestBindingsTest, TimeoutEndsAHangingRequest) {
    // A peer of its own, ended below so that the late reply comes in while
    // the engine still runs.
    std::optional<ge::test::PeerProcess> hanging;
    hanging.emplace(std::vector<std::string>{"http", files.str()});
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(sendAndWait("x = ge.XMLHttpRequest:new(); x.timeout = 300; x:open('GET', '" + hanging->url("/hang") +
                            "')\nx:registerScriptHandler(function() calls = calls + 1; done = x end); x:send()"));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.25);
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(eval("done.timeout"), "300");
    EXPECT_EQ(eval("done.readyState"), "4");
    EXPECT_EQ(eval("done.status"), "0");
    EXPECT_EQ(eval("done.response"), "");
    // The late reply (a reset connection) is dropped: no second call.
    hanging.reset();
    ge::test::pumpFor(0.5);
    EXPECT_EQ(eval("calls"), "1");
    // The timer is gone: the object can send again.
    ASSERT_TRUE(sendAndWait("done:open('GET', '" + peer.url("/hello.txt") + "'); local x = done; done = nil\n"
                            "x:registerScriptHandler(function() done = x end); x:send()"));
    EXPECT_EQ(eval("done.responseText"), "hello world");
}

TEST_F(XMLHttpRequestBindingsTest, ArrayBufferResponsesKeepEveryByte) {
    std::string bytes("\x00\x01\xff\r\n\x00z", 7);
    files.write("bin.dat", bytes);
    ASSERT_TRUE(sendAndWait("request('GET', '/bin.dat', function(x) x.responseType = 'arraybuffer' end):send()"));
    EXPECT_EQ(eval("done.responseType"), "arraybuffer");
    EXPECT_EQ(eval("#done.response"), "7");
    EXPECT_EQ(eval("table.concat({done.response:byte(1, -1)}, ',')"), "0,1,255,13,10,0,122");
    EXPECT_EQ(eval("done.responseText"), "nil");
    // An unknown type is ignored.
    ok("done.responseType = 'json'");
    EXPECT_EQ(eval("done.responseType"), "arraybuffer");
}

TEST_F(XMLHttpRequestBindingsTest, AbortDropsTheReply) {
    ok("x = request('GET', '/slow/hello.txt'); x:send(); x:abort()");
    EXPECT_EQ(eval("x.readyState"), "0");
    ge::test::pumpFor(0.6);
    EXPECT_EQ(eval("calls"), "0");
    // Opened again while the first reply was still coming: only the second counts.
    ok("x:open('GET', '" + peer.url("/slow/hello.txt") + "'); x:send()\n"
       "x:open('GET', '" + peer.url("/hello.txt") + "'); x:send()");
    ASSERT_TRUE(ge::test::pumpUntil([&] { return eval("calls") == "1"; }));
    ge::test::pumpFor(0.5);
    EXPECT_EQ(eval("calls"), "1");
    EXPECT_EQ(eval("x.responseText"), "hello world");
}

TEST_F(XMLHttpRequestBindingsTest, ARequestOutlivesItsLuaObject) {
    // The handler holds no reference to the object; the script drops it.
    ok("got = 0\n"
       "do local x = ge.XMLHttpRequest:new(); x:open('GET', '" + peer.url("/slow/hello.txt") + "')\n"
       "x:registerScriptHandler(function() got = got + 1 end); x:send() end\n"
       "collectgarbage(); collectgarbage()");
    ASSERT_TRUE(ge::test::pumpUntil([&] { return eval("got") == "1"; }));
}

// The engine ending with a request under way: its handler never runs, and
// the object the request held is let go with it.
TEST_F(XMLHttpRequestBindingsTest, TheEngineEndingLetsGoOfARequestUnderWay) {
    ok("got = 0\n"
       "x = ge.XMLHttpRequest:new(); x:open('GET', '" + peer.url("/delay/600/hello.txt") + "')\n"
       "x:registerScriptHandler(function() got = got + 1 end); x:send()");
    auto* xhr = global<ge::Ref>("x");
    ASSERT_NE(xhr, nullptr);
    xhr->retain();
    ge::test::pumpFor(0.2);
    EXPECT_EQ(eval("got"), "0");
    ge::test::resetEngine();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(xhr->getReferenceCount(), 1u);
    xhr->release();
}

TEST_F(XMLHttpRequestBindingsTest, ArgumentsAndOrderAreChecked) {
    ok("x = ge.XMLHttpRequest:new()");
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"x:send()", "XMLHttpRequest:send: open the request first"},
        {"x:setRequestHeader('A', 'b')", "XMLHttpRequest:setRequestHeader: open the request first"},
        {"x:open('GET')", "open has wrong number of arguments: 1, was expecting 2 \n"},
        {"x:open('GET', {})", "invalid arguments in function 'lua_ge_XMLHttpRequest_open'"},
        {"x:open('GET', 'http://h/'); x:setRequestHeader('A', 'b\\r\\nInjected: 1')",
         "XMLHttpRequest:setRequestHeader: invalid header name or value"},
        {"x:setRequestHeader('A B', 'c')", "XMLHttpRequest:setRequestHeader: invalid header name or value"},
        {"x:getResponseHeader()", "getResponseHeader has wrong number of arguments: 0, was expecting 1 \n"},
        {"x:registerScriptHandler(1)", "invalid arguments in function 'lua_ge_XMLHttpRequest_registerScriptHandler'"},
        {"x.timeout = 'soon'", "invalid arguments in function 'lua_ge_XMLHttpRequest_timeout'"},
        {"ge.XMLHttpRequest.send({})", "invalid 'self' in function 'send'"},
        {"ge.XMLHttpRequest:new(1)", "new has wrong number of arguments: 1, was expecting 0 \n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.code), c.error) << c.code;
    EXPECT_EQ(eval("x:getAllResponseHeaders()"), "");
    ok("x:unregisterScriptHandler(); x = nil; collectgarbage()");
}

}  // namespace
