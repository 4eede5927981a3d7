/*
 * Checks which touch listeners hear of a touch, in which phases and in what order. Each test
 * registers listeners that write to a shared journal, reports fingers through a test view, and
 * compares the journal, which take() empties between steps. Reports are dispatched before the
 * view's call returns, so no frame has to run in between. Covered are claiming, swallowing,
 * removal during a callback, stopped propagation and the current target.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventsFixture.h"
#include "TestSupport.h"
#include "scene/EventListenerTouch.h"
#include "core/Touch.h"

namespace {

using eventstest::EventsTest;
using ge::test::FakeGLView;
using ge::Event;
using ge::EventListenerTouchAllAtOnce;
using ge::EventListenerTouchOneByOne;
using ge::Touch;
using Calls = std::vector<std::string>;

// Touch listeners at fixed priorities that journal "label:phase:touch id".
class TouchDispatchTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        view = FakeGLView::create(100, 100);
        view->retain();  // frames clear the pool
    }
    void TearDown() override {
        // Given up before the engine reset in the base class.
        view->release();
        EventsTest::TearDown();
    }
    // `claims` is what onTouchBegan returns, and `swallows` matters only for a claimed touch. The
    // callbacks copy label and claims because they outlive this call. The listener is returned so
    // that a test can swap a callback later.
    EventListenerTouchOneByOne* oneByOne(const std::string& label, int priority, bool claims, bool swallows) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallows);
        listener->onTouchBegan = [this, label, claims](Touch* touch, Event*) {
            note(label, "began", touch);
            return claims;
        };
        listener->onTouchMoved = [this, label](Touch* touch, Event*) { note(label, "moved", touch); };
        listener->onTouchEnded = [this, label](Touch* touch, Event*) { note(label, "ended", touch); };
        listener->onTouchCancelled = [this, label](Touch* touch, Event*) { note(label, "cancelled", touch); };
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }
    EventListenerTouchAllAtOnce* allAtOnce(const std::string& label, int priority) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        // Builds one callback per phase. Keeping the bare phase pointer works because the callers
        // pass string literals.
        auto record = [this, label](const char* phase) {
            return [this, label, phase](const std::vector<Touch*>& touches, Event*) {
                std::string ids;
                // Ids are joined without a separator: touches 1 and 2 in one event read "12".
                for (Touch* touch : touches) ids += std::to_string(touch->getId());
                journal.push_back(label + ":" + phase + ":" + ids);
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        listener->onTouchesCancelled = record("cancelled");
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }
    void note(const std::string& label, const char* phase, Touch* touch) {
        journal.push_back(label + ":" + phase + ":" + std::to_string(touch->getId()));
    }
    Calls take() {
        Calls calls;
        // The swap leaves the journal empty, so each check sees only the calls since the one
        // before.
        calls.swap(journal);
        return calls;
    }

    FakeGLView* view = nullptr;
    Calls journal;
};

TEST_F(TouchDispatchTest, SwallowedTouchIsMissingFromTheAllAtOnceSet) {
    // Lower priorities run first: "top" at -2, "low" at -1, then "all" at 1.
    auto* swallower = oneByOne("top", -2, true, true);
    oneByOne("low", -1, true, false);
    allAtOnce("all", 1);

    // Touch 0 is claimed and swallowed by "top": "low" and "all" never see it.
    view->begin({10}, {1}, {1});
    EXPECT_EQ(take(), (Calls{"top:began:0"}));

    // New touches pass "top" and are claimed, not swallowed, by "low".
    swallower->onTouchBegan = [this](Touch* touch, Event*) {
        note("top", "began", touch);
        return false;
    };
    // Fingers 11 and 12 become touches 1 and 2. Each touch passes through the one-by-one listeners
    // before the next one starts, and the all-at-once listener gets the whole set at the end.
    view->begin({11, 12}, {2, 3}, {2, 3});
    EXPECT_EQ(take(), (Calls{"top:began:1", "low:began:1", "top:began:2", "low:began:2", "all:began:12"}));

    // "top" still owns touch 0 from its first begin; swapping the callback did not undo the claim.
    // Touch 0 is swallowed in this phase as well, so "all" is told of touch 1 only.
    view->move({10, 11}, {5, 5}, {5, 5});
    EXPECT_EQ(take(), (Calls{"top:moved:0", "low:moved:1", "all:moved:1"}));
}

TEST_F(TouchDispatchTest, OnlyClaimedTouchesGetLaterPhases) {
    // Refuses its touch at first, so the move and the end below must not reach it.
    auto* listener = oneByOne("l", 1, false, false);
    view->begin({1}, {1}, {1});
    view->move({1}, {2}, {2});
    view->finish({1}, {2}, {2});
    EXPECT_EQ(take(), (Calls{"l:began:0"}));

    listener->onTouchBegan = [this](Touch* touch, Event*) {
        note("l", "began", touch);
        return true;
    };
    // Finger 1 has ended and freed its slot, so finger 2 is touch 0 again.
    view->begin({2}, {1}, {1});
    view->move({2}, {2}, {2});
    view->cancel({2}, {3}, {3});
    EXPECT_EQ(take(), (Calls{"l:began:0", "l:moved:0", "l:cancelled:0"}));
    // The claim ended with the cancel: a later report of the same finger is unknown.
    view->move({2}, {2}, {2});
    EXPECT_EQ(take(), Calls{});
}

TEST_F(TouchDispatchTest, ListenerRemovedInItsOwnBeganNeitherClaimsNorSwallows) {
    auto* quitter = EventListenerTouchOneByOne::create();
    quitter->setSwallowTouches(true);
    quitter->onTouchBegan = [this, &quitter](Touch* touch, Event*) {
        note("quitter", "began", touch);
        // Removes the listener while its own callback runs. The true returned afterwards must
        // count for nothing, though the listener is set to swallow.
        dispatcher->removeEventListener(quitter);
        return true;
    };
    quitter->onTouchEnded = [this](Touch* touch, Event*) { note("quitter", "ended", touch); };
    dispatcher->addEventListenerWithFixedPriority(quitter, -1);
    oneByOne("next", 1, true, false);
    allAtOnce("all", 2);

    view->begin({1}, {1}, {1});
    EXPECT_EQ(take(), (Calls{"quitter:began:0", "next:began:0", "all:began:0"}));
    // "quitter" would note an end here if its claim had been kept.
    view->finish({1}, {1}, {1});
    EXPECT_EQ(take(), (Calls{"next:ended:0", "all:ended:0"}));
}

TEST_F(TouchDispatchTest, StopPropagationEndsTheWholeTouchDispatch) {
    auto* stopper = EventListenerTouchOneByOne::create();
    stopper->onTouchBegan = [this](Touch* touch, Event* event) {
        note("stopper", "began", touch);
        // Stops more than this touch: touch 1 is not offered to anyone, not even to "stopper", and
        // the all-at-once listener is not called.
        event->stopPropagation();
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(stopper, -1);
    oneByOne("next", 1, true, false);
    allAtOnce("all", 2);

    view->begin({1, 2}, {1, 2}, {1, 2});
    EXPECT_EQ(take(), (Calls{"stopper:began:0"}));
}

TEST_F(TouchDispatchTest, SceneGraphTouchListenerSeesItsNodeAsTarget) {
    // The scene is already running, so the node added next belongs to the running scene graph when
    // the listener is tied to it.
    ge::Scene* scene = runScene();
    ge::Node* node = addNode(scene);
    ge::Node* seen = nullptr;
    auto* listener = EventListenerTouchOneByOne::create();
    // Capturing the local `seen` by reference works because begin() calls this before the test
    // returns.
    listener->onTouchBegan = [&](Touch*, Event* event) {
        seen = event->getCurrentTarget();
        return false;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    view->begin({1}, {1}, {1});
    EXPECT_EQ(seen, node);
}

}  // namespace
