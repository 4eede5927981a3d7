#pragma once
// The two message queues of one WebSocket connection and its sub-thread.
#include <atomic>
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

    // Main thread, once per frame: delivers at most one message.
    virtual void update(float dt);

    void postToUIThread(WsMessage* msg);
    void postToSubThread(WsMessage* msg);

private:
    friend class WebSocket;
    void runSubThread();
    static void freeMessage(WsMessage* msg);

    std::list<WsMessage*> _uiQueue;
    std::list<WsMessage*> _subThreadQueue;
    std::mutex _uiQueueMutex;
    std::mutex _subThreadQueueMutex;
    std::thread _subThread;
    WebSocket* _ws = nullptr;
    std::atomic<bool> _needQuit{false};
};

}  // namespace ge::network
