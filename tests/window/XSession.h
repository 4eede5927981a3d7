#pragma once
// What the window tests share: a virtual X server of their own (Xvfb, on a
// display number it picks itself, so tests run side by side), programs run
// on it in the background, and xdotool and Xlib to find, drive, read and
// close windows.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ge::test {

// The client executable of this build.
std::filesystem::path clientPath();
bool onPath(const char* tool);
// Standard output of a shell command.
std::string capture(const std::string& command);

// An Xvfb of its own; it reports the display number it took.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::string& screen = "640x480x24");
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    // ":N", empty when the server did not start.
    const std::string& name() const { return _name; }
    // Ends the server with the signal (SIGKILL: as a crash) and waits for it.
    void stop(int signal);

private:
    pid_t _pid = -1;
    std::string _name;
};

// A shell command running in the background on a display, its output in a
// file; killed when still running at destruction.
class RunningProcess {
public:
    RunningProcess(const std::string& display, const std::string& command, const std::filesystem::path& output);
    ~RunningProcess();
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    static constexpr int kRunning = -2;
    // The exit code, -1 for a signal, or kRunning after the wait.
    int waitExit(std::chrono::milliseconds wait);
    std::string output() const;
    // Waits until the output holds the text.
    bool waitFor(const std::string& text, std::chrono::milliseconds wait = std::chrono::seconds(10)) const;

private:
    pid_t _pid = -1;
    int _exitCode = kRunning;
    std::filesystem::path _output;
};

// The client with its arguments.
class RunningClient : public RunningProcess {
public:
    RunningClient(const std::string& display, const std::string& arguments, const std::filesystem::path& output);
};

// Lines of `output` that start with `prefix`, in order.
std::vector<std::string> linesWith(const std::string& output, const std::string& prefix);

// The id of the client's window (its class is "ge-client"; its title is the
// game's name), waiting up to 10 s; empty when none.
std::string windowOf(const std::string& display);
// Runs xdotool with the commands; false when it fails.
bool xdotool(const std::string& display, const std::string& commands);
// Puts the keysym (by name, as "eacute") on the keycode for as long as the
// server runs; false when the display or the name is unknown.
bool mapKey(const std::string& displayName, int keycode, const char* keysymName);
// Asks the window to close, as its close button does.
void requestClose(const std::string& displayName, unsigned long window);
// The window's pixels as RGB, rows top-down; empty (and sizes 0) while the
// window is not shown.
std::vector<uint8_t> windowPixels(const std::string& displayName, unsigned long window, int* width, int* height);

}  // namespace ge::test
