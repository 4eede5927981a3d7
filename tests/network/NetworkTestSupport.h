#pragma once
// What the network tests share: a peer process of tests/network/peer.py on a
// port it picks, and a main loop stepped until a condition holds.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ClientRun.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/LogLevel.h"
#include "core/Scheduler.h"
#include "platform-linux/FileUtilsLinux.h"

namespace ge::test {

class PeerProcess {
public:
    // Starts `peer.py <args...>` and reads its "PORT <n>" line.
    explicit PeerProcess(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::string script = std::string(GE_SOURCE_DIR) + "/tests/network/peer.py";
        _pid = fork();
        if (_pid == 0) {
            // The peer ends with the test, also when the test crashes.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            std::vector<const char*> argv{"python3", script.c_str()};
            for (const std::string& arg : args) argv.push_back(arg.c_str());
            argv.push_back(nullptr);
            execvp("python3", const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        close(fds[1]);
        FILE* out = fdopen(fds[0], "r");
        if (out && fscanf(out, "PORT %d", &_port) != 1) _port = 0;
        if (out) fclose(out);
    }
    ~PeerProcess() {
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    int port() const { return _port; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }

private:
    pid_t _pid = -1;
    int _port = 0;
};

// A listening socket on 127.0.0.1 that takes connections (the system
// accepts them for it) and never reads or answers: a WebSocket to it stays
// connecting. port() is 0 when it could not listen.
class SilentListener {
public:
    SilentListener() {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (_fd < 0) return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(_fd, 16) != 0 ||
            ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        _port = ntohs(address.sin_port);
    }
    ~SilentListener() {
        if (_fd >= 0) ::close(_fd);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return _port; }
    std::string wsUrl() const { return "ws://127.0.0.1:" + std::to_string(_port) + "/"; }

private:
    int _fd = -1;
    int _port = 0;
};

// Makes `folder` the writable folder of the file utilities in use; the
// engine reset ends them, and with them this setting.
inline void useWritableFolder(const std::string& folder) {
    static_cast<FileUtilsLinux*>(FileUtils::getInstance())->setWritablePath(folder);
}

// What a game's developer sees of the log at the default level: the lines
// the log writes to standard error while it lives (the tests' log is
// otherwise silent).
class ShownLog {
public:
    ShownLog() : _level(getLogLevel()) {
        std::fflush(stderr);
        _file = std::tmpfile();
        _saved = dup(STDERR_FILENO);
        if (_file) dup2(fileno(_file), STDERR_FILENO);
        setLogLevel(LogLevel::Info);
        setLogToStdout(true);
    }
    ~ShownLog() {
        setLogToStdout(false);
        setLogLevel(_level);
        std::fflush(stderr);
        if (_saved >= 0) {
            dup2(_saved, STDERR_FILENO);
            ::close(_saved);
        }
        if (_file) std::fclose(_file);
    }
    ShownLog(const ShownLog&) = delete;
    ShownLog& operator=(const ShownLog&) = delete;

    std::string text() const {
        std::fflush(stderr);
        std::string text;
        if (!_file) return text;
        std::rewind(_file);
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, _file)) > 0) text.append(buffer, got);
        std::fseek(_file, 0, SEEK_END);
        return text;
    }

private:
    LogLevel _level;
    std::FILE* _file = nullptr;
    int _saved = -1;
};

// Runs scheduler updates (about 200 a second) until `done` holds or
// `seconds` have passed; true when it held.
inline bool pumpUntil(const std::function<bool()>& done, double seconds = 10.0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        scheduler->update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Runs scheduler updates for `seconds`.
inline void pumpFor(double seconds) {
    pumpUntil([] { return false; }, seconds);
}

}  // namespace ge::test

namespace ge::test {

// A fresh self-signed certificate in `folder`: cert.pem (also the test's CA
// file) and key.pem, for 127.0.0.1 or for what `subjectAltName` names
// ("DNS:localhost").
inline bool writeSelfSignedCertificate(const std::string& folder,
                                       const std::string& subjectAltName = "IP:127.0.0.1") {
    std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=test-peer "
                       "-addext subjectAltName=" + subjectAltName + " -keyout '" + folder + "/key.pem' -out '" +
                       folder + "/cert.pem' >/dev/null 2>&1";
    return std::system(make.c_str()) == 0;
}

// `openssl s_server -www` with a fresh self-signed certificate.
class TlsPeer {
public:
    explicit TlsPeer(const std::string& folder) : _cert(folder + "/cert.pem") {
        std::string key = folder + "/key.pem";
        if (!writeSelfSignedCertificate(folder)) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execlp("openssl", "openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", _cert.c_str(),
                   "-key", key.c_str(), "-www", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        FILE* out = fdopen(fds[0], "r");
        char line[256];
        while (out && fgets(line, sizeof line, out)) {
            if (sscanf(line, "ACCEPT 127.0.0.1:%d", &_port) == 1) break;
        }
        // The server keeps writing to the pipe: leave it open, unread.
        _out = out;
    }
    ~TlsPeer() {
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
        if (_out) fclose(_out);
    }
    TlsPeer(const TlsPeer&) = delete;
    TlsPeer& operator=(const TlsPeer&) = delete;

    int port() const { return _port; }
    const std::string& caFile() const { return _cert; }

private:
    std::string _cert;
    pid_t _pid = -1;
    int _port = 0;
    FILE* _out = nullptr;
};

}  // namespace ge::test

namespace ge::test {

// The MD5 of `bytes` in lower-case hex, as manifests write it.
inline std::string md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 15]);
    }
    return hex;
}

}  // namespace ge::test

namespace ge::test {

// The client as a process of the test's, its output in a file, with
// `environment` ("NAME=value") added; killed at the latest when the test
// leaves it.
class ClientProcess {
public:
    ClientProcess(const std::vector<std::string>& arguments, const std::filesystem::path& output,
                  const std::vector<std::string>& environment = {}) {
        _pid = fork();
        if (_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, STDOUT_FILENO);
                dup2(fd, STDERR_FILENO);
            }
            for (const std::string& assignment : environment) putenv(strdup(assignment.c_str()));
            const std::string client = clientPath().string();
            std::vector<const char*> argv{client.c_str()};
            for (const std::string& argument : arguments) argv.push_back(argument.c_str());
            argv.push_back(nullptr);
            execv(client.c_str(), const_cast<char* const*>(argv.data()));
            _exit(127);
        }
    }
    ~ClientProcess() {
        if (_pid > 0 && !_ended) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
    }
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    bool started() const { return _pid > 0; }
    // Its exit status once it ended by itself, or -1 (not ended, or ended by a signal).
    int exitCode() const { return _exitCode; }
    void signal(int number) const { kill(_pid, number); }
    // Whether it ended within `seconds`; it is killed if not.
    bool waitForEnd(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                if (WIFEXITED(status)) _exitCode = WEXITSTATUS(status);
                return _ended = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        _ended = true;
        return false;
    }

private:
    pid_t _pid = -1;
    bool _ended = false;
    int _exitCode = -1;
};

}  // namespace ge::test
