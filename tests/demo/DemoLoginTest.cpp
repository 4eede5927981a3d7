// The demo logs in as scripts/run plays it: the local SDK server program
// (ge-sdk-server) runs with the demo's configuration, the client is pointed
// at it, the channel's stand-in answers the start and the log-in, the
// server's replies come back to Lua as "initDone" and "loginDone", and the
// title shows the player.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
using namespace std::chrono_literals;

fs::path serverPath() {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    return self.parent_path().parent_path() / "tools" / "sdk-server" / "ge-sdk-server";
}

// A program in a process group of its own, its output (standard output and
// error) in a file. The kernel ends it when the test process goes, however
// it goes; the destructor ends what is still running.
class Child {
public:
    Child(std::vector<std::string> args, fs::path output) : _output(std::move(output)) {
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        _pid = fork();
        if (_pid > 0) setpgid(_pid, _pid);
        if (_pid != 0) return;
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        const int out = open(_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (out < 0 || in < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ~Child() {
        if (_pid <= 0) return;
        if (!_exited) {
            kill(-_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
        kill(-_pid, SIGKILL);  // whatever it left in its group
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    std::string output() const {
        std::ifstream in(_output);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Waits until the output holds `text`, or the program ended, or the time is up.
    bool waitFor(const std::string& text, std::chrono::seconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (output().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until || exitCode(0ms) != kRunning) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    static constexpr int kRunning = -2;
    // The exit code (-1 for a signal), or kRunning when it still runs after `wait`.
    int exitCode(std::chrono::milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!_exited && _pid > 0) {
            int status = 0;
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                _exited = true;
                _code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (std::chrono::steady_clock::now() >= until) return kRunning;
            std::this_thread::sleep_for(20ms);
        }
        return _pid > 0 ? _code : -1;
    }
    void signal(int number) {
        if (_pid > 0 && !_exited) kill(_pid, number);
    }

private:
    pid_t _pid = -1;
    bool _exited = false;
    int _code = -1;
    fs::path _output;
};

// One plain HTTP/1.1 request to 127.0.0.1:port; the whole reply as it came
// (empty when the server could not be reached). Reads end after five seconds.
std::string httpExchange(int port, const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    const timeval wait{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return reply;
}

class DemoLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(ge::test::clientPath())) << ge::test::clientPath();
        ASSERT_TRUE(fs::exists(serverPath())) << serverPath();
    }
    fs::path demo() const { return fs::path(GE_SOURCE_DIR) / "demo"; }

    ge::test::TempDir dir;
};

TEST_F(DemoLoginTest, TheTitleShowsThePlayerLoggedInThroughTheLocalSdkServer) {
    Child server({serverPath().string(), "--config", (demo() / "sdk-server.json").string()}, dir.path() / "server.txt");
    const std::string listening = "ge-sdk-server: listening on ";
    ASSERT_TRUE(server.waitFor("\n", 20s)) << server.output();
    const std::string first = server.output().substr(0, server.output().find('\n'));
    ASSERT_EQ(first.rfind(listening, 0), 0u) << first;
    const std::string url = first.substr(listening.size());
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;

    // In real time, as a player would see it; the run ends once the title
    // shows the player (SIGTERM ends a run as closing the window does).
    Child client({ge::test::clientPath().string(), "--resources", demo().string(), "--writable",
                  (dir.path() / "writable").string(), "--sdk-server", url, "--realtime", "--width", "320",
                  "--height", "568"},
                 dir.path() / "client.txt");
    const bool shown = client.waitFor("demo: the title shows PLAYER 1024\n", 60s);
    client.signal(SIGTERM);
    ASSERT_EQ(client.exitCode(30s), 0) << client.output();
    const std::string output = client.output();
    EXPECT_TRUE(shown) << output << server.output();

    const size_t ready = output.find("demo: the SDK is ready; asking for a log-in\n");
    ASSERT_NE(ready, std::string::npos) << output;
    EXPECT_NE(output.find("demo: logged in as player 1024 (result 0, channel 1001)\n", ready), std::string::npos)
        << output;
    EXPECT_EQ(output.find("[LUA ERROR]"), std::string::npos) << output;
    // The session's token stays out of the client's log.
    EXPECT_EQ(output.find("demo-session"), std::string::npos) << output;

    // The server checked both requests (envelope, digest, headers) and refused none.
    const std::string requests = server.output();
    EXPECT_NE(requests.find("ge-sdk-server: /init?\n"), std::string::npos) << requests;
    EXPECT_NE(requests.find("ge-sdk-server: /account/channelLogin?\n"), std::string::npos) << requests;
    EXPECT_EQ(requests.find("refused"), std::string::npos) << requests;
    server.signal(SIGTERM);
    EXPECT_EQ(server.exitCode(10s), 0) << requests;
}

// The SDK's requests are POSTs: a GET (a browser opening the address) is
// answered 405 with "Allow: POST", and the server's line says why.
TEST_F(DemoLoginTest, TheServerProgramRefusesAGetAndSaysWhy) {
    Child server({serverPath().string(), "--config", (demo() / "sdk-server.json").string()}, dir.path() / "server.txt");
    ASSERT_TRUE(server.waitFor("\n", 20s)) << server.output();
    const std::string first = server.output().substr(0, server.output().find('\n'));
    const int port = std::stoi(first.substr(first.rfind(':') + 1));
    const std::string reply =
        httpExchange(port, "GET /init?param=x HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(reply.rfind("HTTP/1.1 405 ", 0), 0u) << reply;
    EXPECT_NE(reply.find("\r\nAllow: POST\r\n"), std::string::npos) << reply;
    EXPECT_TRUE(server.waitFor("ge-sdk-server: /init refused: a GET, answered 405: the SDK's requests are POSTs", 10s))
        << server.output();
    server.signal(SIGTERM);
    EXPECT_EQ(server.exitCode(10s), 0) << server.output();
}

// Every request gets its line, and a refused one says why: a path no reply
// is set for, a method the server does not serve, a request it cannot read,
// a POST whose body never comes.
TEST_F(DemoLoginTest, TheServerProgramWritesALineForEveryRequestAndWhyItWasRefused) {
    Child server({serverPath().string(), "--config", (demo() / "sdk-server.json").string()}, dir.path() / "server.txt");
    ASSERT_TRUE(server.waitFor("\n", 20s)) << server.output();
    const std::string first = server.output().substr(0, server.output().find('\n'));
    const int port = std::stoi(first.substr(first.rfind(':') + 1));

    // An envelope the server accepts ("{}", salted for the demo's salt at
    // time 1700000000).
    const std::string envelope = "param=ZTMwPTk0OWE1ZDVkMTliZDMzNjk4MDU3MmU5MDE4YTNlNGQ3&timestamp=1700000000";
    const std::string headers = "Host: 127.0.0.1\r\nContent-Length: 0\r\nContent-Type: application/json\r\n"
                                "Connection: close\r\n\r\n";
    const std::string noLengthHeaders = "Host: 127.0.0.1\r\nConnection: close\r\n\r\n";
    struct Case {
        std::string request;
        std::string status;
        std::string line;
    } cases[] = {
        {"POST /nowhere?" + envelope + " HTTP/1.1\r\n" + headers, "404",
         "ge-sdk-server: /nowhere? refused: no reply is set for this path, answered 404\n"},
        {"POST /init?" + envelope + " HTTP/1.1\r\n" + headers, "200", "ge-sdk-server: /init?\n"},
        {"POST /nowhere HTTP/1.1\r\n" + headers, "400", "ge-sdk-server: /nowhere refused: no query\n"},
        {"PUT /init?" + envelope + " HTTP/1.1\r\n" + headers, "405",
         "ge-sdk-server: /init refused: a PUT, answered 405: the SDK's requests are POSTs\n"},
        {"DELETE /init? HTTP/1.1\r\n" + headers, "405", "ge-sdk-server: /init refused: a DELETE, answered 405"},
        {"HEAD /init HTTP/1.1\r\n" + headers, "405", "ge-sdk-server: /init refused: a HEAD, answered 405"},
        // Without a length a PUT, PATCH or DELETE has no body: refused at
        // once, not after a wait for one; a PUT that names its body too.
        {"PUT /init?" + envelope + " HTTP/1.1\r\n" + noLengthHeaders, "405",
         "ge-sdk-server: /init refused: a PUT, answered 405: the SDK's requests are POSTs\n"},
        {"PATCH /init? HTTP/1.1\r\n" + noLengthHeaders, "405", "ge-sdk-server: /init refused: a PATCH, answered 405"},
        {"DELETE /init? HTTP/1.1\r\n" + noLengthHeaders, "405", "ge-sdk-server: /init refused: a DELETE, answered 405"},
        {"PUT /init? HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello", "405",
         "ge-sdk-server: /init refused: a PUT, answered 405"},
        {"BREW /pot HTTP/1.1\r\n" + headers, "400",
         "ge-sdk-server: (no path) refused: a request it cannot read, answered 400\n"},
        {"POST /" + std::string(9000, 'a') + " HTTP/1.1\r\n" + headers, "414",
         "ge-sdk-server: (no path) refused: a request it cannot read, answered 414\n"},
    };
    const auto lines = [&server] {
        const std::string output = server.output();
        return std::count(output.begin(), output.end(), '\n');
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.substr(0, c.request.find('\r')).substr(0, 80));
        const auto linesBefore = lines();
        const std::string reply = httpExchange(port, c.request);
        EXPECT_EQ(reply.rfind("HTTP/1.1 " + c.status + " ", 0), 0u) << reply;
        EXPECT_TRUE(server.waitFor(c.line, 10s)) << server.output();
        // One line each, however it was refused.
        EXPECT_EQ(lines(), linesBefore + 1) << server.output();
    }

    // A POST that names no length: the server waits for a body that never
    // comes, until its read time-out (five seconds) ends the wait.
    const int waiting = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(waiting, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string noLength = "POST /character/report? HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(connect(waiting, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(send(waiting, noLength.data(), noLength.size(), MSG_NOSIGNAL), static_cast<ssize_t>(noLength.size()));

    EXPECT_TRUE(server.waitFor("ge-sdk-server: /character/report refused: a request it cannot read, answered 400\n",
                               20s))
        << server.output();
    close(waiting);
    server.signal(SIGTERM);
    EXPECT_EQ(server.exitCode(10s), 0) << server.output();
}

// Without a server the start fails, the log-in is reported missing and the
// game goes on.
TEST_F(DemoLoginTest, WithoutTheServerTheTitleSaysOffline) {
    // A port nothing listens on: one just taken and given back.
    std::string url;
    {
        Child probe({serverPath().string(), "--config", (demo() / "sdk-server.json").string()},
                    dir.path() / "probe.txt");
        ASSERT_TRUE(probe.waitFor("\n", 20s)) << probe.output();
        const std::string line = probe.output().substr(0, probe.output().find('\n'));
        url = line.substr(line.find("http://"));
    }
    ge::test::ClientRun run = ge::test::runClient("--resources '" + demo().string() + "' --writable '" +
                                                  (dir.path() / "writable").string() + "' --sdk-server '" + url +
                                                  "' --frames 150 --width 320 --height 568");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Nothing listens: the start fails at once, and says so.
    EXPECT_NE(run.output.find("demo: no log-in: the SDK could not start (no answer from the SDK server)\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("demo: the title shows OFFLINE\n"), std::string::npos) << run.output;
}

TEST_F(DemoLoginTest, TheServerProgramRefusesWhatItCannotServe) {
    dir.write("not-json.json", "{\"saltWord\": ");
    dir.write("no-salt.json", R"({"replies": {}})");
    dir.write("bad-status.json", R"({"saltWord": "gemfalls", "replies": {"/init?": {"status": 99}}})");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    const std::string folder = dir.path().string();
    const Case cases[] = {
        {{}, 2, "--config is needed"},
        {{"--config"}, 2, "--config needs a value"},
        {{"--bogus", "x"}, 2, "unknown option --bogus"},
        {{"--config", folder + "/none.json"}, 1, folder + "/none.json cannot be read"},
        {{"--config", folder + "/not-json.json"}, 1, "the configuration is not a JSON object"},
        {{"--config", folder + "/no-salt.json"}, 1, "\"saltWord\" is missing or not a text"},
        {{"--config", folder + "/bad-status.json"}, 1, "the status of \"/init?\" is not an HTTP status"},
        {{"--config", (demo() / "sdk-server.json").string(), "--port", "70000"}, 2,
         "--port wants a number from 0 to 65535"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args{serverPath().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Child server(args, dir.path() / ("refused-" + std::to_string(++index) + ".txt"));
        EXPECT_EQ(server.exitCode(20s), c.exitCode) << server.output();
        EXPECT_NE(server.output().find(c.message), std::string::npos) << server.output();
    }

    // A port another server holds.
    Child holder({serverPath().string(), "--config", (demo() / "sdk-server.json").string()}, dir.path() / "holder.txt");
    ASSERT_TRUE(holder.waitFor("\n", 20s)) << holder.output();
    const std::string line = holder.output().substr(0, holder.output().find('\n'));
    const std::string port = line.substr(line.rfind(':') + 1);
    Child second({serverPath().string(), "--config", (demo() / "sdk-server.json").string(), "--port", port},
                 dir.path() / "second.txt");
    EXPECT_EQ(second.exitCode(20s), 1) << second.output();
    EXPECT_NE(second.output().find("cannot listen on 127.0.0.1:" + port), std::string::npos) << second.output();
}

}  // namespace

// scripts/run's headless run shows the game's lines and no SDK line; the
// SDKs' chatter and request dumps are there with --verbose.
TEST_F(DemoLoginTest, TheHeadlessRunShowsNoSdkLineUnlessVerbose) {
    Child server({serverPath().string(), "--config", (demo() / "sdk-server.json").string()}, dir.path() / "server.txt");
    ASSERT_TRUE(server.waitFor("\n", 20s)) << server.output();
    const std::string first = server.output().substr(0, server.output().find('\n'));
    const std::string url = first.substr(first.find("http://"));
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        fs::remove_all(dir.path() / "writable");
        const ge::test::ClientRun run = ge::test::runClient(
            "--resources '" + demo().string() + "' --writable '" + (dir.path() / "writable").string() +
            "' --capture-dir '" + (dir.path() / "out").string() + "' --input '" + (demo() / "input.txt").string() +
            "' --frames 300 --sdk-server '" + url + "'" + (verbose ? " --verbose" : ""));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("demo: the SDK is ready"), std::string::npos) << run.output;
        std::istringstream lines(run.output);
        std::string line;
        int sdkLines = 0;
        while (std::getline(lines, line)) sdkLines += line.rfind("sdk: ", 0) == 0;
        if (verbose) {
            EXPECT_GT(sdkLines, 0) << run.output;
        } else {
            EXPECT_EQ(sdkLines, 0) << run.output;
        }
        for (const char* chatter : {"canshu---", "url==", "初始化成功----"}) {
            EXPECT_EQ(run.output.find(chatter) != std::string::npos, verbose) << chatter << "\n" << run.output;
        }
        EXPECT_EQ(run.output.find("demo-session"), std::string::npos) << run.output;
    }
    server.signal(SIGTERM);
    EXPECT_EQ(server.exitCode(10s), 0);
}
