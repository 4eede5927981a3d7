// Touches, key presses and accelerometer samples reach an input delegate's
// handlers once per enabling, at the delegate's priority.
#include <gtest/gtest.h>

#include <vector>

#include "SceneFixture.h"
#include "core/EventAcceleration.h"
#include "core/EventKeyboard.h"
#include "core/EventTouch.h"
#include "core/Touch.h"
#include "platform-linux/GEAccelerometerDispatcher.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "studio-scenes/InputDelegate.h"

namespace {

using scenetest::StudioSceneTest;

// Sends hand-made touch and key events through the stage's dispatcher and checks what a recording
// delegate heard. The recorder counts the batch handler and the single-touch handler apart, so the
// counters also tell which touch mode delivered. It exposes the inherited listener pointer, which
// lets a test tell a new registration from a kept one. Delegates live on the test's stack, so
// leaving a block is itself the teardown step in the accelerometer test.
class CountingDelegate : public studio::InputDelegate {
public:
    void onTouchesBegan(const std::vector<ge::Touch*>&, ge::Event*) override { ++touchesBegan; }
    bool onTouchBegan(ge::Touch*, ge::Event*) override {
        ++touchBegan;
        return true;
    }
    void onKeyPressed(int keyCode, ge::Event*) override { keys.push_back(keyCode); }
    ge::EventListener* touchListener() const { return _touchListener; }

    int touchesBegan = 0;
    int touchBegan = 0;
    std::vector<int> keys;
};

class TouchEvent : public ge::EventTouch {
public:
    explicit TouchEvent(ge::Touch* touch) { _touches.push_back(touch); }
};

class InputDelegateTest : public StudioSceneTest {
protected:
    void touch() {
        // The event holds only this stack object's address, so the dispatch has to finish before
        // the method returns.
        ge::Touch finger;
        finger.setTouchInfo(0, 10, 10);
        TouchEvent event(&finger);
        stage->director->getEventDispatcher()->dispatchEvent(&event);
    }
};

TEST_F(InputDelegateTest, EnablingTwiceRegistersOneListener) {
    CountingDelegate delegate;
    delegate.setTouchEnabled(true);
    // A second listener left by this call would make the single touch below count 2 instead of 1.
    delegate.setTouchEnabled(true);
    touch();
    EXPECT_EQ(delegate.touchesBegan, 1);
    delegate.setTouchEnabled(false);
    touch();
    EXPECT_EQ(delegate.touchesBegan, 1);
    EXPECT_EQ(delegate.touchListener(), nullptr);
}

TEST_F(InputDelegateTest, PriorityAndModeChangesReRegister) {
    CountingDelegate delegate;
    delegate.setTouchPriority(5);  // disabled: only stored
    EXPECT_EQ(delegate.touchListener(), nullptr);
    delegate.setTouchEnabled(true);
    ASSERT_NE(delegate.touchListener(), nullptr);
    EXPECT_EQ(delegate.touchListener()->getFixedPriority(), 5);

    // Kept for address comparison only: it must not be dereferenced once a setter has replaced the
    // listener.
    ge::EventListener* before = delegate.touchListener();
    delegate.setTouchPriority(7);
    ASSERT_NE(delegate.touchListener(), before);
    EXPECT_EQ(delegate.touchListener()->getFixedPriority(), 7);

    delegate.setTouchMode(1);  // one at a time now
    touch();
    EXPECT_EQ(delegate.touchBegan, 1);
    EXPECT_EQ(delegate.touchesBegan, 0);
    before = delegate.touchListener();
    delegate.setTouchMode(2);  // still one at a time, registered anew
    EXPECT_NE(delegate.touchListener(), before);
    touch();
    EXPECT_EQ(delegate.touchBegan, 2);
}

TEST_F(InputDelegateTest, KeysReachTheDelegateWhileEnabled) {
    CountingDelegate delegate;
    delegate.setKeypadEnabled(true);
    ge::EventKeyboard press(42, true);
    stage->director->getEventDispatcher()->dispatchEvent(&press);
    delegate.setKeypadEnabled(false);
    stage->director->getEventDispatcher()->dispatchEvent(&press);
    // The braces make a list holding the one key code 42, so the press sent after disabling must
    // have added nothing.
    EXPECT_EQ(delegate.keys, std::vector<int>{42});
}

TEST_F(InputDelegateTest, TeardownSwitchesTheAccelerometerOffOnlyWhenItSwitchedItOn) {
    auto* accelerometer = ge::GEAccelerometerDispatcher::sharedAccelerometerDispather();
    accelerometer->setAccelerometerEnabled(true);  // someone else's
    { CountingDelegate idle; }
    EXPECT_TRUE(accelerometer->isAccelerometerEnabled());

    {
        CountingDelegate user;
        user.setAccelerometerEnabled(true);
        EXPECT_TRUE(accelerometer->isAccelerometerEnabled());
    }
    // The switch is one shared flag, not a count: two enablings came before, yet the teardown of
    // one delegate turns it off.
    EXPECT_FALSE(accelerometer->isAccelerometerEnabled());
}

}  // namespace
