#pragma once
// How worker threads hand work to the main thread: the Director's scheduler,
// taken (and retained) on the main thread when the work starts, so a worker
// never asks the Director for it. The scheduler is released on the main
// thread once the last holder of the queue is gone.
#include <functional>
#include <memory>
#include <thread>

#include "core/RefPtr.h"

namespace ge {

class Scheduler;

class MainThreadQueue {
public:
    // Main thread. Null when there is no Director.
    static std::shared_ptr<MainThreadQueue> current();

    // Any thread: `task` runs on the main thread at the end of a later update.
    void post(std::function<void()> task) const;

    // Any thread: posts a holder's last task and hands its hold on the queue
    // to the main thread with it, so the queue ends there after the task. A
    // queue ended on a worker instead posts its scheduler's release, which
    // could arrive after the Director has gone and keep the scheduler alive.
    // The caller keeps no other copy of `queue`.
    static void postLast(std::shared_ptr<MainThreadQueue>&& queue, std::function<void()> task);

    explicit MainThreadQueue(Scheduler* scheduler);
    ~MainThreadQueue();
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

private:
    RefPtr<Scheduler> _scheduler;
    std::thread::id _mainThread;  // where it was made
};

}  // namespace ge
