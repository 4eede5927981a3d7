/*
 * Runs the scheduler frame by frame and checks which callbacks ran, on which frame, in what order
 * and with what elapsed time. Probes and a fake script engine write their calls into a shared
 * recorder, and step() moves its frame number on before each update. Hooks on the probes and the
 * engine let a test call back into the scheduler while an update is running, where most of the
 * delicate cases are. A timer spends its first update starting its clock, so a timer with interval
 * 0 that is scheduled before frame 1 fires from frame 2 on.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Ref.h"
#include "core/Scheduler.h"
#include "core/ScriptEngine.h"

namespace {

struct Call {
    int frame;
    std::string name;
    float value;
};

// Shared record of everything that ran, tagged with the frame number.
struct Recorder {
    // Set by step(), or by the test itself when it calls the scheduler directly. A call is filed
    // under the number that is current when it runs.
    int frame = 0;
    std::vector<Call> calls;

    void add(const std::string& name, float value) { calls.push_back({frame, name, value}); }
    // Keeps the order of the calls, so comparing the result checks the running order within one
    // frame. A frame in which nothing ran gives an empty list.
    std::vector<std::string> namesAt(int f) const {
        std::vector<std::string> names;
        for (const Call& c : calls)
            if (c.frame == f) names.push_back(c.name);
        return names;
    }
    std::vector<int> framesOf(const std::string& name) const {
        std::vector<int> frames;
        for (const Call& c : calls)
            if (c.name == name) frames.push_back(c.frame);
        return frames;
    }
};

// A scheduling target with two selectors and an update; each may run a hook.
class Probe : public ge::Ref {
public:
    // The recorder is borrowed and must outlive the probe's last callback.
    Probe(std::string name, Recorder* recorder) : name(std::move(name)), recorder(recorder) {}

    // The call is recorded first and the hook runs last. A hook may release the probe, so no
    // member may be touched after it.
    void tick(float dt) {
        recorder->add(name + ".tick", dt);
        if (onTick) onTick();
    }
    void tock(float dt) {
        recorder->add(name + ".tock", dt);
        if (onTock) onTock();
    }
    void update(float dt) {
        recorder->add(name + ".update", dt);
        if (onUpdate) onUpdate();
    }

    std::string name;
    Recorder* recorder;
    std::function<void()> onTick, onTock, onUpdate;
};

const ge::SEL_SCHEDULE kTick = GE_SCHEDULE_SELECTOR(Probe::tick);
const ge::SEL_SCHEDULE kTock = GE_SCHEDULE_SELECTOR(Probe::tock);

// Records schedule events as "script <handler>" and every freed handler.
class RecordingScriptEngine : public ge::ScriptEngineProtocol {
public:
    RecordingScriptEngine(Recorder* recorder, std::vector<int>* freed) : recorder(recorder), freed(freed) {}

    ge::ScriptType getScriptType() override { return ge::kScriptTypeLua; }
    void removeScriptHandler(int handler) override { freed->push_back(handler); }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(ge::ScriptEvent* event) override {
        // Other kinds of event are answered with 0 and not recorded.
        if (event->type != ge::kScheduleEvent) return 0;
        auto* data = static_cast<ge::SchedulerScriptData*>(event->data);
        // These timers come from scheduleScriptFunc and belong to no node, so the event must carry
        // none.
        EXPECT_EQ(data->node, nullptr);
        recorder->add("script " + std::to_string(data->handler), data->elapse);
        if (onEvent) onEvent(data->handler);
        return 1;
    }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(int, const char*) override { return false; }

    Recorder* recorder;
    std::vector<int>* freed;
    std::function<void(int)> onEvent;
};

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        scheduler = new ge::Scheduler();
        // The engine writes straight into the fixture's recorder and list, which therefore have to
        // outlive it.
        engine = new RecordingScriptEngine(&rec, &freedHandlers);
        ge::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    }
    void TearDown() override {
        // Destroying the scheduler frees script handlers through the engine, so the engine is
        // taken out last. The null check is for a test that has already released the scheduler.
        if (scheduler) scheduler->release();
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
        ge::ScriptEngineManager::getInstance()->setScriptEngine(nullptr);
    }

    // One frame as the Director runs it: the update, then the pool clear.
    void step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // Counted up before the update, so the first frame is 1. The number runs on across
            // step() calls within a test.
            ++rec.frame;
            scheduler->update(dt);
            ge::PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }

    Recorder rec;
    std::vector<int> freedHandlers;
    ge::Scheduler* scheduler = nullptr;
    RecordingScriptEngine* engine = nullptr;  // owned by the manager
};

// ---- Timers ----

struct TimerCase {
    const char* name;
    float interval;
    // Counts the fires after the first one: 0 fires once and 2 fires three times.
    unsigned int repeat;
    // Replaces the interval for the first fire. With delay 0.5 and interval 1.0 on 0.25 s frames,
    // the timer fires on frame 3 and then every fourth frame.
    float delay;
    float dt;
    int frames;
    std::vector<std::pair<int, float>> fires;  // frame, elapsed passed on
};

TEST_F(SchedulerTest, TimersFireOnTheExpectedFramesWithTheirElapsedTime) {
    const unsigned int forever = ge::kRepeatForever;
    // In the first case frame 1 starts the clock, and frames 2, 3 and 4 bring it to 0.4, 0.8 and
    // 1.2. It fires on frame 4 with 1.2 and starts again from 0, not from the 0.2 left over, so
    // the next fire is on frame 7.
    const TimerCase cases[] = {
        {"interval 1.0 on 0.4 s frames", 1.0f, forever, 0.0f, 0.4f, 10, {{4, 1.2f}, {7, 1.2f}, {10, 1.2f}}},
        {"delay 0.5, interval 1.0, repeat 2", 1.0f, 2, 0.5f, 0.25f, 20, {{3, 0.5f}, {7, 1.0f}, {11, 1.0f}}},
        {"interval 0 fires on every update after the first", 0.0f, forever, 0.0f, 0.1f, 4,
         {{2, 0.1f}, {3, 0.1f}, {4, 0.1f}}},
        {"repeat 0 fires once", 0.5f, 0, 0.0f, 0.5f, 6, {{2, 0.5f}}},
        {"a delay before a repeating interval", 0.5f, forever, 1.0f, 0.5f, 6,
         {{3, 1.0f}, {4, 0.5f}, {5, 0.5f}, {6, 0.5f}}},
        {"overshoot is passed on", 1.0f, forever, 0.0f, 0.7f, 5, {{3, 1.4f}, {5, 1.4f}}},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A recorder of its own gives each case an empty list and frame numbers from 1, although
        // the scheduler is shared.
        Recorder local;
        Probe probe("p", &local);
        scheduler->schedule(kTick, &probe, c.interval, c.repeat, c.delay, false);
        for (int f = 1; f <= c.frames; ++f) {
            local.frame = f;
            scheduler->update(c.dt);
        }
        // Asserted because the loop below uses one index for both lists.
        ASSERT_EQ(local.calls.size(), c.fires.size());
        for (size_t i = 0; i < c.fires.size(); ++i) {
            EXPECT_EQ(local.calls[i].frame, c.fires[i].first);
            EXPECT_NEAR(local.calls[i].value, c.fires[i].second, 1e-5);
        }

        // A finite timer leaves by itself; scheduling again is a new timer.
        ge::test::LogCapture capture;
        scheduler->schedule(kTick, &probe, c.interval, c.repeat, c.delay, false);
        // The finite cases have all fired their last time within their frames, so scheduling again
        // logs nothing. The endless ones are still there and must log.
        EXPECT_EQ(capture.contains("already scheduled"), c.repeat == forever);
        // The probe lives on the stack of this round, so its timers must be gone before the next
        // case updates the scheduler.
        scheduler->unscheduleAllForTarget(&probe);
    }
}

TEST_F(SchedulerTest, ReschedulingASelectorOnlyChangesItsInterval) {
    Probe a("a", &rec);
    scheduler->schedule(kTick, &a, 1.0f, 1, 0.0f, false);
    step(0.5f);  // starts the clock

    ge::test::LogCapture capture;
    // The repeat count and the paused flag given here have no effect on the existing timer; only
    // the interval is taken over.
    scheduler->schedule(kTick, &a, 0.5f, ge::kRepeatForever, 0.0f, true);
    EXPECT_TRUE(capture.contains(
        "GEScheduler#scheduleSelector. Selector already scheduled. Updating interval from: 1.0000 to 0.5000"));

    // Not paused, still repeat 1: fires twice at the new interval, then stops.
    step(0.5f, 6);
    EXPECT_EQ(rec.framesOf("a.tick"), (std::vector<int>{2, 3}));
}

TEST_F(SchedulerTest, AStandaloneTimerCanCancelWithoutAScheduler) {
    Probe a("a", &rec);
    auto* timer = new ge::TimerTargetSelector();
    // The null argument stands where the scheduler would be. Repeat 0 makes the timer cancel
    // itself right after its first fire, which must cope with that null.
    timer->initWithSelector(nullptr, kTick, &a, 0.0f, 0, 0.0f);
    timer->update(0.1f);
    timer->update(0.1f);  // fires, then cancels with nothing to leave
    EXPECT_EQ(rec.calls.size(), 1u);
    timer->release();
}

// ---- Order of one update ----

TEST_F(SchedulerTest, OneUpdateRunsUpdatesThenTimersThenScriptTimersThenQueuedFunctions) {
    auto perFrame = [&](const char* name, int priority) {
        // The address of the name literal serves as the target, so differently named entries are
        // separate targets. The lambda keeps just the pointer, which stays valid because literals
        // live as long as the program.
        scheduler->schedulePerFrame([this, name](float) { rec.add(name, 0); }, const_cast<char*>(name), priority,
                                    false);
    };
    // Added out of priority order. The result must be sorted from low to high, and entries of
    // equal priority keep the order they were added in: "-3a" before "-3b".
    perFrame("+5", 5);
    perFrame("0a", 0);
    perFrame("-3a", -3);
    perFrame("0b", 0);
    perFrame("-10", -10);
    perFrame("+1", 1);
    perFrame("system", ge::Scheduler::PRIORITY_SYSTEM);
    perFrame("-3b", -3);

    Probe first("first", &rec), second("second", &rec);
    scheduler->schedule(kTick, &first, 0.0f, false);
    scheduler->schedule(kTick, &second, 0.0f, false);
    // Timers are grouped by target. This one is scheduled after second.tick but runs before it,
    // because the first target is already in the list.
    scheduler->schedule(kTock, &first, 0.0f, false);

    scheduler->scheduleScriptFunc(11, 0.0f, false);
    scheduler->scheduleScriptFunc(22, 0.0f, false);

    step(0.1f);  // timers start their clocks
    // Queued after frame 1, as that update would otherwise have run it already.
    scheduler->performFunctionInEngineThread([this] { rec.add("queued", 0); });
    step(0.1f);

    EXPECT_EQ(rec.namesAt(2),
              (std::vector<std::string>{"system", "-10", "-3a", "-3b", "0a", "0b", "+1", "+5", "first.tick",
                                        "first.tock", "second.tick", "script 22", "script 11", "queued"}));
}

TEST_F(SchedulerTest, ATargetScheduledAgainGoesToTheEndOfTheTimerOrder) {
    Probe a("a", &rec), b("b", &rec);
    scheduler->schedule(kTick, &a, 0.0f, false);
    scheduler->schedule(kTick, &b, 0.0f, false);
    // Removes the target's entry, and with it the place ahead of b. Scheduling again appends a
    // behind b.
    scheduler->unscheduleAllForTarget(&a);
    scheduler->schedule(kTick, &a, 0.0f, false);
    step(0.1f, 2);
    EXPECT_EQ(rec.namesAt(2), (std::vector<std::string>{"b.tick", "a.tick"}));
}

// ---- Per-frame updates ----

TEST_F(SchedulerTest, SchedulingAnUpdateTwiceKeepsOneEntryWithTheNewPausedFlag) {
    Probe a("a", &rec);
    scheduler->scheduleUpdate(&a, 0, false);
    scheduler->scheduleUpdate(&a, 0, true);
    step(0.1f);
    EXPECT_TRUE(rec.calls.empty());

    // The same call also clears the flag again. A second entry for the target would show up as two
    // updates on frame 2.
    scheduler->scheduleUpdate(&a, 0, false);
    step(0.1f);
    EXPECT_EQ(rec.namesAt(2), std::vector<std::string>{"a.update"});
}

TEST_F(SchedulerTest, APriorityChangeMovesTheUpdateOutsideUpdateOnly) {
    Probe a("a", &rec), b("b", &rec);
    scheduler->scheduleUpdate(&a, 0, false);
    scheduler->scheduleUpdate(&b, 0, false);
    // Moves a from the list for priority 0 to the one for positive priorities, which runs later,
    // so b now comes first.
    scheduler->scheduleUpdate(&a, 5, false);
    step(0.1f);
    EXPECT_EQ(rec.namesAt(1), (std::vector<std::string>{"b.update", "a.update"}));

    // Inside the update the change is refused and the old priority stays.
    ge::test::LogCapture capture;
    b.onUpdate = [&] { scheduler->scheduleUpdate(&a, -5, false); };
    // Two frames, because a change that took effect late would show only on the second one, where
    // a at -5 would run before b.
    step(0.1f, 2);
    EXPECT_TRUE(capture.contains("warning: you CANNOT change update priority in scheduled function"));
    EXPECT_EQ(rec.namesAt(3), (std::vector<std::string>{"b.update", "a.update"}));
}

TEST_F(SchedulerTest, AnUpdateScheduledIntoALaterListRunsInTheSameFrame) {
    Probe early("early", &rec), late("late", &rec), earlier("earlier", &rec);
    early.onUpdate = [&] {
        // Negative priorities run first, then 0, then positive ones. Priority 3 is still ahead
        // when this hook runs at -1, while -9 sorts before it and has to wait for the next frame.
        scheduler->scheduleUpdate(&late, 3, false);
        scheduler->scheduleUpdate(&earlier, -9, false);  // already passed
    };
    scheduler->scheduleUpdate(&early, -1, false);
    step(0.1f);
    EXPECT_EQ(rec.namesAt(1), (std::vector<std::string>{"early.update", "late.update"}));
    // The hook runs again here, but both targets are already scheduled with the same priority, so
    // neither gets a second entry.
    step(0.1f);
    EXPECT_EQ(rec.namesAt(2), (std::vector<std::string>{"earlier.update", "early.update", "late.update"}));
}

TEST_F(SchedulerTest, PausedTargetsSkipUpdatesAndTimersUntilResumed) {
    Probe a("a", &rec);
    scheduler->scheduleUpdate(&a, 0, false);
    scheduler->schedule(kTick, &a, 0.25f, false);
    step(0.1f);  // update runs, timer starts
    // Frames 2 to 6 are paused. The clock started on frame 1 then reaches 0.1, 0.2 and 0.3 on
    // frames 7, 8 and 9, and passes the interval of 0.25 on frame 9.
    scheduler->pauseTarget(&a);
    step(0.1f, 5);
    scheduler->resumeTarget(&a);
    step(0.1f, 3);

    EXPECT_EQ(rec.framesOf("a.update"), (std::vector<int>{1, 7, 8, 9}));
    // The paused frames did not count towards the timer.
    EXPECT_EQ(rec.framesOf("a.tick"), std::vector<int>{9});
}

TEST_F(SchedulerTest, AnExistingTimerTargetKeepsItsPausedFlag) {
    Probe a("a", &rec);
    scheduler->schedule(kTick, &a, 0.0f, true);
    // The false given here does not count: the flag belongs to the target, whose entry the call
    // above created as paused.
    scheduler->schedule(kTock, &a, 0.0f, false);
    step(0.1f, 3);
    EXPECT_TRUE(rec.calls.empty());
    // The clocks start on frame 4, the first one after resuming, so both timers fire on frame 5.
    scheduler->resumeTarget(&a);
    step(0.1f, 2);
    EXPECT_EQ(rec.namesAt(5), (std::vector<std::string>{"a.tick", "a.tock"}));
}

TEST_F(SchedulerTest, TimeScaleMultipliesEveryDelta) {
    Probe a("a", &rec), b("b", &rec);
    scheduler->setTimeScale(0.5f);
    EXPECT_FLOAT_EQ(scheduler->getTimeScale(), 0.5f);
    scheduler->scheduleUpdate(&a, 0, false);
    // A 0.1 s frame counts as 0.05 s at this scale. The clock starts on frame 1, holds 0.05 after
    // frame 2 and reaches the interval on frame 3. Without the scale it would fire on frame 2.
    scheduler->schedule(kTick, &b, 0.1f, false);
    scheduler->scheduleScriptFunc(7, 0.1f, false);
    step(0.1f, 3);

    for (const Call& c : rec.calls) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.value, c.name == "a.update" ? 0.05f : 0.1f, 1e-6);
    }
    EXPECT_EQ(rec.framesOf("b.tick"), std::vector<int>{3});
    EXPECT_EQ(rec.framesOf("script 7"), std::vector<int>{3});
}

// ---- Unscheduling while an update runs ----

TEST_F(SchedulerTest, UnschedulingTheRunningTimerLetsTheNextTimerOfItsTargetRun) {
    Probe a("a", &rec);
    // Removes an element from the list of timers that is being walked. The position has to be
    // corrected, or a.tock would be skipped on frame 2.
    a.onTick = [&] { scheduler->unschedule(kTick, &a); };
    scheduler->schedule(kTick, &a, 0.0f, false);
    scheduler->schedule(kTock, &a, 0.0f, false);
    step(0.1f, 3);
    EXPECT_EQ(rec.namesAt(2), (std::vector<std::string>{"a.tick", "a.tock"}));
    EXPECT_EQ(rec.namesAt(3), std::vector<std::string>{"a.tock"});
}

TEST_F(SchedulerTest, UnschedulingATargetsLastTimerFromItsCallbackIsSafe) {
    Probe a("a", &rec), b("b", &rec);
    a.onTick = [&] {
        scheduler->unschedule(kTick, &a);
        // The new timer joins the list still being walked, so its clock starts within frame 2 and
        // it fires on frame 3. Started a frame later, it would first fire on frame 4.
        scheduler->schedule(kTock, &a, 0.0f, false);  // the element is still there
    };
    b.onTick = [&] { scheduler->unscheduleAllForTarget(&b); };
    scheduler->schedule(kTick, &a, 0.0f, false);
    scheduler->schedule(kTick, &b, 0.0f, false);
    step(0.1f, 4);
    EXPECT_EQ(rec.namesAt(2), (std::vector<std::string>{"a.tick", "b.tick"}));
    EXPECT_EQ(rec.namesAt(3), std::vector<std::string>{"a.tock"});
    EXPECT_EQ(rec.namesAt(4), std::vector<std::string>{"a.tock"});

    // b's element is gone: scheduling again makes a fresh timer.
    ge::test::LogCapture capture;
    scheduler->schedule(kTick, &b, 0.0f, false);
    EXPECT_FALSE(capture.contains("already scheduled"));
}

TEST_F(SchedulerTest, UnschedulingOtherTargetsDuringUpdateStopsThemAtOnce) {
    Probe a("a", &rec), b("b", &rec), c("c", &rec), d("d", &rec);
    a.onUpdate = [&] {
        // b and c come later in this same frame, so taking them out must keep them from running in
        // it. The selector timer of a is a separate entry and stays.
        scheduler->unscheduleUpdate(&a);
        scheduler->unscheduleUpdate(&b);
        scheduler->unscheduleAllForTarget(&c);
    };
    // On frame 2 the timer of a is due right after this one, so it must be stopped before its
    // turn. On frame 3 there is nothing left to unschedule, and the call has no effect.
    d.onTick = [&] { scheduler->unschedule(kTick, &a); };
    scheduler->scheduleUpdate(&a, -1, false);
    scheduler->scheduleUpdate(&b, 0, false);
    scheduler->schedule(kTick, &d, 0.0f, false);
    scheduler->schedule(kTick, &a, 0.0f, false);  // after d in the timer order
    scheduler->schedule(kTick, &c, 0.0f, false);
    step(0.1f, 3);
    EXPECT_EQ(rec.namesAt(1), std::vector<std::string>{"a.update"});
    EXPECT_EQ(rec.namesAt(2), std::vector<std::string>{"d.tick"});
    EXPECT_EQ(rec.namesAt(3), std::vector<std::string>{"d.tick"});

    // The marked updates were removed at the end of the frame, not re-run.
    scheduler->scheduleUpdate(&b, 0, false);
    step(0.1f);
    EXPECT_EQ(rec.namesAt(4), (std::vector<std::string>{"b.update", "d.tick"}));
}

TEST_F(SchedulerTest, UnschedulingAndReschedulingInsideUpdateKeepsTheEntry) {
    Probe a("a", &rec);
    a.onUpdate = [&] {
        scheduler->unscheduleUpdate(&a);
        // Must bring the existing entry back instead of adding another, which would record two
        // updates in a frame.
        scheduler->scheduleUpdate(&a, 0, false);
    };
    scheduler->scheduleUpdate(&a, 0, false);
    step(0.1f, 3);
    EXPECT_EQ(rec.framesOf("a.update"), (std::vector<int>{1, 2, 3}));
}

TEST_F(SchedulerTest, ATargetMayUnscheduleAndDestroyItselfInItsTimer) {
    auto* a = new Probe("a", &rec);
    a->onTick = [this, a] {
        // Unscheduling comes first, so the probe is out of the scheduler before the test gives up
        // its reference. The release is the last statement because the probe may be gone after it.
        scheduler->unscheduleAllForTarget(a);
        a->release();
    };
    scheduler->schedule(kTick, a, 0.0f, false);
    scheduler->schedule(kTock, a, 0.0f, false);
    step(0.1f, 3);
    // a.tock was due on the same frame and must not run once its target has been unscheduled.
    EXPECT_EQ(rec.namesAt(2), std::vector<std::string>{"a.tick"});
    EXPECT_TRUE(rec.namesAt(3).empty());
}

TEST_F(SchedulerTest, UnscheduleAllFromAnyCallbackStopsEverything) {
    enum From { kPerFrame, kTimer, kScriptTimer, kQueued };
    for (From from : {kPerFrame, kTimer, kScriptTimer, kQueued}) {
        SCOPED_TRACE(from);
        // Each round starts its frames at 1 again, so the frame numbers below hold for all four
        // sources.
        rec.calls.clear();
        rec.frame = 0;
        Probe a("a", &rec), b("b", &rec);
        scheduler->scheduleUpdate(&a, -1, false);
        scheduler->scheduleUpdate(&b, 1, false);
        scheduler->schedule(kTick, &a, 0.0f, false);
        scheduler->schedule(kTock, &a, 0.0f, false);
        scheduler->schedule(kTick, &b, 0.0f, false);
        scheduler->scheduleScriptFunc(1, 0.0f, false);
        scheduler->scheduleScriptFunc(2, 0.0f, false);
        auto stopAll = [&] { scheduler->unscheduleAll(); };
        // Drops the hook of an earlier round, which refers to a stopAll that no longer exists.
        engine->onEvent = nullptr;
        switch (from) {
            case kPerFrame: a.onUpdate = stopAll; break;
            case kTimer: a.onTick = stopAll; break;
            case kScriptTimer: engine->onEvent = [&](int) { stopAll(); }; break;
            // Runs at the end of frame 1, before a timer has fired. The per-frame source stops
            // everything on frame 1 as well, and the two timer sources on frame 2.
            case kQueued: scheduler->performFunctionInEngineThread(stopAll); break;
        }
        step(0.1f, 2);  // script and selector timers fire on frame 2
        step(0.1f, 2);
        EXPECT_TRUE(rec.namesAt(3).empty());
        EXPECT_TRUE(rec.namesAt(4).empty());
    }
    engine->onEvent = nullptr;
}

TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityKeepsLowerUpdates) {
    Probe neg("neg", &rec), zero("zero", &rec), pos("pos", &rec), timed("timed", &rec);
    scheduler->scheduleUpdate(&neg, -2, false);
    scheduler->scheduleUpdate(&zero, 0, false);
    scheduler->scheduleUpdate(&pos, 2, false);
    scheduler->schedule(kTick, &timed, 0.0f, false);
    scheduler->scheduleScriptFunc(5, 0.0f, false);
    step(0.1f);  // entries pass the pool clear held by the scheduler alone

    // Takes out the updates with priority 0 and above, and also the selector and script timers,
    // which have no priority. The update at -2 stays.
    scheduler->unscheduleAllWithMinPriority(0);
    // The handler is freed during the call, without waiting for the next update.
    EXPECT_EQ(freedHandlers, std::vector<int>{5});
    step(0.1f, 2);
    EXPECT_EQ(rec.namesAt(3), std::vector<std::string>{"neg.update"});
}

// ---- Script timers ----

TEST_F(SchedulerTest, ScriptTimersFireNewestFirstUntilUnscheduled) {
    int first = scheduler->scheduleScriptFunc(1, 0.2f, false);
    int second = scheduler->scheduleScriptFunc(2, 0.2f, false);
    scheduler->scheduleScriptFunc(3, 0.0f, true);  // paused: never runs
    EXPECT_EQ(second, first + 1);

    // With interval 0.2 the clocks start on frame 1, hold 0.1 after frame 2 and fire on frame 3.
    // They count from 0 again and fire on frame 5.
    step(0.1f, 5);
    EXPECT_EQ(rec.framesOf("script 1"), (std::vector<int>{3, 5}));
    EXPECT_EQ(rec.namesAt(3), (std::vector<std::string>{"script 2", "script 1"}));

    scheduler->unscheduleScriptEntry(9999);  // no such entry
    scheduler->unscheduleScriptEntry(first);
    step(0.1f, 2);
    EXPECT_EQ(rec.namesAt(7), std::vector<std::string>{"script 2"});
    // Handler 1 has been freed by the updates since its entry was unscheduled.
    EXPECT_EQ(freedHandlers, std::vector<int>{1});

    scheduler->unscheduleAllScriptEntries();
    step(0.1f, 2);
    EXPECT_TRUE(rec.namesAt(9).empty());
    // The remaining handlers are freed newest first, 3 before 2. The paused entry gives its
    // handler back too, although it never ran.
    EXPECT_EQ(freedHandlers, (std::vector<int>{1, 3, 2}));
}

TEST_F(SchedulerTest, AScriptEntryUnscheduledFromItsOwnCallbackGoesAtTheNextUpdate) {
    int id = scheduler->scheduleScriptFunc(42, 0.0f, false);
    engine->onEvent = [&](int handler) {
        if (handler == 42) scheduler->unscheduleScriptEntry(id);
    };
    step(0.1f, 2);
    EXPECT_EQ(rec.framesOf("script 42"), std::vector<int>{2});
    // The handler was running when its entry was unscheduled, so the entry is just marked. The
    // next update removes it and frees the handler without calling it again.
    EXPECT_TRUE(freedHandlers.empty());
    step(0.1f);
    EXPECT_EQ(rec.framesOf("script 42"), std::vector<int>{2});
    EXPECT_EQ(freedHandlers, std::vector<int>{42});
    engine->onEvent = nullptr;
}

TEST_F(SchedulerTest, ScriptTimerWithoutAnEngineDoesNothing) {
    ge::ScriptEngineManager::getInstance()->setScriptEngine(nullptr);
    // The manager owned the engine, so the fixture's pointer is cleared along with it.
    engine = nullptr;
    scheduler->scheduleScriptFunc(3, 0.0f, false);
    // The timer comes due on frames 2 and 3 and has no engine to send its event to.
    step(0.1f, 3);
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(SchedulerTest, DestroyingTheSchedulerFreesScriptHandlers) {
    Probe a("a", &rec);
    scheduler->scheduleUpdate(&a, 0, false);
    scheduler->schedule(kTick, &a, 0.5f, false);
    scheduler->scheduleScriptFunc(8, 0.0f, false);
    step(0.1f);
    scheduler->release();
    // Keeps TearDown from releasing the scheduler a second time.
    scheduler = nullptr;
    EXPECT_EQ(freedHandlers, std::vector<int>{8});
}

TEST_F(SchedulerTest, NoTimerCarriesATextKey) {
    Probe a("a", &rec);
    scheduler->schedule(kTick, &a, 0.0f, false);
    // The timer exists but is known by its selector, so asking for it by a text key must not find
    // it.
    EXPECT_FALSE(scheduler->isScheduled("tick", &a));
}

// ---- Functions queued for the main thread ----

TEST_F(SchedulerTest, QueuedFunctionsRunInOrderAtTheEndOfTheNextUpdate) {
    std::vector<int> ran;
    // The index is captured by value, so each function keeps its own number, while the shared list
    // is captured by reference.
    for (int i = 0; i < 5; ++i) scheduler->performFunctionInEngineThread([&ran, i] { ran.push_back(i); });
    scheduler->performFunctionInEngineThread([&] {
        // Queued while the queue is being run, so it has to wait for the next update: 100 is
        // missing after the first step and comes last after the second.
        scheduler->performFunctionInEngineThread([&ran] { ran.push_back(100); });
    });
    scheduler->performFunctionInEngineThread(nullptr);  // ignored
    // Queuing must not run anything by itself; the functions wait for an update.
    EXPECT_TRUE(ran.empty());

    step(0.1f);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    step(0.1f);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 100}));
}

}  // namespace
