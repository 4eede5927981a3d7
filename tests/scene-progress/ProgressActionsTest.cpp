// The actions that drive a progress timer: values over time, clones,
// reverses, and targets that are no timer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EngineTest.h"
#include "TestSupport.h"
#include "scene/ActionManager.h"
#include "actions/ActionProgressTimer.h"
#include "core/Director.h"
#include "scene/ProgressTimer.h"

namespace ge::test {
namespace {

class ProgressActionsTest : public GLTest {
protected:
    // No sprite is needed to hold a percentage.
    static ProgressTimer* timerAt(float percentage) {
        ProgressTimer* timer = ProgressTimer::create(nullptr);
        timer->setPercentage(percentage);
        return timer;
    }
};

// One action and the percentages it must show at progress 0, 0.5 and 1, on a timer that first
// shows `start`. `make` is a function because each run needs a fresh action.
struct Row {
    std::string name;
    std::function<ActionInterval*()> make;
    float start, at0, atHalf, at1;
    bool reversible;
};

// ProgressTo sets out from the timer's own value: 20 to 80 is 50 halfway. The limit applies to
// each value and not to the goal: halfway to 300 is 150, shown as 100. ProgressFromTo ignores the
// timer's 70 and begins at 10.
std::vector<Row> rows() {
    return {
        {"ProgressTo", [] { return ProgressTo::create(2, 80); }, 20, 20, 50, 80, false},
        {"ProgressTo beyond 100 stops at 100", [] { return ProgressTo::create(1, 300); }, 0, 0, 100, 100, false},
        {"ProgressFromTo", [] { return ProgressFromTo::create(1, 10, 30); }, 70, 10, 20, 30, true},
        {"ProgressFromTo down", [] { return ProgressFromTo::create(1, 100, 0); }, 0, 100, 50, 0, true},
    };
}

TEST_F(ProgressActionsTest, PercentagesOverTimeClonesAndReverses) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        for (bool cloned : {false, true}) {
            ActionInterval* original = row.make();
            ActionInterval* action = cloned ? original->clone() : original;
            ASSERT_NE(action, nullptr);
            ProgressTimer* timer = timerAt(row.start);
            action->startWithTarget(timer);
            // update takes the share of the way from 0 to 1, not seconds, so the durations in the
            // table do not matter here.
            action->update(0);
            EXPECT_FLOAT_EQ(timer->getPercentage(), row.at0);
            action->update(0.5f);
            EXPECT_FLOAT_EQ(timer->getPercentage(), row.atHalf);
            action->update(1);
            EXPECT_FLOAT_EQ(timer->getPercentage(), row.at1);
            action->stop();
            if (cloned) {
                // Running the clone must not give the original a target.
                EXPECT_EQ(original->getTarget(), nullptr);
            }
        }
        ActionInterval* back = row.make()->reverse();
        if (!row.reversible) {
            // ProgressTo knows only its goal and has no start value to return to, so it offers no
            // reverse.
            EXPECT_EQ(back, nullptr);
            continue;
        }
        ASSERT_NE(back, nullptr);
        ProgressTimer* timer = timerAt(row.at1);
        back->startWithTarget(timer);
        back->update(1);
        EXPECT_FLOAT_EQ(timer->getPercentage(), row.at0);
    }
}

TEST_F(ProgressActionsTest, RunByTheActionManager) {
    ProgressTimer* timer = timerAt(0);
    // A node that has not been entered keeps its actions paused, so the manager's updates would
    // change nothing.
    timer->onEnter();
    timer->runAction(ProgressTo::create(1, 100));
    ActionManager* manager = Director::getInstance()->getActionManager();
    // The tick of zero starts the action without using up time; the next two add 0.5 of its 1
    // second, which gives 50.
    for (float dt : {0.0f, 0.25f, 0.25f}) manager->update(dt);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 50);
    // The total is now 1.25 seconds. The surplus does not push the value past 100, and the
    // finished action is removed.
    for (float dt : {0.25f, 0.5f}) manager->update(dt);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 100);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(timer), 0);
    timer->onExit();
}

TEST_F(ProgressActionsTest, OtherTargetsAreLeftAlone) {
    LogCapture log;
    Node* node = Node::create();
    for (ActionInterval* action : {static_cast<ActionInterval*>(ProgressTo::create(1, 50)),
                                   static_cast<ActionInterval*>(ProgressFromTo::create(1, 0, 50))}) {
        // Clearing the log inside the loop makes each action write its own complaint about the
        // wrong target.
        log.clear();
        action->startWithTarget(node);
        action->update(0.5f);
        EXPECT_FALSE(log.lines().empty());
        action->startWithTarget(nullptr);
        action->update(0.5f);
    }
    // A zero duration never divides by zero.
    ProgressTimer* timer = timerAt(0);
    ProgressFromTo* instant = ProgressFromTo::create(0, 0, 40);
    instant->startWithTarget(timer);
    // With no duration the action goes straight to its end value, 40, and later steps keep it
    // there.
    instant->step(0);
    instant->step(0.016f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 40);
}

}  // namespace
}  // namespace ge::test
