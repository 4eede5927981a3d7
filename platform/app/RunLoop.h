#pragma once
// Run-loop timers and deferred calls on the main loop. The engine's
// scheduler drives them: a timer counts the frames' delta times and fires
// once an interval has passed (once per frame at most, as a late run-loop
// timer does).
#include <functional>

#include "core/Ref.h"

namespace platform {

class RunLoopTimer : public ge::Ref {
public:
    using Block = std::function<void(RunLoopTimer*)>;

    // A timer already added to the main loop; the loop keeps it until it is
    // invalidated (a timer that does not repeat invalidates itself after
    // firing). The result is autoreleased: keep it to invalidate it later.
    static RunLoopTimer* scheduledTimer(double interval, bool repeats, Block block);

    // Stops the timer for good; safe inside its own block.
    void invalidate();
    bool isValid() const { return _valid; }
    double timeInterval() const { return _interval; }

    ~RunLoopTimer() override;

private:
    RunLoopTimer() = default;
    void tick(float dt);

    double _interval = 0;
    double _elapsed = 0;
    bool _repeats = false;
    bool _valid = false;
    Block _block;
};

// Invalidates and lets go of a timer the caller holds (retained), and
// clears the holder; nothing when it holds none.
void releaseTimer(RunLoopTimer*& timer);

// Runs the function on the main loop's next pass: at the end of the next
// scheduler update. Main thread.
void performOnNextPass(std::function<void()> function);

}  // namespace platform
