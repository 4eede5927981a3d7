// Sockets, requests and quits whose host is looked up by a slow name
// server. The look-ups are the system's own: a child process sees a name
// server this test starts (tests/network/peer.py dns) as the system's,
// through a resolver file mounted over /etc/resolv.conf in a mount namespace
// of its own, and runs the probes below, which the parent test judges; the
// client itself (ge-client) is run there too, to time its quit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ClientRun.h"
#include "LuaTestSupport.h"
#include "NetworkTestSupport.h"
#include "TestSupport.h"
#include "WebSocketRecorder.h"
#include "network/WebSocket.h"
#include "platform-linux/WebBrowserView.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace {

using ge::network::WebSocket;
using ge::test::SocketRecorder;

constexpr const char* kProbePortVariable = "GE_LOOKUP_PROBE_PORT";
// What the probes may take at most, all of them with the engine's start
// and end: well below one slow look-up.
constexpr double kProbeSeconds = 25;

double secondsTaken(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(WebSocketLookupTest, ASlowLookUpHoldsUpNoCloseNoCollectionAndNotTheProcesssEnd) {
    if (geteuid() != 0) GTEST_SKIP() << "a mount namespace of its own needs root";
    // A loopback address of this process's own (from its id), so that
    // parallel runs do not share port 53.
    const unsigned pid = static_cast<unsigned>(getpid());
    const std::string address = "127." + std::to_string(128 | ((pid >> 16) & 127)) + "." +
                                std::to_string((pid >> 8) & 255) + "." + std::to_string(pid & 255);
    ge::test::PeerProcess names{{"dns", address}};
    ASSERT_EQ(names.port(), 53) << "no name server at " << address;
    ge::test::PeerProcess peer{{"ws", "127.0.0.1", "wait300.lookup.test", "dual.lookup.test"}};
    ASSERT_NE(peer.port(), 0);
    ge::test::TempDir folder;
    const std::string resolver = folder.str() + "/resolv.conf";
    std::ofstream(resolver) << "nameserver " << address << "\noptions timeout:30 attempts:1\n";

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = std::string(kProbePortVariable) + "=" + std::to_string(peer.port()) +
                                " timeout 90 unshare -m --propagation private sh -c "
                                "'mount --bind \"$0\" /etc/resolv.conf || exit 77; "
                                "exec \"$1\" --gtest_filter=WebSocketLookupProbe.*' '" +
                                resolver + "' '" + self + "' 2>&1";
    std::string output;
    int status = -1;
    const double seconds = secondsTaken([&] {
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[4096];
        size_t got = 0;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
        status = pclose(pipe);
    });
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here: " << output;
    bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    for (const char* probe : {"NoCloseOrCollectionWaitsForALookUp", "AHostLookedUpConnectsToWhatTheLookUpFound",
                              "LookUpsOfClosedSocketsHoldUpNoLaterSocket",
                              "AWebViewWhosePageIsLookedUpGoesAtOnce"}) {
        const bool ran = output.find(std::string("[       OK ] WebSocketLookupProbe.") + probe) != std::string::npos;
        EXPECT_TRUE(ran) << probe << " did not pass";
        passed = passed && ran;
    }
    EXPECT_TRUE(passed) << output;
    EXPECT_LT(seconds, kProbeSeconds) << "the probes, or the process's end, waited for a look-up (" << seconds << " s)";

    // A game that quits (ends the Director, as its exit button does) while
    // a request and a socket wait for a look-up the name server answers
    // after 30 s: the client ends about when the same game quitting without
    // them does. The bound is far below the look-up and above how much two
    // starts of the client differ on a loaded machine under the sanitizers.
    const std::string resources = folder.str() + "/resources";
    const std::string slowHost = "wait30000.lookup.test:" + std::to_string(peer.port());
    std::filesystem::create_directories(resources + "/src");
    const std::string inNamespace = "timeout 20 unshare -m --propagation private sh -c "
                                    "'mount --bind \"$0\" /etc/resolv.conf || exit 77; exec \"$@\"' '" +
                                    resolver + "'";
    const std::string arguments = "--resources '" + resources + "' --writable '" + folder.str() +
                                  "/writable' --frames 3 --width 16 --height 16";
    const std::string quit = "ge.Director:getInstance():endToLua()\n";
    std::ofstream(resources + "/src/main.lua") << quit;
    ge::test::ClientRun idle;
    const double idleSeconds = secondsTaken([&] { idle = ge::test::runClient(arguments, inNamespace); });
    ASSERT_EQ(idle.exitCode, 0) << idle.output;
    std::ofstream(resources + "/src/main.lua")
        << "request = ge.XMLHttpRequest:new()\n"
        << "request:open('GET', 'http://" << slowHost << "/page')\n"
        << "request:send()\n"
        << "socket = ge.WebSocket:create('ws://" << slowHost << "/')\n"
        << quit;
    ge::test::ClientRun waiting;
    const double waitingSeconds = secondsTaken([&] { waiting = ge::test::runClient(arguments, inNamespace); });
    EXPECT_EQ(waiting.exitCode, 0) << waiting.output;
    EXPECT_LT(waitingSeconds - idleSeconds, 5.0)
        << "the quit waited for the network: " << waitingSeconds << " s against " << idleSeconds << " s";
}

// Run by the test above in a process of its own.
class WebSocketLookupProbe : public ge::test::LuaTest {
protected:
    void SetUp() override {
        const char* port = std::getenv(kProbePortVariable);
        if (!port) GTEST_SKIP() << "run by WebSocketLookupTest";
        _port = port;
        LuaTest::SetUp();
        ge::lua::register_lua_modules(L, nullptr);
        ok("events = {}\n"
           "function record(kind) return function(value) events[#events + 1] = kind .. '=' .. tostring(value) end end\n");
    }
    std::string url(const std::string& name) const { return "ws://" + name + ":" + _port + "/"; }
    // Lets a look-up get under way at the name server.
    static void lookUpAWhile() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }

    std::string _port;
};

// The name server answers after 30 s: a socket closed or let go of while
// that look-up is under way is done with at once.
TEST_F(WebSocketLookupProbe, NoCloseOrCollectionWaitsForALookUp) {
    const std::string slow = url("wait30000.lookup.test");
    {
        SocketRecorder recorder;
        WebSocket ws;
        ws.init(recorder, slow);
        lookUpAWhile();
        EXPECT_LT(secondsTaken([&] { ws.close(); }), 0.5) << "close";
        EXPECT_EQ(ws.getReadyState(), WebSocket::State::CLOSING);
        ge::test::pumpFor(0.1);
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"close"}));
        EXPECT_EQ(ws.getReadyState(), WebSocket::State::CLOSED);
    }
    {
        SocketRecorder recorder;
        auto ws = std::make_unique<WebSocket>();
        ws->init(recorder, slow);
        lookUpAWhile();
        EXPECT_LT(secondsTaken([&] { ws.reset(); }), 0.5) << "destruction";
    }
    ok("ws = ge.WebSocket:create('" + slow + "')\n"
       "ws:registerScriptHandler(record('close'), 2)\n");
    lookUpAWhile();
    EXPECT_LT(secondsTaken([&] { ok("ws:close()"); }), 0.5) << "ws:close()";
    ge::test::pumpFor(0.1);
    EXPECT_EQ(eval("table.concat(events, ' ')"), "close=");
    ok("dropped = ge.WebSocket:create('" + slow + "'); dropped = nil");
    lookUpAWhile();
    EXPECT_LT(secondsTaken([&] { ok("collectgarbage(); collectgarbage()"); }), 0.5) << "the collection";
    // Left looking up: the engine's end collects it, and the process ends.
    ok("kept = ge.WebSocket:create('" + slow + "')");
    lookUpAWhile();
}

// Twelve sockets closed (or collected) while their hosts are looked up, more
// than there are look-up workers: a socket to another host looks its host
// up and opens at once, without waiting for those look-ups to return.
TEST_F(WebSocketLookupProbe, LookUpsOfClosedSocketsHoldUpNoLaterSocket) {
    {
        std::vector<std::unique_ptr<WebSocket>> closed;
        std::vector<SocketRecorder> recorders(12);
        for (int i = 0; i < 12; ++i) {
            closed.push_back(std::make_unique<WebSocket>());
            closed.back()->init(recorders[i], url("wait30000.closed" + std::to_string(i) + ".test"));
        }
        lookUpAWhile();
        for (int i = 0; i < 12; ++i) {
            if (i % 2) {
                closed[i]->close();
            } else {
                closed[i].reset();
            }
        }
    }
    SocketRecorder recorder;
    WebSocket ws;
    const double opening = secondsTaken([&] {
        ws.init(recorder, url("dual.lookup.test"));
        EXPECT_TRUE(recorder.waitFor(1, 3));
    });
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events[0], "open");
    EXPECT_LT(opening, 1.0) << "the socket waited for the look-ups of closed sockets";
    ws.close();
}

// A web view whose page's host is still being looked up (a page that
// stalls) is let go (its widget removed) and loads elsewhere without the
// frame waiting for that transfer; the stopped load reports nothing.
TEST_F(WebSocketLookupProbe, AWebViewWhosePageIsLookedUpGoesAtOnce) {
    struct Events : ge::WebBrowserView::Delegate {
        void didFinishLoad(ge::WebBrowserView*) override { ++reports; }
        void didFailLoad(ge::WebBrowserView*, const std::string&) override { ++reports; }
        int reports = 0;
    } events;
    const std::string page = "http://wait30000.webview.test:" + _port + "/";
    auto view = std::make_unique<ge::WebBrowserView>();
    view->setDelegate(&events);
    view->loadRequest(page);
    lookUpAWhile();
    EXPECT_LT(secondsTaken([&] { view.reset(); }), 0.1) << "letting the view go";
    view = std::make_unique<ge::WebBrowserView>();
    view->setDelegate(&events);
    view->loadRequest(page);
    lookUpAWhile();
    EXPECT_LT(secondsTaken([&] { view->loadHTMLString("<p>elsewhere</p>", ""); }), 0.1) << "loading elsewhere";
    EXPECT_EQ(events.reports, 1);  // the page loaded from the string
    ge::test::pumpFor(0.1);
    EXPECT_EQ(events.reports, 1);
}

// A look-up that ends connects to an address it found, and the handshake
// names the host as the address does; a host with several addresses is
// reached at the first that takes the connection (::1 refuses it here); a
// host that does not exist fails with a line that says so.
TEST_F(WebSocketLookupProbe, AHostLookedUpConnectsToWhatTheLookUpFound) {
    for (const char* name : {"wait300.lookup.test", "dual.lookup.test"}) {
        SCOPED_TRACE(name);
        SocketRecorder recorder;
        WebSocket ws;
        ws.init(recorder, url(name) + "chat?room=1");
        ASSERT_TRUE(recorder.waitFor(1));
        ASSERT_EQ(recorder.events[0], "open");
        const std::string authority = std::string(name) + ":" + _port;
        EXPECT_EQ(recorder.ask(ws, "handshake?"), "text:Host: " + authority + "\nOrigin: ws://" + authority);
        ws.close();
    }
    ge::test::LogCapture log;
    SocketRecorder recorder;
    WebSocket ws;
    ws.init(recorder, url("missing.lookup.test") + "x?token=SECRET");
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"error", "close"}));
    EXPECT_TRUE(log.contains("websocket: " + url("missing.lookup.test") + "x: the host could not be looked up"));
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
}

}  // namespace
