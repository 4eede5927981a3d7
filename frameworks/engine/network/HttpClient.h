#pragma once
// The process-wide HTTP sender: one request per call, each on a worker
// thread of its own; the response reaches the request's callback on the
// main thread, through the Director's scheduler.
//
// A worker touches only its transfer (set up on the main thread), the
// response and the main-thread queue, never the engine's singletons. When the
// Director ends, every request under way is cancelled and its worker joined;
// its callback never runs, and the request is let go on the main thread.
#include <cstdint>
#include <memory>

#include "network/HttpRequest.h"
#include "network/HttpResponse.h"

namespace ge::network {

class HttpClient {
public:
    // The singleton, created on first use (main thread) and never destroyed.
    static HttpClient* getInstance();

    // Main thread. Null requests are ignored. Otherwise the request is
    // retained and sent on a new worker thread; returns at once.
    void sendImmediate(HttpRequest* request);

    // Main thread, when the Director ends: cancels every request under way
    // and waits for its worker to end, so none outlives the engine.
    static void stopAllRequests();

    int32_t getTimeoutForConnect() const { return _timeoutForConnect; }
    int32_t getTimeoutForRead() const { return _timeoutForRead; }

    virtual ~HttpClient() = default;

private:
    struct Worker;
    struct Workers;

    HttpClient() = default;
    // Main thread: joins the workers that ended, or (`all`) cancels every
    // one and joins them all.
    static void joinWorkers(bool all);
    static Workers& workers();
    // Main thread: runs a finished request's callback, if the engine is still
    // there to run it.
    static void deliver(const std::weak_ptr<Worker>& worker);

    int32_t _timeoutForConnect = 30;
    int32_t _timeoutForRead = 60;  // the whole transfer
};

}  // namespace ge::network
