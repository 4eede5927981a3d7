// The engine's own log lines that name an address (an address the desktop
// cannot open, a page that did not load or was refused, a video that cannot
// be played, an icon that did not come) show its scheme, host, port and path
// only: a token, signature, password or fragment the address carries stays
// out of every line, at the default level as at any other.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "../ui/UiFixture.h"
#include "TestSupport.h"
#include "foundation/MainQueue.h"
#include "platform-linux/Application.h"
#include "platform-linux/GEDirectorCaller.h"
#include "ui/VideoPlayer.h"
#include "ui/WebView.h"
#include "views/ImageLoader.h"

namespace {

using ge::experimental::ui::VideoPlayer;
using ge::experimental::ui::WebView;

class NoGameApplication : public ge::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Sets an environment variable for the scope (empty: unset).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old, _had = true;
        if (*value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (_had) {
            setenv(_name, _old.c_str(), 1);
        } else {
            unsetenv(_name);
        }
    }

private:
    const char* _name;
    std::string _old;
    bool _had = false;
};

class LoggedAddressesTest : public uitest::UiTest {
protected:
    void TearDown() override {
        UiTest::TearDown();
        ge::GEDirectorCaller::destroy();
    }
    // Frames (and the platform's main queue) until the log shows `line`,
    // five seconds at most.
    bool logShows(const ge::test::LogCapture& log, const std::string& line) {
        for (int i = 0; i < 500 && !log.contains(line); ++i) {
            stage->frame();
            platform::MainQueue::shared().drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return log.contains(line);
    }
};

TEST_F(LoggedAddressesTest, EveryEngineLineNamingAnAddressLeavesOutItsSecrets) {
    const std::string secrets = "?token=SECRET&sign=SIGNED#FRAGMENT";
    ScopedEnv display("DISPLAY", "");
    ScopedEnv wayland("WAYLAND_DISPLAY", "");
    NoGameApplication app;
    struct Row {
        const char* what;
        std::string address;
        std::string shown;  // what the line names instead
        std::function<void(const std::string&)> act;
    };
    const Row rows[] = {
        {"an address the desktop cannot open", "https://example.org/launch" + secrets,
         "no display to open https://example.org/launch", [&](const std::string& a) { app.openURL(a); }},
        {"a text that is no address", "example.org/launch" + secrets, "not a URL: example.org/launch",
         [&](const std::string& a) { app.openURL(a); }},
        {"a page that did not load", "http://127.0.0.1:1/pay" + secrets, "the page \"http://127.0.0.1:1/pay\" did not load",
         [&](const std::string& a) {
             WebView* web = WebView::create();
             scene->addChild(web);
             web->loadURL(a);
         }},
        {"a page the policy refuses", "http://example.com/pay" + secrets,
         "navigation to \"http://example.com/pay\" refused",
         [&](const std::string& a) {
             WebView* web = WebView::create();
             scene->addChild(web);
             web->loadURL(a);
         }},
        {"a video that cannot be played", "http://user:PASSWORD@127.0.0.1:1/clip.mp4" + secrets,
         "the video \"http://127.0.0.1:1/clip.mp4\" cannot be played",
         [&](const std::string& a) {
             VideoPlayer* player = VideoPlayer::create();
             scene->addChild(player);
             player->setURL(a);
             player->play();
         }},
        // The same lines with the address's scheme left to the page ("//")
        // or a blank before it.
        {"a protocol-relative address", "//user:PASSWORD@example.org/launch" + secrets,
         "not a URL: //example.org/launch", [&](const std::string& a) { app.openURL(a); }},
        {"an address after a blank", " https://user:PASSWORD@example.org/launch" + secrets,
         "not a URL: https://example.org/launch", [&](const std::string& a) { app.openURL(a); }},
        {"a protocol-relative page the policy refuses", "//user:PASSWORD@example.com/pay" + secrets,
         "navigation to \"//example.com/pay\" refused",
         [&](const std::string& a) {
             WebView* web = WebView::create();
             scene->addChild(web);
             web->loadURL(a);
         }},
        {"a video after a blank", " http://user:PASSWORD@127.0.0.1:1/clip.mp4" + secrets,
         "the video \"http://127.0.0.1:1/clip.mp4\" cannot be played",
         [&](const std::string& a) {
             VideoPlayer* player = VideoPlayer::create();
             scene->addChild(player);
             player->setURL(a);
             player->play();
         }},
        // Slashes written as browsers read them ("http:\\", "http:/\",
        // "http:/"): the authority follows them all the same.
        {"a page the policy refuses, its slashes written as backslashes",
         R"(http:\\user:PASSWORD@example.com/pay)" + secrets, R"(navigation to "http:\\example.com/pay" refused)",
         [&](const std::string& a) {
             WebView* web = WebView::create();
             scene->addChild(web);
             web->loadURL(a);
         }},
        {"a video whose address has a slash and a backslash",
         R"(http:/\user:PASSWORD@127.0.0.1:1/clip.mp4)" + secrets,
         R"(the video "http:/\127.0.0.1:1/clip.mp4" cannot be played)",
         [&](const std::string& a) {
             VideoPlayer* player = VideoPlayer::create();
             scene->addChild(player);
             player->setURL(a);
             player->play();
         }},
        {"an icon that did not come", "http://127.0.0.1:1/icon.png" + secrets,
         "image loader: http://127.0.0.1:1/icon.png gave status",
         [&](const std::string& a) { platform::ui::ImageLoader::shared().load(a, [](platform::ui::Image*) {}); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ge::test::LogCapture log;
        row.act(row.address);
        EXPECT_TRUE(logShows(log, row.shown));
        for (const std::string& line : log.lines()) {
            for (const char* secret : {"SECRET", "SIGNED", "FRAGMENT", "PASSWORD"}) {
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
            }
        }
    }
}

}  // namespace
