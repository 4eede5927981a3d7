/*
 * Pins down who the EventDispatcher calls, in which order, and when a listener is really let go.
 * Listeners made by the fixture write their label into a shared journal, and dispatch() clears it,
 * sends one event and returns the labels, so an order of calls is compared as a list of strings.
 * Negative fixed priorities come first, then scene-graph listeners from the topmost node down,
 * then positive fixed priorities. Scene-graph listeners also need a running scene, and a frame
 * after a change of z order. Changes made inside a dispatch are tested apart, as they settle after
 * it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventsFixture.h"
#include "TestSupport.h"
#include "core/EventCustom.h"
#include "core/EventKeyboard.h"
#include "scene/EventListenerCustom.h"
#include "scene/EventListenerFocus.h"
#include "scene/EventListenerKeyboard.h"
#include "scene/EventListenerTouch.h"

namespace {

using eventstest::EventsTest;
using ge::EventCustom;
using ge::EventListenerCustom;
using ge::Node;

class DispatcherTest : public EventsTest {
protected:
    // A custom listener on "e" that journals its label.
    EventListenerCustom* journaling(const std::string& label) {
        // The label is captured by value, because the listener outlives the argument. The journal
        // is reached through the fixture, which has to be alive whenever "e" is sent.
        return EventListenerCustom::create("e", [this, label](EventCustom*) { journal.push_back(label); });
    }
    // Returns the listener even if the dispatcher refused it, so a test can ask isRegistered()
    // afterwards.
    EventListenerCustom* addFixed(const std::string& label, int priority) {
        EventListenerCustom* listener = journaling(label);
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }
    EventListenerCustom* addOnNode(const std::string& label, Node* node) {
        EventListenerCustom* listener = journaling(label);
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }
    // Clearing first limits the result to this one dispatch. A test that calls the dispatcher
    // directly adds to whatever the journal already holds. The result is a copy, so later
    // dispatches don't change it.
    std::vector<std::string> dispatch(const std::string& name = "e") {
        journal.clear();
        dispatcher->dispatchCustomEvent(name);
        return journal;
    }

    std::vector<std::string> journal;
};

using Calls = std::vector<std::string>;

TEST_F(DispatcherTest, NegativeFixedThenSceneGraphThenPositiveFixed) {
    ge::Scene* scene = runScene();
    Node* node = addNode(scene);
    // Registered in a different order from the expected one, so the result can't come from
    // registration order alone.
    addFixed("+3", 3);
    addOnNode("node", node);
    addFixed("-5", -5);
    EXPECT_EQ(dispatch(), (Calls{"-5", "node", "+3"}));
}

TEST_F(DispatcherTest, EqualPrioritiesKeepRegistrationOrder) {
    ge::Scene* scene = runScene();
    Node* node = addNode(scene);
    // Eight equal entries give an unstable sort room to show itself: std::sort, for one, makes no
    // promise about the order of equal elements.
    for (const char* label : {"a", "b", "c", "d", "e", "f", "g", "h"}) addFixed(label, 2);
    addFixed("first", -1);
    addOnNode("n1", node);
    addOnNode("n2", node);
    addOnNode("n3", node);
    const Calls expected{"first", "n1", "n2", "n3", "a", "b", "c", "d", "e", "f", "g", "h"};
    EXPECT_EQ(dispatch(), expected);

    // Re-sorting after a change elsewhere keeps the order among equals.
    EventListenerCustom* moved = addFixed("moved", 5);
    // From 5 to -2 the listener passes over everything, even "first" at -1. The change forces a
    // new sort, which the eight equal entries must come through in order.
    dispatcher->setPriority(moved, -2);
    EXPECT_EQ(dispatch(), (Calls{"moved", "first", "n1", "n2", "n3", "a", "b", "c", "d", "e", "f", "g", "h"}));
}

TEST_F(DispatcherTest, AListenerWithoutAHandlerIsRefusedWithALine) {
    ge::Scene* scene = runScene();
    const std::vector<ge::EventListener*> listeners{ge::EventListenerTouchOneByOne::create(),
                                                    ge::EventListenerKeyboard::create()};
    for (ge::EventListener* listener : listeners) {
        // The same listener can be offered in both ways because a refusal leaves it unregistered;
        // otherwise the second attempt would fail for being a duplicate.
        for (bool sceneGraph : {false, true}) {
            // A new capture for each attempt, so a line logged by the previous one can't satisfy
            // the check.
            ge::test::LogCapture logs;
            if (sceneGraph) {
                dispatcher->addEventListenerWithSceneGraphPriority(listener, scene);
            } else {
                dispatcher->addEventListenerWithFixedPriority(listener, 1);
            }
            EXPECT_TRUE(logs.contains("ge: EventDispatcher: the listener has no handler for its events"))
                << (sceneGraph ? "scene graph" : "fixed");
            EXPECT_FALSE(listener->isRegistered());
        }
    }
}

TEST_F(DispatcherTest, ListenerAddedTwiceIsCalledOnce) {
    ge::Scene* scene = runScene();
    ge::test::LogCapture logs;
    EventListenerCustom* listener = addFixed("once", 1);
    // Both further attempts are turned down whole: the listener isn't called twice, and its
    // priority stays 1 instead of becoming 2.
    dispatcher->addEventListenerWithFixedPriority(listener, 2);
    dispatcher->addEventListenerWithSceneGraphPriority(listener, scene);
    EXPECT_TRUE(logs.contains("ge: EventDispatcher: the listener is already registered"));
    EXPECT_EQ(dispatch(), (Calls{"once"}));
    EXPECT_EQ(listener->getFixedPriority(), 1);

    // Once removed it can be registered again.
    dispatcher->removeEventListener(listener);
    EXPECT_EQ(dispatch(), Calls{});
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    EXPECT_EQ(dispatch(), (Calls{"once"}));
}

TEST_F(DispatcherTest, RemovedAndAddedAgainDuringADispatchIsListedOnce) {
    EventListenerCustom* target = addFixed("target", 5);
    // Listener "x" removes "target" while "e" is not being dispatched, so the
    // removed entry waits in the lists of "e"; adding it back must not list
    // it twice.
    dispatcher->addCustomEventListener("x", [&](EventCustom*) {
        dispatcher->removeEventListener(target);
        dispatcher->addEventListenerWithFixedPriority(target, 5);
    });
    dispatcher->dispatchCustomEvent("x");
    // The first dispatch would show a double entry. The second shows that the clean-up after the
    // first didn't take the re-added listener out along with its old entry.
    EXPECT_EQ(dispatch(), (Calls{"target"}));
    EXPECT_EQ(dispatch(), (Calls{"target"}));
    EXPECT_EQ(target->getReferenceCount(), 2u);  // the pool and the dispatcher
}

TEST_F(DispatcherTest, FixedPriorityZeroIsRefused) {
    ge::test::LogCapture logs;
    // Scene-graph listeners sit at 0 between the negative and the positive priorities, so a fixed
    // listener can't have that value.
    EventListenerCustom* listener = addFixed("zero", 0);
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_TRUE(logs.contains("ge: EventDispatcher: fixed priority 0 is reserved for scene-graph listeners"));
    EXPECT_EQ(dispatch(), Calls{});
}

TEST_F(DispatcherTest, UnavailableListenerIsNeitherRegisteredNorRetained) {
    auto* listener = EventListenerCustom::create("e", nullptr);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    EXPECT_FALSE(listener->isRegistered());
    // The single reference belongs to the autorelease pool; a refused listener must not gain one
    // from the dispatcher.
    EXPECT_EQ(listener->getReferenceCount(), 1u);
}

TEST_F(DispatcherTest, ChangesDuringADispatchTakeEffectAfterIt) {
    ge::Scene* scene = runScene();
    EventListenerCustom* victim = nullptr;
    EventListenerCustom* late = nullptr;
    auto* first = EventListenerCustom::create("e", [&](EventCustom*) {
        journal.push_back("first");
        // Makes the change in the first dispatch alone. Without the guard the second one would
        // register another "late" listener.
        if (!late) {
            late = journaling("late");
            dispatcher->addEventListenerWithFixedPriority(late, 10);  // would come last
            dispatcher->removeEventListener(victim);
        }
    });
    dispatcher->addEventListenerWithFixedPriority(first, -1);
    // The first callback captures this variable by reference, so it sees the listener assigned
    // here although it was created earlier.
    victim = addOnNode("victim", scene);
    addFixed("last", 1);

    // The two changes act differently on the running dispatch: the removed victim, next in line
    // after "first", is already skipped, while the added listener isn't called yet even though its
    // priority 10 lies ahead.
    EXPECT_EQ(dispatch(), (Calls{"first", "last"}));
    EXPECT_FALSE(victim->isRegistered());
    EXPECT_EQ(victim->getAssociatedNode(), nullptr);
    EXPECT_EQ(dispatch(), (Calls{"first", "last", "late"}));
}

TEST_F(DispatcherTest, NestedDispatchDefersCleanUpToTheOutermost) {
    EventListenerCustom* inner = nullptr;
    addFixed("outer", 1);
    // Registered after "outer" and called after it. It sends "inner" from inside "e", so that
    // dispatch is at depth two when its listener is removed.
    dispatcher->addCustomEventListener("e", [&](EventCustom*) {
        journal.push_back("nest");
        dispatcher->dispatchCustomEvent("inner");
        dispatcher->removeCustomEventListeners("inner");
    });
    inner = dispatcher->addCustomEventListener("inner", [&](EventCustom*) { journal.push_back("inner"); });
    // An extra reference, so the listener can be examined after the dispatcher has dropped its
    // own.
    inner->retain();
    const unsigned int held = inner->getReferenceCount();
    EXPECT_EQ(dispatch(), (Calls{"outer", "nest", "inner"}));
    EXPECT_FALSE(inner->isRegistered());
    // Removed during a dispatch: the lists of "inner" keep it, skipped, until
    // "inner" itself is dispatched by an outermost dispatch.
    EXPECT_EQ(inner->getReferenceCount(), held);
    // The nested "inner" dispatch runs again here but finds its listener removed. Since "e" is the
    // outermost event, the lists of "inner" are still not cleaned.
    EXPECT_EQ(dispatch(), (Calls{"outer", "nest"}));
    EXPECT_EQ(dispatch("inner"), Calls{});
    // One less than before: the dispatcher's reference is the one that went.
    EXPECT_EQ(inner->getReferenceCount(), held - 1);
    inner->release();
}

TEST_F(DispatcherTest, StopPropagationEndsTheDispatch) {
    addFixed("a", 1);
    dispatcher->addCustomEventListener("e", [&](EventCustom* event) {
        journal.push_back("stop");
        event->stopPropagation();
    });
    // Placed behind the stopping listener by its priority 2, so its absence from the journal shows
    // that the rest of the list was cut off.
    addFixed("c", 2);
    EXPECT_EQ(dispatch(), (Calls{"a", "stop"}));
}

TEST_F(DispatcherTest, DisabledDispatcherTouchesNothing) {
    addFixed("a", 1);
    dispatcher->setEnabled(false);
    // Built by hand and not sent through dispatch(), so the event is still there afterwards and
    // its target can be read.
    EventCustom event("e");
    dispatcher->dispatchEvent(&event);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(event.getCurrentTarget(), nullptr);
}

TEST_F(DispatcherTest, SceneGraphOrderFollowsDrawingOrderAndGlobalZ) {
    ge::Scene* scene = runScene();
    Node* parent = addNode(scene, 0);
    Node* behind = addNode(parent, -1);
    Node* front = addNode(parent, 0);
    Node* later = addNode(scene, 0);
    // A child of the node drawn earliest, so without its global z it would come near the end of
    // the order. With 1.0 against the others' default it must come first.
    Node* raised = addNode(behind, 0);
    raised->setGlobalZOrder(1.0f);
    frame();  // the visit sorts the children

    addOnNode("parent", parent);
    addOnNode("behind", behind);
    addOnNode("front", front);
    addOnNode("later", later);
    addOnNode("raised", raised);
    // Topmost first: the higher global z wins wherever it sits; then the
    // drawing order in reverse: later sibling, the parent's non-negative
    // children, the parent, its negative children.
    EXPECT_EQ(dispatch(), (Calls{"raised", "later", "front", "parent", "behind"}));

    // A negative local z puts this node behind its parent, the scene, and so behind the whole
    // other branch. The order follows after the next frame has sorted the children again.
    later->setLocalZOrder(-5);
    frame();
    EXPECT_EQ(dispatch(), (Calls{"raised", "front", "parent", "behind", "later"}));
}

TEST_F(DispatcherTest, SceneGraphListenersWaitForARunningScene) {
    ge::Scene* scene = ge::Scene::create();
    Node* a = addNode(scene);
    Node* b = addNode(scene);
    addOnNode("a", a);
    addOnNode("b", b);
    addFixed("fixed", 1);
    // Not running: scene-graph listeners stay paused and unsorted.
    EXPECT_EQ(dispatch(), (Calls{"fixed"}));

    director->runWithScene(scene);
    frame();
    frame();
    // Node b was added after a at the same z, so it is drawn on top and its listener is called
    // first. Running the scene is what woke both listeners.
    EXPECT_EQ(dispatch(), (Calls{"b", "a", "fixed"}));
}

TEST_F(DispatcherTest, PausedNodesAreSkippedUntilResumed) {
    ge::Scene* scene = runScene();
    Node* node = addNode(scene);
    addOnNode("node", node);
    // Pausing the node is enough to silence its listeners. They stay registered, so resume()
    // brings them back without adding them again.
    node->pause();
    EXPECT_EQ(dispatch(), Calls{});
    node->resume();
    EXPECT_EQ(dispatch(), (Calls{"node"}));
}

TEST_F(DispatcherTest, DestroyedNodeTakesItsListenersAlong) {
    ge::Scene* scene = runScene();
    Node* node = addNode(scene);
    EventListenerCustom* listener = addOnNode("node", node);
    listener->retain();
    node->removeFromParent();
    // The pool may still hold a reference to the node. Clearing it destroys the node here, before
    // the checks, and not at some later frame.
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(listener->isRegistered());
    // What is left is the reference taken above; the dispatcher's and the pool's are both gone.
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    EXPECT_EQ(dispatch(), Calls{});
    listener->release();
}

TEST_F(DispatcherTest, RemovalByTypeAndRemoveAll) {
    addFixed("custom", 1);
    auto* focus = ge::EventListenerFocus::create();
    // A callback is needed for the listener to be accepted at all; it is never expected to run.
    focus->onFocusChanged = [](ge::ui::Widget*, ge::ui::Widget*) {};
    dispatcher->addEventListenerWithFixedPriority(focus, 1);
    auto* keyboard = ge::EventListenerKeyboard::create();
    keyboard->onKeyPressed = [](int, ge::Event*) {};
    dispatcher->addEventListenerWithFixedPriority(keyboard, 1);

    // Removal by type does nothing for FOCUS and CUSTOM: both listeners survive these two calls.
    // KEYBOARD, below, is a type it does act on.
    dispatcher->removeEventListenersForType(ge::EventListener::Type::FOCUS);
    dispatcher->removeEventListenersForType(ge::EventListener::Type::CUSTOM);
    EXPECT_TRUE(focus->isRegistered());
    EXPECT_EQ(dispatch(), (Calls{"custom"}));
    dispatcher->removeEventListenersForType(ge::EventListener::Type::KEYBOARD);
    EXPECT_FALSE(keyboard->isRegistered());

    std::vector<EventListenerCustom*> internal;
    // Listeners on these three ids are exempt from removeAllEventListeners() and must still be
    // registered after it. The listener on "e" is of the same type but goes, so the id decides and
    // not the type.
    for (const char* id : {"event_come_to_foreground", "event_come_to_background", "event_renderer_recreated"}) {
        internal.push_back(dispatcher->addCustomEventListener(id, [](EventCustom*) {}));
    }
    dispatcher->removeAllEventListeners();
    EXPECT_EQ(dispatch(), Calls{});
    EXPECT_FALSE(focus->isRegistered());
    for (EventListenerCustom* listener : internal) EXPECT_TRUE(listener->isRegistered());
}

TEST_F(DispatcherTest, ListenersGetTheirNodeAsCurrentTarget) {
    ge::Scene* scene = runScene();
    Node* node = addNode(scene);
    std::vector<Node*> targets;
    auto record = [&](EventCustom* event) { targets.push_back(event->getCurrentTarget()); };
    dispatcher->addEventListenerWithSceneGraphPriority(EventListenerCustom::create("e", record), node);
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e", record), 1);
    dispatch();
    // The scene-graph listener runs before the one at priority 1. The null shows that the node
    // from the first call isn't carried over to a listener that has none.
    EXPECT_EQ(targets, (std::vector<Node*>{node, nullptr}));
}

TEST_F(DispatcherTest, DispatchWithoutListenersLeavesNoTrace) {
    // A dispatch of an unknown name must not leave an entry that would make
    // later lookups or clean-ups see a phantom id; adding afterwards works.
    dispatcher->dispatchCustomEvent("nobody");
    EventListenerCustom* listener = dispatcher->addCustomEventListener("nobody", [&](EventCustom*) {
        journal.push_back("somebody");
    });
    EXPECT_EQ(dispatch("nobody"), (Calls{"somebody"}));
    dispatcher->removeEventListener(listener);
    EXPECT_EQ(dispatch("nobody"), Calls{});
}

}  // namespace
