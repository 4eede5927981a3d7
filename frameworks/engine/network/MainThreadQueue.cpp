/*
 * Carries tasks from worker threads to the thread that built the queue, holding one reference on
 * the scheduler from construction to destruction.
 */
#include "network/MainThreadQueue.h"

#include "core/Director.h"
#include "core/Scheduler.h"

namespace ge::network {

std::shared_ptr<MainThreadQueue> MainThreadQueue::current() {
    Director* director = Director::getInstance();
    Scheduler* scheduler = director ? director->getScheduler() : nullptr;
    if (!scheduler) return nullptr;
    return std::make_shared<MainThreadQueue>(scheduler);
}

MainThreadQueue::MainThreadQueue(Scheduler* scheduler)
    : _scheduler(scheduler), _mainThread(std::this_thread::get_id()) {
    _scheduler->retain();
}

MainThreadQueue::~MainThreadQueue() {
    // The last owner may be a worker, so the release is then posted. The lambda captures this
    // local copy, because the queue itself is gone when it runs.
    Scheduler* scheduler = _scheduler;
    if (std::this_thread::get_id() == _mainThread) {
        scheduler->release();
    } else {
        scheduler->performFunctionInEngineThread([scheduler] { scheduler->release(); });
    }
}

void MainThreadQueue::post(std::function<void()> task) const {
    _scheduler->performFunctionInEngineThread(task);
}

}  // namespace ge::network
