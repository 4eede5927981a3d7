// The demo in a window as a developer first meets it, under a virtual X
// server the test starts: the window's title is the game's name from its
// configuration, a resized window keeps the design's aspect (bars on one
// axis, not a squashed picture), and Ctrl+Q on the title quits whichever key
// is released first.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "XSession.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace ge::test;

class WindowDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(clientPath())) << clientPath();
        if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup)";
    }
    // The demo at 320 x 568 points, one pixel each.
    std::string arguments(const std::string& writable) const {
        return "--resources '" + (fs::path(GE_SOURCE_DIR) / "demo").string() + "' --writable '" +
               (dir.path() / writable).string() + "' --width 320 --height 568 --scale 1 --window";
    }
    ge::test::TempDir dir;
};

TEST_F(WindowDemoTest, TheTitleIsTheGamesNameAndAResizeKeepsTheAspect) {
    VirtualDisplay display("1024x768x24");
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    RunningClient client(display.name(), arguments("writable"), dir.path() / "client.txt");
    ASSERT_TRUE(client.waitFor("demo: best score so far", 30s)) << client.output();
    const std::string id = windowOf(display.name());
    ASSERT_FALSE(id.empty()) << client.output();
    EXPECT_EQ(capture("DISPLAY=" + display.name() + " timeout 10 xdotool getwindowname " + id), "Gem Fall\n");

    // 900 x 700: the 320 x 568 design shows whole at 700 / 568 a point,
    // 394 pixels wide in the middle, with black bars left and right.
    ASSERT_TRUE(xdotool(display.name(), "windowsize " + id + " 900 700"));
    const unsigned long window = std::stoul(id);
    const float viewportWidth = 320.0f * 700.0f / 568.0f;
    const int left = int((900 - viewportWidth) / 2), right = int((900 + viewportWidth) / 2);
    bool letterboxed = false;
    int width = 0, height = 0;
    std::vector<uint8_t> shown;
    const auto until = std::chrono::steady_clock::now() + 20s;
    auto black = [&](int x, int y) {
        const uint8_t* p = shown.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
        return p[0] < 8 && p[1] < 8 && p[2] < 8;
    };
    while (!letterboxed && std::chrono::steady_clock::now() < until) {
        shown = windowPixels(display.name(), window, &width, &height);
        if (width == 900 && height == 700 && shown.size() == 900u * 700u * 3) {
            letterboxed = true;
            for (int y = 10; y < 700; y += 60) {
                letterboxed = letterboxed && black(left - 4, y) && black(right + 4, y) && black(4, y) &&
                              black(895, y) && !black(left + 4, y) && !black(right - 4, y) && !black(450, y);
            }
        }
        if (!letterboxed) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(letterboxed) << "the picture fills " << width << " x " << height << " instead of keeping its aspect";
    requestClose(display.name(), window);
    EXPECT_EQ(client.waitExit(10s), 0) << client.output();
}

TEST_F(WindowDemoTest, CtrlQOnTheTitleQuitsWhicheverKeyIsReleasedFirst) {
    VirtualDisplay display("1024x768x24");
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    struct Case {
        const char* name;
        const char* keys;
    } cases[] = {
        {"Ctrl released first", "keydown ctrl keydown q keyup ctrl keyup q"},
        {"Q released first", "keydown ctrl keydown q keyup q keyup ctrl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningClient client(display.name(), arguments(c.name), dir.path() / (std::string(c.name) + ".txt"));
        ASSERT_TRUE(client.waitFor("demo: best score so far", 30s)) << client.output();
        const std::string id = windowOf(display.name());
        ASSERT_FALSE(id.empty()) << client.output();
        // Pressed until the client ends: the title's scene may still be on
        // its way. The wait is on the exit, however late it comes after the
        // keys: once the client has quit, its window is gone and a send fails.
        int code = RunningProcess::kRunning;
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (code == RunningProcess::kRunning && std::chrono::steady_clock::now() < until) {
            if (!xdotool(display.name(), "windowfocus --sync " + id + " " + c.keys)) {
                code = client.waitExit(20s);  // the window went: the client is on its way out
                break;
            }
            code = client.waitExit(500ms);
        }
        EXPECT_EQ(code, 0) << client.output();
        EXPECT_NE(client.output().find("demo: quit"), std::string::npos) << client.output();
    }
}

}  // namespace

namespace {

// The error screen of an entry script that fails ends the run (with 1) on
// Escape or Enter, as on the window's close.
TEST_F(WindowDemoTest, TheErrorScreenClosesWithEscapeOrEnter) {
    dir.write("broken/src/main.lua", "local broken = = 1\n");
    VirtualDisplay display("1024x768x24");
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    for (const char* key : {"Escape", "Return", "KP_Enter"}) {
        SCOPED_TRACE(key);
        RunningClient client(display.name(),
                             "'" + (dir.path() / "broken").string() + "' --writable '" +
                                 (dir.path() / "writable").string() + "' --width 320 --height 240 --window",
                             dir.path() / (std::string(key) + ".txt"));
        ASSERT_TRUE(client.waitFor("the game's entry script failed")) << client.output();
        const std::string id = windowOf(display.name());
        ASSERT_FALSE(id.empty()) << client.output();
        // Pressed until heard: the error screen's first frame may be on its way.
        int code = RunningProcess::kRunning;
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (code == RunningProcess::kRunning && std::chrono::steady_clock::now() < until) {
            xdotool(display.name(), std::string("windowfocus --sync ") + id + " key " + key);
            code = client.waitExit(500ms);
        }
        EXPECT_EQ(code, 1) << client.output();
    }
}

}  // namespace
