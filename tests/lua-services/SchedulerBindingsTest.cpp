// Script timers: Lua functions run by the director's scheduler.
#include "LuaServicesFixture.h"

namespace luaservices {
namespace {

using SchedulerBindings = LuaServicesTest;

// Steps the director's scheduler with a fixed delta time (exact in binary).
constexpr float kStep = 0.125f;

// With an interval of 0.25 and steps of 0.125, updates 2 and 3 add up to one interval and fire the
// timer in frame 3, and updates 4 and 5 fire it again in frame 5. Frame 6 gathers only half an
// interval, so there is no third call.
TEST_F(SchedulerBindings, ScriptFunctionFiresAtItsIntervalUntilUnscheduled) {
    ok("calls = {}; frame = 0; s = ge.Director:getInstance():getScheduler(); "
       "id = s:scheduleScriptFunc(function(dt) calls[#calls + 1] = frame .. ':' .. dt end, 0.25, false)");
    EXPECT_EQ(eval("type(id)"), "number");
    EXPECT_GT(std::stoi(eval("id")), 0);
    for (int frame = 1; frame <= 6; ++frame) {
        // The Lua global carries the step number into the callback, so each entry in calls shows
        // when it fired.
        ok("frame = " + std::to_string(frame));
        dir->getScheduler()->update(kStep);
    }
    // A timer's first update only starts its clock.
    EXPECT_EQ(eval("table.concat(calls, ' ')"), "3:0.25 5:0.25");

    ok("s:unscheduleScriptEntry(id)");
    // Frame 6 left 0.125 on the timer, so an entry still scheduled would fire in the first and
    // third of these steps.
    for (int i = 0; i < 4; ++i) dir->getScheduler()->update(kStep);
    EXPECT_EQ(eval("#calls"), "2");
}

TEST_F(SchedulerBindings, EveryFramePausedAndSelfRemovingEntries) {
    ok("s = ge.Director:getInstance():getScheduler(); every, paused, once = 0, 0, 0; "
       "s:scheduleScriptFunc(function() every = every + 1 end, 0, false); "
       "s:scheduleScriptFunc(function() paused = paused + 1 end, 0, true); "
       "onceId = s:scheduleScriptFunc(function() once = once + 1; s:unscheduleScriptEntry(onceId) end, 0, false)");
    for (int i = 0; i < 4; ++i) dir->getScheduler()->update(kStep);
    // Interval 0 means a call on each update after the one that starts the timer, so four updates
    // give three calls. The third entry removes itself inside its first call, which the scheduler
    // must survive while it is running that very timer.
    EXPECT_EQ(eval("every .. ',' .. paused .. ',' .. once"), "3,0,1");

    // Time scale applies to script timers too.
    ok("s:unscheduleAllScriptEntry(); got = nil; s:setTimeScale(2); "
       "s:scheduleScriptFunc(function(dt) got = dt end, 0, false)");
    dir->getScheduler()->update(kStep);
    // The first update starts the timer and the second passes on 0.125 x 2 = 0.25.
    dir->getScheduler()->update(kStep);
    EXPECT_EQ(eval("got"), "0.25");
    ok("s:unscheduleAllScriptEntry(); s:setTimeScale(1); got = nil");
    dir->getScheduler()->update(kStep);
    EXPECT_EQ(eval("got"), "nil");
}

TEST_F(SchedulerBindings, TimersRunThroughTheDirectorsFrames) {
    ok("ticks = 0; ge.Director:getInstance():getScheduler():scheduleScriptFunc(function() ticks = ticks + 1 end, 0, false)");
    frame();
    frame();
    frame();
    EXPECT_GE(std::stoi(eval("ticks")), 2);  // the first frame may carry a zero delta
}

TEST_F(SchedulerBindings, WrongArgumentsRaiseTheBindingTexts) {
    ok("s = ge.Director:getInstance():getScheduler()");
    EXPECT_EQ(run("s:scheduleScriptFunc(function() end, 1)"),
              "ge.Scheduler:scheduleScriptFunc has wrong number of arguments: 2, was expecting 3 \n");
    EXPECT_EQ(run("s:scheduleScriptFunc('f', 1, false)"),
              "invalid arguments in function 'lua_ge_Scheduler_scheduleScriptFunc'");
    // The function here is valid and only the interval is wrong, so this call also tests that a
    // refusal after a good first argument keeps no reference.
    EXPECT_EQ(run("s:scheduleScriptFunc(function() end, {}, false)"),
              "invalid arguments in function 'lua_ge_Scheduler_scheduleScriptFunc'");
    EXPECT_EQ(run("s:unscheduleScriptEntry()"),
              "ge.Scheduler:unscheduleScriptEntry has wrong number of arguments: 0, was expecting 1 \n");
    EXPECT_EQ(run("s.scheduleScriptFunc(nil, function() end, 1, false)"),
              "invalid 'self' in function 'lua_ge_Scheduler_scheduleScriptFunc'");
    // Refused calls leave no function referenced.
    EXPECT_EQ(toluafix_function_count(L), 0);
}

}  // namespace
}  // namespace luaservices
