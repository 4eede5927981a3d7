// The client in a desktop window, under a virtual X server (Xvfb) that the
// test starts on a display number of its own: the window shows the frame
// the headless surface renders, the left mouse button reaches Lua touch
// listeners as one touch in GL coordinates, the close button ends the run
// through the application's terminate path, and without a display the
// client says so and fails.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "core/Ref.h"
#include "renderer/Image.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path clientPath() {
    fs::path self = fs::read_symlink("/proc/self/exe");
    return self.parent_path().parent_path() / "frameworks" / "runtime-src" / "app-linux" / "ge-client";
}

bool onPath(const char* tool) {
    const std::string command = std::string("command -v ") + tool + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Output of a shell command.
std::string capture(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    std::array<char, 4096> buffer;
    size_t count = 0;
    while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), count);
    pclose(pipe);
    return output;
}

// An Xvfb of its own; it reports the display number it took.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "640x480x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&_pid, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        char c = 0;
        while (_pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) _name = ":" + number;
    }
    ~VirtualDisplay() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
    }
    const std::string& name() const { return _name; }

private:
    pid_t _pid = -1;
    std::string _name;
};

// The client running in the background, its output in a file.
class RunningClient {
public:
    RunningClient(const std::string& display, const std::string& arguments, const fs::path& output)
        : _output(output) {
        const std::string command = "DISPLAY=" + display + " exec '" + clientPath().string() + "' " + arguments +
                                    " > '" + output.string() + "' 2>&1";
        std::vector<std::string> args = {"/bin/sh", "-c", command};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&_pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0) _pid = -1;
    }
    ~RunningClient() {
        if (_pid > 0 && waitExit(0ms) == kRunning) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
    }
    static constexpr int kRunning = -2;
    // The exit code, -1 for a signal, or kRunning after the wait.
    int waitExit(std::chrono::milliseconds wait) {
        if (_exitCode != kRunning) return _exitCode;
        const auto until = std::chrono::steady_clock::now() + wait;
        do {
            int status = 0;
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                _exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return _exitCode;
            }
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < until);
        return kRunning;
    }
    std::string output() const {
        std::ifstream in(_output);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Waits until the output holds the text.
    bool waitFor(const std::string& text, std::chrono::milliseconds wait = 10s) const {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (output().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

private:
    pid_t _pid = -1;
    int _exitCode = kRunning;
    fs::path _output;
};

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

std::string windowOf(const std::string& display) {
    std::string id = capture("DISPLAY=" + display + " timeout 10 xdotool search --sync --name '^ge-client$' 2>/dev/null");
    if (const size_t end = id.find('\n'); end != std::string::npos) id.resize(end);
    return id;
}

void xdotool(const std::string& display, const std::string& commands) {
    const std::string command = "DISPLAY=" + display + " xdotool " + commands + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Asks the window to close, as its close button does.
void requestClose(const std::string& displayName, unsigned long window) {
    Display* display = XOpenDisplay(displayName.c_str());
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
}

// The window's pixels as RGB, rows top-down.
std::vector<uint8_t> windowPixels(const std::string& displayName, unsigned long window, int* width, int* height) {
    std::vector<uint8_t> rgb;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) return rgb;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    *width = attributes.width;
    *height = attributes.height;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image) {
        for (int y = 0; y < attributes.height; ++y) {
            for (int x = 0; x < attributes.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                rgb.push_back(static_cast<uint8_t>((pixel & image->red_mask) >> 16));
                rgb.push_back(static_cast<uint8_t>((pixel & image->green_mask) >> 8));
                rgb.push_back(static_cast<uint8_t>(pixel & image->blue_mask));
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return rgb;
}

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
        std::this_thread::sleep_for(300ms);

        int width = 0, height = 0;
        const std::vector<uint8_t> shown = windowPixels(display.name(), window, &width, &height);
        ASSERT_EQ(width, int(160 * c.scale));
        ASSERT_EQ(height, int(120 * c.scale));
        // Each window pixel is the headless pixel under it, scaled up.
        const int channels = headless.hasAlpha() ? 4 : 3;
        int differing = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned char* want =
                    headless.getData() + (size_t(y / c.scale) * 160 + size_t(x / c.scale)) * size_t(channels);
                const uint8_t* got = shown.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
                if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) ++differing;
            }
        }
        EXPECT_EQ(differing, 0);

        // A drag inside the red square (30 x 20 points at the bottom left),
        // in window pixels from the top left.
        const int x0 = int(10 * c.scale), y0 = int(110 * c.scale), x1 = int(20 * c.scale), y1 = int(105 * c.scale);
        xdotool(display.name(), "mousemove --window " + id + " " + std::to_string(x0) + " " + std::to_string(y0) +
                                    " mousedown 1 mousemove --window " + id + " " + std::to_string(x1) + " " +
                                    std::to_string(y1) + " mouseup 1");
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
