// The client's window resized under each resolution policy, its keys and its
// minimising, watched from a Lua script: the frame size, viewport and design
// size the script reads, the window's pixels, touch locations in GL points,
// the keypad handler and the background callbacks.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// The design size is 200 x 100 under the policy given by the test. A green
// layer far larger than any screen shows exactly the viewport; the script
// prints the GL view's geometry whenever it changes, each touch's start in
// GL points, the keypad handler's calls, keyboard events and the background
// callbacks.
constexpr const char* kScript = R"(
local director = ge.Director:getInstance()
local view = director:getOpenGLView()
view:setDesignResolutionSize(200, 100, POLICY)
local scene = ge.Scene:create()
local layer = ge.Layer:create()
scene:addChild(layer)
local ground = ge.LayerColor:create({r = 20, g = 160, b = 40, a = 255}, 8000, 8000)
ground:setPosition(-4000, -4000)
layer:addChild(ground)
local function say(text)
    print(text)
    io.stdout:flush()
end
local touches = ge.EventListenerTouchOneByOne:create()
touches:registerScriptHandler(function(touch)
    local p = touch:getLocation()
    say(string.format("TOUCH %.3f %.3f", p.x, p.y))
    return true
end, 40)
layer:getEventDispatcher():addEventListenerWithFixedPriority(touches, 1)
local keys = ge.EventListenerKeyboard:create()
keys:registerScriptHandler(function(code) say("KEY pressed " .. code) end, 38)
keys:registerScriptHandler(function(code) say("KEY released " .. code) end, 39)
layer:getEventDispatcher():addEventListenerWithFixedPriority(keys, 1)
layer:registerScriptKeypadHandler(function(name) say("KEYPAD " .. name) end)
layer:setKeyboardEnabled(true)
__G__ONBACKGROUND__ = function(background) say("BACKGROUND " .. tostring(background)) end
local last = ""
director:getScheduler():scheduleScriptFunc(function()
    local f, r, d = view:getFrameSize(), view:getViewPortRect(), view:getDesignResolutionSize()
    local line = string.format("GEOMETRY %d %d %.3f %.3f %.3f %.3f %.3f %.3f", f.width, f.height,
                               r.x, r.y, r.width, r.height, d.width, d.height)
    if line ~= last then
        last = line
        say(line)
    end
end, 0, false)
director:runWithScene(scene)
say("SCENE RUNNING")
)";

constexpr float kDesignWidth = 200, kDesignHeight = 100;

// What a policy makes of a frame, worked out here from the policy table.
struct Geometry {
    float scaleX, scaleY;
    float designWidth, designHeight;
    float viewportX, viewportY, viewportWidth, viewportHeight;
};

Geometry expectedGeometry(int policy, float width, float height, bool resized) {
    Geometry g{width / kDesignWidth, height / kDesignHeight, kDesignWidth, kDesignHeight, 0, 0, 0, 0};
    if (policy == 1) g.scaleX = g.scaleY = std::max(g.scaleX, g.scaleY);
    // 5 (no policy set) keeps the scales apart in the window's first size,
    // and the aspect as 2 does once the window was resized.
    if (policy == 2 || (policy == 5 && resized)) g.scaleX = g.scaleY = std::min(g.scaleX, g.scaleY);
    if (policy == 3) {
        g.scaleX = g.scaleY;
        g.designWidth = std::ceil(width / g.scaleX);
    }
    if (policy == 4) {
        g.scaleY = g.scaleX;
        g.designHeight = std::ceil(height / g.scaleY);
    }
    g.viewportWidth = g.designWidth * g.scaleX;
    g.viewportHeight = g.designHeight * g.scaleY;
    g.viewportX = (width - g.viewportWidth) / 2;
    g.viewportY = (height - g.viewportHeight) / 2;
    return g;
}

// The last GEOMETRY line of the output that starts with the frame size.
std::string geometryLine(const std::string& output, int width, int height) {
    const std::string prefix = "GEOMETRY " + std::to_string(width) + " " + std::to_string(height) + " ";
    std::istringstream lines(output);
    std::string line, found;
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) == 0) found = line;
    }
    return found;
}

class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(clientPath())) << clientPath();
        if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup)";
    }

    // Resources whose script runs under the policy.
    void writeScript(int policy) {
        fs::create_directories(dir.path() / "resources" / "src");
        std::string script = kScript;
        script.replace(script.find("POLICY"), 6, std::to_string(policy));
        std::ofstream(dir.path() / "resources" / "src" / "main.lua") << script;
    }

    std::string arguments() const {
        return "--resources '" + (dir.path() / "resources").string() + "' --writable '" +
               (dir.path() / "writable").string() + "' --width 160 --height 120 --window";
    }

    // A fixture game (tests/fixtures/games/NAME) in a 200 x 100 window, one
    // window pixel a point.
    std::string fixtureGameArguments(const char* name) const {
        return "--resources '" + std::string(GE_TEST_FIXTURES) + "/games/" + name + "' --writable '" +
               (dir.path() / "writable").string() + "' --width 200 --height 100 --scale 1 --window";
    }

    ge::test::TempDir dir;
};

TEST_F(WindowInputTest, ResizingAppliesThePolicyToTheNewFrameSizeAndItsTouches) {
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    struct Size {
        int width, height;
    };
    // The window's first size, one wider and one taller than the design.
    const Size sizes[] = {{160, 120}, {300, 100}, {150, 240}};
    for (int policy = 0; policy <= 5; ++policy) {
        SCOPED_TRACE("policy " + std::to_string(policy));
        writeScript(policy);
        RunningClient client(display.name(), arguments(), dir.path() / ("client-" + std::to_string(policy) + ".txt"));
        ASSERT_TRUE(client.waitFor("SCENE RUNNING")) << client.output();
        const std::string id = windowOf(display.name());
        ASSERT_FALSE(id.empty()) << client.output();
        const unsigned long window = std::stoul(id);
        for (const Size& size : sizes) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
            ASSERT_TRUE(xdotool(display.name(), "windowsize " + id + " " + std::to_string(size.width) + " " +
                                                    std::to_string(size.height)));
            const std::string frame = "GEOMETRY " + std::to_string(size.width) + " " + std::to_string(size.height);
            ASSERT_TRUE(client.waitFor(frame)) << client.output();

            const bool resized = &size != &sizes[0];
            const Geometry want = expectedGeometry(policy, float(size.width), float(size.height), resized);
            float got[6] = {};
            const std::string line = geometryLine(client.output(), size.width, size.height);
            ASSERT_EQ(std::sscanf(line.c_str() + frame.size(), "%f %f %f %f %f %f", &got[0], &got[1], &got[2], &got[3],
                                  &got[4], &got[5]),
                      6)
                << line;
            const float wanted[6] = {want.viewportX,     want.viewportY,   want.viewportWidth,
                                     want.viewportHeight, want.designWidth, want.designHeight};
            for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], wanted[i], 0.002) << line;

            // The green pixels are the viewport's, cut to the window, once a
            // frame of the new size reached it (polled, up to 20 s).
            const int x0 = int(want.viewportX), y0 = int(want.viewportY);
            const int x1 = x0 + int(want.viewportWidth), y1 = y0 + int(want.viewportHeight);
            const int area = (std::min(x1, size.width) - std::max(x0, 0)) * (std::min(y1, size.height) - std::max(y0, 0));
            int width = 0, height = 0, green = -1;
            const auto drawn = std::chrono::steady_clock::now() + 20s;
            while (green != area && std::chrono::steady_clock::now() < drawn) {
                const std::vector<uint8_t> shown = windowPixels(display.name(), window, &width, &height);
                green = 0;
                for (size_t i = 0; i + 2 < shown.size(); i += 3) green += shown[i] < 100 && shown[i + 1] > 100 ? 1 : 0;
                if (green != area) std::this_thread::sleep_for(20ms);
            }
            ASSERT_EQ(width, size.width);
            ASSERT_EQ(height, size.height);
            EXPECT_EQ(green, area);

            // A click at a third of the window's width and two thirds down:
            // the touch starts there in design units, GL points from the
            // bottom left.
            const int px = size.width / 3, py = size.height * 2 / 3;
            const size_t before = linesWith(client.output(), "TOUCH ").size();
            ASSERT_TRUE(xdotool(display.name(), "mousemove --window " + id + " " + std::to_string(px) + " " +
                                                    std::to_string(py) + " mousedown 1 mouseup 1"));
            const auto until = std::chrono::steady_clock::now() + 10s;
            while (linesWith(client.output(), "TOUCH ").size() == before && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(20ms);
            }
            const std::vector<std::string> touches = linesWith(client.output(), "TOUCH ");
            ASSERT_GT(touches.size(), before) << client.output();
            float x = 0, y = 0;
            ASSERT_EQ(std::sscanf(touches.back().c_str(), "TOUCH %f %f", &x, &y), 2) << touches.back();
            EXPECT_NEAR(x, (float(px) - want.viewportX) / want.scaleX, 0.3) << touches.back();
            EXPECT_NEAR(y, want.designHeight - (float(py) - want.viewportY) / want.scaleY, 0.3) << touches.back();
        }
        requestClose(display.name(), window);
        EXPECT_EQ(client.waitExit(10s), 0) << client.output();
    }
}

TEST_F(WindowInputTest, EscapeAndBackspaceAreTheBackKey) {
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    writeScript(2);
    RunningClient client(display.name(), arguments(), dir.path() / "client.txt");
    ASSERT_TRUE(client.waitFor("SCENE RUNNING")) << client.output();
    const std::string id = windowOf(display.name());
    ASSERT_FALSE(id.empty()) << client.output();
    ASSERT_TRUE(xdotool(display.name(), "windowfocus --sync " + id + " key Escape key BackSpace key a"));
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (linesWith(client.output(), "KEYPAD ").size() < 2 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(20ms);
    }
    // Each key is one press and one release of the back key; the keypad
    // handler hears the release. Other keys come with their own codes
    // (KEY_A is 124) and are not the phone's back key.
    while (linesWith(client.output(), "KEY ").size() < 6 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(linesWith(client.output(), "KEY "),
              (std::vector<std::string>{"KEY pressed 7", "KEY released 7", "KEY pressed 7", "KEY released 7",
                                        "KEY pressed 124", "KEY released 124"}))
        << client.output();
    EXPECT_EQ(linesWith(client.output(), "KEYPAD "),
              (std::vector<std::string>{"KEYPAD backClicked", "KEYPAD backClicked"}))
        << client.output();
    requestClose(display.name(), std::stoul(id));
    EXPECT_EQ(client.waitExit(10s), 0) << client.output();
}

// A multi-line edit box (tests/fixtures/games/edit-box) takes Return as a
// line break; a click outside it, or Escape, ends the editing, and that
// Escape is no back key for the game; the next one is.
TEST_F(WindowInputTest, AClickOutsideOrEscapeLeavesAMultiLineEditBox) {
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    RunningClient client(display.name(), fixtureGameArguments("edit-box"), dir.path() / "client.txt");
    ASSERT_TRUE(client.waitFor("SCENE RUNNING")) << client.output();
    const std::string id = windowOf(display.name());
    ASSERT_FALSE(id.empty()) << client.output();
    auto linesSoFar = [&client](size_t count) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (linesWith(client.output(), "BOX ").size() + linesWith(client.output(), "KEY ").size() < count &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(20ms);
        }
    };
    const std::string inside = "mousemove --window " + id + " 60 30 mousedown 1 mouseup 1";
    ASSERT_TRUE(xdotool(display.name(), "windowfocus --sync " + id + " " + inside));
    linesSoFar(1);
    ASSERT_TRUE(xdotool(display.name(), "key a Return b"));
    ASSERT_TRUE(xdotool(display.name(), "mousemove --window " + id + " 150 80 mousedown 1 mouseup 1"));
    linesSoFar(2);
    ASSERT_TRUE(xdotool(display.name(), inside));
    linesSoFar(3);
    ASSERT_TRUE(xdotool(display.name(), "key Escape"));
    linesSoFar(4);
    ASSERT_TRUE(xdotool(display.name(), "key Escape"));
    linesSoFar(5);
    std::vector<std::string> heard;
    std::istringstream lines(client.output());
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("BOX ", 0) == 0 || line.rfind("KEY ", 0) == 0) heard.push_back(line);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"BOX began []", "BOX ended [a|b]", "BOX began [a|b]",
                                               "BOX ended [a|b]", "KEY pressed 7"}))
        << client.output();
    requestClose(display.name(), std::stoul(id));
    EXPECT_EQ(client.waitExit(10s), 0) << client.output();
}

// What the window shows inside the name field of
// tests/fixtures/games/name-box (x 10..130, y 10..40): per column, the sum
// of every channel above what the field's ground (10, 20, 30) gives. Waits
// up to 10 s for more than `atLeast` in all.
std::vector<long> nameFieldShows(const std::string& display, unsigned long window, long atLeast) {
    std::vector<long> columns(120, 0);
    const auto until = std::chrono::steady_clock::now() + 10s;
    do {
        int width = 0, height = 0;
        const std::vector<uint8_t> shown = windowPixels(display, window, &width, &height);
        long all = 0;
        for (int x = 10; x < 130; ++x) {
            long& column = columns[static_cast<size_t>(x - 10)];
            column = 0;
            for (int y = 10; y < 40 && x < width && y < height; ++y) {
                const uint8_t* p = &shown[(static_cast<size_t>(y) * width + x) * 3];
                column += p[0] + p[1] + p[2] - (10 + 20 + 30);
            }
            all += column;
        }
        if (all > atLeast) break;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < until);
    return columns;
}

// A single-line name field shows what the player types while it is typed,
// as it shows once Return ended the editing.
TEST_F(WindowInputTest, WhatIsTypedShowsInTheBoxBeforeReturn) {
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    RunningClient client(display.name(), fixtureGameArguments("name-box"), dir.path() / "client.txt");
    ASSERT_TRUE(client.waitFor("SCENE RUNNING")) << client.output();
    const std::string id = windowOf(display.name());
    ASSERT_FALSE(id.empty()) << client.output();
    const unsigned long window = std::stoul(id);
    // A caret is 2 x 20 white pixels; the text "Zed" is more than that.
    const long caret = 2 * 20 * 3 * 255;
    const auto sum = [](const std::vector<long>& columns, size_t to) {
        long all = 0;
        for (size_t x = 0; x < to && x < columns.size(); ++x) all += columns[x];
        return all;
    };

    ASSERT_TRUE(xdotool(display.name(), "windowfocus --sync " + id + " mousemove --window " + id +
                                            " 50 25 mousedown 1 mouseup 1"));
    ASSERT_TRUE(client.waitFor("BOX began []")) << client.output();
    ASSERT_TRUE(xdotool(display.name(), "type --delay 30 Zed"));
    ASSERT_TRUE(client.waitFor("BOX changed [Zed]")) << client.output();
    const std::vector<long> typing = nameFieldShows(display.name(), window, 2 * caret);

    ASSERT_TRUE(xdotool(display.name(), "key Return"));
    ASSERT_TRUE(client.waitFor("BOX ended [Zed]")) << client.output();
    const std::vector<long> ended = nameFieldShows(display.name(), window, 2 * caret);
    // The text's columns once the editing ended (the caret, when it showed
    // while typing, is after them).
    size_t to = 0;
    for (size_t x = 0; x < ended.size(); ++x) {
        if (ended[x] >= 300) to = x + 1;
    }
    ASSERT_GT(sum(ended, to), 2 * caret) << client.output();
    EXPECT_NEAR(sum(typing, to), sum(ended, to), sum(ended, to) / 50) << "the typed text did not show as typed";
    requestClose(display.name(), window);
    EXPECT_EQ(client.waitExit(10s), 0) << client.output();
}

// Minimising needs a window manager: twm, started on the test's display.
TEST_F(WindowInputTest, MinimisingAndRestoringSendTheBackgroundAndForegroundCallbacks) {
    if (!onPath("twm")) GTEST_SKIP() << "twm is needed (scripts/setup)";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    // A start-up file of its own: windows placed without asking, the
    // server's built-in font, no menus of the system's.
    const fs::path twmrc = dir.path() / "twmrc";
    std::ofstream(twmrc) << "NoGrabServer\nRandomPlacement\n"
                            "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
                            "IconFont \"fixed\"\nIconManagerFont \"fixed\"\n";
    RunningProcess manager(display.name(), "env LC_ALL=C twm -f '" + twmrc.string() + "'", dir.path() / "twm.txt");
    writeScript(2);
    RunningClient client(display.name(), arguments(), dir.path() / "client.txt");
    ASSERT_TRUE(client.waitFor("SCENE RUNNING")) << client.output();
    const std::string id = windowOf(display.name());
    ASSERT_FALSE(id.empty()) << client.output();
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(xdotool(display.name(), "windowminimize --sync " + id));
    ASSERT_TRUE(client.waitFor("BACKGROUND true")) << client.output() << manager.output();
    ASSERT_TRUE(xdotool(display.name(), "windowmap --sync " + id));
    ASSERT_TRUE(client.waitFor("BACKGROUND false")) << client.output() << manager.output();
    EXPECT_EQ(linesWith(client.output(), "BACKGROUND "),
              (std::vector<std::string>{"BACKGROUND true", "BACKGROUND false"}));
    requestClose(display.name(), std::stoul(id));
    EXPECT_EQ(client.waitExit(10s), 0) << client.output();
}

// Bad displays end the run with a message naming what is missing and exit
// code 1, never a signal or a hang: one whose EGL offers nothing (no EGL
// vendor library found), and one that goes away while the game runs.
TEST_F(WindowInputTest, ADisplayWithoutEglOrOneThatGoesAwayEndsTheRunWithOne) {
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    writeScript(2);
    {
        RunningProcess client(display.name(),
                              "env __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json '" + clientPath().string() + "' " +
                                  arguments(),
                              dir.path() / "no-egl.txt");
        EXPECT_EQ(client.waitExit(10s), 1) << client.output();
        EXPECT_NE(client.output().find("ge-client: --window: the display offers no OpenGL ES 2 window on EGL"),
                  std::string::npos)
            << client.output();
    }
    RunningClient client(display.name(), arguments(), dir.path() / "lost.txt");
    ASSERT_TRUE(client.waitFor("SCENE RUNNING")) << client.output();
    std::this_thread::sleep_for(200ms);
    display.stop(SIGKILL);
    EXPECT_EQ(client.waitExit(10s), 1) << client.output();
    EXPECT_NE(client.output().find("ge-client: the connection to the window's display was lost"), std::string::npos)
        << client.output();
}

}  // namespace
