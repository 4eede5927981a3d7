// The check box: selection events by call and by tap, its looks per state,
// fitting its images and cloning.
#include <string>

#include "NineSliceImages.h"
#include "UiFixture.h"
#include "core/ObjectFactory.h"
#include "scene/Sprite.h"
#include "ui/CheckBox.h"

namespace uitest {
namespace {

using ge::Size;
using ge::Vec2;
using ge::ui::CheckBox;

// Drives a check box through setters and simulated touches and compares what it reports and shows
// with fixed expectations. SetUp writes a 30 x 30 and a 15 x 15 image, box() builds a check box
// from them, and its two listeners append to one shared `events` string, so that string also
// records the order of callbacks. tap() sends a press and a release at the same point. The string
// keeps growing through a test, so later expectations repeat the earlier entries unless the test
// clears it.
class CheckBoxTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        image = writeCells(dir, "box.png", 10);    // 30 x 30
        small = writeCells(dir, "cross.png", 5);   // 15 x 15
    }
    // A box with every image, centred on the stage, reporting into `events`.
    CheckBox* box() {
        // The backgrounds get the 30 x 30 image and the crosses the 15 x 15 one, so the fitting
        // test can tell their scales apart.
        CheckBox* b = CheckBox::create(image, image, small, image, small);
        scene->addChild(b);
        b->setPosition(Vec2(32, 32));
        b->addEventListener([this](ge::Ref*, CheckBox::EventType type) {
            events += type == CheckBox::EventType::SELECTED ? "selected;" : "unselected;";
        });
        b->addTouchEventListener([this](ge::Ref*, ge::ui::Widget::TouchEventType type) {
            // Only the release is recorded. A press, a move or a touch that does not end on the
            // box leaves no entry.
            if (type == ge::ui::Widget::TouchEventType::ENDED) events += "ended;";
        });
        return b;
    }
    void tap(float x, float y) {
        touch("began", x, y);
        touch("ended", x, y);
    }
    ge::test::TempDir dir;
    std::string image;
    std::string small;
};

TEST_F(CheckBoxTest, SelectionByCallRaisesAnEventOnlyOnChange) {
    CheckBox* b = box();
    EXPECT_FALSE(b->isSelected());
    EXPECT_FALSE(b->getRendererFrontCross()->isVisible());
    // Starts at -1, which is neither of the codes expected below (0 for selected, 1 for
    // unselected), so a callback that never came would show.
    int editor = -1;
    b->addStudioEventListener([&](ge::Ref*, int type) { editor = type; });

    b->setSelected(true);
    EXPECT_EQ(events, "selected;");
    EXPECT_EQ(editor, 0);
    EXPECT_TRUE(b->getRendererFrontCross()->isVisible());
    // The same value again: the string must not grow.
    b->setSelected(true);
    EXPECT_EQ(events, "selected;");
    b->setSelected(false);
    EXPECT_EQ(events, "selected;unselected;");
    EXPECT_EQ(editor, 1);
    EXPECT_FALSE(b->getRendererFrontCross()->isVisible());

    EXPECT_EQ(b->getDescription(), "CheckBox");
    EXPECT_EQ(b->getContentSize(), Size(30, 30));  // from the background
    EXPECT_NE(dynamic_cast<CheckBox*>(ge::ObjectFactory::getInstance()->createObject("CheckBox")), nullptr);
}

TEST_F(CheckBoxTest, TapInsideTogglesAfterTheTouchCallbacksButNotWhenDisabled) {
    CheckBox* b = box();
    // The 30 x 30 box centred on (32, 32) spans 17 to 47 on both axes, so (32, 32) hits it while
    // (5, 5) and (60, 60) miss.
    tap(32, 32);
    EXPECT_EQ(events, "ended;selected;");
    tap(32, 32);
    EXPECT_EQ(events, "ended;selected;ended;unselected;");
    tap(5, 5);  // outside
    touch("began", 32, 32);
    touch("moved", 60, 60);  // released outside: no toggle
    touch("ended", 60, 60);
    EXPECT_EQ(events, "ended;selected;ended;unselected;");

    // The two ways to switch off input are tried one at a time. The box is enabled again before
    // the second tap, so only the touch switch can stop that one. Neither tap may leave even an
    // "ended;".
    b->setEnabled(false);
    tap(32, 32);
    b->setEnabled(true);
    b->setTouchEnabled(false);
    tap(32, 32);
    EXPECT_EQ(events, "ended;selected;ended;unselected;");
    EXPECT_FALSE(b->isSelected());
}

TEST_F(CheckBoxTest, LooksPerState) {
    // With only a background and a cross, pressing leaves only the cross.
    CheckBox* b = CheckBox::create();
    b->loadTextureBackGround(image);
    b->loadTextureFrontCross(small);
    scene->addChild(b);
    b->setPosition(Vec2(32, 32));
    b->setSelected(true);
    // One place per renderer, a letter when it is visible and a dash when hidden. Thus "B-X--" is
    // the normal background with its cross, and "---Dx" is the disabled background with the
    // disabled cross.
    auto shown = [&] {
        std::string s;
        s += b->getRendererBackground()->isVisible() ? "B" : "-";
        s += b->getRendererBackgroundSelected()->isVisible() ? "S" : "-";
        s += b->getRendererFrontCross()->isVisible() ? "X" : "-";
        s += b->getRendererBackgroundDisabled()->isVisible() ? "D" : "-";
        s += b->getRendererFrontCrossDisabled()->isVisible() ? "x" : "-";
        return s;
    };
    EXPECT_EQ(shown(), "B-X--");
    touch("began", 32, 32);
    EXPECT_EQ(shown(), "-SX--");
    EXPECT_EQ(b->getRendererBackgroundSelected()->getContentSize(), Size(0, 0));  // nothing loaded: draws nothing
    touch("ended", 32, 32);
    // The release inside the box toggled it from selected to unselected, so the disabled look that
    // follows has no cross. It is selected again below to get the look with one.
    EXPECT_FALSE(b->isSelected());
    b->setBright(false);
    EXPECT_EQ(shown(), "---D-");
    b->setBright(true);
    b->setSelected(true);
    b->setBright(false);
    EXPECT_EQ(shown(), "---Dx");
    b->setBright(true);
    EXPECT_EQ(shown(), "B-X--");
}

TEST_F(CheckBoxTest, FittingTheImages) {
    CheckBox* b = box();
    stage->frame();
    EXPECT_EQ(b->getRendererFrontCross()->getScaleX(), 1);  // ignoring its size
    EXPECT_EQ(b->getRendererFrontCross()->getPosition(), Vec2(15, 15));

    // Once the box stops ignoring its size, its images stretch to it, each by its own ratio: the
    // background by 60 / 30 = 2 and 45 / 30 = 1.5, the cross by 60 / 15 = 4 and 45 / 15 = 3. The
    // cross sits at half the box, (30, 22.5).
    b->ignoreContentAdaptWithSize(false);
    b->setContentSize(Size(60, 45));
    stage->frame();
    EXPECT_FLOAT_EQ(b->getRendererBackground()->getScaleX(), 2);
    EXPECT_FLOAT_EQ(b->getRendererBackground()->getScaleY(), 1.5f);
    EXPECT_FLOAT_EQ(b->getRendererFrontCross()->getScaleX(), 4);
    EXPECT_FLOAT_EQ(b->getRendererFrontCross()->getScaleY(), 3);
    EXPECT_EQ(b->getRendererFrontCross()->getPosition(), Vec2(30, 22.5f));

    // An image never loaded keeps scale 1 instead of dividing by zero.
    CheckBox* bare = CheckBox::create();
    bare->loadTextureBackGround(image);
    scene->addChild(bare);
    bare->ignoreContentAdaptWithSize(false);
    bare->setContentSize(Size(60, 60));
    stage->frame();
    EXPECT_EQ(bare->getRendererFrontCross()->getScaleX(), 1);
    EXPECT_FLOAT_EQ(bare->getRendererBackground()->getScaleX(), 2);
}

TEST_F(CheckBoxTest, CloneIsSelectedAndItsCopiedListenerMissesThatEvent) {
    CheckBox* b = box();
    b->setSelected(true);
    // Drops the entry from selecting the original, so whatever appears next comes from cloning.
    events.clear();
    auto* copy = dynamic_cast<CheckBox*>(b->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isSelected());
    EXPECT_TRUE(copy->getRendererFrontCross()->isVisible());
    EXPECT_EQ(events, "");
    EXPECT_EQ(copy->getRendererFrontCross()->getContentSize(), Size(15, 15));
    // The copy writes into the same string as the original, which shows that its listener came
    // along with the clone.
    copy->setSelected(false);
    EXPECT_EQ(events, "unselected;");
}

TEST_F(CheckBoxTest, ListenerMayRemoveTheBoxWhileItRuns) {
    // The reference keeps the box alive after its own listener takes it off the scene. Without it
    // the parent could hold the last reference, and the checks after the tap would read a
    // destroyed object.
    ge::RefPtr<CheckBox> b(box());
    b->addEventListener([](ge::Ref* sender, CheckBox::EventType) {
        static_cast<CheckBox*>(sender)->removeFromParent();
    });
    tap(32, 32);
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_TRUE(b->isSelected());
}

}  // namespace
}  // namespace uitest
