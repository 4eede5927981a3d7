/*
 * Collects functions in a vector guarded by one mutex, which drain() empties in a single swap.
 */
#include "foundation/MainQueue.h"

namespace platform {

MainQueue& MainQueue::shared() {
    static MainQueue queue;
    return queue;
}

void MainQueue::async(std::function<void()> function) {
    if (!function) return;
    std::lock_guard<std::mutex> lock(_mutex);
    _functions.push_back(std::move(function));
}

size_t MainQueue::drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        batch.swap(_functions);
    }
    // Run with the mutex released, since a function may itself call async() and would otherwise
    // deadlock.
    for (auto& function : batch) function();
    return batch.size();
}

size_t MainQueue::pending() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _functions.size();
}

}  // namespace platform
