// The control base: event dispatch to native subscribers and to the script
// engine, unsubscribing, keeping the control alive while it raises, state,
// touch geometry and the shared utilities (HSV conversions, rectangle union);
// and the push button built on it.
#include <cmath>
#include <limits>
#include <string>

#include "ExtensionFixture.h"
#include "core/RefPtr.h"
#include "core/Touch.h"
#include "extension/Control.h"
#include "extension/ControlButton.h"
#include "text/Label.h"
#include "ui/Scale9Sprite.h"

namespace exttest {
namespace {

using ge::Size;
using ge::Vec2;
using ge::extension::Control;
using ge::extension::ControlButton;
using Ev = Control::EventType;
using State = Control::State;
namespace CU = ge::extension::ControlUtils;

// A subscriber writing what it hears into a string.
class Recorder : public ge::Ref {
public:
    explicit Recorder(std::string* log) : _log(log) {}
    // Writes the handler's letter, the event's number and a comma, so TOUCH_DOWN arriving at onA
    // adds "a1,". One string therefore shows which handlers ran, for which bit and in what order.
    void onA(ge::Ref*, Ev event) { *_log += "a" + std::to_string(static_cast<int>(event)) + ","; }
    void onB(ge::Ref*, Ev event) { *_log += "b" + std::to_string(static_cast<int>(event)) + ","; }
    // Gives up a reference the test itself holds on the control. Subscribe it only to a control
    // that was retained for this purpose, or the count drops once too often.
    void dropControl(ge::Ref* sender, Ev) {
        *_log += "drop,";
        sender->release();
    }
    // Runs after dropControl on the same event and reads a member of the sender, which works only
    // while the control still exists. A new control is enabled, so "alive," is the expected word.
    void readControl(ge::Ref* sender, Ev) {
        *_log += static_cast<Control*>(sender)->isEnabled() ? "alive," : "odd,";
    }

private:
    // Borrowed, not owned: the string has to outlive the recorder. The tests pass the fixture's
    // events string, which the script engine's lines also go to, so native and script calls appear
    // in one sequence.
    std::string* _log;
};

// Turns a Recorder member into the general handler type. The cast does not check the target, so
// the result may only be paired with an object that really is a Recorder.
Control::Handler handler(void (Recorder::*member)(ge::Ref*, Ev)) { return static_cast<Control::Handler>(member); }

// Kept outside the class because the count is read after the probe is gone. A test that uses it
// sets it to 0 first.
int destroyedProbes = 0;
struct Probe : Control {
    ~Probe() override { ++destroyedProbes; }
};

using ControlTest = ExtensionTest;

TEST_F(ControlTest, EventsGoBitByBitToNativeSubscribersThenToTheScriptEngine) {
    // The engine has to be in place before the control is created; a control made earlier raises
    // no script events, as the next test shows.
    useRecordingScriptEngine();
    Control* control = Control::create();
    Recorder recorder(&events);
    control->addTargetWithActionForControlEvents(&recorder, handler(&Recorder::onA), Ev::TOUCH_DOWN | Ev::DRAG_INSIDE);
    control->addTargetWithActionForControlEvents(&recorder, handler(&Recorder::onB), Ev::TOUCH_DOWN);

    // Mask 3 is walked from the lowest bit: bit 1 reaches onA and onB and then the script, bit 2
    // reaches only onA and then the script. 256 has no native subscriber here, so only the script
    // hears it, with the full mask 768; 512 adds no call of its own.
    const struct {
        int mask;
        const char* heard;
    } cases[] = {
        {0, ""},
        {512 | 1024, ""},  // bits above 8 mean nothing
        {1, "a1,b1,lua:1,"},
        {3, "a1,b1,lua:3,a2,lua:3,"},  // one script event per bit, each with the whole mask
        {256 | 512, "lua:768,"},
    };
    for (const auto& c : cases) {
        // The log only grows, so it is emptied before each mask to compare that mask's calls
        // alone.
        events.clear();
        control->sendActionsForControlEvents(c.mask);
        EXPECT_EQ(events, c.heard) << c.mask;
    }
}

TEST_F(ControlTest, ControlsMadeWithoutAScriptEngineOfferNoScriptEvents) {
    // The order is the point here: the control comes first and the engine second, the reverse of
    // the test above.
    Control* control = Control::create();
    useRecordingScriptEngine();
    control->sendActionsForControlEvents(Ev::VALUE_CHANGED);
    EXPECT_EQ(events, "");
}

TEST_F(ControlTest, UnsubscribingMatchesTargetAndHandlerPerBit) {
    Control* control = Control::create();
    Recorder recorder(&events);
    Recorder other(&events);
    control->addTargetWithActionForControlEvents(&recorder, handler(&Recorder::onA),
                                                 Ev::TOUCH_DOWN | Ev::TOUCH_UP_INSIDE);
    // One subscription with two bits is stored as an entry under each bit, which is what lets a
    // later removal take away one bit and leave the other.
    EXPECT_EQ(control->dispatchListforControlEvent(Ev::TOUCH_DOWN).size(), 1u);
    EXPECT_EQ(control->dispatchListforControlEvent(Ev::TOUCH_UP_INSIDE).size(), 1u);

    // A null target with that handler, for TOUCH_DOWN only.
    control->removeTargetWithActionForControlEvents(nullptr, handler(&Recorder::onA), Ev::TOUCH_DOWN);
    // Both bits are sent, but the TOUCH_DOWN entry is gone, so only TOUCH_UP_INSIDE, number 32, is
    // heard.
    control->sendActionsForControlEvents(Ev::TOUCH_DOWN | Ev::TOUCH_UP_INSIDE);
    EXPECT_EQ(events, "a32,");

    // Another target or handler matches nothing; null and null empty one bit.
    control->addTargetWithActionForControlEvents(&other, handler(&Recorder::onB), Ev::TOUCH_UP_INSIDE | Ev::DRAG_EXIT);
    // The target matches but the handler does not, since other was subscribed with onB. Both
    // entries under this bit stay: recorder with onA and other with onB.
    control->removeTargetWithActionForControlEvents(&other, handler(&Recorder::onA), Ev::TOUCH_UP_INSIDE);
    EXPECT_EQ(control->dispatchListforControlEvent(Ev::TOUCH_UP_INSIDE).size(), 2u);
    control->removeTargetWithActionForControlEvents(nullptr, nullptr, Ev::TOUCH_UP_INSIDE);
    EXPECT_EQ(control->dispatchListforControlEvent(Ev::TOUCH_UP_INSIDE).size(), 0u);
    EXPECT_EQ(control->dispatchListforControlEvent(Ev::DRAG_EXIT).size(), 1u);

    // An invocation without a target does nothing.
    auto* lone = ge::extension::Invocation::create(nullptr, handler(&Recorder::onA), Ev::TOUCH_DOWN);
    events.clear();
    // A member handler cannot be called without an object, so the invocation has to check its
    // target before calling.
    lone->invoke(control);
    EXPECT_EQ(events, "");
}

TEST_F(ControlTest, AHandlerDroppingTheLastReferenceDoesNotEndTheCall) {
    destroyedProbes = 0;
    // Built as a Probe instead of through Control::create, so that the destructor that counts is
    // the one that runs.
    Probe* probe = ge::createWith<Probe>(&Probe::init);
    probe->retain();
    frames(1);  // the pool lets go: the test holds the only reference
    // With a higher count the release in dropControl would not be the last one, and the test would
    // pass without proving anything.
    ASSERT_EQ(probe->getReferenceCount(), 1u);
    Recorder recorder(&events);
    probe->addTargetWithActionForControlEvents(&recorder, handler(&Recorder::dropControl), Ev::VALUE_CHANGED);
    probe->addTargetWithActionForControlEvents(&recorder, handler(&Recorder::readControl), Ev::VALUE_CHANGED);
    // The first handler drops the last outside reference, yet the second still finds the control,
    // so the dispatch must hold a reference of its own until all handlers have run. After this
    // call the probe pointer dangles and may not be used.
    probe->sendActionsForControlEvents(Ev::VALUE_CHANGED);
    EXPECT_EQ(events, "drop,alive,");
    // Exactly one destruction by now shows that the dispatch also let go of its own reference:
    // none would be a leak.
    EXPECT_EQ(destroyedProbes, 1);
}

TEST_F(ControlTest, StateFollowsEnablingOnly) {
    Control* control = Control::create();
    EXPECT_TRUE(control->isEnabled());
    EXPECT_EQ(control->getState(), State::NORMAL);
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), State::DISABLED);
    // Selected and highlighted are flags beside the state. Setting them leaves DISABLED in place,
    // and enabling again gives NORMAL while both flags are kept.
    control->setSelected(true);
    control->setHighlighted(true);
    EXPECT_EQ(control->getState(), State::DISABLED);
    control->setEnabled(true);
    EXPECT_EQ(control->getState(), State::NORMAL);
    EXPECT_TRUE(control->isSelected());
    EXPECT_TRUE(control->isHighlighted());
}

TEST_F(ControlTest, TouchInsideUsesTheTransformedBoxInTheParent) {
    Control* control = Control::create();
    control->setContentSize(Size(10, 10));
    control->setAnchorPoint(Vec2(0, 0));
    control->setPosition(Vec2(10, 10));
    // A box of 10 by 10 at (10, 10), doubled from its lower left corner, covers 10 to 30 on both
    // axes. So 29 is inside, while 31 and 9 are outside.
    control->setScale(2);
    scene->addChild(control);
    ge::RefPtr<ge::Touch> t = ge::RefPtr<ge::Touch>::adopt(new ge::Touch());
    const struct {
        float x, y;
        bool inside;
    } cases[] = {{25, 25, true}, {29, 29, true}, {31, 25, false}, {9, 25, false}};
    for (const auto& c : cases) {
        // Touches count y down from the top and nodes count it up, so y is mirrored in the height
        // of 64. Without that, a y of 25 would land at 39, outside the box.
        t->setTouchInfo(0, c.x, 64 - c.y);
        EXPECT_EQ(control->isTouchInside(t.get()), c.inside) << c.x << "," << c.y;
    }
    t->setTouchInfo(0, 20, 64 - 20);
    // The location is in the control's own unscaled space: (20 - 10) / 2 = 5 on each axis.
    EXPECT_EQ(control->getTouchLocation(t.get()), Vec2(5, 5));
    EXPECT_TRUE(control->hasVisibleParents());
    // The control itself stays visible; hiding an ancestor is enough to change the answer.
    scene->setVisible(false);
    EXPECT_FALSE(control->hasVisibleParents());
    scene->setVisible(true);
}

TEST(ControlUtilsTest, HSVConversionsAndTheirRoundTrips) {
    // Hue is in degrees, saturation and value run from 0 to 1. For (0.5, 0.25, 0) the largest part
    // is 0.5 and the spread 0.5, so v is 0.5, s is 0.5 / 0.5 = 1 and h is 60 * 0.25 / 0.5 = 30.
    // Black has no hue and is marked with -1.
    const struct {
        CU::RGBA rgb;
        double h, s, v;
    } cases[] = {
        {{0, 0, 0, 1}, -1, 0, 0},       {{1, 0, 0, 1}, 0, 1, 1},     {{0, 0, 1, 1}, 240, 1, 1},
        {{0, 1, 0, 1}, 120, 1, 1},      {{1, 1, 0, 1}, 60, 1, 1},    {{1, 0, 1, 1}, 300, 1, 1},
        {{0.5, 0.25, 0, 1}, 30, 1, 0.5},
    };
    for (const auto& c : cases) {
        const CU::HSV hsv = CU::HSVfromRGB(c.rgb);
        EXPECT_NEAR(hsv.h, c.h, 1e-9) << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
        EXPECT_NEAR(hsv.s, c.s, 1e-9);
        EXPECT_NEAR(hsv.v, c.v, 1e-9);
        const CU::RGBA back = CU::RGBfromHSV(hsv);
        EXPECT_NEAR(back.r, c.rgb.r, 1e-9);
        EXPECT_NEAR(back.g, c.rgb.g, 1e-9);
        EXPECT_NEAR(back.b, c.rgb.b, 1e-9);
        EXPECT_EQ(back.a, 1);
    }
    // Grey: no hue, and back to the same grey.
    const CU::HSV grey = CU::HSVfromRGB({0.5, 0.5, 0.5, 1});
    // With all parts equal the spread is 0 and the hue is not a number, unlike the -1 of black.
    // NaN never equals itself, so it needs isnan; the way back must not let it reach the colour.
    EXPECT_TRUE(std::isnan(grey.h));
    EXPECT_EQ(grey.s, 0);
    EXPECT_EQ(grey.v, 0.5);
    const CU::RGBA greyBack = CU::RGBfromHSV(grey);
    EXPECT_EQ(greyBack.r, 0.5);
    EXPECT_EQ(greyBack.g, 0.5);
    EXPECT_EQ(greyBack.b, 0.5);

    // Hue 360 is hue 0; an undefined hue with a saturation reads as hue 0.
    const CU::RGBA at360 = CU::RGBfromHSV({360, 0.5, 0.8});
    const CU::RGBA at0 = CU::RGBfromHSV({0, 0.5, 0.8});
    EXPECT_EQ(at360.r, at0.r);
    EXPECT_EQ(at360.g, at0.g);
    EXPECT_EQ(at360.b, at0.b);
    const CU::RGBA nanHue = CU::RGBfromHSV({std::numeric_limits<double>::quiet_NaN(), 0.5, 0.8});
    EXPECT_EQ(nanHue.r, at0.r);
    EXPECT_EQ(nanHue.g, at0.g);
    // Hues far off the circle give numbers, not undefined conversions.
    const CU::RGBA far = CU::RGBfromHSV({-1e30, 1, 1});
    EXPECT_FALSE(std::isnan(far.r));
}

TEST(ControlUtilsTest, RectUnionSpansBoth) {
    // The union runs from the smaller left and bottom, 0 and -5, to the larger right and top, 25
    // and 10, which gives a size of 25 by 15.
    EXPECT_EQ(CU::RectUnion(ge::Rect(0, 0, 10, 10), ge::Rect(5, -5, 20, 5)), ge::Rect(0, -5, 25, 15));
    // An empty rectangle is not skipped: it counts as a point at the origin, so the union
    // stretches from there to (6, 8).
    EXPECT_EQ(CU::RectUnion(ge::Rect::ZERO, ge::Rect(2, 3, 4, 5)), ge::Rect(0, 0, 6, 8));
}

// --- the push button -----------------------------------------------------------

class ControlButtonTest : public ExtensionTest {
protected:
    ControlButton* button(const std::string& title = "Go") {
        ControlButton* b = ControlButton::create(title, "Arial", 12);
        b->setPosition(Vec2(32, 32));
        scene->addChild(b);
        return b;
    }
    // Reads the text the label displays now, not the title stored for a state. A label without a
    // string gives "?", which fails the comparison instead of crashing.
    std::string shownTitle(ControlButton* b) {
        auto* label = dynamic_cast<ge::LabelProtocol*>(b->getTitleLabel());
        return label ? label->getString() : "?";
    }
};

TEST_F(ControlButtonTest, TitlesFallBackToNormalAndAnEmptyTitleClearsAState) {
    ControlButton* b = button();
    EXPECT_EQ(b->getTitleForState(State::NORMAL), "Go");
    EXPECT_EQ(b->getTitleForState(State::HIGHLIGHTED), "Go");
    EXPECT_EQ(b->getTitleForState(State::DISABLED), "Go");
    b->setTitleForState("Hold", State::HIGHLIGHTED);
    EXPECT_EQ(b->getTitleForState(State::HIGHLIGHTED), "Hold");
    b->setHighlighted(true);
    EXPECT_EQ(shownTitle(b), "Hold");
    EXPECT_EQ(b->getCurrentTitle(), "Hold");
    // The button is still highlighted, so clearing that state's title has to change the current
    // title at once.
    b->setTitleForState("", State::HIGHLIGHTED);
    EXPECT_EQ(b->getTitleForState(State::HIGHLIGHTED), "Go");
    EXPECT_EQ(b->getCurrentTitle(), "Go");

    // A colour for another state shows only once that state comes.
    b->setHighlighted(false);
    b->setTitleColorForState(ge::Color3B(255, 0, 0), State::DISABLED);
    EXPECT_EQ(b->getTitleLabel()->getColor(), ge::Color3B::WHITE);
    b->setEnabled(false);
    EXPECT_EQ(b->getTitleLabel()->getColor(), ge::Color3B(255, 0, 0));
    // HIGHLIGHTED has no colour of its own and falls back to NORMAL, not to the DISABLED colour
    // being shown.
    EXPECT_EQ(b->getTitleColorForState(State::HIGHLIGHTED), ge::Color3B::WHITE);
}

TEST_F(ControlButtonTest, SizesAroundTheTitleOrToThePreferredSize) {
    ControlButton* b = button();
    const Size title = b->getTitleLabel()->getBoundingBox().size;
    // Guards the comparisons below, which would say little about a title that has no width.
    ASSERT_GT(title.width, 0);
    // The margins are added on both sides: 8 across makes 16 and 2 up and down makes 4. The later
    // setMargins(2, 1) adds 4 and 2 in the same way.
    EXPECT_EQ(b->getContentSize(), Size(title.width + 16, title.height + 4));
    // A preferred side of 0 takes the title's own length, here without margins, while the other
    // side is used as given. Only when both are 0 does the button size itself around the title
    // again.
    b->setPreferredSize(Size(0, 50));
    EXPECT_EQ(b->getContentSize(), Size(title.width, 50));
    b->setPreferredSize(Size(80, 30));
    EXPECT_EQ(b->getContentSize(), Size(80, 30));
    b->setPreferredSize(Size(0, 0));
    EXPECT_TRUE(b->doesAdjustBackgroundImage());
    EXPECT_EQ(b->getContentSize(), Size(title.width + 16, title.height + 4));
    b->setMargins(2, 1);
    EXPECT_EQ(b->getContentSize(), Size(title.width + 4, title.height + 2));
}

TEST_F(ControlButtonTest, APressZoomsUnlessSelectedAndReleasingZoomsBack) {
    ControlButton* b = button();
    touch("began", 32, 32);
    EXPECT_TRUE(b->isPushed());
    EXPECT_EQ(b->getState(), State::HIGHLIGHTED);
    // The zoom is an action that takes time, so frames have to run before the scale is read.
    frames(5);
    EXPECT_NEAR(b->getScale(), 1.1f, 1e-5);
    touch("ended", 32, 32);
    frames(5);
    EXPECT_NEAR(b->getScale(), 1.0f, 1e-5);
    EXPECT_EQ(b->getState(), State::NORMAL);

    b->setSelected(true);
    touch("began", 32, 32);
    frames(5);
    EXPECT_NEAR(b->getScale(), 1.0f, 1e-5);
    touch("ended", 32, 32);
}

TEST_F(ControlButtonTest, TouchesRaiseTheEightEventsInOrder) {
    ControlButton* b = button();
    Recorder recorder(&events);
    // 0xFF sets the eight lowest bits, so one handler hears every touch event from 1 to 128.
    b->addTargetWithActionForControlEvents(&recorder, handler(&Recorder::onA), static_cast<Ev>(0xFF));
    const float right = 32 + b->getContentSize().width;  // outside
    touch("began", 32, 32);
    touch("moved", 33, 32);
    // Leaving the button raises only 16, the next move outside raises 4, and coming back raises 8
    // instead of the plain inside move 2.
    touch("moved", right, 32);
    touch("moved", right + 1, 32);
    touch("moved", 32, 32);
    touch("ended", 32, 32);
    EXPECT_EQ(events, "a1,a2,a16,a4,a8,a32,");

    events.clear();
    touch("began", 32, 32);
    // Released outside with no move before it: the button goes straight from 1 to 64, with no exit
    // event between.
    touch("ended", right, 32);
    EXPECT_EQ(events, "a1,a64,");
    events.clear();
    touch("began", 32, 32);
    touch("cancelled", 32, 32);
    EXPECT_EQ(events, "a1,a128,");
    EXPECT_FALSE(b->isPushed());

    b->setEnabled(false);
    events.clear();
    touch("began", 32, 32);
    EXPECT_EQ(events, "");
}

TEST_F(ControlButtonTest, LabelsThatAreNotLabelsAndMissingPartsAreHandled) {
    // A node with a label's string but no system font.
    struct TextNode : ge::Node, ge::LabelProtocol {
        void setString(const std::string& text) override { value = text; }
        const std::string& getString() const override { return value; }
        std::string value = "plain";
    };
    auto* text = new TextNode();
    text->autorelease();
    ControlButton* b = ControlButton::create(text, ge::ui::Scale9Sprite::create());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getTitleForState(State::NORMAL), "plain");
    EXPECT_EQ(b->getTitleTTFSizeForState(State::NORMAL), 0);
    EXPECT_EQ(b->getTitleTTFForState(State::NORMAL), "");

    ge::test::LogCapture log;
    EXPECT_EQ(ControlButton::create(nullptr, ge::ui::Scale9Sprite::create()), nullptr);
    EXPECT_EQ(ControlButton::create(ge::Node::create(), ge::ui::Scale9Sprite::create()), nullptr);
    // The cast picks the overload that takes only a sprite, since a bare nullptr does not name
    // one.
    EXPECT_EQ(ControlButton::create(static_cast<ge::ui::Scale9Sprite*>(nullptr)), nullptr);
    EXPECT_TRUE(log.contains("ControlButton: a title label with a string and a background sprite are needed"));

    ControlButton* titled = button();
    EXPECT_EQ(titled->getTitleTTFForState(State::NORMAL), "Arial");
    titled->setTitleTTFSizeForState(20, State::NORMAL);
    // The size was set for NORMAL only; HIGHLIGHTED has none of its own and reads the same 20.
    EXPECT_EQ(titled->getTitleTTFSizeForState(State::HIGHLIGHTED), 20);
}

TEST_F(ControlButtonTest, AHandlerThatRemovesTheButtonIsSurvived) {
    struct Remover : ge::Ref {
        void remove(ge::Ref* sender, Ev) { static_cast<ge::Node*>(sender)->removeFromParent(); }
    } remover;
    ControlButton* b = button();
    b->addTargetWithActionForControlEvents(&remover, static_cast<Control::Handler>(&Remover::remove),
                                           Ev::TOUCH_UP_INSIDE);
    touch("began", 32, 32);
    touch("ended", 32, 32);
    // Read before any frame runs: the parent has let go, and the pool may release the button in
    // the next frame.
    EXPECT_EQ(b->getParent(), nullptr);
    // Runs frames after the removal, so that any zoom or pool work left over from the touch meets
    // a button that is no longer in the scene.
    frames(3);
}

}  // namespace
}  // namespace exttest
