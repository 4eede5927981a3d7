#pragma once
// Processes a test forks to play a second client: each runs a function and
// exits with what it returns. Every child still running when the holder
// ends is killed and reaped, also when the test fails early.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace ge::test {

class ForkedChildren {
public:
    ForkedChildren() = default;
    ForkedChildren(const ForkedChildren&) = delete;
    ForkedChildren& operator=(const ForkedChildren&) = delete;
    ~ForkedChildren() {
        for (pid_t child : _running) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }

    // The child's id (-1 when fork failed); the child exits with `body()`.
    pid_t start(const std::function<int()>& body) {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(body());
        if (child > 0) _running.push_back(child);
        return child;
    }

    // The child's wait status once it ended, or -1 when it did not end
    // within `seconds` (it is killed then).
    int wait(pid_t child, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                status = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        forget(child);
        return status;
    }

    // Whether `status` is a normal exit with `code`.
    static bool exitedWith(int status, int code) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code; }

private:
    void forget(pid_t child) {
        for (auto it = _running.begin(); it != _running.end(); ++it) {
            if (*it == child) {
                _running.erase(it);
                return;
            }
        }
    }

    std::vector<pid_t> _running;
};

}  // namespace ge::test
