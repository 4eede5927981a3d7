#include "LocalFileServer.h"

#include <httplib.h>
#include <sys/socket.h>

namespace ge::test {

LocalFileServer::LocalFileServer(const std::string& folder) : _server(std::make_unique<httplib::Server>()) {
    if (!_server->set_mount_point("/", folder)) return;
    // A worker per open connection, kept-alive ones included: a client that
    // holds many connections open must not wait for a free worker.
    _server->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // The library listens with a backlog of 5: a client opening 20
    // connections at once would see most of its connection requests dropped
    // and sent again a second later. The listening socket is taken as it is
    // made, and its backlog raised once it listens.
    int listening = -1;
    _server->set_socket_options([&listening](socket_t socket) {
        httplib::default_socket_options(socket);
        if (listening < 0) listening = socket;
    });
    const int port = _server->bind_to_any_port("127.0.0.1");
    if (port <= 0) return;
    if (listening >= 0) ::listen(listening, SOMAXCONN);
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
