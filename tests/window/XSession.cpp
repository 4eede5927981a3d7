#include "XSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace ge::test {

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

VirtualDisplay::VirtualDisplay(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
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

VirtualDisplay::~VirtualDisplay() { stop(SIGTERM); }

void VirtualDisplay::stop(int signal) {
    if (_pid <= 0) return;
    kill(_pid, signal);
    waitpid(_pid, nullptr, 0);
    _pid = -1;
}

RunningProcess::RunningProcess(const std::string& display, const std::string& command, const fs::path& output)
    : _output(output) {
    const std::string line = "DISPLAY=" + display + " exec " + command + " > '" + output.string() + "' 2>&1";
    std::vector<std::string> args = {"/bin/sh", "-c", line};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&_pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0) _pid = -1;
}

RunningProcess::~RunningProcess() {
    if (_pid > 0 && waitExit(0ms) == kRunning) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
}

int RunningProcess::waitExit(std::chrono::milliseconds wait) {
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

std::string RunningProcess::output() const {
    std::ifstream in(_output);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool RunningProcess::waitFor(const std::string& text, std::chrono::milliseconds wait) const {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (output().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

RunningClient::RunningClient(const std::string& display, const std::string& arguments, const fs::path& output)
    : RunningProcess(display, "'" + clientPath().string() + "' " + arguments, output) {}

std::string windowOf(const std::string& display) {
    std::string id = capture("DISPLAY=" + display + " timeout 10 xdotool search --sync --name '^ge-client$' 2>/dev/null");
    if (const size_t end = id.find('\n'); end != std::string::npos) id.resize(end);
    return id;
}

bool xdotool(const std::string& display, const std::string& commands) {
    const std::string command = "DISPLAY=" + display + " xdotool " + commands + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

void requestClose(const std::string& displayName, unsigned long window) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) return;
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

}  // namespace ge::test
