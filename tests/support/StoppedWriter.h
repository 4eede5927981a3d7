#pragma once
// Another client stopped inside its write of the settings store, as a
// debugger or Ctrl-Z in its terminal stops one: the write probe
// (tests/support/probe/WriteProbe.cpp, writer "userdefault") sets the key
// "text" to a string of `size` bytes and writes the store, under strace,
// which stops it with SIGSTOP at the first call of `call` (every lock of
// the write held) until it is resumed. The writer is killed, and both
// processes waited for, at the latest when the holder ends.
//
//   "linkat": the new store is written beside the old one, not yet in place;
//   "rename": it is in place, the waiting files it took in not yet removed.
//
// `call` may say which of its calls stops the writer: "flock:when=2" stops
// at the second.
//
// The probe's path comes from the build (GE_WRITE_PROBE). The child only
// makes system calls between fork and exec: everything it needs is made
// before the fork.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace ge::test {

class StoppedWriter {
public:
    // Starts the probe on the store folder `folder` (ending in '/') and
    // waits up to `seconds` for it to stop; `trace` receives strace's log.
    StoppedWriter(const std::string& folder, size_t size, const std::string& call, const std::string& trace,
                  double seconds = 10) {
        const size_t colon = call.find(':');
        const std::string name = call.substr(0, colon);
        const std::string when = colon == std::string::npos ? "when=1" : call.substr(colon + 1);
        std::vector<std::string> arguments = {"strace", "-qq", "-o", trace, "-e", "trace=" + name,
                                              "-e", "inject=" + name + ":signal=STOP:" + when, GE_WRITE_PROBE,
                                              "userdefault", folder, std::to_string(size)};
        // The leak checker cannot run in a traced process.
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            if (std::string(*entry).rfind("ASAN_OPTIONS=", 0) != 0) environment.emplace_back(*entry);
        }
        const char* asan = std::getenv("ASAN_OPTIONS");
        environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        ::unlink(trace.c_str());  // a log of an earlier writer says nothing of this one
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        _tracer = ::fork();
        if (_tracer == 0) {
            if (quiet >= 0) ::dup2(quiet, STDOUT_FILENO);
            ::execvpe("strace", argv.data(), envp.data());
            ::_exit(127);
        }
        if (quiet >= 0) ::close(quiet);
        if (_tracer < 0) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(_tracer, &_status, WNOHANG) == _tracer) {
                _tracer = -1;  // ended before it stopped
                return;
            }
            std::ifstream log(trace);
            const std::string text((std::istreambuf_iterator<char>(log)), {});
            if (text.find("--- stopped by SIGSTOP ---") != std::string::npos) {
                _writer = childOf(_tracer);
                if (_writer > 0) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Kills the writer. strace reaps it and then ends, so once the tracer
    // is waited for, the writer is gone and its locks with it.
    ~StoppedWriter() {
        if (_tracer <= 0) return;
        const pid_t writer = _writer > 0 ? _writer : childOf(_tracer);
        if (writer > 0) ::kill(writer, SIGKILL);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::waitpid(_tracer, nullptr, WNOHANG) == 0) {
            if (writer <= 0 || std::chrono::steady_clock::now() > deadline) {
                ::kill(_tracer, SIGKILL);
                ::waitpid(_tracer, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    StoppedWriter(const StoppedWriter&) = delete;
    StoppedWriter& operator=(const StoppedWriter&) = delete;

    // The stopped writer's process id, or -1 when it did not stop.
    pid_t stopped() const { return _writer; }

    // Lets it go on and waits up to `seconds` for its end: its exit code
    // (the probe's: 0 when the write reported success), or -1.
    int resume(double seconds = 10) {
        if (_writer <= 0 || _tracer <= 0) return -1;
        ::kill(_writer, SIGCONT);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (::waitpid(_tracer, &_status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        _tracer = -1;
        _writer = -1;
        return WIFEXITED(_status) ? WEXITSTATUS(_status) : -1;
    }

private:
    static pid_t childOf(pid_t parent) {
        std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
        pid_t child = -1;
        children >> child;
        return child;
    }

    pid_t _tracer = -1;
    pid_t _writer = -1;
    int _status = 0;
};

}  // namespace ge::test
