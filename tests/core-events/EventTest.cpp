/*
 * Checks the event and touch objects on their own and then the listener kinds that receive them.
 * The plain tests build objects directly and look at their state; those on the events fixture need
 * its dispatcher, or a view for the conversion to GL coordinates. A listener counts as available
 * once the callbacks its kind needs are set, and the dispatcher relies on that when registering. A
 * callback may still be cleared later, so delivery has to cope with an empty one as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventsFixture.h"
#include "core/EventAcceleration.h"
#include "core/EventCustom.h"
#include "core/EventFocus.h"
#include "core/EventKeyboard.h"
#include "scene/EventListenerAcceleration.h"
#include "scene/EventListenerCustom.h"
#include "scene/EventListenerFocus.h"
#include "scene/EventListenerKeyboard.h"
#include "scene/EventListenerMouse.h"
#include "scene/EventListenerTouch.h"
#include "core/EventMouse.h"
#include "core/EventTouch.h"
#include "core/Touch.h"

namespace {

using eventstest::EventsTest;
using ge::EventListener;
using ge::EventMouse;
using ge::Vec2;

TEST(Event, MouseCursorKeepsStartPreviousAndCurrentPoints) {
    EventMouse event(EventMouse::MouseEventType::MOUSE_MOVE);
    EXPECT_EQ(event.getMouseButton(), -1);
    EXPECT_EQ(event.getCursorX(), 0.0f);
    EXPECT_EQ(event.getScrollY(), 0.0f);
    EXPECT_EQ(event.getLocationInView(), Vec2::ZERO);

    // The first position fixes the start point for good. Later ones move the current point into
    // the previous one and leave the start as it is.
    event.setCursorPosition(10, 20);
    EXPECT_EQ(event.getLocationInView(), Vec2(10, 20));
    EXPECT_EQ(event.getStartLocationInView(), Vec2(10, 20));
    // Unlike a touch, the first position leaves the previous point alone.
    EXPECT_EQ(event.getPreviousLocationInView(), Vec2::ZERO);

    event.setCursorPosition(30, 40);
    EXPECT_EQ(event.getLocationInView(), Vec2(30, 40));
    EXPECT_EQ(event.getPreviousLocationInView(), Vec2(10, 20));
    EXPECT_EQ(event.getStartLocationInView(), Vec2(10, 20));
    EXPECT_EQ(event.getCursorX(), 30.0f);
    EXPECT_EQ(event.getCursorY(), 40.0f);
}

TEST(Event, FirstTouchInfoMakesAllPointsEqual) {
    ge::Touch touch;
    touch.setTouchInfo(3, 5, 6);
    EXPECT_EQ(touch.getId(), 3);
    EXPECT_EQ(touch.getLocationInView(), Vec2(5, 6));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(5, 6));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(5, 6));
    // The second call shifts (5, 6) into the previous point; the start point was set by the first
    // call and stays.
    touch.setTouchInfo(3, 7, 9);
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(5, 6));
    EXPECT_EQ(touch.getLocationInView(), Vec2(7, 9));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(5, 6));
}

TEST(Event, StoppingTwiceStaysStopped) {
    ge::EventCustom event("x");
    EXPECT_FALSE(event.isStopped());
    event.stopPropagation();
    event.stopPropagation();
    EXPECT_TRUE(event.isStopped());
    EXPECT_EQ(event.getType(), ge::Event::Type::CUSTOM);
}

TEST_F(EventsTest, MouseDeltaIsInGLCoordinates) {
    auto* view = ge::test::FakeGLView::create(640, 1136);
    view->setDesignResolutionSize(640, 1136, ge::ResolutionPolicy::FIT);
    // The location and delta getters convert view points through the Director's projection, so a
    // view has to be attached before they are used.
    director->setOpenGLView(view);

    EventMouse event(EventMouse::MouseEventType::MOUSE_MOVE);
    // The delta is the step from the previous to the current point, so two positions are needed
    // for a meaningful one.
    event.setCursorPosition(100, 100);
    event.setCursorPosition(110, 130);  // 30 points down the screen
    // The 3D projection maps one point to about one unit (within 0.2 %).
    const Vec2 delta = event.getDelta();
    EXPECT_NEAR(delta.x, 10.0f, 0.05f);
    // View y grows downwards and GL y upwards, so moving from 100 to 130 gives about -30, and the
    // location below is about 1136 - 130 = 1006.
    EXPECT_NEAR(delta.y, -30.0f, 0.1f);
    EXPECT_NEAR(event.getLocation().y, 1136.0f - 130.0f, 1.0f);
}

// --- listeners -------------------------------------------------------------------------

TEST(EventListener, AvailabilityFollowsTheCallbacksEachKindNeeds) {
    auto* keyboard = ge::EventListenerKeyboard::create();
    EXPECT_FALSE(keyboard->checkAvailable());
    // Either key callback will do; a listener that handles releases alone is available.
    keyboard->onKeyReleased = [](int, ge::Event*) {};
    EXPECT_TRUE(keyboard->checkAvailable());

    auto* allAtOnce = ge::EventListenerTouchAllAtOnce::create();
    EXPECT_FALSE(allAtOnce->checkAvailable());
    allAtOnce->onTouchesCancelled = [](const std::vector<ge::Touch*>&, ge::Event*) {};
    EXPECT_TRUE(allAtOnce->checkAvailable());

    auto* oneByOne = ge::EventListenerTouchOneByOne::create();
    // An end callback isn't enough for this kind: without onTouchBegan, which returns whether the
    // listener takes the touch, it stays unavailable.
    oneByOne->onTouchEnded = [](ge::Touch*, ge::Event*) {};
    EXPECT_FALSE(oneByOne->checkAvailable());
    oneByOne->onTouchBegan = [](ge::Touch*, ge::Event*) { return true; };
    EXPECT_TRUE(oneByOne->checkAvailable());

    // Mouse and acceleration listeners are available without any callback, even when the callback
    // is given as null. Focus and custom listeners are not.
    EXPECT_TRUE(ge::EventListenerMouse::create()->checkAvailable());
    EXPECT_TRUE(ge::EventListenerAcceleration::create(nullptr)->checkAvailable());
    EXPECT_FALSE(ge::EventListenerFocus::create()->checkAvailable());
    EXPECT_FALSE(ge::EventListenerCustom::create("x", nullptr)->checkAvailable());

    auto* custom = ge::EventListenerCustom::create("", [](ge::EventCustom*) {});
    EXPECT_TRUE(custom->checkAvailable());
    EXPECT_EQ(custom->getListenerID(), "");
    EXPECT_EQ(custom->getType(), EventListener::Type::CUSTOM);

    EXPECT_EQ(oneByOne->getListenerID(), "__ge_touch_one_by_one");
    EXPECT_EQ(allAtOnce->getListenerID(), "__ge_touch_all_at_once");
    EXPECT_EQ(keyboard->getListenerID(), "__ge_keyboard");
    EXPECT_EQ(ge::EventListenerMouse::create()->getListenerID(), "__ge_mouse");
    EXPECT_EQ(ge::EventListenerFocus::create()->getListenerID(), "__ge_focus_event");
    EXPECT_EQ(ge::EventListenerAcceleration::create(nullptr)->getListenerID(), "__ge_acceleration");
    // There is no fixture here to run frames, so the pool is emptied by hand to release the
    // listeners this test created.
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(EventsTest, CloneIsUnregisteredPausedAndEnabledWithTheSameCallbacks) {
    int pressed = 0;
    auto* keyboard = ge::EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](int, ge::Event*) { ++pressed; };
    dispatcher->addEventListenerWithFixedPriority(keyboard, 1);
    // Disabling is a state of its own: the listener stays registered and isn't paused, as the two
    // assertions confirm.
    keyboard->setEnabled(false);
    ASSERT_TRUE(keyboard->isRegistered());
    ASSERT_FALSE(keyboard->isPaused());

    auto* copy = keyboard->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isRegistered());
    // A listener starts out paused. The original is no longer so because registering it with a
    // fixed priority woke it, and the clone doesn't inherit that.
    EXPECT_TRUE(copy->isPaused());
    EXPECT_TRUE(copy->isEnabled());

    dispatcher->addEventListenerWithFixedPriority(copy, 2);
    ge::EventKeyboard event(5, true);
    dispatcher->dispatchEvent(&event);
    // Both listeners raise the same counter, since the copied callback holds the same reference. A
    // result of 2 would mean that the disabled original had run too.
    EXPECT_EQ(pressed, 1);  // the clone only: the original is disabled

    auto* touch = ge::EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [](ge::Touch*, ge::Event*) { return true; };
    // Settings that shape the behaviour, such as swallowing touches here and the event name below,
    // are carried over by clone(), unlike the registration state.
    touch->setSwallowTouches(true);
    auto* touchCopy = touch->clone();
    EXPECT_TRUE(touchCopy->isSwallowTouches());
    EXPECT_TRUE(touchCopy->checkAvailable());

    auto* custom = ge::EventListenerCustom::create("named", [](ge::EventCustom*) {});
    EXPECT_EQ(custom->clone()->getListenerID(), "named");
}

TEST_F(EventsTest, ListenersCallOnlyTheCallbacksThatAreSet) {
    std::vector<std::string> calls;

    // Key presses reach a listener that only handles releases without a call.
    auto* keyboard = ge::EventListenerKeyboard::create();
    keyboard->onKeyReleased = [&](int code, ge::Event*) { calls.push_back("released " + std::to_string(code)); };
    dispatcher->addEventListenerWithFixedPriority(keyboard, 1);
    ge::EventKeyboard press(7, true);
    ge::EventKeyboard release(7, false);
    dispatcher->dispatchEvent(&press);
    dispatcher->dispatchEvent(&release);

    // Mouse types outside 1..4 call nothing.
    auto* mouse = ge::EventListenerMouse::create();
    mouse->onMouseDown = [&](ge::Event*) { calls.push_back("down"); };
    mouse->onMouseScroll = [&](ge::Event*) { calls.push_back("scroll"); };
    dispatcher->addEventListenerWithFixedPriority(mouse, 1);
    // The cast makes it possible to send values that aren't mouse types, here 0 and 5. Five events
    // must lead to two calls; the others have no type or no callback set.
    for (int type : {0, 1, 3, 4, 5}) {
        EventMouse event(static_cast<EventMouse::MouseEventType>(type));
        dispatcher->dispatchEvent(&event);
    }

    // Acceleration and focus callbacks cleared after registration are skipped.
    auto* acceleration = ge::EventListenerAcceleration::create([&](ge::Acceleration* acc, ge::Event*) {
        // The cast to int gives the text "acc 2"; converting the floating-point value itself would
        // add decimals.
        calls.push_back("acc " + std::to_string(static_cast<int>(acc->x)));
    });
    dispatcher->addEventListenerWithFixedPriority(acceleration, 1);
    ge::Acceleration sample;
    sample.x = 2;
    ge::EventAcceleration accEvent(sample);
    dispatcher->dispatchEvent(&accEvent);
    // The listener was checked when it was registered, so nothing stops the next event from
    // reaching it. The listener itself has to test the callback before calling it.
    acceleration->onAccelerationEvent = nullptr;
    dispatcher->dispatchEvent(&accEvent);

    auto* focus = ge::EventListenerFocus::create();
    focus->onFocusChanged = [&](ge::ui::Widget*, ge::ui::Widget*) { calls.push_back("focus"); };
    dispatcher->addEventListenerWithFixedPriority(focus, 1);
    ge::EventFocus focusEvent(nullptr, nullptr);
    dispatcher->dispatchEvent(&focusEvent);
    focus->onFocusChanged = nullptr;
    dispatcher->dispatchEvent(&focusEvent);

    // Eleven events were sent and five calls are expected, in the order of sending.
    EXPECT_EQ(calls, (std::vector<std::string>{"released 7", "down", "scroll", "acc 2", "focus"}));
}

TEST_F(EventsTest, CustomEventWithAnEmptyNameReachesTheEmptyNameListeners) {
    std::vector<std::string> calls;
    dispatcher->addCustomEventListener("", [&](ge::EventCustom* event) {
        calls.push_back("empty:" + std::string(static_cast<const char*>(event->getUserData())));
    });
    dispatcher->addCustomEventListener("other", [&](ge::EventCustom*) { calls.push_back("other"); });
    // The event carries a bare pointer, so the array has to live until the dispatch returns. The
    // listener runs within that call and copies the text into its own string.
    char data[] = "data";
    dispatcher->dispatchCustomEvent("", data);
    EXPECT_EQ(calls, (std::vector<std::string>{"empty:data"}));
}

}  // namespace
