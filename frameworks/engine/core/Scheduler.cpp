/*
 * Runs everything that is due in a frame, on the main thread: per-frame callbacks by priority,
 * then timers grouped by target, then script timers, then functions queued through
 * performFunctionInEngineThread. Callbacks may schedule and unschedule while update() walks these
 * collections, so removal is often deferred: per-frame entries are marked and swept later, a
 * running timer is retained until its step ends, and the target being walked is dropped only after
 * its loop. _updateHashLocked and _currentTarget tell the unschedule methods which case applies.
 * Only the function queue is shared with other threads, under its own mutex.
 */
#include "core/Scheduler.h"

#include <cmath>

#include <uthash.h>
#include <utlist.h>

#include "core/FrameScope.h"
#include "core/Log.h"
#include "core/ObjectArray.h"
#include "core/ScriptEngine.h"

namespace ge {

// One per-frame update, linked into the list of its priority class.
struct SchedulerUpdateEntry {
    SchedulerUpdateEntry* prev = nullptr;
    SchedulerUpdateEntry* next = nullptr;
    SchedulerFunc callback;
    void* target = nullptr;
    int priority = 0;
    bool paused = false;
    // Set instead of unlinking while update() walks the lists; the entry no longer runs and is
    // swept before update() unlocks them. Scheduling the target again before the sweep clears it.
    bool markedForDeletion = false;
};

// Finds a target's update entry and the list holding it.
struct SchedulerUpdateElement {
    // Address of the scheduler's own head pointer, since unlinking the first entry has to change
    // that head.
    SchedulerUpdateEntry** list = nullptr;
    SchedulerUpdateEntry* entry = nullptr;
    void* target = nullptr;  // the key
    UT_hash_handle hh{};
};

// The timers of one target. While update runs the element's timers,
// `timerIndex` is the loop position, which unschedule keeps pointing at the
// next timer to run.
struct SchedulerTimerElement {
    geArray* timers = nullptr;  // retains its timers
    void* target = nullptr;  // the key
    // Signed on purpose of the loop: removing timer 0 during its own step sets this to -1, and the
    // loop's increment brings it back to 0.
    ssize_t timerIndex = 0;
    Timer* currentTimer = nullptr;
    // True once an unschedule call has retained currentTimer; it stops a second retain and tells
    // runTimers to give that reference back.
    bool currentTimerSalvaged = false;
    bool paused = false;
    UT_hash_handle hh{};
};

// ---- Timer ----

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay) {
    // -1 marks a clock that has not started; update() compares against exactly this value.
    _elapsed = -1.0f;
    _interval = seconds;
    _delay = delay;
    _useDelay = delay > 0.0f;
    _repeat = repeat;
    _runForever = repeat == kRepeatForever;
}

void Timer::update(float dt) {
    if (_elapsed == -1.0f) {
        // The first update only starts the clock; its delta does not count.
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }

    _elapsed += dt;
    if (_runForever && !_useDelay) {
        if (_elapsed >= _interval) {
            // trigger() hands _elapsed to the callback, so the clock is reset only afterwards. The
            // callback sees the real time passed, such as 0.6 for an interval of 0.5.
            trigger();
            _elapsed = 0.0f;
        }
        return;
    }

    if (_useDelay) {
        // The run after the delay counts as the first one, and the time beyond the delay is
        // carried into the first interval: a delay of 1.0 reached at 1.2 leaves 0.2.
        if (_elapsed >= _delay) {
            trigger();
            _elapsed -= _delay;
            ++_timesExecuted;
            _useDelay = false;
        }
    } else if (_elapsed >= _interval) {
        trigger();
        _elapsed = 0.0f;
        ++_timesExecuted;
    }

    // repeat counts the runs after the first: 0 runs once, 2 runs three times, as the third run
    // makes _timesExecuted 3. For a selector timer cancel() unschedules it, which may drop the
    // list's reference in the middle of this call; the retain in unschedule() keeps the object
    // alive.
    if (!_runForever && _timesExecuted > _repeat) {
        cancel();
    }
}

// ---- TimerTargetSelector ----

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target,
                                           float seconds, unsigned int repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger() {
    if (_target && _selector) {
        (_target->*_selector)(_elapsed);
    }
}

void TimerTargetSelector::cancel() {
    // A timer driven by hand (not through a scheduler) has nothing to leave.
    if (_scheduler) _scheduler->unschedule(_selector, _target);
}

// ---- TimerScriptHandler ----

bool TimerScriptHandler::initWithScriptHandler(int handler, float seconds) {
    _scriptHandler = handler;
    // Same starting state as setupTimerWithInterval gives: the first update only starts the clock.
    _elapsed = -1.0f;
    _interval = seconds;
    _delay = 0.0f;
    _useDelay = false;
    _repeat = 0;
    _runForever = false;
    return true;
}

void TimerScriptHandler::trigger() {
    if (_scriptHandler == 0) return;
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine) return;
    // data and event live on the stack, so they are valid only during sendEvent.
    SchedulerScriptData data{_scriptHandler, _elapsed, nullptr};
    ScriptEvent event{kScheduleEvent, &data};
    engine->sendEvent(&event);
}

// ---- Script handler entries ----

namespace {
int g_nextScriptEntryId = 0;  // main thread only
}

// The id is incremented before use, so the first entry gets 1 and 0 stays free as the failure
// result of scheduleScriptFunc.
ScriptHandlerEntry::ScriptHandlerEntry(int handler) : _handler(handler), _entryId(++g_nextScriptEntryId) {}

ScriptHandlerEntry* ScriptHandlerEntry::create(int handler) {
    auto* entry = new ScriptHandlerEntry(handler);
    entry->autorelease();
    return entry;
}

ScriptHandlerEntry::~ScriptHandlerEntry() {
    // The entry owns its script handler: ending the entry gives the handler back to the script
    // engine, if there still is one.
    if (_handler != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            engine->removeScriptHandler(_handler);
        }
        _handler = 0;
    }
}

SchedulerScriptHandlerEntry::SchedulerScriptHandlerEntry(int handler) : ScriptHandlerEntry(handler) {}

SchedulerScriptHandlerEntry* SchedulerScriptHandlerEntry::create(int handler, float interval, bool paused) {
    auto* entry = new SchedulerScriptHandlerEntry(handler);
    if (!entry->init(interval, paused)) {
        // The base destructor also removes the script handler, so after a null result the handler
        // is gone too.
        delete entry;
        return nullptr;
    }
    entry->autorelease();
    return entry;
}

bool SchedulerScriptHandlerEntry::init(float interval, bool paused) {
    // adopt takes over the reference the new object starts with; plain assignment would retain it
    // again and leak it.
    _timer = RefPtr<TimerScriptHandler>::adopt(new TimerScriptHandler());
    _timer->initWithScriptHandler(_handler, interval);
    _paused = paused;
    return true;
}

SchedulerScriptHandlerEntry::~SchedulerScriptHandlerEntry() = default;

// ---- Scheduler ----

Scheduler::Scheduler() {
    _scriptHandlerEntries.reserve(20);
    _functionsToPerform.reserve(30);
}

Scheduler::~Scheduler() { unscheduleAll(); }

// The element must already be out of use by runTimers; callers check _currentTarget first.
void Scheduler::removeTimerElement(SchedulerTimerElement* element) {
    geArrayFree(element->timers);
    HASH_DEL(_hashForTimers, element);
    delete element;
}

void Scheduler::removeUpdateElement(SchedulerUpdateElement* element) {
    // Unlinking reads both the list and the entry through the element, so the entry is freed after
    // it and the element last.
    DL_DELETE(*element->list, element->entry);
    delete element->entry;
    HASH_DEL(_hashForUpdates, element);
    delete element;
}

void Scheduler::appendIn(SchedulerUpdateEntry** list, const SchedulerFunc& callback, void* target, bool paused) {
    auto* entry = new SchedulerUpdateEntry();
    entry->callback = callback;
    entry->target = target;
    entry->paused = paused;
    DL_APPEND(*list, entry);

    auto* element = new SchedulerUpdateElement();
    element->target = target;
    element->list = list;
    element->entry = entry;
    // The second macro argument names the element's field, not the parameter. The key is the
    // pointer's own bytes, so the field must be set before this line and stay unchanged while the
    // element is in the table.
    HASH_ADD_PTR(_hashForUpdates, target, element);
}

void Scheduler::priorityIn(SchedulerUpdateEntry** list, const SchedulerFunc& callback, void* target,
                           int priority, bool paused) {
    auto* entry = new SchedulerUpdateEntry();
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;

    // Before the first entry of a greater priority: among equal priorities
    // the newest runs last.
    SchedulerUpdateEntry* before = nullptr;
    // With priorities 1, 5, 5, 9 in the list, a new 5 stops at the 9 and goes in just before it.
    for (SchedulerUpdateEntry* e = *list; e; e = e->next) {
        if (e->priority > priority) {
            before = e;
            break;
        }
    }
    if (before) {
        DL_PREPEND_ELEM(*list, before, entry);
    } else {
        DL_APPEND(*list, entry);
    }

    auto* element = new SchedulerUpdateElement();
    element->target = target;
    element->list = list;
    element->entry = entry;
    HASH_ADD_PTR(_hashForUpdates, target, element);
}

void Scheduler::schedulePerFrame(const SchedulerFunc& callback, void* target, int priority, bool paused) {
    if (!callback) {
        log("Scheduler: an empty per-frame callback was not scheduled");
        return;
    }

    SchedulerUpdateElement* element = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, element);
    if (element) {
        SchedulerUpdateEntry* entry = element->entry;
        // A target has one per-frame entry at most. With the same priority, or while the lists are
        // locked, that entry is revived in place: it keeps its stored callback and its old
        // priority, and only the paused and deletion flags change.
        if (entry->priority == priority || _updateHashLocked) {
            if (entry->priority != priority) {
                log("warning: you CANNOT change update priority in scheduled function");
            }
            entry->markedForDeletion = false;
            entry->paused = paused;
            return;
        }
        // The priority decides the list and the position, so a changed one means removing the
        // entry and inserting a new one. The lists are unlocked here, so the removal is immediate.
        unscheduleUpdate(target);
    }

    if (priority == 0) {
        appendIn(&_updates0List, callback, target, paused);
    } else if (priority < 0) {
        priorityIn(&_updatesNegList, callback, target, priority, paused);
    } else {
        priorityIn(&_updatesPosList, callback, target, priority, paused);
    }
}

void Scheduler::unscheduleUpdate(void* target) {
    if (!target) return;
    SchedulerUpdateElement* element = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, element);
    if (!element) return;
    if (_updateHashLocked) {
        // The lists are being walked: removed at the end of the update.
        element->entry->markedForDeletion = true;
    } else {
        removeUpdateElement(element);
    }
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                         bool paused) {
    // The key is the address of the Ref part. Methods that take void* must receive that same
    // address, which can differ from a derived pointer when a class has several bases.
    void* key = target;
    SchedulerTimerElement* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &key, element);
    if (!element) {
        element = new SchedulerTimerElement();
        element->target = key;
        // paused is taken from the call that creates the element; later calls for the same target
        // leave the flag as it is.
        element->paused = paused;
        HASH_ADD_PTR(_hashForTimers, target, element);
    }

    if (!element->timers) {
        element->timers = geArrayNew(10);
        if (!element->timers) {
            log("Scheduler: no memory for the timers of a target");
            return;
        }
    } else {
        for (ssize_t i = 0; i < element->timers->count; ++i) {
            auto* selectorTimer = static_cast<TimerTargetSelector*>(element->timers->items[i]);
            // One timer per selector and target: scheduling again changes only the interval, while
            // the repeat count, delay and running clock stay.
            if (selectorTimer->getSelector() == selector) {
                log("GEScheduler#scheduleSelector. Selector already scheduled. Updating interval from: %.4f to %.4f",
                    selectorTimer->getInterval(), interval);
                selectorTimer->setInterval(interval);
                return;
            }
        }
        geArrayEnsureExtraCapacity(element->timers, 1);
    }

    auto* timer = new TimerTargetSelector();
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    geArrayAppendObject(element->timers, timer);
    // The array holds its own reference, so dropping the creating one leaves the array as the
    // owner.
    timer->release();
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, kRepeatForever, 0.0f, paused);
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target) {
    if (!target || !selector) return;
    void* key = target;
    SchedulerTimerElement* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &key, element);
    if (!element || !element->timers) return;

    for (ssize_t i = 0; i < element->timers->count; ++i) {
        auto* timer = static_cast<TimerTargetSelector*>(element->timers->items[i]);
        if (timer->getSelector() != selector) continue;

        if (timer == element->currentTimer && !element->currentTimerSalvaged) {
            // Still running its step: kept alive until the step ends.
            timer->retain();
            element->currentTimerSalvaged = true;
        }
        // May destroy the timer unless it was retained above, so timer is not used after this
        // line.
        geArrayRemoveObjectAtIndex(element->timers, i, true);
        // Keep the running loop on the timer that followed the removed one.
        if (element->timerIndex >= i) {
            --element->timerIndex;
        }
        if (element->timers->count == 0) {
            // runTimers still reads this element after the callback returns, so it may only be
            // flagged here and is freed there.
            if (_currentTarget == element) {
                _currentTargetSalvaged = true;
            } else {
                removeTimerElement(element);
            }
        }
        return;
    }
}

void Scheduler::unscheduleAllForTarget(void* target) {
    if (!target) return;
    SchedulerTimerElement* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element) {
        // Same rescue as in unschedule(), done before the array is emptied. The search confirms
        // that the array still holds the running timer.
        if (element->timers && element->currentTimer && !element->currentTimerSalvaged &&
            geArrayContainsObject(element->timers, element->currentTimer)) {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        if (element->timers) geArrayRemoveAllObjects(element->timers);
        if (_currentTarget == element) {
            _currentTargetSalvaged = true;
        } else {
            removeTimerElement(element);
        }
    }
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
    SchedulerTimerElement* element = _hashForTimers;
    while (element) {
        // The next link is read first, because the call below may free the element.
        auto* next = static_cast<SchedulerTimerElement*>(element->hh.next);
        // Timers carry no priority, so they go whatever minPriority is. The call also removes the
        // per-frame update of each target that has a timer element.
        unscheduleAllForTarget(element->target);
        element = next;
    }

    SchedulerUpdateEntry* entry = nullptr;
    SchedulerUpdateEntry* tmp = nullptr;
    // Each list is visited only if its priorities can reach minPriority: -10 touches all three, 0
    // skips the negative list, and 5 looks at the positive list alone. During update() the entries
    // are only marked.
    if (minPriority < 0) {
        DL_FOREACH_SAFE(_updatesNegList, entry, tmp) {
            if (entry->priority >= minPriority) unscheduleUpdate(entry->target);
        }
    }
    if (minPriority <= 0) {
        DL_FOREACH_SAFE(_updates0List, entry, tmp) { unscheduleUpdate(entry->target); }
    }
    DL_FOREACH_SAFE(_updatesPosList, entry, tmp) {
        if (entry->priority >= minPriority) unscheduleUpdate(entry->target);
    }

    _scriptHandlerEntries.clear();
}

void Scheduler::unscheduleAll() { unscheduleAllWithMinPriority(PRIORITY_SYSTEM); }

// Covers the target's timers and its per-frame update. A paused timer is not updated, so its clock
// stands still and goes on from the same point after resumeTarget. Unknown targets are ignored.
void Scheduler::pauseTarget(void* target) {
    SchedulerTimerElement* timers = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, timers);
    if (timers) timers->paused = true;
    SchedulerUpdateElement* update = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, update);
    if (update) update->entry->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    SchedulerTimerElement* timers = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, timers);
    if (timers) timers->paused = false;
    SchedulerUpdateElement* update = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, update);
    if (update) update->entry->paused = false;
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const { return false; }

int Scheduler::scheduleScriptFunc(int handler, float interval, bool paused) {
    SchedulerScriptHandlerEntry* entry = SchedulerScriptHandlerEntry::create(handler, interval, paused);
    if (!entry) return 0;
    _scriptHandlerEntries.pushBack(entry);
    return entry->getEntryId();
}

void Scheduler::unscheduleScriptEntry(int entryId) {
    auto& entries = _scriptHandlerEntries.raw();
    // Only marks the entry, so a callback may call this during the walk; runScriptTimers erases it
    // when it next comes to it.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if ((*it)->getEntryId() == entryId) {
            (*it)->markForDeletion();
            return;
        }
    }
}

void Scheduler::unscheduleAllScriptEntries() {
    for (SchedulerScriptHandlerEntry* entry : _scriptHandlerEntries) entry->markForDeletion();
}

namespace {

// Functions handed to schedulers whose Director has ended, by workers it did
// not join (a web view's stopped load). They hold what is let go of on the
// main thread only (a main-thread queue's hold on that scheduler, objects
// counted without atomics), so a worker only puts them here. Never destroyed:
// a worker may still hand one over while the process ends.
struct ClosedQueueLeftovers {
    std::mutex mutex;
    std::vector<std::function<void()>> functions;
};

ClosedQueueLeftovers& closedQueueLeftovers() {
    static ClosedQueueLeftovers* const leftovers = new ClosedQueueLeftovers;
    return *leftovers;
}

}  // namespace

void Scheduler::performFunctionInEngineThread(const std::function<void()>& function) {
    // An empty function is dropped here, since calling it later would throw
    // std::bad_function_call.
    if (!function) return;
    performFunctionInEngineThread(std::function<void()>(function));
}

void Scheduler::performFunctionInEngineThread(std::function<void()>&& function) {
    if (!function) return;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        if (!_queueClosed) {
            _functionsToPerform.push_back(std::move(function));
            // Set under the lock together with the push, so the flag and the queue agree whenever
            // the mutex is free.
            _hasFunctionsToPerform.store(true, std::memory_order_release);
            return;
        }
    }
    // The queue's lock is already released, so the two mutexes are never held together. function
    // has not been moved from on this path.
    ClosedQueueLeftovers& leftovers = closedQueueLeftovers();
    std::lock_guard<std::mutex> lock(leftovers.mutex);
    leftovers.functions.push_back(std::move(function));
}

void Scheduler::releaseFunctionsOfClosedQueues() {
    std::vector<std::function<void()>> functions;
    ClosedQueueLeftovers& leftovers = closedQueueLeftovers();
    {
        std::lock_guard<std::mutex> lock(leftovers.mutex);
        // Swapping keeps the lock short and leaves an empty list. Destroying a function may queue
        // another, which would lock this same mutex again.
        functions.swap(leftovers.functions);
    }
    // Destroyed here, on the main thread, outside the lock.
}

void Scheduler::setTimeScale(float timeScale) {
    // NaN passes a comparison with zero, so it needs the isfinite test. 0 is accepted: callbacks
    // still run, with a dt of 0.
    if (!std::isfinite(timeScale) || timeScale < 0.0f) {
        log("Scheduler: setTimeScale refused: %g is not a finite scale of 0 or more", timeScale);
        return;
    }
    _timeScale = timeScale;
}

void Scheduler::update(float dt) {
    FrameScope scope(FrameStage::Update, "Scheduler::update");
    if (!scope.entered()) return;
    // Stays set through the timers as well, so a per-frame update removed by a timer callback is
    // also only marked.
    _updateHashLocked = true;
    if (_timeScale != 1.0f) dt *= _timeScale;

    // Per-frame updates. The next link is read before each call; removals
    // are only marked while the lists are walked, so it stays valid.
    SchedulerUpdateEntry* entry = nullptr;
    SchedulerUpdateEntry* tmp = nullptr;
    // Each head is read when its walk starts, so an update scheduled into a
    // later list by an earlier one still runs this frame.
    for (SchedulerUpdateEntry** list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
        // The next link is taken before the callback, so an entry appended by the last one in a
        // list waits for the next frame.
        DL_FOREACH_SAFE(*list, entry, tmp) {
            if (!entry->paused && !entry->markedForDeletion) entry->callback(dt);
        }
    }

    runTimers(dt);

    removeMarkedUpdates(&_updatesNegList);
    removeMarkedUpdates(&_updates0List);
    removeMarkedUpdates(&_updatesPosList);
    // From here on unscheduleUpdate removes at once, including when script timers and queued
    // functions call it.
    _updateHashLocked = false;

    runScriptTimers(dt);
    runQueuedFunctions();
}

void Scheduler::runTimers(float dt) {
    SchedulerTimerElement* element = _hashForTimers;
    while (element) {
        _currentTarget = element;
        _currentTargetSalvaged = false;

        // Read once per target: a pause made by one of its timers does not stop the others in this
        // frame.
        if (!element->paused && element->timers) {
            // count is read on each pass, so a timer added to this target by a callback is reached
            // in the same walk; its first update only starts its clock.
            for (element->timerIndex = 0; element->timerIndex < element->timers->count; ++element->timerIndex) {
                element->currentTimer = static_cast<Timer*>(element->timers->items[element->timerIndex]);
                element->currentTimerSalvaged = false;
                element->currentTimer->update(dt);
                if (element->currentTimerSalvaged) {
                    // Unscheduled during its own step: released only now.
                    element->currentTimer->release();
                }
                element->currentTimer = nullptr;
            }
        }

        // The current element is never removed by callbacks (only marked),
        // so its link is still good here.
        element = static_cast<SchedulerTimerElement*>(element->hh.next);
        // Runs after the next link is read, since removal frees the element. The count is checked
        // again because a callback may have emptied the target and then scheduled a new timer on
        // it; the element then stays.
        if (_currentTargetSalvaged && (!_currentTarget->timers || _currentTarget->timers->count == 0)) {
            removeTimerElement(_currentTarget);
        }
    }
    _currentTarget = nullptr;
    _currentTargetSalvaged = false;
}

void Scheduler::removeMarkedUpdates(SchedulerUpdateEntry** list) {
    SchedulerUpdateEntry* entry = nullptr;
    SchedulerUpdateEntry* tmp = nullptr;
    DL_FOREACH_SAFE(*list, entry, tmp) {
        if (!entry->markedForDeletion) continue;
        SchedulerUpdateElement* element = nullptr;
        // The hash macro needs the address of a key variable. Each target has one element, so the
        // lookup leads back to this entry, and tmp already holds the next one.
        void* target = entry->target;
        HASH_FIND_PTR(_hashForUpdates, &target, element);
        if (element) removeUpdateElement(element);
    }
}

void Scheduler::runScriptTimers(float dt) {
    // Newest first. Entries added by a callback land behind the walk.
    for (size_t i = _scriptHandlerEntries.size(); i-- > 0;) {
        // A callback may have emptied the entries (unscheduleAll).
        if (i >= _scriptHandlerEntries.size()) continue;
        SchedulerScriptHandlerEntry* entry = _scriptHandlerEntries.at(i);
        if (entry->isMarkedForDeletion()) {
            // Walking downwards, an erase shifts only entries that were already visited.
            _scriptHandlerEntries.erase(i);
        } else if (!entry->isPaused()) {
            // Held so that its timer outlives a removal from its own callback.
            entry->retain();
            entry->getTimer()->update(dt);
            entry->release();
        }
    }
}

void Scheduler::discardQueuedFunctions() {
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        functions.swap(_functionsToPerform);
        _hasFunctionsToPerform.store(false, std::memory_order_relaxed);
        // Closed under the same lock as the swap: a function from a worker is either in this batch
        // or goes to the leftovers, and none is stranded in a queue that is no longer run.
        _queueClosed = true;
    }
    // Destroyed here, outside the lock: a function's end may queue another.
}

void Scheduler::runQueuedFunctions() {
    // Avoids the mutex in frames with nothing queued. A function pushed just after this check
    // waits for the next update.
    if (!_hasFunctionsToPerform.load(std::memory_order_acquire)) return;

    // Functions queued while these run wait for the next update; the lock is
    // held only for the swap.
    std::vector<std::function<void()>> functions;
    functions.reserve(30);
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        // The member receives the empty vector with its reserved room, so the next functions are
        // queued without growing it at first.
        functions.swap(_functionsToPerform);
        _hasFunctionsToPerform.store(false, std::memory_order_relaxed);
    }
    // Called in the order queued and without the lock, so a function may queue others; they are
    // all destroyed together when this method returns.
    for (const auto& function : functions) function();
}

}  // namespace ge
