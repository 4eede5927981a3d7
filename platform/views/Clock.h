#pragma once
// The toolkit's clock: delayed calls, repeating timers and animation ends
// run when it is advanced. The view overlay advances it by each frame's
// time; tests advance it by hand (ViewDriver), so every delay is exact and
// nothing waits on the wall clock. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "core/Ref.h"
#include "core/RefPtr.h"

namespace platform::ui {

class Clock {
public:
    static Clock& shared();

    double now() const { return _now; }
    // Runs the function once `delay` seconds have passed (at the next
    // advance, however small, for 0). Returns an id for `cancel`.
    uint64_t after(double delay, std::function<void()> function);
    // The same for a target, whose pending calls `cancelAll` drops (a
    // delayed perform and its cancelling).
    uint64_t after(double delay, const void* target, std::function<void()> function);
    size_t cancelAll(const void* target);
    // Drops a pending call; false when it ran or was cancelled already.
    bool cancel(uint64_t id);
    // Moves the clock on, running what falls due in time order (each with
    // now() at its own time); calls added on the way run in the same
    // advance when they fall due within it.
    void advance(double seconds);
    size_t pending() const { return _calls.size(); }
    // Drops every pending call and sets the time back to 0.
    void reset();

private:
    Clock() = default;
    double _now = 0;
    uint64_t _next = 1;
    // (due time, id) → function: ties run in the order they were added.
    std::map<std::pair<double, uint64_t>, std::function<void()>> _calls;
    std::map<uint64_t, const void*> _targets;
};

// A timer on the toolkit's clock: fires every `interval` seconds (once when
// it does not repeat) until invalidated. The clock holds it while it runs.
class Timer : public ge::Ref {
public:
    using Block = std::function<void(Timer*)>;
    static ge::RefPtr<Timer> scheduled(double interval, bool repeats, Block block);
    ~Timer() override;
    void invalidate();
    bool isValid() const { return _valid; }
    // Moves the next firing to `delay` seconds from now (0: the clock's next
    // advance); a repeating timer goes on at its interval from there.
    // Nothing for an invalidated timer.
    void setNextFiring(double delay);
    // No firing until the next setNextFiring (the distant future).
    void postponeFiring();
    bool isPostponed() const { return _valid && _pending == 0; }
    // Live timers (leak checks).
    static size_t liveCount();

private:
    Timer() = default;
    void arm(double delay);
    double _interval = 0;
    bool _repeats = false;
    bool _valid = false;
    bool _running = false;
    uint64_t _pending = 0;
    Block _block;
};

}  // namespace platform::ui
