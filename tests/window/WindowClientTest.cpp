// The client in a desktop window, under a virtual X server (Xvfb) that the
// test starts on a display number of its own: the window shows the frame
// the headless surface renders, the left mouse button reaches Lua touch
// listeners as one touch in GL coordinates, the close button ends the run
// through the application's terminate path, and without a display the
// client says so and fails.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "XSession.h"
#include "core/Ref.h"
#include "renderer/Image.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace ge::test;

// A static scene: a green background, a red square at the bottom left, and
// a touch listener that prints each phase with its GL location.
constexpr const char* kScript = R"(
local scene = ge.Scene:create()
scene:addChild(ge.LayerColor:create({r = 20, g = 160, b = 40, a = 255}))
local square = ge.LayerColor:create({r = 220, g = 30, b = 30, a = 255}, 30, 20)
scene:addChild(square)
local listener = ge.EventListenerTouchOneByOne:create()
local function report(phase)
    return function(touch)
        local p = touch:getLocation()
        print(string.format("TOUCH %s %d %.3f %.3f", phase, touch:getId(), p.x, p.y))
        io.stdout:flush()
        return true
    end
end
listener:registerScriptHandler(report("began"), 40)
listener:registerScriptHandler(report("moved"), 41)
listener:registerScriptHandler(report("ended"), 42)
scene:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, square)
ge.UserDefault:getInstance():setStringForKey("window", "closed cleanly")
ge.Director:getInstance():runWithScene(scene)
print("SCENE RUNNING")
io.stdout:flush()
)";

class WindowClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(clientPath())) << clientPath();
        if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup)";
        fs::create_directories(dir.path() / "resources" / "src");
        std::ofstream(dir.path() / "resources" / "src" / "main.lua") << kScript;
    }

    std::string arguments(const std::string& more) const {
        return "--resources '" + (dir.path() / "resources").string() + "' --writable '" +
               (dir.path() / "writable").string() + "' --width 160 --height 120 " + more;
    }

    ge::test::TempDir dir;
};

TEST_F(WindowClientTest, ShowsTheHeadlessFrameTakesTheMouseAsATouchAndClosesCleanly) {
    // The headless frame of the same scene.
    const fs::path frames = dir.path() / "frames";
    ASSERT_EQ(std::system(("'" + clientPath().string() + "' " + arguments("--frames 3 --capture-every 3") +
                           " --capture-dir '" + frames.string() + "' > /dev/null 2>&1")
                              .c_str()),
              0);
    ge::AutoreleasePool pool;
    ge::Image headless;
    ASSERT_TRUE(headless.initWithImageFileFullPath((frames / "frame-00003.png").string()));

    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    struct Case {
        float scale;
    };
    for (const Case& c : {Case{1.0f}, Case{2.0f}}) {
        SCOPED_TRACE(c.scale);
        fs::remove_all(dir.path() / "writable");
        char scale[16];
        std::snprintf(scale, sizeof scale, "%g", double(c.scale));
        RunningClient client(display.name(), arguments(std::string("--window --scale ") + scale),
                             dir.path() / "client.txt");
        ASSERT_TRUE(client.waitFor("SCENE RUNNING")) << client.output();
        const std::string id = windowOf(display.name());
        ASSERT_FALSE(id.empty()) << client.output();
        const unsigned long window = std::stoul(id);

        // Each window pixel is the headless pixel under it, scaled up, once
        // the first frames reached the window (polled, up to 20 s).
        const int channels = headless.hasAlpha() ? 4 : 3;
        int width = 0, height = 0, differing = -1;
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (differing != 0 && std::chrono::steady_clock::now() < until) {
            const std::vector<uint8_t> shown = windowPixels(display.name(), window, &width, &height);
            if (width != int(160 * c.scale) || height != int(120 * c.scale) ||
                shown.size() != size_t(width) * size_t(height) * 3) {
                std::this_thread::sleep_for(20ms);
                continue;
            }
            differing = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const unsigned char* want =
                        headless.getData() + (size_t(y / c.scale) * 160 + size_t(x / c.scale)) * size_t(channels);
                    const uint8_t* got = shown.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
                    if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) ++differing;
                }
            }
            if (differing != 0) std::this_thread::sleep_for(20ms);
        }
        ASSERT_EQ(width, int(160 * c.scale));
        ASSERT_EQ(height, int(120 * c.scale));
        EXPECT_EQ(differing, 0);

        // A drag inside the red square (30 x 20 points at the bottom left),
        // in window pixels from the top left.
        const int x0 = int(10 * c.scale), y0 = int(110 * c.scale), x1 = int(20 * c.scale), y1 = int(105 * c.scale);
        ASSERT_TRUE(xdotool(display.name(), "mousemove --window " + id + " " + std::to_string(x0) + " " + std::to_string(y0) +
                                    " mousedown 1 mousemove --window " + id + " " + std::to_string(x1) + " " +
                                    std::to_string(y1) + " mouseup 1"));
        ASSERT_TRUE(client.waitFor("TOUCH ended")) << client.output();
        // One touch (slot 0) in GL points from the bottom left; the
        // Director's unprojection leaves a small error.
        struct Expected {
            const char* phase;
            float x, y;
        };
        std::istringstream lines(client.output());
        std::string line;
        std::vector<std::string> seen;
        for (const Expected& e : {Expected{"began", 10, 10}, Expected{"moved", 20, 15}, Expected{"ended", 20, 15}}) {
            const std::string prefix = std::string("TOUCH ") + e.phase + " 0 ";
            bool found = false;
            while (!found && std::getline(lines, line)) {
                if (line.rfind(prefix, 0) != 0) continue;
                float x = 0, y = 0;
                ASSERT_EQ(std::sscanf(line.c_str() + prefix.size(), "%f %f", &x, &y), 2) << line;
                EXPECT_NEAR(x, e.x, 0.25) << line;
                EXPECT_NEAR(y, e.y, 0.25) << line;
                found = true;
            }
            EXPECT_TRUE(found) << e.phase << "\n" << client.output();
        }

        requestClose(display.name(), window);
        EXPECT_EQ(client.waitExit(10s), 0) << client.output();
        EXPECT_NE(client.output().find("frames run"), std::string::npos);
        // The user-defaults store was written on the way out.
        std::ifstream stored(dir.path() / "writable" / "user-defaults.xml");
        std::stringstream text;
        text << stored.rdbuf();
        EXPECT_NE(text.str().find("closed cleanly"), std::string::npos);
    }
}

TEST_F(WindowClientTest, WithoutADisplayItSaysSoAndFails) {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" + clientPath().string() + "' " +
                                arguments("--window") + " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 4096> buffer;
    size_t count = 0;
    while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), count);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
    EXPECT_NE(output.find("ge-client: --window: no display can be opened"), std::string::npos) << output;

    for (const char* scale : {"0", "-1", "8.5", "x", "nan"}) {
        const std::string bad = "'" + clientPath().string() + "' --window --scale " + scale + " > /dev/null 2>&1";
        const int code = std::system(bad.c_str());
        EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 2) << scale;
    }
}

}  // namespace
