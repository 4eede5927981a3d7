#include "XSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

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

namespace {

// Starts a program in a process group of its own that the kernel ends with
// SIGKILL when this test process goes (however it goes: a crash, a time-out
// of ctest), with standard output and error in `output` (null: discarded)
// and `keepOpen` the one other descriptor it inherits. -1 when it cannot
// start.
pid_t spawnChild(std::vector<std::string> args, const char* output, int keepOpen = -1) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) {
        if (pid > 0) setpgid(pid, pid);  // also here: no race with the kill below
        return pid;
    }
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the parent went before the death signal was set
    const int out = open(output ? output : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) _exit(127);
    dup2(out, 1);
    dup2(out, 2);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, 0);
    // Nothing else of the test's (ctest's pipe included) stays open in it.
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keepOpen) close(fd);
    }
    execvp(argv[0], argv.data());
    _exit(127);
}

// Ends the process group with the signal and reaps its leader.
void endGroup(pid_t pid, int signal) {
    if (pid <= 0) return;
    kill(-pid, signal);
    kill(pid, signal);
    waitpid(pid, nullptr, 0);
}

}  // namespace

VirtualDisplay::VirtualDisplay(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    // -noreset: by default the server starts afresh whenever its last client
    // goes, dropping what the test set (a key mapping) and refusing clients
    // that connect meanwhile.
    _pid = spawnChild(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
        nullptr, fds[1]);
    close(fds[1]);
    // The display number comes on the pipe once the server listens; a
    // server that cannot start closes it. A deadline keeps a stuck start
    // from hanging the test.
    std::string number;
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (_pid > 0 && std::chrono::steady_clock::now() < until) {
        pollfd ready{fds[0], POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty()) _name = ":" + number;
}

VirtualDisplay::~VirtualDisplay() { stop(SIGTERM); }

void VirtualDisplay::stop(int signal) {
    endGroup(_pid, signal);
    _pid = -1;
}

RunningProcess::RunningProcess(const std::string& display, const std::string& command, const fs::path& output)
    : _output(output) {
    _pid = spawnChild({"/bin/sh", "-c", "DISPLAY=" + display + " exec " + command}, output.c_str());
}

RunningProcess::~RunningProcess() {
    if (_pid > 0 && waitExit(0ms) == kRunning) endGroup(_pid, SIGKILL);
    // Whatever the program left behind in its group goes too.
    if (_pid > 0) kill(-_pid, SIGKILL);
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

std::vector<std::string> linesWith(const std::string& output, const std::string& prefix) {
    std::istringstream lines(output);
    std::string line;
    std::vector<std::string> found;
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    }
    return found;
}

std::string windowOf(const std::string& display) {
    std::string id =
        capture("DISPLAY=" + display + " timeout 10 xdotool search --sync --classname '^ge-client$' 2>/dev/null");
    if (const size_t end = id.find('\n'); end != std::string::npos) id.resize(end);
    return id;
}

bool xdotool(const std::string& display, const std::string& commands) {
    const std::string command = "DISPLAY=" + display + " timeout 20 xdotool " + commands + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool mapKey(const std::string& displayName, int keycode, const char* keysymName) {
    KeySym keysym = XStringToKeysym(keysymName);
    if (keysym == NoSymbol) return false;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) return false;
    XChangeKeyboardMapping(display, keycode, 1, &keysym, 1);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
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

namespace {
// Xlib's own handler ends the process on any error: a window read before it
// is mapped (or after it went) would end the test. Errors are counted here.
int g_xErrors = 0;
int countXError(Display*, XErrorEvent*) {
    ++g_xErrors;
    return 0;
}
}  // namespace

std::vector<uint8_t> windowPixels(const std::string& displayName, unsigned long window, int* width, int* height) {
    std::vector<uint8_t> rgb;
    *width = *height = 0;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) return rgb;
    XErrorHandler previous = XSetErrorHandler(countXError);
    const int errorsBefore = g_xErrors;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
        XSync(display, False);
        XSetErrorHandler(previous);
        XCloseDisplay(display);
        return rgb;
    }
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
    XSync(display, False);
    if (g_xErrors != errorsBefore) rgb.clear();
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return rgb;
}

}  // namespace ge::test
