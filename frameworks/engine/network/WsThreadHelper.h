#pragma once
// The two message queues of one WebSocket connection and its sub-thread.
#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

#include "core/Ref.h"

namespace ge::network {

class WebSocket;

struct WsMessage {
    enum : unsigned int {
        TO_SUB_TEXT = 0,
        TO_SUB_BINARY = 1,
        TO_UI_OPEN = 2,
        TO_UI_MESSAGE = 3,
        TO_UI_ERROR = 4,
        TO_UI_CLOSE = 5,
    };
    unsigned int what = 0;
    void* obj = nullptr;  // WebSocket::Data for kinds 0, 1 and 3
};

class WsThreadHelper : public Ref {
public:
    // Registers update with the Director's scheduler (every frame, priority 0).
    WsThreadHelper();
    ~WsThreadHelper() override;

    bool createThread(WebSocket& ws);
    void quitSubThread() { _needQuit = true; }
    // Waits for the sub-thread when it runs and is not the calling thread.
    void joinSubThread();

    // Main thread, once per frame: delivers every message queued when the
    // frame began, in order, while the connection is still there.
    virtual void update(float dt);

    // The bytes of received messages queued for the main thread and not yet
    // delivered, each message counted with its bookkeeping; a message that
    // would take the queue past it is refused (the connection fails).
    static constexpr uint64_t kMaxQueuedBytes = 64ull << 20;

    // Queues an event for the main thread. A received message (kind 3) is
    // refused, and stays the caller's, when the queue would grow past
    // kMaxQueuedBytes; every other kind is always taken.
    bool postToUIThread(WsMessage* msg);
    void postToSubThread(WsMessage* msg);

private:
    friend class WebSocket;
    void runSubThread();
    static void freeMessage(WsMessage* msg);

    static uint64_t queuedBytes(const WsMessage* msg);

    std::list<WsMessage*> _uiQueue;
    uint64_t _uiQueueBytes = 0;  // under _uiQueueMutex
    std::list<WsMessage*> _subThreadQueue;
    std::mutex _uiQueueMutex;
    std::mutex _subThreadQueueMutex;
    std::thread _subThread;
    WebSocket* _ws = nullptr;
    bool _delivering = true;  // main thread; false once the connection closed or went
    std::atomic<bool> _needQuit{false};
};

}  // namespace ge::network
