#pragma once
// The engine's clock for game logic. Once per frame the scheduler runs, in
// this order: the per-frame updates (negative, zero, then positive priority),
// the interval timers of its targets (in the order the targets were first
// scheduled), the script timers (newest first), and finally the functions
// that other threads queued for the main thread.
//
// Everything except performFunctionInEngineThread belongs to the main thread.
// Targets are not retained: owners unschedule before they go.
#include <atomic>
#include <climits>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/Vector.h"

namespace ge {

class Scheduler;

// A member function of a target taking the elapsed time in seconds.
using SEL_SCHEDULE = void (Ref::*)(float);
#define GE_SCHEDULE_SELECTOR(selector) static_cast<ge::SEL_SCHEDULE>(&selector)

// Repeat count that never runs out.
constexpr unsigned int kRepeatForever = UINT_MAX - 1;

// A callback run on every frame with the delta time.
using SchedulerFunc = std::function<void(float)>;

class Timer : public Ref {
public:
    ~Timer() override = default;

    // Restarts the timer: the next update only starts the clock. The count of
    // firings is reset at that start, not here.
    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }

    // Advances the timer; fires with the time accumulated since the previous
    // firing (overshoot included), and cancels itself once its repeats are
    // used up.
    void update(float dt);

    virtual void trigger() = 0;
    virtual void cancel() = 0;

protected:
    Timer() = default;

    Scheduler* _scheduler = nullptr;  // not retained
    float _elapsed = -1.0f;           // -1: not started
    bool _runForever = false;
    bool _useDelay = false;
    unsigned int _timesExecuted = 0;
    unsigned int _repeat = 0;  // fires repeat + 1 times
    float _delay = 0.0f;
    float _interval = 0.0f;
};

// Calls a member function of a target.
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector() = default;

    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds,
                          unsigned int repeat, float delay);

    SEL_SCHEDULE getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

    void trigger() override;
    // Unschedules this selector from its target.
    void cancel() override;

private:
    Ref* _target = nullptr;  // not retained
    SEL_SCHEDULE _selector = nullptr;
};

// Sends a schedule event for a script handler to the current script engine.
class TimerScriptHandler : public Timer {
public:
    TimerScriptHandler() = default;

    bool initWithScriptHandler(int handler, float seconds);
    int getScriptHandler() const { return _scriptHandler; }

    void trigger() override;
    // Script timers never stop by themselves.
    void cancel() override {}

private:
    int _scriptHandler = 0;
};

// A script function held by the script engine, freed when the entry goes.
class ScriptHandlerEntry : public Ref {
public:
    static ScriptHandlerEntry* create(int handler);
    ~ScriptHandlerEntry() override;

    int getHandler() const { return _handler; }
    int getEntryId() const { return _entryId; }

protected:
    explicit ScriptHandlerEntry(int handler);

    int _handler;
    int _entryId;
};

// A script timer: the entry owns a TimerScriptHandler.
class SchedulerScriptHandlerEntry : public ScriptHandlerEntry {
public:
    static SchedulerScriptHandlerEntry* create(int handler, float interval, bool paused);
    ~SchedulerScriptHandlerEntry() override;

    TimerScriptHandler* getTimer() const { return _timer.get(); }
    bool isPaused() const { return _paused; }
    bool isMarkedForDeletion() const { return _markedForDeletion; }
    void markForDeletion() { _markedForDeletion = true; }

private:
    explicit SchedulerScriptHandlerEntry(int handler);
    bool init(float interval, bool paused);

    RefPtr<TimerScriptHandler> _timer;
    bool _paused = false;
    bool _markedForDeletion = false;
};

struct SchedulerUpdateEntry;
struct SchedulerUpdateElement;
struct SchedulerTimerElement;

class Scheduler : public Ref {
public:
    // The priority of the action manager's update: before everything else.
    static constexpr int PRIORITY_SYSTEM = INT_MIN;

    Scheduler();
    ~Scheduler() override;

    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Multiplies every delta time (0.5 runs the game at half speed).
    float getTimeScale() const { return _timeScale; }
    // 0 pauses; a negative or non-finite scale is refused (logged).
    void setTimeScale(float timeScale);

    // One frame of game logic. Main thread only.
    void update(float dt);

    // Per-frame updates, one per target. A target already scheduled keeps
    // its entry (only its paused flag changes) when the priority is the same
    // or an update is running; otherwise it is moved to the new priority.
    void schedulePerFrame(const SchedulerFunc& callback, void* target, int priority, bool paused);
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    void unscheduleUpdate(void* target);

    // Interval timers calling a member function of the target. Scheduling a
    // selector again only changes its interval.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                  bool paused);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    void unschedule(SEL_SCHEDULE selector, Ref* target);

    // Timers and per-frame update of one target.
    void unscheduleAllForTarget(void* target);
    // Every target's timers, the per-frame updates with priority >= minPriority
    // and every script entry.
    void unscheduleAllWithMinPriority(int minPriority);
    void unscheduleAll();

    void pauseTarget(void* target);
    void resumeTarget(void* target);

    // No timer kind carries a text key, so this is always false.
    bool isScheduled(const std::string& key, const void* target) const;

    // Script timers; the result is the entry id used to unschedule.
    int scheduleScriptFunc(int handler, float interval, bool paused);
    // The entry is removed at the next update; unknown ids are ignored.
    void unscheduleScriptEntry(int entryId);
    void unscheduleAllScriptEntries();

    // Any thread: the function runs on the main thread at the end of the
    // next update, after those queued before it.
    void performFunctionInEngineThread(const std::function<void()>& function);
    // Takes the function itself: what it holds is never left with the caller.
    void performFunctionInEngineThread(std::function<void()>&& function);
    // Drops the queued functions without running them and closes the queue.
    // The Director's purge calls it once its workers are joined: its
    // scheduler runs no update again, and what the functions hold (a
    // main-thread queue's hold on this scheduler among them) goes with them.
    // A function queued later, by a worker the Director does not join, would
    // hold the scheduler that holds it: it is put aside instead, for
    // releaseFunctionsOfClosedQueues.
    void discardQueuedFunctions();
    // Main thread: lets go of the functions put aside by closed queues,
    // unrun. The next Director's start calls it.
    static void releaseFunctionsOfClosedQueues();

private:
    void appendIn(SchedulerUpdateEntry** list, const SchedulerFunc& callback, void* target, bool paused);
    void priorityIn(SchedulerUpdateEntry** list, const SchedulerFunc& callback, void* target, int priority,
                    bool paused);
    void removeUpdateElement(SchedulerUpdateElement* element);
    void removeTimerElement(SchedulerTimerElement* element);
    void removeMarkedUpdates(SchedulerUpdateEntry** list);
    void runTimers(float dt);
    void runScriptTimers(float dt);
    void runQueuedFunctions();

    float _timeScale = 1.0f;

    SchedulerUpdateEntry* _updatesNegList = nullptr;   // priority < 0, ascending
    SchedulerUpdateEntry* _updates0List = nullptr;     // priority 0, in order of scheduling
    SchedulerUpdateEntry* _updatesPosList = nullptr;   // priority > 0, ascending
    SchedulerUpdateElement* _hashForUpdates = nullptr;  // by target
    SchedulerTimerElement* _hashForTimers = nullptr;    // by target, in insertion order

    SchedulerTimerElement* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    // While set, removals of per-frame updates are deferred to the end of
    // the update and priorities cannot change.
    bool _updateHashLocked = false;

    Vector<SchedulerScriptHandlerEntry*> _scriptHandlerEntries;

    std::vector<std::function<void()>> _functionsToPerform;
    std::mutex _performMutex;
    // Lets update skip the lock when nothing is queued; written under the lock.
    std::atomic<bool> _hasFunctionsToPerform{false};
    bool _queueClosed = false;  // under _performMutex
};

}  // namespace ge
