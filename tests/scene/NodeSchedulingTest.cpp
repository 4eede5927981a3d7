/*
 * Drives the scheduler by hand in steps of 0.1 to check when a node's updates, timed selectors and
 * script handlers fire. A counting node and a recording script engine note what reaches them, and
 * the tests compare those notes after each change. Callbacks may be registered before a node
 * enters, but they are held back until onEnter() and pause again at onExit().
 */
#include <gtest/gtest.h>

#include <vector>

#include "SceneFixture.h"
#include "core/Scheduler.h"
#include "core/ScriptEngine.h"
#include "scene/Node.h"

namespace {

using ge::Node;

class NodeSchedulingTest : public scenetest::SceneTest {
protected:
    ge::Scheduler* scheduler() { return director->getScheduler(); }
};

class CountingNode : public Node {
public:
    static CountingNode* create() {
        auto* node = new CountingNode();
        node->autorelease();
        return node;
    }
    void update(float dt) override {
        ++updates;
        Node::update(dt);
    }
    // Scheduled through a pointer to member cast to ge::SEL_SCHEDULE, which is valid only while
    // the target really is a CountingNode.
    void tick(float dt) { ticks.push_back(dt); }
    int updates = 0;
    std::vector<float> ticks;
};

// Records what the engine sends to the script engine.
class RecordingScriptEngine : public ge::ScriptEngineProtocol {
public:
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(ge::ScriptEvent* event) override {
        // event->data is read as SchedulerScriptData for this event type alone; other events are
        // ignored.
        if (event->type == ge::kScheduleEvent) {
            scheduled.push_back(static_cast<ge::SchedulerScriptData*>(event->data)->handler);
        }
        return 0;
    }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(int, const char*) override { return false; }
    void removeScriptHandler(int handler) override { removed.push_back(handler); }

    std::vector<int> scheduled;
    std::vector<int> removed;
};

TEST_F(NodeSchedulingTest, UpdatesWaitUntilTheNodeRuns) {
    CountingNode* node = CountingNode::create();
    node->scheduleUpdate();
    scheduler()->update(0.1f);
    EXPECT_EQ(node->updates, 0);
    node->onEnter();
    scheduler()->update(0.1f);
    EXPECT_EQ(node->updates, 1);
    node->onExit();
    scheduler()->update(0.1f);
    EXPECT_EQ(node->updates, 1);
    // Entering again would resume the updates, so a count that stays at 1 shows that
    // unscheduleUpdate() took effect.
    node->onEnter();
    node->unscheduleUpdate();
    scheduler()->update(0.1f);
    EXPECT_EQ(node->updates, 1);
    node->onExit();
}

TEST_F(NodeSchedulingTest, SelectorsRunOnTheirInterval) {
    CountingNode* node = CountingNode::create();
    node->onEnter();
    node->schedule(static_cast<ge::SEL_SCHEDULE>(&CountingNode::tick), 0.25f);
    // Four steps add up to 0.4, past one interval of 0.25 but short of two, so one tick is due.
    for (int i = 0; i < 4; ++i) scheduler()->update(0.1f);
    EXPECT_EQ(node->ticks.size(), 1u);
    node->unschedule(static_cast<ge::SEL_SCHEDULE>(&CountingNode::tick));
    for (int i = 0; i < 4; ++i) scheduler()->update(0.1f);
    EXPECT_EQ(node->ticks.size(), 1u);

    node->scheduleOnce(static_cast<ge::SEL_SCHEDULE>(&CountingNode::tick), 0.15f);
    // The 0.5 in total would hold three delays of 0.15, yet scheduleOnce() adds a single tick and
    // the count goes from 1 to 2.
    for (int i = 0; i < 5; ++i) scheduler()->update(0.1f);
    EXPECT_EQ(node->ticks.size(), 2u);
    node->cleanup();
    node->onExit();
}

TEST_F(NodeSchedulingTest, ScriptUpdateHandlerIsReplacedAndForgotten) {
    auto* engine = new RecordingScriptEngine();
    ge::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    {
        Node* node = Node::create();
        node->onEnter();
        node->scheduleUpdateWithPriorityLua(11, 0);
        // The second handler replaces the first: 11 is handed back to the script engine at once,
        // and the next step reports 12 alone.
        node->scheduleUpdateWithPriorityLua(12, 0);
        EXPECT_EQ(engine->removed, (std::vector<int>{11}));
        scheduler()->update(0.1f);
        EXPECT_EQ(engine->scheduled, (std::vector<int>{12}));
        EXPECT_EQ(node->getUpdateScriptHandler(), 12);
        node->unscheduleUpdate();
        EXPECT_EQ(engine->removed, (std::vector<int>{11, 12}));
        EXPECT_EQ(node->getUpdateScriptHandler(), 0);
        node->onExit();
    }
    ge::ScriptEngineManager::getInstance()->removeScriptEngine();
}

TEST_F(NodeSchedulingTest, FreedNodeLeavesNoCallbackBehind) {
    CountingNode* node = new CountingNode();
    node->onEnter();
    node->scheduleUpdate();
    node->schedule(static_cast<ge::SEL_SCHEDULE>(&CountingNode::tick), 0.0f);
    node->onExit();
    // Entering again resumes both callbacks, so they are live, not paused, when the node is freed.
    node->onEnter();
    node->release();  // freed without cleanup
    scheduler()->update(0.1f);  // must not call into the freed node
    SUCCEED();
}

}  // namespace
