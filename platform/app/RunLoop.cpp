#include "app/RunLoop.h"

#include "core/Director.h"
#include "core/Log.h"
#include "core/Scheduler.h"

namespace platform {

RunLoopTimer* RunLoopTimer::scheduledTimer(double interval, bool repeats, Block block) {
    ge::Scheduler* scheduler = ge::Director::getInstance()->getScheduler();
    if (!scheduler || !block) {
        ge::log("ge: a run-loop timer needs the engine's scheduler and a block");
        return nullptr;
    }
    auto* timer = new RunLoopTimer();
    timer->_interval = interval > 0 ? interval : 0;
    timer->_repeats = repeats;
    timer->_block = std::move(block);
    timer->_valid = true;
    // The loop's hold, dropped by invalidate; the caller's is autoreleased.
    timer->retain();
    scheduler->schedulePerFrame([timer](float dt) { timer->tick(dt); }, timer, 0, false);
    timer->autorelease();
    return timer;
}

RunLoopTimer::~RunLoopTimer() = default;

void RunLoopTimer::tick(float dt) {
    if (!_valid) return;
    _elapsed += dt;
    if (_elapsed < _interval) return;
    _elapsed = _interval > 0 ? _elapsed - _interval * static_cast<long long>(_elapsed / _interval) : 0;
    // The block may drop the caller's hold on the timer.
    retain();
    Block block = _block;  // invalidate inside the block clears _block
    block(this);
    if (!_repeats) invalidate();
    autorelease();
}

void RunLoopTimer::invalidate() {
    if (!_valid) return;
    _valid = false;
    _block = nullptr;
    if (ge::Scheduler* scheduler = ge::Director::getInstance()->getScheduler()) scheduler->unscheduleUpdate(this);
    // Deferred: invalidate may run inside this timer's own tick.
    autorelease();
}

void releaseTimer(RunLoopTimer*& timer) {
    if (!timer) return;
    timer->invalidate();
    timer->release();
    timer = nullptr;
}

void performOnNextPass(std::function<void()> function) {
    ge::Scheduler* scheduler = ge::Director::getInstance()->getScheduler();
    if (!scheduler || !function) return;
    scheduler->performFunctionInEngineThread(function);
}

}  // namespace platform
