/*
 * Drives a Director's main loop by hand under a fake clock and checks the lifecycle calls, frame
 * counts and log lines that result. frame() moves the clock on and calls mainLoop once; journal
 * scenes append "label:event" to one shared list, which tests clear to look at a single step. The
 * first frame after a start or a resume is skipped, so tests that need a running scene call
 * frame() twice first. Scene changes wait for the next frame, and a test that ends the Director
 * fetches a new one through expectFreshDirector, because the old pointer is no longer usable.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EngineTest.h"
#include "TestSupport.h"
#include "actions/ActionInterval.h"
#include "scene/ActionManager.h"
#include "scene/EventDispatcher.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/MainThreadQueue.h"
#include "core/Ref.h"
#include "core/Scheduler.h"
#include "scene/Scene.h"

namespace {

using ge::Director;
using ge::Scene;

// A scene that journals its lifecycle and its draws.
class JournalScene : public Scene {
public:
    // The scene is autoreleased, so it goes at the next pool clear unless something has retained
    // it by then. The journal is set only after init(), so no hook that writes a note may run
    // during init().
    static JournalScene* create(const std::string& label, std::vector<std::string>* journal) {
        auto* scene = new JournalScene();
        scene->init();
        scene->label = label;
        scene->journal = journal;
        scene->autorelease();
        return scene;
    }
    void onEnter() override {
        // The hooks write their note before calling the base class, so the journal shows the order
        // in which they start. The base call is still needed for the scene to change state.
        note("enter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("enterDone");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        note("exitStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        note("exit");
        Scene::onExit();
    }
    void cleanup() override {
        note("cleanup");
        Scene::cleanup();
    }
    void draw(ge::Renderer*, const ge::Mat4&, uint32_t) override { note("draw"); }
    void note(const std::string& what) { journal->push_back(label + ":" + what); }

    std::string label;
    // Not owned. note() does not check it for null, so it must be set before any hook runs and
    // must outlive the scene.
    std::vector<std::string>* journal = nullptr;
};

// Counts its own destruction.
class Tracked : public ge::Ref {
public:
    explicit Tracked(int* deaths) : deaths(deaths) {}
    ~Tracked() override { ++*deaths; }
    // Points to a counter of the test, which must still exist when the object is destroyed.
    int* deaths;
};

class DirectorTest : public ge::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The clock reads the two members on every call, so a test can move time or make the clock
        // fail between frames. Returning false reports a failed reading.
        director->setFrameClock([this](int64_t* now) {
            *now = clock;
            return clockWorks;
        });
    }
    // After a purge the next getInstance makes a new, empty Director.
    void expectFreshDirector() {
        // The inherited pointer is replaced because the Director it named is gone; later frame()
        // calls then reach the new one.
        director = Director::getInstance();
        EXPECT_EQ(director->getRunningScene(), nullptr);
        EXPECT_EQ(director->getTotalFrames(), 0u);
    }
    // One main-loop call, 1/60 s after the previous one.
    void frame(int64_t microseconds = 16667) {
        // 16667 microseconds is 1/60 s rounded up by a third of a microsecond, well within the
        // 1e-5 s tolerance used for the delta time.
        clock += microseconds;
        director->mainLoop();
    }
    int64_t clock = 1000000;
    bool clockWorks = true;
    std::vector<std::string> journal;
};

TEST_F(DirectorTest, FirstFrameAfterStartIsSkippedButThePoolIsCleared) {
    JournalScene* scene = JournalScene::create("A", &journal);
    director->runWithScene(scene);
    int deaths = 0;
    (new Tracked(&deaths))->autorelease();

    frame();
    // The pool was cleared although the frame was skipped. The scene was in the same pool and
    // still runs in the next frame, so runWithScene must have retained it.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getTotalFrames(), 0u);
    EXPECT_TRUE(journal.empty());

    frame();
    EXPECT_EQ(director->getRunningScene(), scene);
    // Two main-loop calls but one counted frame: skipped frames do not count.
    EXPECT_EQ(director->getTotalFrames(), 1u);
    EXPECT_EQ(journal, (std::vector<std::string>{"A:enter", "A:enterDone", "A:draw"}));
    EXPECT_NEAR(director->getDeltaTime(), 1.0f / 60, 1e-5f);
}

TEST_F(DirectorTest, FramesWithoutElapsedTimeDoNothingButClearThePool) {
    director->runWithScene(JournalScene::create("A", &journal));
    frame();
    frame();
    journal.clear();

    int deaths = 0;
    (new Tracked(&deaths))->autorelease();
    // The clock stands still, so the elapsed time is 0.
    frame(0);
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(director->getTotalFrames(), 1u);

    // A failing clock skips the frame the same way.
    clockWorks = false;
    ge::test::LogCapture logs;
    // The clock member does move on here, so it is the failed reading, not a zero delta, that
    // skips the frame.
    frame();
    EXPECT_TRUE(logs.contains("error in gettimeofday"));
    EXPECT_TRUE(journal.empty());
}

TEST_F(DirectorTest, ReplaceSceneTwiceBeforeAFrame) {
    director->runWithScene(JournalScene::create("A", &journal));
    frame();
    frame();
    journal.clear();

    // Autoreleased objects live until the next frame's pool clear.
    JournalScene* b = JournalScene::create("B", &journal);
    JournalScene* c = JournalScene::create("C", &journal);

    director->replaceScene(b);
    EXPECT_TRUE(director->isSendCleanupToScene());
    director->replaceScene(c);
    // B was waiting as the next scene and never entered, so it gets cleanup alone, with no enter
    // or exit. This happens inside the second replaceScene, before any frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"B:cleanup"}));
    frame();
    EXPECT_EQ(director->getRunningScene(), c);
    EXPECT_EQ(journal, (std::vector<std::string>{"B:cleanup", "A:exitStart", "A:exit", "A:cleanup", "C:enter",
                                                 "C:enterDone", "C:draw"}));

    // The stack still holds one scene: popping it ends the Director.
    journal.clear();
    director->popScene();
    frame();
    // With the stack empty the Director shuts down, and the running scene leaves without the
    // exitStart that a replacement sends.
    EXPECT_EQ(journal, (std::vector<std::string>{"C:exit", "C:cleanup"}));
    expectFreshDirector();
}

TEST_F(DirectorTest, PushAndPopKeepTheSceneBelow) {
    JournalScene* a = JournalScene::create("A", &journal);
    director->pushScene(a);  // before any scene runs
    // runWithScene starts the animation by itself; a first scene that is pushed needs this call,
    // or the frames would be skipped.
    director->startAnimation();
    frame();
    frame();
    EXPECT_EQ(director->getRunningScene(), a);
    director->pushScene(JournalScene::create("B", &journal));
    // A push keeps the scene below for later, so A must not be cleaned up when it leaves the
    // screen.
    EXPECT_FALSE(director->isSendCleanupToScene());
    frame();
    journal.clear();

    director->popScene();
    frame();
    EXPECT_EQ(director->getRunningScene(), a);
    // B left the stack for good and is cleaned up. A was only covered, so it simply enters again.
    EXPECT_EQ(journal, (std::vector<std::string>{"B:exitStart", "B:exit", "B:cleanup", "A:enter", "A:enterDone",
                                                 "A:draw"}));
    // The scene that came back renders through its default camera again.
    EXPECT_EQ(a->getCameras().size(), 1u);
}

TEST_F(DirectorTest, PopToSceneStackLevel) {
    JournalScene* a = JournalScene::create("A", &journal);
    director->runWithScene(a);
    // All three scenes are stacked before the first frame, so C is the one that runs and B never
    // enters.
    director->pushScene(JournalScene::create("B", &journal));
    director->pushScene(JournalScene::create("C", &journal));
    frame();
    frame();
    EXPECT_EQ(director->getRunningScene()->getDescription(), "<Scene | tag = -1>");

    // The stack holds three scenes, so level 3 asks for nothing to be removed.
    director->popToSceneStackLevel(3);  // not below the stack size: nothing
    frame();
    journal.clear();
    director->popToRootScene();
    frame();
    EXPECT_EQ(director->getRunningScene(), a);
    // B never ran and gets only cleanup, while C, which was running, goes through its whole exit
    // first.
    EXPECT_EQ(journal, (std::vector<std::string>{"B:cleanup", "C:exitStart", "C:exit", "C:cleanup", "A:enter",
                                                 "A:enterDone", "A:draw"}));

    journal.clear();
    // Level 0 empties the stack, which ends the Director just as popping the last scene does.
    director->popToSceneStackLevel(0);
    frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"A:exit", "A:cleanup"}));
    expectFreshDirector();
}

TEST_F(DirectorTest, NullScenesAreRefusedAndNothingChanges) {
    ge::test::LogCapture logs;
    JournalScene* a = JournalScene::create("A", &journal);
    director->runWithScene(a);
    frame();
    frame();

    director->pushScene(nullptr);
    director->replaceScene(nullptr);
    director->runWithScene(nullptr);
    // One log line for each of the three refused calls.
    EXPECT_EQ(logs.lines().size(), 3u);
    frame();
    EXPECT_EQ(director->getRunningScene(), a);
    // Had the null push added an entry, this single pop would leave the stack non-empty and the
    // Director would live on.
    director->popScene();  // the stack still holds only A
    frame();
    expectFreshDirector();
}

TEST_F(DirectorTest, NullServicesAreRefusedAndFramesGoOn) {
    ge::test::LogCapture logs;
    ge::Scheduler* scheduler = director->getScheduler();
    ge::ActionManager* actions = director->getActionManager();
    ge::EventDispatcher* dispatcher = director->getEventDispatcher();
    director->setScheduler(nullptr);
    director->setActionManager(nullptr);
    director->setEventDispatcher(nullptr);
    EXPECT_EQ(director->getScheduler(), scheduler);
    EXPECT_EQ(director->getActionManager(), actions);
    EXPECT_EQ(director->getEventDispatcher(), dispatcher);
    EXPECT_TRUE(logs.contains("ge: Director::setScheduler: the scheduler is null"));
    EXPECT_TRUE(logs.contains("ge: Director::setActionManager: the action manager is null"));
    EXPECT_TRUE(logs.contains("ge: Director::setEventDispatcher: the event dispatcher is null"));
    // A second init is refused the same way: it would drop the services.
    EXPECT_FALSE(director->init());
    EXPECT_EQ(director->getScheduler(), scheduler);
    EXPECT_TRUE(logs.contains("ge: Director::init: the Director is already initialised; refused"));

    int updates = 0;
    struct Counter {
        int* count;
        void update(float) { ++*count; }
    } counter{&updates};
    scheduler->scheduleUpdate(&counter, 0, false);
    director->runWithScene(JournalScene::create("A", &journal));
    frame();
    frame();
    frame();
    // Three frames, of which the first is skipped, leave two updates.
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(journal.back(), "A:draw");
    // The scheduler knows the counter by its address, and the counter is a local variable, so it
    // must be taken out before the test returns.
    scheduler->unscheduleUpdate(&counter);
}

TEST_F(DirectorTest, IntervalsAndScalesOutsideTheirRangeAreRefused) {
    director->setAnimationInterval(1.0 / 30);
    director->setContentScaleFactor(2.0f);
    ge::test::LogCapture logs;
    // The smallest negative step and NaN are listed because a loose comparison could let them
    // through. After each refusal the last accepted value, 1/30, has to be still in place.
    for (double interval : {-1.0 / 60, -1e-9, double(NAN), double(INFINITY)}) {
        SCOPED_TRACE(interval);
        logs.clear();
        director->setAnimationInterval(interval);
        EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
        EXPECT_TRUE(logs.contains("ge: Director::setAnimationInterval: the interval")) << logs.lines().size();
    }
    // Zero is refused here, with either sign, although it is accepted as an interval further down.
    for (float scale : {0.0f, -0.0f, -2.0f, NAN, INFINITY}) {
        SCOPED_TRACE(scale);
        logs.clear();
        director->setContentScaleFactor(scale);
        EXPECT_EQ(director->getContentScaleFactor(), 2.0f);
        EXPECT_TRUE(logs.contains("ge: Director::setContentScaleFactor: the scale"));
    }
    // The edges that are taken: no wait between frames, the smallest scale.
    logs.clear();
    director->setAnimationInterval(0);
    EXPECT_EQ(director->getAnimationInterval(), 0);
    director->setContentScaleFactor(FLT_MIN);
    EXPECT_EQ(director->getContentScaleFactor(), FLT_MIN);
    // The prefix is common to both setters' messages, so one check covers both accepted values.
    EXPECT_FALSE(logs.contains("ge: Director::set"));
    director->setContentScaleFactor(1.0f);
}

TEST_F(DirectorTest, PauseTwiceThenResumeRestoresTheInterval) {
    director->setAnimationInterval(1.0 / 30);
    director->pause();
    director->pause();
    EXPECT_TRUE(director->isPaused());
    // While paused the interval is a quarter of a second. The second pause must not save that
    // value as the one to restore, or resume would bring back 0.25 instead of 1/30.
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.25);
    director->resume();
    EXPECT_FALSE(director->isPaused());
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
    // The next delta is forced to zero so that the time spent paused is not played as one long
    // step.
    EXPECT_TRUE(director->isNextDeltaTimeZero());
}

TEST_F(DirectorTest, PausedDirectorDrawsButRunsNoScheduler) {
    director->runWithScene(JournalScene::create("A", &journal));
    int updates = 0;
    struct Counter {
        int* count;
        void update(float) { ++*count; }
    } counter{&updates};
    director->getScheduler()->scheduleUpdate(&counter, 0, false);
    frame();
    frame();
    EXPECT_EQ(updates, 1);

    director->pause();
    frame();  // skipped: the clock restarted
    journal.clear();
    frame();
    EXPECT_EQ(updates, 1);
    // The scene is still drawn while paused, but the update count stays at 1.
    EXPECT_EQ(journal, (std::vector<std::string>{"A:draw"}));

    director->resume();
    frame();  // skipped again
    frame();
    EXPECT_EQ(updates, 2);
    director->getScheduler()->unscheduleUpdate(&counter);
}

TEST_F(DirectorTest, StoppedAnimationSkipsWholeFrames) {
    director->runWithScene(JournalScene::create("A", &journal));
    frame();
    frame();
    director->stopAnimation();
    journal.clear();
    int deaths = 0;
    (new Tracked(&deaths))->autorelease();
    frame();
    EXPECT_TRUE(journal.empty());
    // With the animation stopped the main loop does nothing at all, so autoreleased objects pile
    // up until it starts again.
    EXPECT_EQ(deaths, 0);  // no pool clear either
    director->startAnimation();
    // This is the first frame after a start: it is skipped, yet it clears the pool and frees the
    // object.
    frame();
    EXPECT_EQ(deaths, 1);
}

TEST_F(DirectorTest, NotificationNodeIsVisitedAfterTheScene) {
    director->runWithScene(JournalScene::create("A", &journal));
    JournalScene* overlay = JournalScene::create("overlay", &journal);
    director->setNotificationNode(overlay);
    frame();
    frame();
    EXPECT_EQ(journal.back(), "overlay:draw");
    // The journal's last two entries come from the second frame, the scene first and the node on
    // top of it.
    EXPECT_EQ(journal[journal.size() - 2], "A:draw");
    director->setNotificationNode(nullptr);
}

// A node outside every scene whose action still runs is held by the action
// manager, and holds the managers itself: ending the Director must drop the
// action so that both go (before, they kept each other alive).
TEST_F(DirectorTest, EndingFreesNodesThatOnlyTheirRunningActionsHeld) {
    struct CountedNode : ge::Node {
        int* deaths = nullptr;
        ~CountedNode() override { ++*deaths; }
    };
    int deaths = 0;
    auto* node = new CountedNode();
    ASSERT_TRUE(node->init());
    // Must be set before the node can be destroyed, because the destructor writes through it.
    node->deaths = &deaths;
    node->autorelease();
    node->runAction(ge::MoveBy::create(10.0f, ge::Vec2(1.0f, 1.0f)));
    // Drops the reference that autorelease had left. No frame has run, so the ten-second action is
    // still unfinished and keeps the node alive.
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(deaths, 0);  // its action holds it

    director->end();
    // end() leaves the work to the next main-loop call, which purges the Director and drops the
    // action along with its node.
    director->mainLoop();
    EXPECT_EQ(deaths, 1);
    expectFreshDirector();
}

// A worker the Director does not join (a web view's stopped load) hands its
// report back after the Director ended: the report, and the scheduler its
// queue holds, are let go of on the main thread when the next Director
// starts (before, the scheduler held the report that held it, for ever).
TEST_F(DirectorTest, WorkHandedBackAfterTheEndIsLetGoOfWhenTheNextDirectorStarts) {
    std::shared_ptr<ge::MainThreadQueue> queue = ge::MainThreadQueue::current();
    ASSERT_NE(queue, nullptr);
    auto report = std::make_shared<int>(0);
    // A weak pointer watches the report without keeping it alive, so the test can tell when the
    // last holder lets go.
    std::weak_ptr<int> reportKept = report;
    director->end();
    director->mainLoop();

    bool ran = false;
    // Both pointers are moved into the thread so that the test keeps no reference of its own. The
    // lambda is mutable because the queue is moved on once more inside it.
    std::thread worker([&, queue = std::move(queue), report = std::move(report)]() mutable {
        // The posted function holds its own copy of the report. The worker's copy dies with the
        // thread, so after the join the posted function is the last holder.
        ge::MainThreadQueue::postLast(std::move(queue), [&ran, report] { ran = true; });
    });
    worker.join();
    EXPECT_FALSE(reportKept.expired()) << "a worker let go of main-thread work";

    // Fetching the next Director is what releases the old queue, so the report must be alive
    // before this call and gone after it.
    expectFreshDirector();
    EXPECT_TRUE(reportKept.expired()) << "the ended Director's scheduler and its last report are still held";
    frame();
    EXPECT_FALSE(ran) << "work handed to an ended Director ran under the next one";
}

TEST_F(DirectorTest, ActionsRunBeforeEveryOtherUpdate) {
    std::vector<std::string> order;
    struct StepRecorder : ge::ActionInterval {
        std::vector<std::string>* order = nullptr;
        void update(float) override { order->push_back("action"); }
    };
    auto* action = new StepRecorder();
    action->initWithDuration(10);
    action->order = &order;
    action->autorelease();
    ge::Node* node = ge::Node::create();
    // The node belongs to no scene, so it is entered by hand; actions of a node that is not
    // running stay paused.
    node->onEnter();
    node->runAction(action);

    struct Early {
        std::vector<std::string>* order;
        void update(float) { order->push_back("early"); }
    } early{&order};
    // Lower priorities are updated first. Even at -1000 this target comes after the actions.
    director->getScheduler()->scheduleUpdate(&early, -1000, false);
    director->getScheduler()->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"action", "early"}));
    director->getScheduler()->unscheduleUpdate(&early);
    // The action and the early target both point to the local order list, so both must be out of
    // the scheduler's reach before it goes away.
    node->onExit();
    node->cleanup();
}

}  // namespace
