// An action stopped from inside its own step runs nothing more. A game ends
// an attack when the enemy dies:
//     Sequence{DelayTime, CallFunc(check and stop), CallFunc(fire)}
// The check stops the node's actions (or removes the node with clean-up);
// the fire that follows in the same frame must not run, in whatever
// composite steps its children within one frame, and in the wrappers
// around them. Driven from Lua through real frames, as a game runs it.
#include <gtest/gtest.h>

#include <string>

#include "LuaFrameSupport.h"
#include "core/Director.h"
#include "scene/ActionManager.h"
#include "scene/Node.h"

namespace ge::test {
namespace {

// How the check stops the action it runs in (`attack`, tag 5, on `enemy`).
struct WayOfStopping {
    const char* name;
    const char* code;
};

const WayOfStopping kWays[] = {
    {"stopAllActions", "enemy:stopAllActions()"},
    {"stopAction", "enemy:stopAction(attack)"},
    {"stopActionByTag", "enemy:stopActionByTag(5)"},
    {"stopAllActionsByTag", "enemy:stopAllActionsByTag(5)"},
    {"removeFromParent with clean-up", "enemy:removeFromParent()"},
};

// Each composite, built by a Lua expression from `check()` and `fire()`
// (each makes a new CallFunc), so that the check's stop comes in a frame in
// which the composite would go on to run `fire()` or the check again.
struct Composite {
    const char* name;
    const char* make;
};

constexpr float kShort = 0.001f;  // far shorter than a frame

const Composite kComposites[] = {
    {"Sequence", "ge.Sequence:create(ge.DelayTime:create(short), check(), fire())"},
    {"Sequence of a Sequence", "ge.Sequence:create(ge.Sequence:create(ge.DelayTime:create(short), check()), fire())"},
    {"Spawn", "ge.Spawn:create(ge.Sequence:create(ge.DelayTime:create(short), check()), "
              "ge.Sequence:create(ge.DelayTime:create(short), fire()))"},
    // The runs left fall due in the frame the check stops the first one.
    {"Repeat", "ge.Repeat:create(ge.Sequence:create(ge.DelayTime:create(short), check()), 3)"},
    {"Repeat of an instant action", "ge.Repeat:create(check(), 3)"},
    // The check ends a run; the next run starts with another check.
    {"RepeatForever", "ge.RepeatForever:create(ge.Sequence:create(check(), ge.DelayTime:create(short), check()))"},
    {"TargetedAction", "ge.Sequence:create(ge.TargetedAction:create(other, "
                       "ge.Sequence:create(ge.DelayTime:create(short), check())), fire())"},
    {"a Sequence in a TargetedAction",
     "ge.TargetedAction:create(other, ge.Sequence:create(ge.DelayTime:create(short), check(), fire()))"},
    {"Speed", "ge.Speed:create(ge.Sequence:create(ge.DelayTime:create(short), check(), fire()), 2)"},
    {"an eased Sequence", "ge.EaseSineIn:create(ge.Sequence:create(ge.DelayTime:create(short), check(), fire()))"},
    {"a Spawn in a Repeat",
     "ge.Repeat:create(ge.Spawn:create(ge.Sequence:create(ge.DelayTime:create(short), check()), "
     "ge.Sequence:create(ge.DelayTime:create(short), fire())), 2)"},
    {"an eased Repeat in a Sequence",
     "ge.Sequence:create(ge.EaseIn:create(ge.Repeat:create(ge.Sequence:create(ge.DelayTime:create(short), "
     "check()), 2), 2), fire())"},
};

class StoppedInStep : public LuaFrameTest {
protected:
    void SetUp() override {
        LuaFrameTest::SetUp();
        stage->runScene();
        frame();
        ok("director = ge.Director:getInstance()");
    }

    // Runs the composite on an enemy in the running scene. The check stops
    // it once `dead` is set, after the first frame (a check on the first
    // step of a run would otherwise stop it before anything follows);
    // `late` counts the calls of either function made once it was stopped.
    void runCase(const Composite& composite, const WayOfStopping& way) {
        ok("short = " + std::to_string(kShort));
        ok(std::string(R"(
            scene = director:getRunningScene()
            enemy = ge.Node:create()
            enemy:retain()
            other = ge.Node:create()
            scene:addChild(enemy)
            scene:addChild(other)
            dead, stopped, late, checks = false, false, 0, 0
            function check()
                return ge.CallFunc:create(function()
                    checks = checks + 1
                    if stopped then late = late + 1 return end
                    if dead then
                        stopped = true
                        )") + way.code + R"(
                    end
                end)
            end
            function fire()
                return ge.CallFunc:create(function() if stopped then late = late + 1 end end)
            end
            attack = )" + composite.make + R"(
            attack:setTag(5)
            enemy:runAction(attack)
        )");
        frame();
        ok("dead = true");
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_EQ(eval("stopped"), "true") << "the check never ran once armed (" << eval("checks") << " checks)";
        EXPECT_EQ(eval("late"), "0") << "calls made in a stopped action";
        EXPECT_EQ(eval("enemy:getNumberOfRunningActions()"), "0");
        ok("if enemy:getParent() then enemy:removeFromParent() end enemy:release()");
        ok("other:removeFromParent() attack = nil");
        frame();
    }
};

TEST_F(StoppedInStep, AStoppedCompositeRunsNothingMoreInThatFrame) {
    for (const Composite& composite : kComposites) {
        for (const WayOfStopping& way : kWays) {
            SCOPED_TRACE(std::string(composite.name) + " stopped by " + way.name);
            runCase(composite, way);
            if (HasFatalFailure()) return;
        }
    }
}

// The action stopped in its own step is whole again once the step is over:
// run again from the same script (in the same step, or a later frame), it
// plays through, and the actions of the node that keep running are not cut.
TEST_F(StoppedInStep, AnActionStoppedInItsStepRunsWholeWhenRunAgain) {
    ok(R"(
        scene = director:getRunningScene()
        enemy = ge.Node:create()
        scene:addChild(enemy)
        fired, rounds, again = 0, 0, true
        attack = ge.Sequence:create(ge.DelayTime:create(0.001), ge.CallFunc:create(function()
            rounds = rounds + 1
            if rounds == 1 then
                enemy:stopAction(attack)
                -- Run again from the same step: a new start for the same action.
                if again then enemy:runAction(attack) end
            end
        end), ge.CallFunc:create(function() fired = fired + 1 end))
        attack:retain()
        enemy:runAction(attack)
        -- Another action of the same node goes on through all this.
        moved = ge.MoveBy:create(0.2, {x = 12, y = 0})
        enemy:runAction(moved)
    )");
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(eval("rounds"), "2");
    EXPECT_EQ(eval("fired"), "1") << "the second run of the sequence plays through, the first fires nothing";
    EXPECT_EQ(eval("enemy:getPositionX()"), "12");
    EXPECT_EQ(eval("enemy:getNumberOfRunningActions()"), "0");
    // And in a later frame.
    ok("enemy:runAction(attack)");
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(eval("rounds"), "3");
    EXPECT_EQ(eval("fired"), "2");
    ok("attack:release() enemy:removeFromParent()");
}

}  // namespace
}  // namespace ge::test
