#include "core/MainThreadQueue.h"

#include "core/Director.h"
#include "core/Scheduler.h"

namespace ge {

std::shared_ptr<MainThreadQueue> MainThreadQueue::current() {
    Director* director = Director::getInstance();
    Scheduler* scheduler = director ? director->getScheduler() : nullptr;
    if (!scheduler) return nullptr;
    return std::make_shared<MainThreadQueue>(scheduler);
}

MainThreadQueue::MainThreadQueue(Scheduler* scheduler)
    : _scheduler(scheduler), _mainThread(std::this_thread::get_id()) {}

MainThreadQueue::~MainThreadQueue() {
    if (std::this_thread::get_id() == _mainThread) return;  // the holder lets go here
    // Ended on a worker: the reference moves (no count touched) into a task
    // that lets go of it on the main thread.
    Scheduler* scheduler = _scheduler.get();
    scheduler->performFunctionInEngineThread(
        std::function<void()>([held = std::move(_scheduler)]() mutable { held = nullptr; }));
}

void MainThreadQueue::post(std::function<void()> task) const {
    _scheduler->performFunctionInEngineThread(std::move(task));
}

void MainThreadQueue::postLast(std::shared_ptr<MainThreadQueue>&& queue, std::function<void()> task) {
    if (!queue) return;
    Scheduler* scheduler = queue->_scheduler.get();
    scheduler->performFunctionInEngineThread(
        std::function<void()>([held = std::move(queue), task = std::move(task)]() mutable {
            if (task) task();
            held.reset();
        }));
}

}  // namespace ge
