/*
 * Runs delayed calls on a simulated time that moves forward only through advance. Calls are kept
 * in order of due time and then id, and a second table links ids to targets for cancelAll. Timer
 * builds on this: arm schedules a call that holds a reference to the timer, and a repeating timer
 * arms itself again at each firing.
 */
#include "views/Clock.h"

#include <atomic>
#include <cmath>
#include <vector>

namespace platform::ui {
namespace {
std::atomic<size_t> gLiveTimers{0};
}

Clock& Clock::shared() {
    static Clock clock;
    return clock;
}

uint64_t Clock::after(double delay, std::function<void()> function) {
    // Zero, negative and NaN delays become 0, while infinity becomes a finite time too far off to
    // be reached in practice.
    if (!(delay > 0) || !std::isfinite(delay)) delay = delay > 0 ? 1e300 : 0;
    uint64_t id = _next++;
    // The id in the key makes calls due at the same time run in the order they were scheduled.
    _calls.emplace(std::make_pair(_now + delay, id), std::move(function));
    return id;
}

uint64_t Clock::after(double delay, const void* target, std::function<void()> function) {
    uint64_t id = after(delay, std::move(function));
    if (target) _targets[id] = target;
    return id;
}

bool Clock::cancel(uint64_t id) {
    _targets.erase(id);
    for (auto it = _calls.begin(); it != _calls.end(); ++it) {
        if (it->first.second == id) {
            // The function is moved out so that it is destroyed after the erase; what it captured
            // may call back into the clock on destruction.
            std::function<void()> dropped = std::move(it->second);
            _calls.erase(it);
            return true;
        }
    }
    return false;
}

size_t Clock::cancelAll(const void* target) {
    // Ids are collected first because cancel erases from the table being read.
    std::vector<uint64_t> ids;
    for (auto& [id, owner] : _targets)
        if (owner == target) ids.push_back(id);
    size_t cancelled = 0;
    for (uint64_t id : ids) cancelled += cancel(id) ? 1 : 0;
    return cancelled;
}

void Clock::advance(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) seconds = 0;
    double end = _now + seconds;
    // Frame steps that add up to a whole second land a hair short of it;
    // a call due within a microsecond of the end runs in this advance.
    constexpr double kTolerance = 1e-6;
    while (!_calls.empty() && _calls.begin()->first.first <= end + kTolerance) {
        auto it = _calls.begin();
        // Time steps to each call's due moment, so calls scheduled inside count from there:
        // advance(1) from 0 fires a repeating 0.25 timer at 0.25, 0.5, 0.75 and 1.
        if (it->first.first > _now) _now = it->first.first;
        std::function<void()> function = std::move(it->second);
        _targets.erase(it->first.second);
        // Removed before it runs, so the function may schedule, cancel or reset.
        _calls.erase(it);
        if (function) function();
    }
    // A call run within the tolerance may already have moved the time just past the end; it is not
    // turned back.
    if (end > _now) _now = end;
}

// Ids are not restarted, so an old id cannot cancel a later call.
void Clock::reset() {
    auto calls = std::move(_calls);  // their destruction may cancel others
    _calls.clear();
    _targets.clear();
    calls.clear();
    _now = 0;
}

ge::RefPtr<Timer> Timer::scheduled(double interval, bool repeats, Block block) {
    auto timer = ge::RefPtr<Timer>::adopt(new Timer());
    ++gLiveTimers;
    // The interval must stay above zero: a repeating timer with none would be due again at the
    // same instant, and advance would never finish.
    timer->_interval = interval > 0 ? interval : 0.0001;
    timer->_repeats = repeats;
    timer->_block = std::move(block);
    timer->_valid = true;
    timer->arm(timer->_interval);
    return timer;
}

Timer::~Timer() { --gLiveTimers; }

size_t Timer::liveCount() { return gLiveTimers.load(); }

void Timer::arm(double delay) {
    ge::RefPtr<Timer> self(this);
    _pending = Clock::shared().after(delay, [self] {
        self->_pending = 0;
        if (!self->_valid) return;
        // A one-shot timer turns invalid before its block runs, so setNextFiring has no effect
        // inside it. A repeating one is armed first, so its block can move or cancel the next
        // firing.
        if (!self->_repeats) self->_valid = false;
        else self->arm(self->_interval);
        self->_running = true;
        if (self->_block) self->_block(self.get());
        self->_running = false;
        // Releases the block that invalidate left in place because it was still running.
        if (!self->_valid) self->_block = nullptr;
    });
}

// Moves only the next firing; a repeating timer then returns to its interval. It also arms a
// postponed timer again.
void Timer::setNextFiring(double delay) {
    if (!_valid) return;
    postponeFiring();
    arm(delay > 0 ? delay : 0);
}

void Timer::postponeFiring() {
    if (!_valid || !_pending) return;
    Clock::shared().cancel(_pending);
    _pending = 0;
}

void Timer::invalidate() {
    if (!_valid) return;
    _valid = false;
    // Cancelling drops the reference held by the scheduled call, which may be the last; without
    // this one the lines below could touch a destroyed timer.
    ge::RefPtr<Timer> keep(this);
    if (_pending) Clock::shared().cancel(_pending);
    _pending = 0;
    // What the block holds goes now (it may hold the timer's owner), unless
    // the block is the caller.
    if (!_running) _block = nullptr;
}

}  // namespace platform::ui
