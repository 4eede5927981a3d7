#pragma once
// A console serving a socket on 127.0.0.1 (port chosen by the system), a
// writable folder of its own, a Director with the test GL view (which keeps
// the touches it is handed) and a small blocking TCP client.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "EngineReset.h"
#include "FakeGLView.h"
#include "TestSupport.h"
#include "core/Console.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "platform-linux/GLView.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "platform-linux/FileUtilsLinux.h"

namespace consoletest {

// A listening socket on 127.0.0.1 with a port the system picked.
inline int listenOnLoopback(int* port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 16) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

// A blocking client with a receive buffer; every wait has a deadline.
class Client {
public:
    explicit Client(int port) {
        _fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            close(_fd);
            _fd = -1;
        }
    }
    ~Client() { closeNow(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return _fd >= 0; }
    void closeNow() {
        if (_fd >= 0) close(_fd);
        _fd = -1;
    }
    void send(const std::string& bytes) const {
        ASSERT_EQ(::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }

    // Everything up to and including the first `terminator`, or what came
    // before the deadline (a failed match shows in the test's comparison).
    // `pump` runs between reads: the main thread's share of the work.
    std::string readUntil(const std::string& terminator, const std::function<void()>& pump = {},
                          int timeoutMs = 5000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            size_t at = _buffer.find(terminator);
            if (at != std::string::npos) {
                std::string head = _buffer.substr(0, at + terminator.size());
                _buffer.erase(0, at + terminator.size());
                return head;
            }
            if (std::chrono::steady_clock::now() > deadline || !receiveSome(10)) {
                std::string all;
                all.swap(_buffer);
                return all;
            }
            if (pump) pump();
        }
    }

    // True when the server closed the connection before the deadline.
    bool waitForClose(int timeoutMs = 5000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!receiveSome(10)) return _closed;
        }
        return false;
    }

    const std::string& pending() const { return _buffer; }

private:
    // False once the peer has closed or failed.
    bool receiveSome(int waitMs) {
        pollfd p{_fd, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0) return true;
        char chunk[4096];
        ssize_t got = recv(_fd, chunk, sizeof(chunk), 0);
        if (got <= 0) {
            _closed = true;
            return false;
        }
        _buffer.append(chunk, static_cast<size_t>(got));
        return true;
    }

    int _fd = -1;
    bool _closed = false;
    std::string _buffer;
};

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ge::setLogToStdout(false);
        director = ge::Director::getInstance();
        fileUtils = static_cast<ge::FileUtilsLinux*>(ge::FileUtils::getInstance());
        oldWritablePath = fileUtils->getWritablePath();
        fileUtils->setWritablePath(temp.str() + "/");
        view = ge::test::FakeGLView::create(640, 480);
        director->setOpenGLView(view);

        console = new ge::Console();
        int fd = listenOnLoopback(&port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(console->listenOnFileDescriptor(fd));
    }
    void TearDown() override {
        console->stop();
        console->release();
        fileUtils->setWritablePath(oldWritablePath);
        ge::test::resetEngine();
    }

    // The main thread's turn: runs the functions the console queued.
    void pump() { director->getScheduler()->update(0.016f); }
    std::function<void()> pumper() {
        return [this] { pump(); };
    }

    ge::test::TempDir temp;
    ge::Director* director = nullptr;
    ge::FileUtilsLinux* fileUtils = nullptr;
    std::string oldWritablePath;
    ge::test::FakeGLView* view = nullptr;
    ge::Console* console = nullptr;
    int port = 0;
};

// The reply to an unknown command: the text and its zero byte.
inline std::string unknownCommand() { return std::string("Unknown command. Type 'help' for options\n", 42); }

}  // namespace consoletest
