#pragma once
// An HTTP server in this process that serves the files of one folder (GET
// and HEAD, byte ranges answered 206) on 127.0.0.1 at a free port, from its
// own threads: a peer for download benchmarks that is not itself the limit.
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace ge::test {

class LocalFileServer {
public:
    explicit LocalFileServer(const std::string& folder);
    ~LocalFileServer();
    LocalFileServer(const LocalFileServer&) = delete;
    LocalFileServer& operator=(const LocalFileServer&) = delete;

    int port() const { return _port; }  // 0 when nothing listens
    std::string url(const std::string& path) const;

private:
    static constexpr size_t kWorkers = 64;
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
};

}  // namespace ge::test
