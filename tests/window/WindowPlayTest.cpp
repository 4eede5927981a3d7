// Playing in the window as a person does, under a virtual X server the test
// starts: the demo fitted to a small screen, a round played to its end and
// the game left from the title; every key, the mouse's buttons, moves and
// wheel reaching Lua listeners with the engine's codes; an entry script that
// fails showing its error in the window and ending the run with 1.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "XSession.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace ge::test;

// Replaces the one line of `file` that starts with `start`.
void replaceLine(const fs::path& file, const std::string& start, const std::string& replacement) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    const size_t at = content.find(start);
    ASSERT_NE(at, std::string::npos) << start;
    content.replace(at, content.find('\n', at) - at, replacement);
    std::ofstream(file) << content;
}

class WindowPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(clientPath())) << clientPath();
        if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup)";
    }
    ge::test::TempDir dir;
};

TEST_F(WindowPlayTest, TheDemoFitsTheScreenPlaysARoundToItsEndAndQuitsFromTheTitle) {
    // The demo with a round of three seconds and a short result.
    const fs::path game = dir.path() / "demo";
    fs::copy(fs::path(GE_SOURCE_DIR) / "demo", game, fs::copy_options::recursive);
    replaceLine(game / "src" / "game.lua", "local ROUND_SECONDS", "local ROUND_SECONDS = 3");
    replaceLine(game / "src" / "game.lua", "local RESULT_SECONDS", "local RESULT_SECONDS = 0.5");

    // A screen 480 pixels high: the 1136 points tall window is shown smaller.
    VirtualDisplay display("640x480x24");
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    RunningClient client(display.name(),
                         "--resources '" + game.string() + "' --writable '" + (dir.path() / "writable").string() +
                             "' --window",
                         dir.path() / "client.txt");
    ASSERT_TRUE(client.waitFor("demo: best score so far", 30s)) << client.output();
    const std::string id = windowOf(display.name());
    ASSERT_FALSE(id.empty()) << client.output();
    const std::string fitted = "pixels per point to fit the screen";
    ASSERT_TRUE(client.waitFor(fitted)) << client.output();
    float scale = 0;
    const std::string output = client.output();
    ASSERT_EQ(std::sscanf(output.c_str() + output.find("shows 640 x 1136 points at "),
                          "shows 640 x 1136 points at %f", &scale),
              1)
        << output;
    EXPECT_LE(1136 * scale, 480 * 0.92f + 1);
    EXPECT_GT(scale, 0.3f);

    // PLAY (420 points from the bottom, in the middle), clicked until the
    // level starts: the title's first frames may still be on their way.
    const std::string play = "mousemove --window " + id + " " + std::to_string(int(320 * scale)) + " " +
                             std::to_string(int((1136 - 420) * scale)) + " click 1";
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!client.waitFor("demo: play", 500ms) && std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(xdotool(display.name(), play));
    }
    ASSERT_TRUE(client.waitFor("demo: the level")) << client.output();
    // The round ends by itself; the title comes back.
    ASSERT_TRUE(client.waitFor("demo: time is up, score ", 30s)) << client.output();
    // Escape on the title leaves the game (pressed until it does: keys are
    // not heard while the scenes fade).
    while (!client.waitFor("demo: quit", 500ms) && std::chrono::steady_clock::now() < until + 30s) {
        ASSERT_TRUE(xdotool(display.name(), "windowfocus --sync " + id + " key Escape"));
    }
    EXPECT_EQ(client.waitExit(20s), 0) << client.output();
    EXPECT_EQ(client.output().find("[LUA ERROR]"), std::string::npos) << client.output();
}

// Every key with its code and ge.KeyCode name; the mouse's buttons (the left
// one also a touch), moves and wheel steps, at GL points.
constexpr const char* kListeners = R"(
local names = {}
for name, code in pairs(ge.KeyCode) do
    if name ~= "KEY_BACK" then names[code] = name end
end
local function say(text)
    print(text)
    io.stdout:flush()
end
local scene = ge.Scene:create()
scene:addChild(ge.LayerColor:create({r = 20, g = 160, b = 40, a = 255}))
local dispatcher = ge.Director:getInstance():getEventDispatcher()
local keys = ge.EventListenerKeyboard:create()
keys:registerScriptHandler(function(code) say("KEY pressed " .. code .. " " .. tostring(names[code])) end, 38)
keys:registerScriptHandler(function(code) say("KEY released " .. code .. " " .. tostring(names[code])) end, 39)
dispatcher:addEventListenerWithFixedPriority(keys, 1)
local mouse = ge.EventListenerMouse:create()
local function report(kind)
    return function(event)
        local at = event:getLocation()
        say(string.format("MOUSE %s %d %.0f %.0f %g %g", kind, event:getMouseButton(), at.x, at.y,
                          event:getScrollX(), event:getScrollY()))
    end
end
mouse:registerScriptHandler(report("down"), 48)
mouse:registerScriptHandler(report("up"), 49)
mouse:registerScriptHandler(report("move"), 50)
mouse:registerScriptHandler(report("scroll"), 51)
dispatcher:addEventListenerWithFixedPriority(mouse, 1)
local touches = ge.EventListenerTouchOneByOne:create()
touches:registerScriptHandler(function(touch)
    local at = touch:getLocation()
    say(string.format("TOUCH began %.0f %.0f", at.x, at.y))
    return true
end, 40)
dispatcher:addEventListenerWithFixedPriority(touches, 2)
ge.Director:getInstance():runWithScene(scene)
say("SCENE RUNNING")
)";

TEST_F(WindowPlayTest, KeysAndTheMouseReachTheirListeners) {
    dir.write("resources/src/main.lua", kListeners);
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    RunningClient client(display.name(),
                         "--resources '" + (dir.path() / "resources").string() + "' --writable '" +
                             (dir.path() / "writable").string() + "' --width 200 --height 100 --window",
                         dir.path() / "client.txt");
    ASSERT_TRUE(client.waitFor("SCENE RUNNING")) << client.output();
    const std::string id = windowOf(display.name());
    ASSERT_FALSE(id.empty()) << client.output();
    ASSERT_TRUE(xdotool(display.name(), "windowfocus --sync " + id + " key a key Left key F5 key shift+x key space"));
    ASSERT_TRUE(xdotool(display.name(), "mousemove --window " + id + " 50 20 click 3 click 1 click 4 click 5"));
    const auto until = std::chrono::steady_clock::now() + 20s;
    while ((linesWith(client.output(), "KEY ").size() < 12 || linesWith(client.output(), "MOUSE scroll").size() < 2) &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(linesWith(client.output(), "KEY "),
              (std::vector<std::string>{"KEY pressed 124 KEY_A", "KEY released 124 KEY_A",
                                        "KEY pressed 26 KEY_LEFT_ARROW", "KEY released 26 KEY_LEFT_ARROW",
                                        "KEY pressed 51 KEY_F5", "KEY released 51 KEY_F5",
                                        "KEY pressed 12 KEY_SHIFT", "KEY pressed 147 KEY_X",
                                        "KEY released 12 KEY_SHIFT", "KEY released 147 KEY_X",
                                        "KEY pressed 59 KEY_SPACE", "KEY released 59 KEY_SPACE"}))
        << client.output();
    // The window's (50, 20) from the top left is (50, 80) in GL points.
    const std::vector<std::string> buttons = linesWith(client.output(), "MOUSE down");
    EXPECT_EQ(buttons, (std::vector<std::string>{"MOUSE down 1 50 80 0 0", "MOUSE down 0 50 80 0 0"}))
        << client.output();
    EXPECT_EQ(linesWith(client.output(), "MOUSE up"),
              (std::vector<std::string>{"MOUSE up 1 50 80 0 0", "MOUSE up 0 50 80 0 0"}))
        << client.output();
    EXPECT_EQ(linesWith(client.output(), "MOUSE scroll"),
              (std::vector<std::string>{"MOUSE scroll -1 50 80 0 1", "MOUSE scroll -1 50 80 0 -1"}))
        << client.output();
    EXPECT_FALSE(linesWith(client.output(), "MOUSE move -1 50 80").empty()) << client.output();
    // Only the left button is a touch.
    EXPECT_EQ(linesWith(client.output(), "TOUCH "), (std::vector<std::string>{"TOUCH began 50 80"}))
        << client.output();
    requestClose(display.name(), std::stoul(id));
    EXPECT_EQ(client.waitExit(20s), 0) << client.output();
}

TEST_F(WindowPlayTest, AnEntryScriptThatFailsShowsItsErrorInTheWindowAndEndsWithOne) {
    dir.write("resources/src/main.lua", "local broken = = 1\n");
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    RunningClient client(display.name(),
                         "--resources '" + (dir.path() / "resources").string() + "' --writable '" +
                             (dir.path() / "writable").string() + "' --width 320 --height 240 --window",
                         dir.path() / "client.txt");
    ASSERT_TRUE(client.waitFor("the game's entry script failed")) << client.output();
    const std::string id = windowOf(display.name());
    ASSERT_FALSE(id.empty()) << client.output();
    // The error screen: a dark red ground with light text on it.
    int width = 0, height = 0, light = 0, ground = 0;
    const auto until = std::chrono::steady_clock::now() + 20s;
    while ((light < 50 || ground < 1000) && std::chrono::steady_clock::now() < until) {
        const std::vector<uint8_t> shown = windowPixels(display.name(), std::stoul(id), &width, &height);
        light = ground = 0;
        for (size_t i = 0; i + 2 < shown.size(); i += 3) {
            light += shown[i] > 200 && shown[i + 1] > 200 && shown[i + 2] > 200 ? 1 : 0;
            ground += shown[i] == 60 && shown[i + 1] == 16 && shown[i + 2] == 24 ? 1 : 0;
        }
        if (light < 50 || ground < 1000) std::this_thread::sleep_for(20ms);
    }
    EXPECT_GE(light, 50);
    EXPECT_GE(ground, 1000);
    requestClose(display.name(), std::stoul(id));
    EXPECT_EQ(client.waitExit(20s), 1) << client.output();
    EXPECT_NE(client.output().find("src/main.lua:1:"), std::string::npos) << client.output();
}

}  // namespace
