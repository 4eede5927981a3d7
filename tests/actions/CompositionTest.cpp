// Composition, wrappers and instant actions stepped frame by frame by the
// Director's action manager.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ActionFixture.h"
#include "TestSupport.h"
#include "actions/ActionEase.h"
#include "actions/ActionInstant.h"
#include "actions/ActionInterval.h"
#include "actions/ActionSpeedFollow.h"
#include "scene/ActionManager.h"

namespace {

using namespace ge;

// Runs sequences, spawns, repeats, wrappers and instant actions on nodes and checks the state left
// after chosen frames. A test usually takes an entered node from makeNode, gives it an action and
// calls frame to advance the manager; running then shows whether the action has been dropped. The
// first frame is mostly 0, because the first step only starts an action and time counts from the
// next one. Expected values build on the fixture's node: position (10, 20), rotation 30, opacity
// 200. Some tests call startWithTarget, step or update directly and leave the manager out.
class CompositionTest : public actiontest::ActionFixture {
protected:
    // A node that is running, so its actions are not paused.
    static Node* makeNode() {
        // The class name is required: an unqualified makeNode would find this function, which
        // hides the fixture's, and recurse without end.
        Node* node = ActionFixture::makeNode();
        node->onEnter();
        return node;
    }
    // One frame of the action manager.
    void frame(float dt) { director->getActionManager()->update(dt); }
    ssize_t running(Node* node) { return director->getActionManager()->getNumberOfRunningActionsInTarget(node); }
};

TEST_F(CompositionTest, SequenceOfMoveAndFadeEndsAtTheSumOnTheLastFrame) {
    Node* node = makeNode();
    // The parts last 1 + 0.5 + 0.5 = 2 s, and both moves are relative, so the node ends at (10 +
    // 30, 20 + 5) = (40, 25).
    node->runAction(Sequence::create(MoveBy::create(1, Vec2(30, 0)), MoveBy::create(0.5f, Vec2(0, 5)),
                                     FadeOut::create(0.5f), nullptr));
    frame(0.0f);  // the first step only starts the sequence
    // Seven quarters make 1.75 s, halfway through the fade, so the opacity is still above 0 and
    // the sequence is still running.
    for (int i = 0; i < 7; ++i) frame(0.25f);
    EXPECT_GT(node->getOpacity(), 0);
    EXPECT_EQ(running(node), 1);
    frame(0.25f);  // 2 s in
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_FLOAT_EQ(node->getPositionX(), 40.0f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 25.0f);
    EXPECT_EQ(running(node), 0);
}

TEST_F(CompositionTest, LongFrameCompletesTheSkippedFirstAction) {
    Node* node = makeNode();
    node->runAction(Sequence::create(MoveBy::create(1, Vec2(30, 0)), FadeOut::create(1), nullptr));
    frame(0.0f);
    // The move never gets a step of its own between its start and its end. The sequence has to
    // finish it before passing on to the fade, or x would stay at 10 instead of 40. The fade is
    // then half done, so 200 becomes 100.
    frame(1.5f);  // straight into the fade
    EXPECT_FLOAT_EQ(node->getPositionX(), 40.0f);
    EXPECT_EQ(node->getOpacity(), 100);
}

TEST_F(CompositionTest, SpawnLastsAsLongAsItsLongestAction) {
    Node* node = makeNode();
    // The move ends after 1 s while the rotation needs 2 s. At 1 s x is 20 and the rotation is 30
    // + 30 = 60; the spawn must stay alive until the longer action reaches 90.
    Spawn* spawn = Spawn::create(MoveBy::create(1, Vec2(10, 0)), RotateBy::create(2, 60), nullptr);
    EXPECT_FLOAT_EQ(spawn->getDuration(), 2.0f);
    node->runAction(spawn);
    frame(0.0f);
    frame(1.0f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 20.0f);
    EXPECT_FLOAT_EQ(node->getRotation(), 60.0f);
    frame(0.5f);
    EXPECT_EQ(running(node), 1);
    frame(0.5f);
    EXPECT_FLOAT_EQ(node->getRotation(), 90.0f);
    EXPECT_EQ(running(node), 0);
}

TEST_F(CompositionTest, RepeatRunsTheInnerActionFullyEachTime) {
    Node* node = makeNode();
    int runs = 0;
    // The callback comes after the move, so runs counts completed passes, not started ones.
    auto* once = Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)), CallFunc::create([&] { ++runs; }), nullptr);
    Repeat* repeat = Repeat::create(once, 3);
    EXPECT_FLOAT_EQ(repeat->getDuration(), 1.5f);
    node->runAction(repeat);
    frame(0.0f);
    // At 1.25 s two passes of 0.5 s are complete and the third is half done.
    for (int i = 0; i < 5; ++i) frame(0.25f);  // 1.25 s
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(running(node), 1);
    // The last pass and the repeat end on the same frame, and the callback of that pass must still
    // fire before the repeat is dropped.
    frame(0.25f);  // 1.5 s
    EXPECT_EQ(runs, 3);
    EXPECT_FLOAT_EQ(node->getPositionX(), 40.0f);
    EXPECT_EQ(running(node), 0);
}

TEST_F(CompositionTest, RepeatOfAnInstantActionRunsItOncePerCount) {
    Node* node = makeNode();
    int calls = 0;
    node->runAction(Repeat::create(CallFunc::create([&] { ++calls; }), 4));
    // There are more frames than calls, so the check for exactly 4 also rules out an extra call on
    // a later frame.
    for (int i = 0; i < 5; ++i) frame(0.1f);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(running(node), 0);
}

TEST_F(CompositionTest, RepeatForeverCarriesTimeIntoTheNextRun) {
    Node* node = makeNode();
    node->runAction(RepeatForever::create(MoveBy::create(0.5f, Vec2(10, 0))));
    frame(0.0f);
    frame(0.5f);
    // The time so far is 0.5 + 0.75 = 1.25 s, or 2.5 runs of 10, which gives 25 on top of the
    // start. If the time left over at the end of a run were dropped, the node would fall short of
    // 35.
    frame(0.75f);  // one and a half more runs
    EXPECT_NEAR(node->getPositionX(), 10.0f + 25.0f, 1e-4);
    frame(100.0f);  // a very long frame does not spin through 200 runs
    EXPECT_EQ(running(node), 1);
}

TEST_F(CompositionTest, SpeedTwoHalvesTheTime) {
    Node* node = makeNode();
    // At double speed the 2 s move takes 1 s of frame time, so 0.5 s covers half the distance: 10
    // + 10 = 20.
    node->runAction(Speed::create(MoveBy::create(2, Vec2(20, 0)), 2.0f));
    frame(0.0f);
    frame(0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 20.0f);
    frame(0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 30.0f);
    EXPECT_EQ(running(node), 0);
}

TEST_F(CompositionTest, ZeroAndNegativeDurationsNeverDivideByZero) {
    Node* node = makeNode();
    // Covers a zero length alone, inside each composition and under an ease, and also a repeat
    // count of 0 and a negative length. Each has to finish within the two short frames below.
    const std::vector<FiniteTimeAction*> actions = {
        MoveBy::create(0, Vec2(10, 0)),
        Sequence::create(MoveBy::create(0, Vec2(10, 0)), DelayTime::create(0), nullptr),
        Spawn::create(MoveBy::create(0, Vec2(10, 0)), FadeTo::create(0, 10), nullptr),
        Repeat::create(MoveBy::create(0, Vec2(10, 0)), 1),
        Repeat::create(DelayTime::create(1), 0),
        EaseSineInOut::create(MoveBy::create(0, Vec2(10, 0))),
        MoveBy::create(-1, Vec2(10, 0)),
    };
    for (FiniteTimeAction* action : actions) {
        ASSERT_NE(action, nullptr);
        // Progress is elapsed time divided by duration, so a duration above 0 is what keeps 0 / 0
        // out of update.
        EXPECT_GT(action->getDuration(), 0.0f);
        Node* target = makeNode();
        target->runAction(action);
        frame(0.0f);
        frame(1.0f / 60);
        EXPECT_EQ(running(target), 0);
        // A NaN or infinite progress would spread into the position and show up here.
        EXPECT_TRUE(std::isfinite(target->getPositionX()));
    }
    // Each move of 10 ends exactly there.
    Node* moved = makeNode();
    moved->runAction(MoveBy::create(0, Vec2(10, 0)));
    frame(0.0f);
    frame(1.0f / 60);
    EXPECT_FLOAT_EQ(moved->getPositionX(), 20.0f);
    (void)node;
}

TEST_F(CompositionTest, InstantActionsInsideCompositionsRunOnce) {
    Node* node = makeNode();
    int first = 0, last = 0, both = 0;
    node->runAction(Sequence::create(CallFunc::create([&] { ++first; }), DelayTime::create(1), nullptr));
    node->runAction(Sequence::create(DelayTime::create(1), CallFunc::create([&] { ++last; }), nullptr));
    // The spawn adds 2 to both and the one-element sequence below adds 1, hence the 3 expected at
    // the end.
    node->runAction(Spawn::create(CallFunc::create([&] { ++both; }), CallFunc::create([&] { ++both; }), nullptr));
    node->runAction(Sequence::create(CallFunc::create([&] { ++both; }), nullptr));
    // Ten frames make 2.25 s or more after the start, well past the 1 s delays, so a callback
    // fired a second time would be counted.
    for (int i = 0; i < 10; ++i) frame(0.25f);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(both, 3);
}

TEST_F(CompositionTest, InstantActionsChangeTheirTarget) {
    struct Case {
        std::string name;
        std::function<ActionInstant*()> make;
        // Puts the node into a state where the action has a visible effect; Show, for example,
        // would prove nothing on a node that is already visible.
        std::function<void(Node*)> prepare;
        std::function<bool(Node*)> done;
    };
    Node* parent = Node::create();
    const std::vector<Case> cases = {
        {"Show", [] { return Show::create(); }, [](Node* n) { n->setVisible(false); },
         [](Node* n) { return n->isVisible(); }},
        {"Hide", [] { return Hide::create(); }, [](Node*) {}, [](Node* n) { return !n->isVisible(); }},
        {"ToggleVisibility", [] { return ToggleVisibility::create(); }, [](Node*) {},
         [](Node* n) { return !n->isVisible(); }},
        {"Place", [] { return Place::create(Vec2(7, 8)); }, [](Node*) {},
         [](Node* n) { return n->getPosition() == Vec2(7, 8); }},
        {"RemoveSelf", [] { return RemoveSelf::create(); }, [&](Node* n) { parent->addChild(n); },
         [](Node* n) { return n->getParent() == nullptr; }},
        {"CallFuncN", [] { return CallFuncN::create([](Node* n) { n->setTag(42); }); }, [](Node*) {},
         [](Node* n) { return n->getTag() == 42; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second round runs a clone in place of the action, which shows that values such as
        // the position of Place and the callback of CallFuncN are carried over.
        for (bool cloned : {false, true}) {
            Node* node = makeNode();
            c.prepare(node);
            ActionInstant* action = c.make();
            if (cloned) action = action->clone();
            ASSERT_NE(action, nullptr);
            node->runAction(action);
            frame(0.0f);
            EXPECT_TRUE(c.done(node));
            EXPECT_EQ(running(node), 0);
        }
    }
    // Show and Hide undo each other.
    Node* node = makeNode();
    // The reverse of Hide shows the node, so the sequence hides it and then brings it back. Frames
    // of length 0 are enough, as instant actions need no time.
    node->runAction(Sequence::create(Hide::create(), Hide::create()->reverse(), nullptr));
    frame(0.0f);
    frame(0.0f);
    EXPECT_TRUE(node->isVisible());
}

TEST_F(CompositionTest, CallFuncRunsAMemberFunctionOfARetainedTarget) {
    struct Counter : Ref {
        int calls = 0;
        void bump() { ++calls; }
    };
    auto* counter = new Counter();
    // The cast is needed because C++ does not implicitly convert a pointer to a member of Counter
    // into one to a member of its base Ref.
    CallFunc* call = CallFunc::create(counter, static_cast<SEL_CallFunc>(&Counter::bump));
    // One reference belongs to this test from new, the other to the action, which keeps the target
    // alive until it is called.
    EXPECT_EQ(counter->getReferenceCount(), 2u);
    call->execute();
    call->clone()->execute();
    EXPECT_EQ(counter->calls, 2);
    // Gives up only the reference from new; the action still holds its own.
    counter->release();
}

TEST_F(CompositionTest, TargetedActionMovesItsOwnTarget) {
    Node* runner = makeNode();
    Node* other = makeNode();
    // The runner only lends its slot in the manager. The inner move acts on the other node, so the
    // runner stays at x = 10.
    runner->runAction(TargetedAction::create(other, MoveBy::create(1, Vec2(5, 0))));
    frame(0.0f);
    frame(1.0f);
    EXPECT_FLOAT_EQ(other->getPositionX(), 15.0f);
    EXPECT_FLOAT_EQ(runner->getPositionX(), 10.0f);
}

TEST_F(CompositionTest, FollowCentresTheNodeWithinTheBoundary) {
    Size window = director->getWinSize();
    Node* layer = makeNode();
    Node* hero = makeNode();
    layer->addChild(hero);
    hero->setPosition(Vec2(100, 100));
    Follow* free = Follow::create(hero);
    free->startWithTarget(layer);
    free->step(0);
    // The hero is a child of the layer, so shifting the layer by half the window minus the hero's
    // position puts the hero in the middle of the window.
    EXPECT_EQ(layer->getPosition(), Vec2(window.width / 2 - 100, window.height / 2 - 100));
    // Near the world's lower left corner the layer stops at the edge.
    hero->setPosition(Vec2(-50, -50));
    // The world is 1000 wider and 800 higher than the window, which limits the layer to x from
    // -1000 to 0 and y from -800 to 0. Centring a hero at (-50, -50) would need a positive offset,
    // so both axes stop at 0.
    Follow* bounded = Follow::create(hero, Rect(0, 0, window.width + 1000, window.height + 800));
    bounded->startWithTarget(layer);
    bounded->step(0);
    EXPECT_EQ(layer->getPosition(), Vec2(0, 0));
    // Only x passes its limit here and stops at -1000. The expected y is the unclamped one, which
    // holds as long as the window is at most 600 high.
    hero->setPosition(Vec2(window.width + 5000, 300));
    bounded->step(0);
    EXPECT_EQ(layer->getPosition(), Vec2(-1000, window.height / 2 - 300));
    EXPECT_TRUE(bounded->isBoundarySet());
    EXPECT_FALSE(free->isBoundarySet());
}

TEST_F(CompositionTest, FadeReverseReturnsToTheStartOpacityEvenAfterTheOriginalIsGone) {
    Node* node = makeNode();
    node->retain();
    FadeTo* back = nullptr;
    {
        FadeOut* out = FadeOut::create(1);
        // The reverse is made before the original has started, so the opacity to return to is not
        // known yet and has to reach it later.
        back = out->reverse();
        // Without this reference the clearing of the pool below would free the reverse along with
        // the original; the node is retained for the same reason.
        back->retain();
        out->startWithTarget(node);  // records 200
        out->update(1.0f);
        ge::PoolManager::getInstance()->getCurrentPool()->clear();  // the original's last owner goes
    }
    // The original is gone by now, so the 200 must come from something the reverse can still
    // reach, not from a plain pointer to the original.
    back->startWithTarget(node);
    back->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 200);
    back->release();
    node->release();
}

TEST_F(CompositionTest, BadInputGivesNullAndALogLine) {
    ge::test::LogCapture log;
    Vector<FiniteTimeAction*> empty;
    Vector<FiniteTimeAction*> withNull;
    withNull.pushBack(DelayTime::create(1));
    struct Case {
        std::string name;
        // Returning the common base Ref lets factories of unrelated action types share one table.
        std::function<Ref*()> make;
    };
    // In the variadic row the first null already ends the argument list, so the sequence gets no
    // actions at all.
    const std::vector<Case> cases = {
        {"empty sequence", [&] { return Sequence::create(empty); }},
        {"empty variadic sequence", [] { return Sequence::create(nullptr, nullptr); }},
        {"sequence pair with null", [] { return Sequence::createWithTwoActions(DelayTime::create(1), nullptr); }},
        {"empty spawn", [&] { return Spawn::create(empty); }},
        {"spawn pair with null", [] { return Spawn::createWithTwoActions(nullptr, DelayTime::create(1)); }},
        {"repeat of null", [] { return Repeat::create(nullptr, 2); }},
        {"repeat forever of null", [] { return RepeatForever::create(nullptr); }},
        {"speed of null", [] { return Speed::create(nullptr, 2); }},
        {"reverse time of null", [] { return ReverseTime::create(nullptr); }},
        {"targeted null", [] { return TargetedAction::create(Node::create(), nullptr); }},
        {"ease of null", [] { return EaseSineIn::create(nullptr); }},
        {"rate ease of null", [] { return EaseIn::create(nullptr, 2); }},
        {"elastic of null", [] { return EaseElasticOut::create(nullptr); }},
        {"bezier ease of null", [] { return EaseBezierAction::create(nullptr); }},
        {"follow nothing", [] { return Follow::create(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing per row keeps a line logged by an earlier row from satisfying the check below.
        log.clear();
        EXPECT_EQ(c.make(), nullptr);
        EXPECT_FALSE(log.lines().empty());
    }
    // Actions with a list holding a real action still build.
    EXPECT_NE(Sequence::create(withNull), nullptr);
}

TEST_F(CompositionTest, ActionsWithoutATargetDoNothing) {
    const std::vector<ActionInterval*> actions = {
        MoveBy::create(1, Vec2(1, 1)), JumpBy::create(1, Vec2(1, 1), 1, 1), ScaleTo::create(1, 2),
        RotateTo::create(1, 2), FadeIn::create(1), TintTo::create(1, 1, 2, 3), Blink::create(1, 2),
        ResizeTo::create(1, Size(1, 1)), SkewBy::create(1, 1, 1)};
    // There is nothing to compare: the test passes when starting, stepping to the middle and
    // stopping all get by without a node to read or write.
    for (ActionInterval* action : actions) {
        action->startWithTarget(nullptr);
        action->step(0);
        action->step(0.5f);
        action->stop();
    }
}

// A callback that starts a CallFunc on a new node each time (a target the
// walk has not reached yet) is bounded too: the update ends past the bound,
// and the chain goes on in the next update.
TEST_F(CompositionTest, AChainOfInstantActionsOverNewTargetsEndsTheUpdate) {
    auto* manager = Director::getInstance()->getActionManager();
    test::LogCapture log;
    Vector<Node*> nodes;
    // The function captures itself by reference so that each callback can queue the next one. It
    // and the captured locals must therefore outlive every queued action.
    std::function<void()> again = [&] {
        Node* next = Node::create();
        nodes.pushBack(next);
        // Passing false adds the action unpaused, although the new node has not been entered.
        manager->addAction(CallFunc::create(again), next, false);
    };
    nodes.pushBack(makeNode());
    manager->addAction(CallFunc::create(again), nodes.back(), false);
    manager->update(1.0f / 60);
    const auto bound = static_cast<ssize_t>(ActionManager::kMaxStartedStepsPerUpdate);
    // The first node, the bound's worth of nodes whose CallFunc ran, and the
    // one whose CallFunc waits.
    EXPECT_EQ(nodes.size(), bound + 2);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(nodes.back()), 1);
    manager->update(1.0f / 60);
    // The waiting CallFunc runs first and adds one node, then the bound's worth of started ones
    // add one each: (bound + 2) + (bound + 1).
    EXPECT_EQ(nodes.size(), 2 * bound + 3);
    EXPECT_TRUE(log.contains("ge: ActionManager::update: more than 4096 actions started and stepped in one update; "
                             "the rest wait for the next one"));
    // One CallFunc is still queued and refers to locals of this test, so it must go before they
    // do.
    manager->removeAllActions();
}

}  // namespace
