#pragma once
// The main queue: functions posted from any thread run on the main thread,
// in the order they were posted, when the frame clock drains the queue
// before each frame (GEDirectorCaller). It does not go through the engine's
// scheduler, so pausing or clearing the scheduler does not hold it up.
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class MainQueue {
public:
    static MainQueue& shared();

    // Any thread.
    void async(std::function<void()> function);
    // Main thread: runs what was posted before the call (functions posted
    // while it runs wait for the next drain). Returns how many ran.
    size_t drain();
    size_t pending() const;

private:
    MainQueue() = default;
    mutable std::mutex _mutex;
    std::vector<std::function<void()>> _functions;
};

}  // namespace platform
