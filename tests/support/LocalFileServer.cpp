#include "LocalFileServer.h"

#include <httplib.h>

namespace ge::test {

LocalFileServer::LocalFileServer(const std::string& folder) : _server(std::make_unique<httplib::Server>()) {
    if (!_server->set_mount_point("/", folder)) return;
    // A worker per open connection, kept-alive ones included: a client that
    // holds many connections open must not wait for a free worker.
    _server->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    const int port = _server->bind_to_any_port("127.0.0.1");
    if (port <= 0) return;
    _port = port;
    _thread = std::thread([this] { _server->listen_after_bind(); });
}

LocalFileServer::~LocalFileServer() {
    _server->stop();
    if (_thread.joinable()) _thread.join();
}

std::string LocalFileServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(_port) + path;
}

}  // namespace ge::test
