// Views that turn: anchor points, rotations in point conversion and hit
// tests, and keyed rotation animations on the toolkit's clock.
#include <gtest/gtest.h>

#include <cmath>

#include "views/Clock.h"
#include "views/Controls.h"
#include "views/ViewDriver.h"
#include "views/Window.h"

using namespace platform::ui;

namespace {

// Checks the geometry of turned views by hand-worked points, then runs rotation animations by
// advancing the clock and finally sends taps through a window. The application and the clock are
// shared objects, so the fixture resets both before and after a test; otherwise animations or
// windows could leak into the next one. Angles are in radians and positive ones turn clockwise,
// with y growing downwards. Setting the anchor, the centre and then the rotation is the pattern
// the geometry tests share.
class Rotation : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        Application::shared().reset();
        Clock::shared().reset();
    }
};

// The sine and cosine of M_PI / 2 are not exact in floating point, so turned points are compared
// with a small tolerance.
void expectNear(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST_F(Rotation, AnchorKeepsThePositionAndIsThePivot) {
    auto disc = View::create({0, 0, 300, 300});
    auto arm = View::create({0, 200, 100, 192});
    disc->addSubview(arm.get());
    // The anchor is given in fractions of the view's size, so this is the bottom middle. The
    // centre stays at 50, 296 and the bottom edge moves onto it, which lifts the frame by half its
    // height, from y 200 to 104.
    arm->setAnchorPoint({0.5, 1.0});
    EXPECT_EQ(arm->center(), (Point{50, 296})) << "the position stays where the middle was";
    EXPECT_EQ(arm->frame(), (Rect{0, 104, 100, 192}));
    arm->setCenter({150, 150});
    EXPECT_EQ(arm->frame(), (Rect{100, -42, 100, 192})) << "the anchor, the bottom middle, is on the centre";

    // Turned by 90° clockwise, the arm's top (its far end) points right.
    arm->setRotation(M_PI / 2);
    // The arm's top middle lies 192 above the pivot; after the turn it lies 192 to its right, at
    // 150 + 192 = 342.
    expectNear(arm->convertPoint({50, 0}, disc.get()), {342, 150});
    expectNear(arm->convertPointFrom({342, 150}, disc.get()), {50, 0});
    expectNear(arm->convertPoint({50, 192}, disc.get()), {150, 150});
    // Between two trees: through their roots.
    auto other = View::create({0, 0, 10, 10});
    expectNear(arm->convertPoint({50, 0}, other.get()), {342, 150});
}

TEST_F(Rotation, HitTestsFollowTheTurnedShape) {
    auto disc = View::create({0, 0, 300, 300});
    auto arm = View::create({0, 0, 20, 100});
    disc->addSubview(arm.get());
    arm->setAnchorPoint({0.5, 1.0});
    arm->setCenter({150, 150});  // points up from the centre
    // The arm covers x 140 to 160 and y 50 to 150 here. After the turn it covers x 150 to 250 and
    // y 140 to 160, so y 165 is 5 points outside.
    EXPECT_EQ(disc->hitTest({150, 100}), arm.get());
    EXPECT_EQ(disc->hitTest({200, 150}), disc.get());
    arm->setRotation(M_PI / 2);  // now points right
    EXPECT_EQ(disc->hitTest({150, 100}), disc.get()) << "the old place is empty";
    EXPECT_EQ(disc->hitTest({200, 150}), arm.get());
    EXPECT_EQ(disc->hitTest({200, 165}), disc.get()) << "the arm is 20 wide: 10 each side";
}

TEST_F(Rotation, AKeyedAnimationTurnsOnTheClockAndReportsItsEnd) {
    auto disc = View::create({0, 0, 100, 100});
    int stops = 0;
    bool lastFinished = false;
    View::RotationAnimation spin;
    spin.toValue = float(M_PI);
    spin.duration = 3.0;
    spin.keepsEndState = true;
    spin.didStop = [&](bool finished) {
        ++stops;
        lastFinished = finished;
    };
    disc->addRotationAnimation("spin", spin);
    EXPECT_TRUE(disc->hasAnimation("spin"));
    // The target is stored as a float, so the exact comparison has to use the float value of pi,
    // not the double.
    EXPECT_EQ(disc->animationToValue("spin"), float(M_PI));
    Clock::shared().advance(1.5);
    EXPECT_NEAR(disc->presentationRotation(), M_PI / 2, 1e-6) << "linear timing: half way";
    EXPECT_EQ(stops, 0);
    Clock::shared().advance(1.5);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(lastFinished);
    EXPECT_NEAR(disc->presentationRotation(), float(M_PI), 1e-9) << "kept at its end";
    EXPECT_EQ(disc->rotation(), 0) << "the view's own rotation is untouched";

    // Without keeping its end the view turns back; a replaced animation
    // reports that it did not finish.
    spin.keepsEndState = false;
    // This first call replaces the finished animation that was still kept, which has already
    // reported and does not report again. The second call replaces a running one, so the count
    // goes from 1 to 2.
    disc->addRotationAnimation("spin", spin);
    disc->addRotationAnimation("spin", spin);
    EXPECT_EQ(stops, 2);
    EXPECT_FALSE(lastFinished);
    Clock::shared().advance(3.0);
    EXPECT_EQ(stops, 3);
    EXPECT_FALSE(disc->hasAnimation("spin"));
    EXPECT_EQ(disc->presentationRotation(), 0);

    // A view that goes with a running animation is not called back.
    disc->addRotationAnimation("spin", spin);
    disc = nullptr;
    // Five seconds is longer than the animation's three, so a callback that survived the view
    // would have run by now.
    Clock::shared().advance(5.0);
    EXPECT_EQ(stops, 3);
}

TEST_F(Rotation, EaseOutStartsFastAndEndsSlow) {
    auto disc = View::create({0, 0, 100, 100});
    View::RotationAnimation spin;
    spin.toValue = 10;
    spin.duration = 2.0;
    spin.easeOut = true;
    disc->addRotationAnimation("spin", spin);
    Clock::shared().advance(1.0);
    // Linear timing would stand at exactly 5 after half the time, so a value above that shows the
    // faster start.
    EXPECT_GT(disc->presentationRotation(), 5.0);
    EXPECT_LT(disc->presentationRotation(), 10.0);
}

TEST_F(Rotation, ATapReachesTheTurnedViewThroughTheWindow) {
    ViewDriver driver;
    auto root = ViewController::create();
    ASSERT_TRUE(driver.present(root.get()));
    auto arm = Button::create({0, 0, 20, 100});
    int taps = 0;
    arm->addAction(ControlEvent::TouchUpInside, [&](Control*) { ++taps; });
    root->view()->addSubview(arm.get());
    arm->setAnchorPoint({0.5, 1.0});
    arm->setCenter({150, 150});
    // The button now covers x 50 to 150 and y 140 to 160. The second tap, at 150, 110, falls where
    // the unturned button would be and must not count.
    arm->setRotation(-M_PI / 2);  // points left
    driver.tapAt({110, 150});
    EXPECT_EQ(taps, 1);
    driver.tapAt({150, 110});
    EXPECT_EQ(taps, 1);
}

}  // namespace
