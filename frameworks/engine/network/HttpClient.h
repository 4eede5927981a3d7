#pragma once
// The process-wide HTTP sender: one request per call, each on a detached
// worker thread of its own; the response reaches the request's callback on
// the main thread, through the Director's scheduler.
#include <cstdint>

#include "network/HttpRequest.h"
#include "network/HttpResponse.h"

namespace ge::network {

class HttpClient {
public:
    // The singleton, created on first use (main thread) and never destroyed.
    static HttpClient* getInstance();

    // Null requests are ignored. Otherwise the request is retained and sent on
    // a new detached thread; returns at once.
    void sendImmediate(HttpRequest* request);

    int32_t getTimeoutForConnect() const { return _timeoutForConnect; }
    int32_t getTimeoutForRead() const { return _timeoutForRead; }

    virtual ~HttpClient() = default;

private:
    HttpClient() = default;
    // The worker body: performs the request into the response, then hands
    // both to the main thread.
    void networkThreadAlone(HttpRequest* request, HttpResponse* response);
    void processResponse(HttpResponse* response, char* errorBuffer);

    int32_t _timeoutForConnect = 30;
    int32_t _timeoutForRead = 60;  // the whole transfer
};

}  // namespace ge::network
