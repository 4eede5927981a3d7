// The web view against a small HTTP server on 127.0.0.1 that the test runs:
// load events, onShouldStartLoading, the script-scheme callback, and which
// navigations are loaded at all.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "../ui/UiFixture.h"
#include "core/EngineSettings.h"
#include "ui/WebView.h"

namespace {

using ge::experimental::ui::WebView;
using ge::experimental::ui::WebViewWrapper;

// Answers GET requests by path until stopped; port chosen by the system.
class PageServer {
public:
    PageServer() {
        // sin_port stays zero from the value-initialisation, so bind() lets the system pick a free
        // port and getsockname() reads it back for url(). listen() comes before the thread starts,
        // so a connection made as soon as the constructor returns waits in the backlog.
        _listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        listen(_listener, 8);
        _thread = std::thread([this] { serve(); });
    }
    ~PageServer() {
        // The flag is set first, then the thread is joined, and the listener is closed last.
        // Closing it earlier would leave serve() polling a descriptor that is closed or reused.
        _stop = true;
        _thread.join();
        close(_listener);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

private:
    void serve() {
        while (!_stop) {
            pollfd waiting{_listener, POLLIN, 0};
            // The 20 ms timeout is what lets the loop look at _stop again while no client
            // connects, so it bounds the wait in the destructor. A timeout (0) and an error (-1)
            // both just go round again.
            if (poll(&waiting, 1, 20) <= 0) continue;
            const int client = accept(_listener, nullptr, nullptr);
            if (client < 0) continue;
            char buffer[2048] = {};
            const ssize_t got = recv(client, buffer, sizeof buffer - 1, 0);
            const std::string request(buffer, got > 0 ? static_cast<size_t>(got) : 0);
            // For "GET /page HTTP/1.1" the first space is at 3, so start is 4; the next space is
            // at 9, which gives five characters, "/page". An empty request has no space: npos + 1
            // wraps to 0, the path comes out empty and the 404 branch answers.
            const size_t start = request.find(' ') + 1;
            const std::string path = request.substr(start, request.find(' ', start) - start);
            std::string response;
            if (path == "/page") {
                // Content-Length must match the body exactly: 6 + 5 + 7 = 18 bytes here, and 4 for
                // "gone" below.
                response = "HTTP/1.1 200 OK\r\nContent-Length: 18\r\n\r\n<html>hello</html>";
            } else if (path == "/redirect-out") {
                response = "HTTP/1.1 302 Found\r\nLocation: http://example.com/\r\nContent-Length: 0\r\n\r\n";
            } else if (path == "/redirect-in") {
                response = "HTTP/1.1 302 Found\r\nLocation: /page\r\nContent-Length: 0\r\n\r\n";
            } else {
                response = "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone";
            }
            // A client may have dropped the connection by now; MSG_NOSIGNAL turns that into an
            // error return instead of a SIGPIPE that would end the test process.
            send(client, response.data(), response.size(), MSG_NOSIGNAL);
            close(client);
        }
    }

    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

class WebViewTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        web = WebView::create();
        ASSERT_NE(web, nullptr);
        web->setContentSize(ge::Size(40, 30));
        // Every callback appends one "name[url];" entry to events, so a single string comparison
        // checks which callbacks ran, in what order and with which URL. This one also decides: its
        // return value is the test's allow flag.
        web->setOnShouldStartLoading([this](WebView* sender, const std::string& url) {
            EXPECT_EQ(sender, web);
            events += "should[" + url + "];";
            return allow;
        });
        web->setOnDidFinishLoading([this](WebView*, const std::string& url) { events += "finished[" + url + "];"; });
        web->setOnDidFailLoading([this](WebView*, const std::string& url) { events += "failed[" + url + "];"; });
        web->setOnJSCallback([this](WebView*, const std::string& url) { events += "js[" + url + "];"; });
        scene->addChild(web);
    }
    void TearDown() override {
        // The settings object is a singleton and outlives the test, so a host list set by one test
        // would otherwise still hold in the next.
        ge::EngineSettings::getInstance().setString("webview.allowedHosts", "");
        UiTest::TearDown();
    }
    // Frames until a load finishes or fails (or about five seconds pass).
    int ends() const {
        // Counts finished and failed entries together: "should[u];finished[u];" gives 1.
        int n = 0;
        for (const char* what : {"finished[", "failed["}) {
            for (size_t at = events.find(what); at != std::string::npos; at = events.find(what, at + 1)) ++n;
        }
        return n;
    }
    // Waits for one more ending than there was on entry, at most 500 turns of 10 ms. An ending
    // logged before the call is already in the count and does not stop the wait, so call this
    // right after starting the load. A timeout is not reported here; the expectations that follow
    // show it.
    void settle() {
        const int before = ends();
        for (int i = 0; i < 500 && ends() == before; ++i) {
            stage->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Null until the first loadURL() call.
    ge::WebBrowserView* native() const { return web->getImpl()->getWrapper()->getWebView(); }

    // A member of the fixture, so each test has its own server and port, running before SetUp()
    // and stopped after TearDown().
    PageServer server;
    WebView* web = nullptr;
    bool allow = true;
};

TEST_F(WebViewTest, LoadsAPageFromTheLocalServer) {
    web->loadURL(server.url("/page"));
    settle();
    EXPECT_EQ(events, "should[" + server.url("/page") + "];finished[" + server.url("/page") + "];");
    EXPECT_EQ(native()->content(), "<html>hello</html>");
    EXPECT_TRUE(native()->isInSuperview());

    events.clear();
    web->loadURL(server.url("/redirect-in"));  // each step of a redirect is asked
    settle();
    EXPECT_EQ(events, "should[" + server.url("/redirect-in") + "];should[" + server.url("/page") + "];finished[" +
                          server.url("/page") + "];");
}

TEST_F(WebViewTest, ShouldStartLoadingCanRefuse) {
    allow = false;
    web->loadURL(server.url("/page"));
    // A refused load logs no ending, so settle() would run to its full limit; a few frames are
    // enough to show that nothing follows.
    for (int i = 0; i < 5; ++i) stage->frame();
    EXPECT_EQ(events, "should[" + server.url("/page") + "];");
    EXPECT_EQ(native()->content(), "");
    EXPECT_FALSE(native()->isLoading());
}

TEST_F(WebViewTest, OnlyLoopbackOrAllowedHostsAreFetched) {
    web->loadURL("http://example.com/");
    web->loadURL("file:///etc/passwd");
    web->loadURL("ftp://127.0.0.1/");
    // No frame has run, so the failures are reported from within loadURL(). There is no should
    // entry either: the address is checked before the game is asked.
    EXPECT_EQ(events, "failed[http://example.com/];failed[file:///etc/passwd];failed[ftp://127.0.0.1/];");
    EXPECT_FALSE(native()->isLoading());

    events.clear();
    web->loadURL(server.url("/redirect-out"));  // a redirect away is refused too
    settle();
    // The first address is asked as usual; the redirect's target fails without being asked, and
    // the failure names the target, not the address first loaded.
    EXPECT_EQ(events, "should[" + server.url("/redirect-out") + "];failed[http://example.com/];");

    struct Case {
        const char* url;
        bool allowed;
    };
    // The blank after the comma is not part of the second name, as the cdn case below shows. Names
    // match whole and without regard to case: evil.example.org shares only an ending with a listed
    // host and is refused.
    ge::EngineSettings::getInstance().setString("webview.allowedHosts", "games.example.org, cdn.example.net");
    const Case cases[] = {
        {"http://127.0.0.1:8080/x", true},  {"https://localhost/", true},
        {"http://[::1]:80/", true},         {"HTTPS://Games.Example.org/a?b", true},
        {"http://cdn.example.net", true},   {"http://evil.example.org/", false},
        {"http://games.example.org.evil.com/", false}, {"http://user@evil.com/", false},
        {"javascript:alert(1)", false},     {"data:text/html,hi", false},
        {"http:///path", false},
        // Loopback is an address, not a prefix of a name.
        {"http://127.attacker.invalid/", false}, {"http://127.0.0.1.evil.com/", false},
        {"http://127.255.255.254/", true},       {"http://128.0.0.1/", false},
        {"http://[::2]/", false},                {"http://[0:0:0:0:0:0:0:1]/", true},
        {"http://localhost.evil.com/", false},
        // The host is the one the fetch goes to; user information is refused.
        {"http://127.0.0.1:1@evil.example/", false}, {"http://user@127.0.0.1/", false},
        {"http://evil.example\\@127.0.0.1/", false},  {"http://127.0.0.1#@evil.example/", true},
        {"http://localhost./", false},
    };
    // The check is static and called directly, so none of these addresses is loaded.
    for (const Case& c : cases) EXPECT_EQ(WebViewWrapper::isAllowedNavigation(c.url), c.allowed) << c.url;
}

TEST_F(WebViewTest, TheScriptSchemeCallsBackAndLoadsNothing) {
    web->loadURL("gamecall://buy?item=1");  // no scheme set: an ordinary (refused) navigation
    EXPECT_EQ(events, "failed[gamecall://buy?item=1];");

    web->setJavascriptInterfaceScheme("gamecall");
    events.clear();
    // The refused loadURL() above has already created the native view, so native() can be used
    // here. navigate() starts from the view itself, as a page's own link would.
    native()->navigate("gamecall://buy?item=1");  // no page yet: refused without a call
    EXPECT_EQ(events, "");

    web->loadURL(server.url("/page"));
    settle();
    events.clear();
    native()->navigate("gamecall://buy?item=2");
    // With a page loaded, the scheme leads to the script callback alone: no should entry, no load,
    // and the current address stays that of the page.
    EXPECT_EQ(events, "js[gamecall://buy?item=2];");
    EXPECT_FALSE(native()->isLoading());
    EXPECT_EQ(native()->currentURL(), server.url("/page"));
}

TEST_F(WebViewTest, FailuresAndNotFoundPages) {
    web->loadURL(server.url("/missing"));  // the page loads; it says it is missing
    settle();
    EXPECT_EQ(events, "should[" + server.url("/missing") + "];finished[" + server.url("/missing") + "];");
    EXPECT_EQ(native()->statusCode(), 404);

    events.clear();
    // A loopback address passes the host check, so the game is asked first; the load then fails
    // because nothing is expected to listen on port 1.
    const std::string closed = "http://127.0.0.1:1/";
    web->loadURL(closed);
    settle();
    EXPECT_EQ(events, "should[" + closed + "];failed[" + closed + "];");
}

TEST_F(WebViewTest, ScalingVisibilityAndFrame) {
    web->setScalesPageToFit(true);  // no native view yet: no effect
    EXPECT_EQ(native(), nullptr);
    web->loadURL(server.url("/page"));
    // The earlier call was not remembered for the view created since, so the setting has to be
    // made again after the first load.
    EXPECT_FALSE(native()->scalesPageToFit());
    web->setScalesPageToFit(true);
    EXPECT_TRUE(native()->scalesPageToFit());

    web->setVisible(false);
    EXPECT_TRUE(native()->isHidden());
    settle();  // hidden, it still reports
    EXPECT_NE(events.find("finished["), std::string::npos);

    web->setAnchorPoint(ge::Vec2::ZERO);
    web->setPosition(ge::Vec2(10, 4));
    web->setVisible(true);
    stage->frame();
    // The native frame counts y from the top: 64 (stage height) - 4 (position) - 30 (content
    // height) = 30. With the anchor at zero, x is simply the position, 10.
    EXPECT_TRUE(native()->frame().equals(ge::Rect(10, 30, 40, 30)));
}

TEST_F(WebViewTest, ALoadPendingWhenTheWidgetGoesIsDropped) {
    web->loadURL(server.url("/page"));
    web->removeFromParent();
    // About 100 ms of frames, time for the local server's answer to arrive. web is not used after
    // its removal; only the should entry from loadURL() itself may be in the log.
    for (int i = 0; i < 20; ++i) {
        stage->frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(events, "should[" + server.url("/page") + "];");
}

}  // namespace
