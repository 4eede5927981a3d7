// SIGINT and SIGTERM end the client: the first through the clean path that
// closing the window takes (the game's settings written), a second at once
// when a frame hangs and the loop never gets to look.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ClientRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The client as a child process that the test signals; killed and reaped
// when the test ends, also when a check failed.
class SignalledClient {
public:
    // `program` instead of the client, and `environment` entries ("NAME=value")
    // added to the test's own, for the probes.
    SignalledClient(const std::vector<std::string>& arguments, const fs::path& logPath,
                    const std::string& program = ge::test::clientPath().string(),
                    const std::vector<std::string>& environment = {})
        : _log(logPath) {
        const std::string& client = program;
        std::vector<const char*> argv{client.c_str()};
        for (const std::string& argument : arguments) argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (char** entry = environ; *entry; ++entry) envp.push_back(*entry);
        for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, _log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&_pid, client.c_str(), &actions, nullptr, const_cast<char**>(argv.data()), envp.data()) != 0) {
            _pid = 0;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~SignalledClient() {
        if (_pid <= 0) return;
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
    bool started() const { return _pid > 0; }
    void signal(int number) const { kill(_pid, number); }

    // The wait status once the process ended within `limit`; false if it
    // still runs then.
    bool waitForEnd(std::chrono::milliseconds limit, int* status) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            const pid_t done = waitpid(_pid, status, WNOHANG);
            if (done == _pid) {
                _pid = 0;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string log() const { return readFile(_log); }

private:
    fs::path _log;
    pid_t _pid = 0;
};

// Waits up to 20 s for `path` to exist.
bool appears(const fs::path& path) {
    for (int i = 0; i < 2000 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(path);
}

std::string describe(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

class ClientSignalTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs::exists(ge::test::clientPath())) << ge::test::clientPath(); }

    // An entry script that stores a setting without flushing it, then
    // marks that it ran.
    void writeEntryScript(const std::string& afterwards) {
        fs::create_directories(resources() / "src");
        std::ofstream(resources() / "src" / "main.lua")
            << "ge.UserDefault:getInstance():setStringForKey('left', 'kept-through-the-signal')\n"
            << "local f = io.open('" << ready().string() << "', 'w') f:write('ready') f:close()\n"
            << afterwards;
    }
    std::vector<std::string> arguments(std::vector<std::string> extra) const {
        std::vector<std::string> all{"--width", "16", "--height", "16", "--resources", resources().string(),
                                     "--writable", writable().string()};
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    }
    fs::path resources() const { return dir.path() / "resources"; }
    fs::path writable() const { return dir.path() / "writable"; }
    fs::path ready() const { return dir.path() / "ready"; }
    fs::path logPath() const { return dir.path() / "client.log"; }

    // Every file of the writable folder, concatenated.
    std::string writableFiles() const {
        std::string all;
        if (!fs::exists(writable())) return all;
        for (const auto& entry : fs::recursive_directory_iterator(writable())) {
            if (entry.is_regular_file()) all += readFile(entry.path());
        }
        return all;
    }

    ge::test::TempDir dir;
};

TEST_F(ClientSignalTest, SigtermAndSigintEndSteppedAndRealTimeRunsWithTheSettingsWritten) {
    struct Case {
        const char* name;
        std::vector<std::string> mode;
        int signal;
    };
    const Case cases[] = {
        {"stepped, SIGTERM", {"--frames", "100000000"}, SIGTERM},
        {"stepped, SIGINT", {"--frames", "100000000"}, SIGINT},
        {"real time, SIGTERM", {"--realtime"}, SIGTERM},
        {"real time, SIGINT", {"--realtime"}, SIGINT},
    };
    writeEntryScript("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(writable());
        fs::remove(ready());
        SignalledClient client(arguments(c.mode), logPath());
        ASSERT_TRUE(client.started());
        ASSERT_TRUE(appears(ready())) << client.log();
        client.signal(c.signal);
        int status = 0;
        ASSERT_TRUE(client.waitForEnd(std::chrono::seconds(20), &status)) << "still running\n" << client.log();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status) << "\n" << client.log();
        EXPECT_NE(writableFiles().find("kept-through-the-signal"), std::string::npos) << client.log();
    }
}

TEST_F(ClientSignalTest, ASecondSignalEndsAClientWhoseFrameHangs) {
    // The first frame's update never returns.
    writeEntryScript(
        "local scene = ge.Scene:create()\n"
        "scene:scheduleUpdateWithPriorityLua(function()\n"
        "  local f = io.open('" + (dir.path() / "hanging").string() + "', 'w') f:close()\n"
        "  while true do end\n"
        "end, 0)\n"
        "ge.Director:getInstance():runWithScene(scene)\n");
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        fs::remove(dir.path() / "hanging");
        SignalledClient client(arguments({"--realtime"}), logPath());
        ASSERT_TRUE(client.started());
        ASSERT_TRUE(appears(dir.path() / "hanging")) << client.log();
        int status = 0;
        client.signal(signal);
        // The first asks the loop, which does not come back.
        EXPECT_FALSE(client.waitForEnd(std::chrono::milliseconds(200), &status)) << describe(status);
        client.signal(signal);
        ASSERT_TRUE(client.waitForEnd(std::chrono::seconds(10), &status)) << "still running\n" << client.log();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << describe(status);
    }
}

}  // namespace

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A fatal signal prints one line on standard error naming it, then the
// process ends by it (or, under a sanitizer, by the sanitizer's report).
TEST_F(ClientSignalTest, AFatalSignalSaysSoInOneLineBeforeTheProcessEnds) {
    const struct rlimit noCore {0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
    writeEntryScript("");
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(ready());
        SignalledClient client(arguments({"--realtime"}), logPath());
        ASSERT_TRUE(client.started());
        ASSERT_TRUE(appears(ready())) << client.log();
        client.signal(c.signal);
        int status = 0;
        ASSERT_TRUE(client.waitForEnd(std::chrono::seconds(20), &status)) << "still running\n" << client.log();
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status);
        if (WIFSIGNALED(status)) {
            // Under AddressSanitizer the action restored before the signal is
            // raised again is the sanitizer's: for the faults it handles it
            // reports and aborts.
            const bool sanitizerAbort = kSanitized && WTERMSIG(status) == SIGABRT &&
                                        (c.signal == SIGSEGV || c.signal == SIGBUS || c.signal == SIGFPE);
            EXPECT_TRUE(WTERMSIG(status) == c.signal || sanitizerAbort) << describe(status);
        }
        const std::string log = client.log();
        const std::string line = std::string("ge-client: fatal signal ") + c.name + " (";
        const size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "said once\n" << log;
    }
}

// A real stack overflow, not a signal sent with kill: the handler runs on an
// alternate stack, so the line is written, and the fault then ends the
// process (by SIGSEGV, or by the sanitizer's report and abort). Under
// AddressSanitizer, once on the sanitizer's own alternate stack and once
// with the sanitizer told to make none, so that the handler's is used.
TEST_F(ClientSignalTest, AStackOverflowSaysSoInOneLineBeforeTheProcessEnds) {
    const struct rlimit noCore {0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
    const fs::path probe = fs::read_symlink("/proc/self/exe").parent_path() / "ge_stack_overflow_probe";
    ASSERT_TRUE(fs::exists(probe)) << probe;
    std::vector<std::vector<std::string>> environments{{}};
    if (kSanitized) {
        const char* options = std::getenv("ASAN_OPTIONS");
        environments.push_back({std::string("ASAN_OPTIONS=") + (options ? options : "") + ":use_sigaltstack=0"});
    }
    for (const auto& environment : environments) {
        SCOPED_TRACE(environment.empty() ? "as it is" : environment.front());
        SignalledClient overflowing({}, logPath(), probe.string(), environment);
        ASSERT_TRUE(overflowing.started());
        int status = 0;
        ASSERT_TRUE(overflowing.waitForEnd(std::chrono::seconds(60), &status)) << "still running\n"
                                                                            << overflowing.log();
        EXPECT_TRUE(WIFSIGNALED(status) &&
                    (WTERMSIG(status) == SIGSEGV || (kSanitized && WTERMSIG(status) == SIGABRT)))
            << describe(status) << "\n" << overflowing.log();
        const std::string log = overflowing.log();
        const std::string line = "ge-client: fatal signal SIGSEGV (invalid memory access); the process ends\n";
        const size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "said once\n" << log;
    }
}

}  // namespace
