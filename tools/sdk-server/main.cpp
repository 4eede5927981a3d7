// ge-sdk-server: the local SDK server as a program, for playing the game
// against it (scripts/run starts it with the demo's configuration).
//
//   ge-sdk-server --config FILE [--port N]
//
// It listens on 127.0.0.1 only, on port N (default: a free one), prints
// "ge-sdk-server: listening on http://127.0.0.1:PORT" as its first line,
// then one line per request (its path, and why it was refused when it was),
// and ends on SIGINT or SIGTERM.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "LocalSdkServer.h"
#include "ServerConfiguration.h"
#include "core/LogLevel.h"
#include "core/LoggableURL.h"

namespace {

int usage(const std::string& problem) {
    ge::logError("ge-sdk-server: %s\nusage: ge-sdk-server --config FILE [--port N]", problem.c_str());
    return 2;
}

bool parsePort(const char* text, int* port) {
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || parsed < 0 || parsed > 65535) return false;
    *port = static_cast<int>(parsed);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string configPath;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg != "--config" && arg != "--port") return usage("unknown option " + arg);
        if (i + 1 >= argc) return usage(arg + " needs a value");
        const char* value = argv[++i];
        if (arg == "--config") {
            configPath = value;
        } else if (!parsePort(value, &port)) {
            return usage(std::string("--port wants a number from 0 to 65535, not \"") + value + "\"");
        }
    }
    if (configPath.empty()) return usage("--config is needed");

    std::ifstream in(configPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        ge::logError("ge-sdk-server: %s cannot be read", configPath.c_str());
        return 1;
    }
    sdktest::ServerConfiguration configuration;
    std::string error;
    if (!sdktest::readServerConfiguration(text.str(), &configuration, &error)) {
        ge::logError("ge-sdk-server: %s: %s", configPath.c_str(), error.c_str());
        return 1;
    }

    // The signals are taken by the wait below, never by the server's threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sdktest::LocalSdkServer server(configuration.saltWord, port);
    if (!server.listening()) {
        ge::logError("ge-sdk-server: cannot listen on 127.0.0.1:%d", port);
        return 1;
    }
    for (const auto& [path, reply] : configuration.replies) server.reply(path, reply);
    // Requests are written down as they come; their parameters are not
    // (they carry tokens).
    server.setRequestLog([](const sdktest::ReceivedRequest& request) {
        const char* path = request.path.empty() ? "(no path)" : request.path.c_str();
        if (!request.problem.empty()) {
            ge::logOutput("ge-sdk-server: %s refused: %s", path, request.problem.c_str());
        } else if (!request.replied) {
            ge::logOutput("ge-sdk-server: %s refused: no reply is set for this path, answered 404", path);
        } else {
            ge::logOutput("ge-sdk-server: %s", path);
        }
    });
    ge::logOutput("ge-sdk-server: listening on %s", ge::loggableURL(server.baseURL()).c_str());

    int received = 0;
    sigwait(&stopSignals, &received);
    return 0;
}
