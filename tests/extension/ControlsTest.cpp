// The value controls: the colour picker (over the committed sprite-sheet
// fixture), the potentiometer, the stepper, the slider and the switch: their
// values, geometry and events, and a cancelled touch.
#include <cmath>
#include <string>

#include "ExtensionFixture.h"
#include "ResourceRoot.h"
#include "extension/ControlColourPicker.h"
#include "extension/ControlPotentiometer.h"
#include "extension/ControlSlider.h"
#include "extension/ControlStepper.h"
#include "extension/ControlSwitch.h"
#include "scene/ProgressTimer.h"

namespace exttest {
namespace {

using ge::Size;
using ge::Vec2;
using ge::extension::Control;
using Ev = Control::EventType;

// Counts VALUE_CHANGED.
struct Counter : ge::Ref {
    // Ignores both arguments, so it proves how often the event was raised and nothing about which
    // control raised it.
    void changed(ge::Ref*, Ev) { ++count; }
    // The cast to the control's handler type is sound only because the target passed along with it
    // is this same Counter.
    void watch(Control* control) {
        control->addTargetWithActionForControlEvents(this, static_cast<Control::Handler>(&Counter::changed),
                                                     Ev::VALUE_CHANGED);
    }
    // Adds up over the whole test. A test that needs a count for one step sets it to 0 first;
    // GoogleTest builds a new fixture, and so a new counter, for each test.
    int count = 0;
};

// Gives the value controls a 240 x 240 stage. The positions in the tests are stage points with y
// pointing up, because touch() does the flip to pixels.
class ControlsTest : public ExtensionTest {
protected:
    ControlsTest() : ExtensionTest(240, 240) {}
    // Both phases arrive without a frame between them, so nothing scheduled or animated advances
    // during a tap.
    void tap(float x, float y) {
        touch("began", x, y);
        touch("ended", x, y);
    }
    Counter counter;
};

// --- colour picker ------------------------------------------------------------------
// The fixture puts the hue ring's and the square's centre at (-10, 0) of the
// picker, placed here at (120, 120): ring centre (110, 120) on the stage.

class ColourPickerTest : public ControlsTest {
protected:
    // The order matters: the base makes the running scene, and the resource root must be in place
    // before create(), which yields nullptr without its sprite sheet. A failed ASSERT here makes
    // GoogleTest skip the test body, so tests may use the picker unchecked.
    void SetUp() override {
        ControlsTest::SetUp();
        root = std::make_unique<ge::test::ResourceRoot>(std::string(GE_TEST_FIXTURES) + "/controls");
        picker = ge::extension::ControlColourPicker::create();
        ASSERT_NE(picker, nullptr);
        picker->setPosition(Vec2(120, 120));
        scene->addChild(picker);
        counter.watch(picker);
    }
    // Undoes SetUp in reverse: the resource root goes first, then the base takes down the stage
    // and its scene.
    void TearDown() override {
        root.reset();
        ControlsTest::TearDown();
    }
    // A member and not a local of SetUp, so that the fixture's resources stay in place for the
    // whole test body.
    std::unique_ptr<ge::test::ResourceRoot> root;
    // Not owned by the fixture: it is added to the scene in SetUp, and TearDown does not release
    // it.
    ge::extension::ControlColourPicker* picker = nullptr;
};

// The angle runs counter-clockwise from the left: left 0 or 360, below 90, right 180, above 270.
// That is 180 degrees plus atan2(dy, dx); for (0, -70) it gives 180 - 90 = 90.
TEST_F(ColourPickerTest, TheHueRingTakesDistancesSixtyToSeventyNineAndReadsTheAngle) {
    const struct {
        float dx, dy;
        bool taken;
        float hue;
    } cases[] = {
        // Touches pass through float transforms: the boundaries are probed
        // a hundredth of a point either side.
        {-58.99f, 0, false, 0}, {-80.01f, 0, false, 0}, {-59.01f, 0, true, 360}, {-79.99f, 0, true, 360},
        {-60, 0, true, 360},
        {70, 0, true, 180},  {0, 70, true, 270},  {0, -70, true, 90},  {0, 85, false, 0},
    };
    // Each case starts from hue 45, which no case expects, so a hue left over from the case before
    // cannot pass. The count is cleared before setHue, so the check also shows that setting the
    // hue in code raises no event on the picker.
    for (const auto& c : cases) {
        counter.count = 0;
        picker->getHuePicker()->setHue(45);
        tap(110 + c.dx, 120 + c.dy);
        EXPECT_EQ(counter.count, c.taken ? 1 : 0) << c.dx << "," << c.dy;
        if (c.taken) {
            // Left of the centre reads 0 or 360 (the same hue).
            const double hue = std::fmod(picker->getHuePicker()->getHue() + 360.0, 360.0);
            const double expected = std::fmod(c.hue, 360.0);
            // Measures the distance round the circle: a hue of 359.9995 against 0 differs by
            // 359.9995 directly but by 0.0005 the other way, and the smaller one counts.
            EXPECT_NEAR(std::min(std::fabs(hue - expected), 360 - std::fabs(hue - expected)), 0, 1e-3)
                << c.dx << "," << c.dy;
            // The ring is only a part of the picker; its new hue must also have reached the
            // picker's own HSV value.
            EXPECT_NEAR(picker->getHSV().h, picker->getHuePicker()->getHue(), 1e-6);
        }
    }
    // Hue 180 at full saturation and brightness: cyan.
    picker->setColor(ge::Color3B(255, 255, 255));
    // Coming from white, whose saturation is 0, red has to bring saturation and brightness back to
    // 1 for the next step.
    picker->setColor(ge::Color3B(255, 0, 0));
    // x 180 is 70 right of the ring's centre. Only the hue changes; saturation and brightness stay
    // at 1, which gives (0, 255, 255).
    tap(180, 120);
    EXPECT_EQ(picker->getColor(), ge::Color3B(0, 255, 255));
}

// Saturation falls from left to right and brightness rises from bottom to top, so the bottom left
// corner reads 1 and 0.
TEST_F(ColourPickerTest, TheSquareReadsSaturationAndBrightnessFromItsCorners) {
    // Box: x from -27 to 25 and y from -17 to 35 in the picker (size 52).
    tap(120 - 27, 120 - 17);
    auto* square = picker->getcolourPicker();
    EXPECT_FLOAT_EQ(square->getSaturation(), 1);
    EXPECT_FLOAT_EQ(square->getBrightness(), 0);
    EXPECT_EQ(counter.count, 1);
    tap(120 + 25, 120 + 35);
    // The right edge reads 1/52, about 0.019, and not 0, while brightness does cover the full
    // range from 0 to 1.
    EXPECT_NEAR(square->getSaturation(), 1.0f / 52, 1e-6);
    EXPECT_FLOAT_EQ(square->getBrightness(), 1);
    EXPECT_EQ(counter.count, 2);
    EXPECT_NEAR(picker->getHSV().s, 1.0 / 52, 1e-6);
    // Outside the disc: not taken.
    tap(120 + 60, 120 + 60);
    // The point lies (70, 60) from the shared centre, about 92 away, so it is past the ring's
    // outer limit as well and neither part takes it.
    EXPECT_EQ(counter.count, 2);
}

// Goes the opposite way to the touch tests: the colour is turned into HSV, and the markers are
// placed from that. Only touches are reported to the listener.
TEST_F(ColourPickerTest, SetColorMovesBothMarkersWithoutAnEvent) {
    picker->setColor(ge::Color3B(255, 0, 0));
    EXPECT_EQ(counter.count, 0);
    EXPECT_NEAR(picker->getHSV().h, 0, 1e-9);
    EXPECT_NEAR(picker->getHSV().s, 1, 1e-9);
    EXPECT_NEAR(picker->getHSV().v, 1, 1e-9);
    // Positions are in the picker's coordinates: the ring's centre is at x -10 and the marker sits
    // 57 from it, so hue 0 puts it at -67.
    const Vec2 hueMarker = picker->getHuePicker()->getSlider()->getPosition();
    EXPECT_NEAR(hueMarker.x, -10 - 57, 1e-3);  // hue 0: left of the ring
    EXPECT_NEAR(hueMarker.y, 0, 1e-3);
    // Saturation 1 is the left edge and brightness 1 the top edge, the same axes that the square
    // uses for reading a touch.
    EXPECT_EQ(picker->getcolourPicker()->getSlider()->getPosition(), Vec2(-27, 35));  // top left
    EXPECT_EQ(picker->getcolourPicker()->getBackground()->getColor(), ge::Color3B(255, 0, 0));
}

TEST_F(ColourPickerTest, DisablingFadesTheMarkersAndRefusesTouches) {
    picker->setEnabled(false);
    EXPECT_EQ(picker->getHuePicker()->getSlider()->getOpacity(), 128);
    EXPECT_EQ(picker->getcolourPicker()->getSlider()->getOpacity(), 128);
    // One tap on the ring, 70 from its centre, and one inside the square, so both parts have to
    // refuse.
    tap(110 - 70, 120);
    tap(120, 120);
    EXPECT_EQ(counter.count, 0);
    picker->setEnabled(true);
    EXPECT_EQ(picker->getHuePicker()->getSlider()->getOpacity(), 255);
}

// Built on ControlsTest and not on ColourPickerTest, whose SetUp would install the fixture sheet
// and fail if no picker was made.
TEST_F(ControlsTest, AColourPickerWithoutItsSheetIsNotMade) {
    // Declared before the root that points at it, so the directory outlives the root when the
    // locals are destroyed in reverse order.
    ge::test::TempDir empty;
    ge::test::ResourceRoot root(empty.str());
    ge::test::LogCapture log;
    EXPECT_EQ(ge::extension::ControlColourPicker::create(), nullptr);
    EXPECT_EQ(ge::extension::ControlHuePicker::create(scene, Vec2::ZERO), nullptr);
    EXPECT_EQ(ge::extension::ControlSaturationBrightnessPicker::create(scene, Vec2::ZERO), nullptr);
    EXPECT_TRUE(log.contains("ControlColourPicker: the sprite sheet"));
}

// --- potentiometer -------------------------------------------------------------------

class PotentiometerTest : public ControlsTest {
protected:
    // A 40 x 40 knob with its corner at (32, 32): centre (52, 52).
    ge::extension::ControlPotentiometer* knob() {
        // The timer is placed at (20, 20), the middle of the 40 x 40 track, so that both share one
        // centre.
        auto* timer = ge::ProgressTimer::create(solid(40, 40));
        timer->setPosition(Vec2(20, 20));
        // Calls the init method that takes sprites, so the knob needs no image files; create() is
        // used further down with file names.
        auto* p = ge::createWith<ge::extension::ControlPotentiometer>(
            &ge::extension::ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite, solid(40, 40), timer,
            solid(8, 8));
        // With the anchor in the corner, the position is the bottom left: 32 + 20 = 52 gives the
        // centre used for the touches.
        p->setAnchorPoint(Vec2(0, 0));
        p->setPosition(Vec2(32, 32));
        scene->addChild(p);
        counter.watch(p);
        return p;
    }
};

// The range starts as 0 to 1. A bound pushed past the other drags that one along, one unit away:
// minimum 5 makes the maximum 6, and maximum -3 makes the minimum -4. The value then lands on the
// dragged bound, where a plain clamp would give 5 and -3.
TEST_F(PotentiometerTest, ValuesClampAndBoundsFlipTheValue) {
    auto* p = knob();
    EXPECT_EQ(p->getContentSize(), Size(40, 40));
    p->setValue(2);
    EXPECT_EQ(p->getValue(), 1);
    EXPECT_EQ(p->getProgressTimer()->getPercentage(), 100);
    EXPECT_EQ(p->getThumbSprite()->getRotation(), 360);
    EXPECT_EQ(counter.count, 1);
    p->setValue(1);
    EXPECT_EQ(counter.count, 2);  // raised also without a change

    p->setMinimumValue(5);
    EXPECT_EQ(p->getMinimumValue(), 5);
    EXPECT_EQ(p->getMaximumValue(), 6);
    EXPECT_EQ(p->getValue(), 6);
    p->setMaximumValue(-3);
    EXPECT_EQ(p->getMinimumValue(), -4);
    EXPECT_EQ(p->getMaximumValue(), -3);
    EXPECT_EQ(p->getValue(), -4);
}

// The value follows the angle swept since the last touch point, not the angle of the finger
// itself. A full turn is the whole range, so 90 degrees clockwise adds 90 / 360 = 0.25.
TEST_F(PotentiometerTest, TurningClockwiseRaisesTheValueByTheSweptAngle) {
    auto* p = knob();
    touch("began", 52, 62);  // top
    EXPECT_TRUE(p->isSelected());
    EXPECT_EQ(p->getThumbSprite()->getColor(), ge::Color3B(166, 166, 166));
    touch("moved", 62, 52);  // right: a quarter turn
    EXPECT_NEAR(p->getValue(), 0.25f, 1e-5);
    touch("ended", 62, 52);
    EXPECT_FALSE(p->isSelected());
    EXPECT_EQ(p->getThumbSprite()->getColor(), ge::Color3B::WHITE);

    // Across the bottom, right to left: a small step up, not almost a turn.
    p->setValue(0.5f);
    touch("began", 53, 42);
    touch("moved", 51, 42);
    // The points lie 1 right and 1 left of straight down, 10 below the centre, so the sweep is 2 *
    // atan(0.1), about 11.4 degrees, and the value about 0.532. Taken the long way round, it would
    // change by about 0.97.
    const float expected = 0.5f + 2 * std::atan(0.1f) * 180 / 3.14159265f / 360;
    EXPECT_NEAR(p->getValue(), expected, 1e-4);
    touch("ended", 51, 42);
}

// A cancelled touch changes nothing: the knob stays grabbed (grey thumb,
// selected) until the next touch ends.
TEST_F(PotentiometerTest, TheTouchAreaIsTheInscribedDiscAndACancelKeepsTheGrab) {
    auto* p = knob();
    // The centre is (52, 52), so this is 20 away and the limit itself is outside; the next touch,
    // at 19.5, is taken.
    touch("began", 72, 52);  // exactly half the side away: refused
    EXPECT_FALSE(p->isSelected());
    touch("ended", 72, 52);
    touch("began", 71.5f, 52);
    EXPECT_TRUE(p->isSelected());
    touch("cancelled", 71.5f, 52);
    EXPECT_TRUE(p->isSelected());
    EXPECT_EQ(p->getThumbSprite()->getColor(), ge::Color3B(166, 166, 166));
    // A complete touch inside the disc clears the grab that the cancel left behind.
    touch("began", 52, 52);
    touch("ended", 52, 52);
    EXPECT_FALSE(p->isSelected());
    EXPECT_EQ(p->getThumbSprite()->getColor(), ge::Color3B::WHITE);

    p->setEnabled(false);
    EXPECT_EQ(p->getThumbSprite()->getOpacity(), 128);
    touch("began", 52, 52);
    EXPECT_FALSE(p->isSelected());
    touch("ended", 52, 52);

    ge::test::LogCapture log;
    EXPECT_EQ(ge::extension::ControlPotentiometer::create("none.png", "none.png", "none.png"), nullptr);
}

// --- stepper ----------------------------------------------------------------------------

class StepperTest : public ControlsTest {
protected:
    // 40 x 30 minus and 50 x 30 plus, corner at (10, 10): minus is x 10-50.
    ge::extension::ControlStepper* stepper() {
        // The minus part covers x 10 to 50 and the plus part x 50 to 100, so the tests use 30 and
        // 70 to hit them.
        auto* s = ge::extension::ControlStepper::create(solid(40, 30), solid(50, 30));
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(Vec2(10, 10));
        scene->addChild(s);
        counter.watch(s);
        return s;
    }
    // y 25 is the middle of the 30 high stepper. Repeats run only while frames pass, and the
    // release adds a step of its own.
    void hold(float x, int frameCount) {
        touch("began", x, 25);
        frames(frameCount);
        touch("ended", x, 25);
    }
};

// A dim label (147) marks a direction with no room left: minus at the starting value 0, plus at
// the maximum of 100.
TEST_F(StepperTest, LayoutAndLabelColoursFollowTheBounds) {
    auto* s = stepper();
    EXPECT_EQ(s->getContentSize(), Size(90, 30));
    EXPECT_EQ(s->getMinusLabel()->getColor(), ge::Color3B(147, 147, 147));
    EXPECT_EQ(s->getPlusLabel()->getColor(), ge::Color3B(55, 55, 55));
    s->setValue(100);
    EXPECT_EQ(s->getMinusLabel()->getColor(), ge::Color3B(55, 55, 55));
    EXPECT_EQ(s->getPlusLabel()->getColor(), ge::Color3B(147, 147, 147));
    s->setValue(250);
    EXPECT_EQ(s->getValue(), 100);
    EXPECT_EQ(ge::extension::ControlStepper::create(nullptr, solid(4, 4)), nullptr);
}

// Five repeats come 0.45 s apart, later ones 0.15 s apart. In 156 frames that makes 5 + 2 repeats,
// and the release brings the value to 8.
TEST_F(StepperTest, TapsStepOnceAndHoldingRepeatsOnTheSchedule) {
    auto* s = stepper();
    const struct {
        float x;
        int frames;
        double value;
    } cases[] = {
        {70, 10, 1},   // a short tap on "+": the release only
        {70, 60, 3},   // 1 s: steps at 0.45 and 0.9, then the release
        {70, 156, 8},  // 2.6 s: 0.45, 0.9, 1.35, 1.8, 2.25, 2.4, 2.55, release
        {30, 10, -1},  // "-" from 0: clamped at 0
    };
    for (const auto& c : cases) {
        s->setValue(0);
        hold(c.x, c.frames);
        // The table keeps the unclamped sum, so the -1 of the minus case is raised to the minimum
        // of 0 here.
        EXPECT_EQ(s->getValue(), std::max(0.0, c.value)) << c.x << " " << c.frames;
    }
}

TEST_F(StepperTest, AtTheMaximumPlusSelectsNothingButTheReleaseStillReports) {
    auto* s = stepper();
    s->setValue(100);
    // Drops what setValue reported, so that only the touch is counted below.
    counter.count = 0;
    touch("began", 70, 25);
    EXPECT_EQ(s->getTouchedPart(), ge::extension::ControlStepper::Part::NONE);
    EXPECT_EQ(s->getPlusSprite()->getColor(), ge::Color3B::WHITE);
    frames(60);
    EXPECT_EQ(counter.count, 0);
    touch("ended", 70, 25);
    EXPECT_EQ(s->getValue(), 100);
    // The release still tries its step: the value is held at 100, but the event is raised although
    // nothing changed.
    EXPECT_EQ(counter.count, 1);
}

// Passing a bound lands on the opposite one: -1 gives 100 and 101 gives 0. With wrapping on there
// is no last value, so neither label is dimmed at a bound.
TEST_F(StepperTest, WrappingGoesRoundAndKeepsTheLabels) {
    auto* s = stepper();
    s->setWraps(true);
    EXPECT_EQ(s->getMinusLabel()->getColor(), ge::Color3B(55, 55, 55));
    s->setValue(-1);
    EXPECT_EQ(s->getValue(), 100);
    s->setValue(101);
    EXPECT_EQ(s->getValue(), 0);
    EXPECT_EQ(s->getMinusLabel()->getColor(), ge::Color3B(55, 55, 55));
}

TEST_F(StepperTest, LeavingStopsTheRepeatAndCancellingEndsIt) {
    auto* s = stepper();
    touch("began", 70, 25);
    EXPECT_EQ(s->getPlusSprite()->getColor(), ge::Color3B(166, 166, 166));
    touch("moved", 200, 25);  // out: no more steps
    frames(60);
    EXPECT_EQ(s->getValue(), 0);
    // Coming back starts the wait afresh: 20 frames are 0.33 s, too short for a step, and 30
    // frames are 0.5 s, enough for exactly one.
    touch("moved", 70, 25);  // back in: the 0.45 s delay again
    frames(20);
    EXPECT_EQ(s->getValue(), 0);
    frames(10);
    EXPECT_EQ(s->getValue(), 1);
    // Unlike a release, a cancel adds no step, so the value stays at 1 while the repeat stops and
    // the tint goes.
    touch("cancelled", 70, 25);
    frames(60);
    EXPECT_EQ(s->getValue(), 1);
    EXPECT_EQ(s->getPlusSprite()->getColor(), ge::Color3B::WHITE);
}

// --- slider ------------------------------------------------------------------------------

class SliderTest : public ControlsTest {
protected:
    // A 100 x 10 bar with a 10 x 20 thumb, corner at (20, 20): x 20-120.
    ge::extension::ControlSlider* slider() {
        // The bar gives the width and the taller thumb the height, so the slider is 100 x 20 and y
        // 30 on the stage is its middle.
        auto* s = ge::extension::ControlSlider::create(solid(100, 10), solid(100, 10), solid(10, 20));
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(Vec2(20, 20));
        scene->addChild(s);
        counter.watch(s);
        return s;
    }
};

// The value is (x - 20) / 100, held between 0 and 1: x 70 gives 0.5, and 160 and -30 stop at the
// ends.
TEST_F(SliderTest, ADragCoversTheRangeAndStopsAtTheEnds) {
    auto* s = slider();
    EXPECT_EQ(s->getContentSize(), Size(100, 20));
    const struct {
        float x;
        float value;
    } moves[] = {{20, 0}, {70, 0.5f}, {120, 1}, {160, 1}, {-30, 0}};
    touch("began", 20, 30);
    // Two thumb sprites take turns: the selected one shows while the slider is held, the normal
    // one otherwise.
    EXPECT_TRUE(s->getSelectedThumbSprite()->isVisible());
    EXPECT_FALSE(s->getThumbSprite()->isVisible());
    for (const auto& m : moves) {
        touch("moved", m.x, 30);
        EXPECT_FLOAT_EQ(s->getValue(), m.value) << m.x;
    }
    touch("moved", 70, 30);
    // The progress bar is cropped through its texture rectangle and not scaled: half the value
    // shows 50 of its 100 points.
    EXPECT_NEAR(s->getProgressSprite()->getTextureRect().size.width, 50, 1e-4);
    EXPECT_NEAR(s->getThumbSprite()->getPositionX(), 50, 1e-4);
    touch("ended", 70, 30);
    EXPECT_FALSE(s->isSelected());
    EXPECT_TRUE(s->getThumbSprite()->isVisible());
}

TEST_F(SliderTest, TheAllowedRangeLimitsDragsButNotSetValue) {
    auto* s = slider();
    s->setMaximumValue(10);
    // A touch that begins off the slider is never picked up, even if it ends on it.
    touch("began", 200, 30);
    touch("ended", 119, 30);
    EXPECT_FALSE(s->isSelected());
    touch("began", 119, 30);
    touch("moved", 300, 30);
    EXPECT_EQ(s->getValue(), 10);
    touch("ended", 300, 30);
    // Narrows only what a drag can reach: the same movement that gave 10 now stops at 5, while
    // setValue(8) still goes through.
    s->setMaximumAllowedValue(5);
    touch("began", 119, 30);
    touch("moved", 300, 30);
    EXPECT_EQ(s->getValue(), 5);
    touch("ended", 300, 30);
    s->setValue(8);
    EXPECT_EQ(s->getValue(), 8);

    // Minimum 3 pushes the maximum to 4 but leaves the allowed maximum at 1. The right end, x 100
    // in the slider's own coordinates, would read 4; the result is the minimum, 3, and not the
    // allowed 1.
    auto* other = slider();
    other->setMinimumValue(3);
    EXPECT_EQ(other->getMinimumValue(), 3);
    EXPECT_EQ(other->getMaximumValue(), 4);
    EXPECT_EQ(other->getMaximumAllowedValue(), 1);
    EXPECT_EQ(other->valueForLocation(Vec2(100, 0)), 3);
}

// A cancelled touch changes nothing: the selected thumb stays shown and the
// slider selected until the next touch ends.
TEST_F(SliderTest, HalfAThumbBeyondEitherEndStillCountsAndACancelKeepsTheGrab) {
    // Half of the 10 wide thumb is 5, so touches count from x 15 to 125; the cases probe one point
    // either side of both limits.
    auto* s = slider();
    const struct {
        float x;
        bool taken;
    } cases[] = {{16, true}, {14, false}, {124, true}, {126, false}};
    for (const auto& c : cases) {
        touch("began", c.x, 30);
        EXPECT_EQ(s->isSelected(), c.taken) << c.x;
        touch("cancelled", c.x, 30);
        EXPECT_EQ(s->isSelected(), c.taken) << c.x;
        EXPECT_EQ(s->getThumbSprite()->isVisible(), !c.taken);
        EXPECT_EQ(s->getSelectedThumbSprite()->isVisible(), c.taken);
        // A full touch in the middle releases a grab kept from the cancel, so the next case starts
        // unselected.
        touch("began", 70, 30);
        touch("ended", 70, 30);
        EXPECT_FALSE(s->isSelected());
        EXPECT_TRUE(s->getThumbSprite()->isVisible());
        EXPECT_FALSE(s->getSelectedThumbSprite()->isVisible());
    }
    s->setEnabled(false);
    EXPECT_EQ(s->getThumbSprite()->getOpacity(), 128);
    // The cast picks the overload that takes sprites; a bare nullptr would fit the file name
    // version as well.
    EXPECT_EQ(ge::extension::ControlSlider::create(static_cast<ge::Sprite*>(nullptr), nullptr, nullptr), nullptr);
    EXPECT_EQ(ge::extension::ControlSlider::create("none.png", "none.png", "none.png"), nullptr);
}

// --- switch ---------------------------------------------------------------------------------

class SwitchTest : public ControlsTest {
protected:
    // 60 x 30, centred at (120, 120): x 90-150.
    ge::extension::ControlSwitch* toggle() {
        // The sprites are the mask, the on image, the off image and the thumb, in that order. The
        // anchor is left alone, so the position set next is the centre.
        auto* s = ge::extension::ControlSwitch::create(solid(60, 30), solid(60, 30, 0, 255, 0), solid(60, 30, 255, 0, 0),
                                                       solid(30, 30, 0, 0, 255));
        s->setPosition(Vec2(120, 120));
        scene->addChild(s);
        counter.watch(s);
        return s;
    }
    // The offset of the sliding images: 0 when on, -45 when off.
    float slide(ge::extension::ControlSwitch* s) { return s->getSwitchSprite()->getSliderXPosition(); }
};

TEST_F(SwitchTest, ATapTogglesAndSlidesInAFifthOfASecond) {
    auto* s = toggle();
    EXPECT_TRUE(s->isOn());
    EXPECT_EQ(s->getContentSize(), Size(60, 30));
    // The images travel 60, the width of one, less 15, half the thumb.
    EXPECT_EQ(s->getSwitchSprite()->getOffPosition(), -45);
    touch("began", 100, 120);
    EXPECT_EQ(s->getSwitchSprite()->getThumbSprite()->getColor(), ge::Color3B(166, 166, 166));
    touch("ended", 100, 120);
    // The state and the event change at the release itself; only the picture takes time.
    EXPECT_FALSE(s->isOn());
    EXPECT_EQ(counter.count, 1);
    // 14 frames are about 0.23 s, just past the 0.2 s slide, so the images are at rest.
    frames(14);
    EXPECT_EQ(slide(s), -45);
    EXPECT_EQ(s->getSwitchSprite()->getThumbSprite()->getColor(), ge::Color3B::WHITE);
    tap(140, 120);
    EXPECT_TRUE(s->isOn());
    frames(14);
    EXPECT_EQ(slide(s), 0);
}

TEST_F(SwitchTest, ADragDecidesByTheSideItEndsOnAndStaysWithinTheEnds) {
    auto* s = toggle();
    const struct {
        float from, to;
        bool on;
    } cases[] = {{140, 95, false}, {95, 60, false}, {95, 145, true}, {145, 200, true}, {100, 125, true}, {125, 115, false}};
    // Each case starts from the state the last one left. Ending left of the middle, x 120, gives
    // off and right of it on, so 95 to 60 stays off and 145 to 200 stays on: a touch that moved
    // does not toggle.
    for (const auto& c : cases) {
        touch("began", c.from, 120);
        touch("moved", c.to, 120);
        EXPECT_GE(slide(s), -45);
        EXPECT_LE(slide(s), 0);
        EXPECT_TRUE(s->hasMoved());
        touch("ended", c.to, 120);
        EXPECT_EQ(s->isOn(), c.on) << c.from << " -> " << c.to;
        // Lets the slide finish, so that the next drag starts from a resting position.
        frames(14);
    }
}

TEST_F(SwitchTest, SetOnAlwaysReportsAndDisablingDimsWithoutAState) {
    auto* s = toggle();
    s->setOn(true);
    // The switch was already on, so the event comes from the call and not from a change.
    EXPECT_EQ(counter.count, 1);
    s->setOn(false);
    // Checked without a frame in between: setOn moves the images at once, unlike a tap.
    EXPECT_EQ(slide(s), -45);
    s->setEnabled(false);
    EXPECT_EQ(s->getSwitchSprite()->getOpacity(), 128);
    EXPECT_EQ(s->getState(), Control::State::NORMAL);
    tap(120, 120);
    EXPECT_FALSE(s->isOn());
    // A cancelled touch ends like a release.
    s->setEnabled(true);
    touch("began", 120, 120);
    touch("cancelled", 120, 120);
    // It was off, so the cancel toggled it, in contrast to the slider and the potentiometer, which
    // keep their grab.
    EXPECT_TRUE(s->isOn());
    EXPECT_EQ(ge::extension::ControlSwitch::create(nullptr, solid(4, 4), solid(4, 4), solid(4, 4)), nullptr);
}

TEST_F(SwitchTest, LabelsFollowTheirImages) {
    auto* on = ge::Label::createWithSystemFont("I", "Arial", 12);
    auto* off = ge::Label::createWithSystemFont("O", "Arial", 12);
    auto* s = ge::extension::ControlSwitch::create(solid(60, 30), solid(60, 30), solid(60, 30), solid(30, 30), on, off);
    ASSERT_NE(s, nullptr);
    // The on image is 60 wide with its middle at 30, and the off image has its middle at 90. Each
    // label sits 5 away from that, outwards, at half the height.
    EXPECT_EQ(on->getPosition(), Vec2(30 - 5, 15));
    EXPECT_EQ(off->getPosition(), Vec2(90 + 5, 15));
    s->setOn(false);
    // Switching off shifts the label by the same -45 as its image, to x -20, with no frame needed.
    EXPECT_EQ(on->getPosition(), Vec2(30 - 45 - 5, 15));
}

}  // namespace
}  // namespace exttest
