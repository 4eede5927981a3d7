/*
 * Checks how interval and instant actions turn elapsed time into progress values, and how
 * ActionManager keeps, steps, pauses and drops actions per target node. Probe and Instant append
 * every progress value they receive to a vector, which a test compares with a sequence worked out
 * by hand. Most tests create their own ActionManager and call update themselves, so the time steps
 * are exact and no clock is involved. The last test goes through Node and the director's manager
 * instead, where entering and leaving the node decides whether time passes for its actions.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "TestSupport.h"
#include "actions/ActionInstant.h"
#include "actions/ActionInterval.h"
#include "scene/ActionManager.h"
#include "scene/Node.h"

namespace {

using ge::ActionManager;
using ge::Node;

class ActionTest : public scenetest::SceneTest {};

// An interval action that records the progress it is given and can run a
// hook during its update.
class Probe : public ge::ActionInterval {
public:
    // The duration goes through initWithDuration, which raises 0 to FLT_EPSILON. The probe is
    // autoreleased, so tests never release it themselves.
    static Probe* create(float duration, int tag = ge::Action::INVALID_TAG) {
        auto* probe = new Probe();
        probe->initWithDuration(duration);
        probe->setTag(tag);
        probe->autorelease();
        return probe;
    }
    void update(float time) override {
        // The value is stored before the hook runs, so a hook that removes this very action still
        // leaves the step on record.
        progress.push_back(time);
        if (hook) hook();
    }
    void stop() override {
        // The base stop must still run, because that is what clears the target.
        ++stops;
        ActionInterval::stop();
    }
    std::vector<float> progress;
    std::function<void()> hook;
    int stops = 0;
};

class Instant : public ge::ActionInstant {
public:
    void update(float time) override { progress.push_back(time); }
    std::vector<float> progress;
};

TEST_F(ActionTest, IntervalProgressStartsAtZeroAndClamps) {
    Probe* probe = Probe::create(1.0f);
    Node* node = Node::create();
    probe->startWithTarget(node);
    EXPECT_EQ(probe->getTarget(), node);
    EXPECT_EQ(probe->getOriginalTarget(), node);
    // The first step counts as time 0 whatever its dt, so 0.5 yields 0. After that the time adds
    // up: 0.25, then 0.75, then 1.25, which is clamped to 1.
    for (float dt : {0.5f, 0.25f, 0.5f, 0.5f}) probe->step(dt);
    EXPECT_EQ(probe->progress, (std::vector<float>{0.0f, 0.25f, 0.75f, 1.0f}));
    EXPECT_TRUE(probe->isDone());
    probe->stop();
    EXPECT_EQ(probe->getTarget(), nullptr);
    // Only the current target is cleared by stop; the original one stays readable afterwards.
    EXPECT_EQ(probe->getOriginalTarget(), node);

    Probe* instantaneous = Probe::create(0.0f);
    EXPECT_FLOAT_EQ(instantaneous->getDuration(), FLT_EPSILON);
    EXPECT_FLOAT_EQ(instantaneous->getAmplitudeRate(), 0.0f);
    // With a stored duration of 0 the progress must still be a usable number: 0 on the first step
    // and 1 on the second, not the result of a division by zero.
    instantaneous->setDuration(0.0f);  // a direct write keeps 0
    instantaneous->startWithTarget(node);
    instantaneous->step(0.1f);
    instantaneous->step(0.1f);
    EXPECT_EQ(instantaneous->progress, (std::vector<float>{0.0f, 1.0f}));

    // Lives on the stack with no target and no manager. A single step jumps straight to progress
    // 1, whatever its dt, and the action is then done.
    Instant instant;
    instant.step(0.3f);
    EXPECT_EQ(instant.progress, (std::vector<float>{1.0f}));
    EXPECT_TRUE(instant.isDone());
    EXPECT_EQ(instant.clone(), nullptr);
    EXPECT_EQ(instant.reverse(), nullptr);
}

TEST_F(ActionTest, ManagerStepsAndRemovesFinishedActions) {
    ActionManager* manager = new ActionManager();
    Node* node = Node::create();
    Probe* probe = Probe::create(0.2f);
    manager->addAction(probe, node, false);
    EXPECT_EQ(probe->getTarget(), node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    // Taken after addAction, so the count already includes the manager's own reference to the
    // node. That is why one less is expected at the end.
    unsigned int nodeRefs = node->getReferenceCount();

    // The first update only starts the clock at 0. The second gives 0.1 / 0.2 = 0.5 and the third
    // 0.2 / 0.2 = 1, so a 0.2 second action needs three updates of 0.1 to finish.
    manager->update(0.1f);
    manager->update(0.1f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    manager->update(0.1f);
    EXPECT_EQ(probe->progress, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(probe->stops, 1);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    // The target's entry went away with its last action.
    EXPECT_EQ(node->getReferenceCount(), nodeRefs - 1);
    manager->release();
}

TEST_F(ActionTest, TagsPausingAndTargetsWithoutEntries) {
    ActionManager* manager = new ActionManager();
    Node* node = Node::create();
    Node* stranger = Node::create();
    Probe* a = Probe::create(1, 7);
    Probe* b = Probe::create(1, 7);
    Probe* c = Probe::create(1, 8);
    manager->addAction(a, node, true);
    manager->addAction(b, node, false);  // the entry keeps its first paused flag
    manager->addAction(c, node, false);
    EXPECT_EQ(manager->getActionByTag(7, node), a);
    EXPECT_EQ(manager->getActionByTag(9, node), nullptr);

    manager->update(0.1f);
    EXPECT_TRUE(a->progress.empty());
    manager->resumeTarget(node);
    manager->update(0.1f);
    EXPECT_EQ(a->progress.size(), 1u);

    // Removes just the first match: a goes, and b with the same tag is found next.
    manager->removeActionByTag(7, node);
    EXPECT_EQ(manager->getActionByTag(7, node), b);
    manager->addAction(Probe::create(1, 7), node, false);
    // Takes out both remaining actions with tag 7, b and the one just added, so that only c is
    // left.
    manager->removeAllActionsByTag(7, node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);

    // Nothing happens for targets without an entry, or for nulls.
    ge::test::LogCapture logs;
    manager->pauseTarget(stranger);
    manager->resumeTarget(stranger);
    manager->removeAllActionsFromTarget(stranger);
    manager->removeAllActionsFromTarget(nullptr);
    manager->removeActionByTag(7, stranger);
    manager->removeAction(nullptr);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(stranger), 0);
    EXPECT_EQ(manager->getActionByTag(8, nullptr), nullptr);
    EXPECT_TRUE(logs.lines().empty());
    // Each of these three calls is refused with one log line and leaves the count at 1.
    manager->addAction(nullptr, node, false);
    manager->addAction(Probe::create(1), nullptr, false);
    manager->addAction(c, node, false);  // already running
    EXPECT_EQ(logs.lines().size(), 3u);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);

    // Returns the targets it paused, not their actions, so the one entry is node. The list is what
    // resumeTargets needs to wake the same targets again. Until then c stays at the single step it
    // got after resumeTarget.
    ge::Vector<Node*> paused = manager->pauseAllRunningActions();
    EXPECT_EQ(paused.size(), 1u);
    manager->update(0.1f);
    EXPECT_EQ(c->progress.size(), 1u);
    manager->resumeTargets(paused);
    manager->update(0.1f);
    EXPECT_EQ(c->progress.size(), 2u);
    manager->release();
}

TEST_F(ActionTest, ActionsMayRemoveActionsWhileBeingStepped) {
    ActionManager* manager = new ActionManager();
    Node* node = Node::create();
    Node* other = Node::create();
    Probe* selfRemoving = Probe::create(1);
    Probe* sibling = Probe::create(1);
    Probe* otherTargets = Probe::create(1);
    manager->addAction(selfRemoving, node, false);
    manager->addAction(sibling, node, false);
    manager->addAction(otherTargets, other, false);

    // The hook runs inside the manager's update, so the list of node's actions shrinks while it is
    // being walked.
    selfRemoving->hook = [&] { manager->removeAction(selfRemoving); };
    manager->update(0.1f);
    EXPECT_EQ(selfRemoving->progress.size(), 1u);
    EXPECT_EQ(sibling->progress.size(), 1u);  // the removal did not skip it
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);

    // Clearing every target from inside a step.
    sibling->hook = [&] { manager->removeAllActions(); };
    manager->update(0.1f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(other), 0);
    // Its one step comes from the first update. The second update cleared its entry before
    // reaching it, so no further step may follow.
    EXPECT_EQ(otherTargets->progress.size(), 1u);

    // An action added during an update is stepped from then on.
    Probe* late = Probe::create(1);
    Probe* adder = Probe::create(1);
    bool added = false;
    // The hook runs on every step of adder. Without the flag the second update would add late
    // again while it is already running.
    adder->hook = [&] {
        if (added) return;
        added = true;
        manager->addAction(late, other, false);
    };
    manager->addAction(adder, node, false);
    manager->update(0.1f);
    manager->update(0.1f);
    // Whether late gets its first step in the update that added it depends on the order of the
    // targets, so two updates are run and only a minimum is checked.
    EXPECT_GE(late->progress.size(), 1u);
    manager->release();
}

TEST_F(ActionTest, ManagerKeepsItsTargetAlive) {
    ActionManager* manager = new ActionManager();
    // Made with new and not autoreleased, so the test holds exactly one reference and the hook can
    // drop it in the middle of a step. From then on the pointer is valid only through the
    // manager's reference.
    Node* node = new Node();
    Probe* probe = Probe::create(1);
    probe->hook = [&] { node->release(); };  // drops the last outside reference
    manager->addAction(probe, node, false);
    manager->update(0.1f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    // Another step with the hook in place would release the node again and use up the manager's
    // reference.
    probe->hook = nullptr;
    manager->removeAllActionsFromTarget(node);  // frees the node
    manager->release();
}

TEST_F(ActionTest, NodeForwardsToItsActionManager) {
    Node* node = Node::create();
    Probe* probe = Probe::create(1, 3);
    EXPECT_EQ(node->runAction(probe), probe);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    EXPECT_EQ(node->getActionByTag(3), probe);

    // Not running: the action waits for onEnter.
    director->getActionManager()->update(0.1f);
    EXPECT_TRUE(probe->progress.empty());
    // Called by hand, since the node is in no scene. Entering resumes the waiting action, and
    // onExit pauses it again, so its progress stays at one entry.
    node->onEnter();
    director->getActionManager()->update(0.1f);
    EXPECT_EQ(probe->progress.size(), 1u);
    node->onExit();
    director->getActionManager()->update(0.1f);
    EXPECT_EQ(probe->progress.size(), 1u);

    node->stopActionByTag(3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    node->runAction(Probe::create(1, 4));
    node->runAction(Probe::create(1, 4));
    node->stopAllActionsByTag(4);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    node->runAction(Probe::create(1));
    node->cleanup();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);

    // Moving to another manager stops the actions on the old one.
    node->runAction(Probe::create(1));
    ActionManager* other = new ActionManager();
    node->setActionManager(other);
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(node), 0);
    // The node goes back to the director's manager before the test gives up its reference to the
    // other one.
    node->setActionManager(director->getActionManager());
    other->release();
}

}  // namespace
