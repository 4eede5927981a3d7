// The widget base: creation by name, sizes and positions from the parent,
// flipping, cloning and the touch pipeline.
#include <cmath>

#include "UiFixture.h"
#include "core/ObjectFactory.h"
#include "ui/Layout.h"
#include "ui/Widget.h"

namespace uitest {
namespace {

using ge::Size;
using ge::Vec2;
using ge::ui::Layout;
using ge::ui::Widget;
using TouchType = Widget::TouchEventType;

// Exercises the widget base without any images: layouts and plain widgets are put in the running
// scene, then resized, cloned or touched, and the results are read back. The size tests check
// values straight after each call, so updates must reach the children without a frame in between.
// The touch tests send phases through the fixture's touch(), and listeners write to its events and
// count members. Touch codes are the numeric values of the event type: 0 began, 1 moved, 2 ended,
// 3 cancelled.
TEST_F(UiTest, WidgetsAreMadeByNameThroughTheObjectFactory) {
    for (const char* name : {"Widget", "Layout", "HBox", "VBox", "RelativeBox"}) {
        ge::Ref* object = ge::ObjectFactory::getInstance()->createObject(name);
        ASSERT_NE(object, nullptr) << name;
        auto* widget = dynamic_cast<Widget*>(object);
        ASSERT_NE(widget, nullptr) << name;
    }
    EXPECT_EQ(dynamic_cast<Layout*>(ge::ObjectFactory::getInstance()->createObject("Layout"))->getDescription(),
              "Layout");
    // An unknown name gives null, so callers of the factory have to test the result.
    EXPECT_EQ(ge::ObjectFactory::getInstance()->createObject("NoSuchWidget"), nullptr);
}

TEST_F(UiTest, PercentSizeAndPositionFollowTheParent) {
    Layout* parent = Layout::create();
    parent->setContentSize(Size(200, 100));
    Widget* child = Layout::create();
    // The child stores fractions, and its real size and position follow from the parent: 0.5 * 200
    // = 100 and 0.25 * 100 = 25 for the size, (100, 50) for the position. Nothing is checked until
    // the whole tree is in the scene.
    child->setSizeType(Widget::SizeType::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.25f));
    child->setPositionType(Widget::PositionType::PERCENT);
    child->setPositionPercent(Vec2(0.5f, 0.5f));
    parent->addChild(child);
    scene->addChild(parent);
    EXPECT_EQ(child->getContentSize(), Size(100, 25));
    EXPECT_EQ(child->getPosition(), Vec2(100, 50));

    // The parent's resize flows down through onSizeChanged.
    parent->setContentSize(Size(400, 100));
    EXPECT_EQ(child->getContentSize(), Size(200, 25));
    EXPECT_EQ(child->getPosition(), Vec2(200, 50));

    // A zero-size parent gives zero sizes and zero fractions, never NaN.
    parent->setContentSize(Size(0, 0));
    EXPECT_EQ(child->getContentSize(), Size(0, 0));
    Widget* absolute = Layout::create();
    absolute->setContentSize(Size(30, 10));
    absolute->setPosition(Vec2(7, 3));
    parent->addChild(absolute);
    // 30 / 0 is infinite in floating point and 0 / 0 is NaN, so a parent without size has to be
    // handled before dividing.
    EXPECT_EQ(absolute->getSizePercent(), Vec2(0, 0));
    EXPECT_EQ(absolute->getPositionPercent(), Vec2(0, 0));
    EXPECT_FALSE(std::isnan(absolute->getSizePercent().x));

    // An absolute child in a sized parent reports its fractions.
    parent->setContentSize(Size(60, 20));
    // The fractions are worked out again on the parent's resize, although the child was not
    // touched: 30 / 60 and 10 / 20.
    EXPECT_EQ(absolute->getSizePercent(), Vec2(0.5f, 0.5f));
}

TEST_F(UiTest, DetachedWidgetKeepsItsCustomSizeUntilItEnters) {
    Layout* widget = Layout::create();
    widget->setContentSize(Size(30, 40));
    EXPECT_EQ(widget->getCustomSize(), Size(30, 40));
    // Without a parent there is nothing to divide by, so the fraction is 0 while the size is kept
    // as the custom size. Once in the scene it becomes 30 / 60 and 40 / 80.
    EXPECT_EQ(widget->getSizePercent(), Vec2(0, 0));
    Layout* parent = Layout::create();
    parent->setContentSize(Size(60, 80));
    parent->addChild(widget);
    scene->addChild(parent);
    EXPECT_EQ(widget->getSizePercent(), Vec2(0.5f, 0.5f));

    // A negative size is taken as 0 with a log line; no fraction is NaN.
    ge::test::LogCapture log;
    widget->setContentSize(Size(-10, -5));
    EXPECT_EQ(widget->getContentSize(), Size(0, 0));
    EXPECT_TRUE(log.contains("ge: Widget::setContentSize: -10 x -5 is no size; 0 x 0 is used"));
    EXPECT_FALSE(std::isnan(widget->getSizePercent().x));
    // A frame with the size at 0 x 0 must also run through.
    stage->frame();
}

TEST_F(UiTest, PlainWidgetSnapsBackToItsRendererSizeWhileIgnoringSize) {
    Widget* widget = Widget::create();
    EXPECT_TRUE(widget->isIgnoreContentAdaptWithSize());
    widget->setContentSize(Size(20, 10));
    // The renderer of a plain widget is the widget itself.
    EXPECT_EQ(widget->getContentSize(), Size(20, 10));
    // Since the size is measured on the widget itself, 20 x 10 holds in both modes, and leaving
    // the ignoring mode must not bring back an older size.
    widget->ignoreContentAdaptWithSize(false);
    EXPECT_EQ(widget->getContentSize(), Size(20, 10));
}

TEST_F(UiTest, FlippingKeepsTheScaleSeenByCallers) {
    Widget* widget = Widget::create();
    widget->setFlippedX(true);
    // The flip is kept as the sign of the node's scale. Setting 2 on a flipped widget stores -2,
    // and the widget's getter takes the sign off again.
    widget->setScaleX(2);
    EXPECT_FLOAT_EQ(widget->getScaleX(), 2);
    // The qualified call bypasses the widget's own getter and reads the stored value. Code that
    // works on plain nodes sees this signed one.
    EXPECT_FLOAT_EQ(widget->ge::Node::getScaleX(), -2);
    widget->setFlippedX(false);
    EXPECT_FLOAT_EQ(widget->ge::Node::getScaleX(), 2);
}

TEST_F(UiTest, CloneCopiesPropertiesAndClonesLayoutParameters) {
    Layout* model = Layout::create();
    // The type is set before the child is added, and the child then has a linear parameter that
    // the test never gave it.
    model->setLayoutType(Layout::Type::HORIZONTAL);
    model->setContentSize(Size(50, 20));
    model->setName("model");
    model->setTag(7);
    model->setActionTag(9);
    Widget* child = Widget::create();
    child->setName("child");
    model->addChild(child);
    auto* parameter = dynamic_cast<ge::ui::LinearLayoutParameter*>(child->getLayoutParameter());
    ASSERT_NE(parameter, nullptr);
    // Four different numbers make a swapped side visible; bottom is the fourth, 4.
    parameter->setMargin(ge::ui::Margin(1, 2, 3, 4));
    model->addStudioEventListener([this](ge::Ref*, int) { ++count; });

    auto* copy = dynamic_cast<Layout*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "model");
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_EQ(copy->getActionTag(), 9);
    EXPECT_EQ(copy->getContentSize(), Size(50, 20));
    EXPECT_EQ(copy->getLayoutType(), Layout::Type::HORIZONTAL);
    // The clone is deep: the copy has a child of its own, with its own name and parameter.
    ASSERT_EQ(copy->getChildrenCount(), 1);
    auto* copiedChild = dynamic_cast<Widget*>(copy->getChildren().at(0));
    ASSERT_NE(copiedChild, nullptr);
    EXPECT_EQ(copiedChild->getName(), "child");
    ge::ui::LayoutParameter* copiedParameter = copiedChild->getLayoutParameter();
    ASSERT_NE(copiedParameter, nullptr);
    EXPECT_NE(copiedParameter, parameter);  // cloned, not shared
    EXPECT_EQ(copiedParameter->getMargin().bottom, 4);
}

// ---------------------------------------------------------------- touches

struct TouchCase {
    // Serves as the failure message and, with other characters turned to underscores, as part of
    // the test's name. Names must therefore stay unique after that change.
    const char* name;
    // Played in order at GL points. The phase must be one of the words touch() knows, since
    // another word sends nothing.
    std::vector<std::pair<const char*, Vec2>> touches;
    std::string events;  // touch callback codes and "click", in order
    bool highlightedAtEnd;
};

// Adds the case parameter to the shared fixture, so each case gets a fresh stage and an empty
// events string.
class WidgetTouch : public UiTest, public ::testing::WithParamInterface<TouchCase> {};

// A 20 x 20 touchable widget with its corner at (10, 10) in a plain layout.
TEST_P(WidgetTouch, Pipeline) {
    const TouchCase& c = GetParam();
    Layout* root = Layout::create();
    root->setContentSize(Size(64, 64));
    Widget* button = Widget::create();
    // With the anchor at the corner the widget covers 10 to 30 on both axes, the box that the
    // points in the cases are chosen against.
    button->setAnchorPoint(Vec2(0, 0));
    button->setContentSize(Size(20, 20));
    button->setPosition(Vec2(10, 10));
    button->setTouchEnabled(true);
    root->addChild(button);
    scene->addChild(root);
    button->addTouchEventListener(
        [this](ge::Ref*, TouchType type) { events += std::to_string(static_cast<int>(type)) + " "; });
    // Both listeners write to the same string, so the comparison checks the order too: the click
    // comes after the ended code.
    button->addClickEventListener([this](ge::Ref*) { events += "click "; });
    bool highlightedAfterBegan = false;
    for (const auto& [phase, point] : c.touches) {
        touch(phase, point.x, point.y);
        // Read at once, because later moves can switch the highlight off and on again.
        if (std::string(phase) == "began") highlightedAfterBegan = button->isHighlighted();
    }
    EXPECT_EQ(events, c.events) << c.name;
    EXPECT_EQ(button->isHighlighted(), c.highlightedAtEnd) << c.name;
    // An empty list means the touch was never claimed, so no highlight may be asked for.
    if (!c.events.empty()) {
        EXPECT_TRUE(highlightedAfterBegan) << c.name;
    }
}

// Moves are reported inside and outside the widget, and only the highlight changes. The state at
// release decides the result: after (50, 50) the touch ends with 3 and no click, while returning
// to (12, 12) first gives 2 and the click. A touch that began outside gives nothing even when it
// ends inside. The edge case uses two opposite corners, (10, 30) and (30, 10), so all four borders
// count as inside.
INSTANTIATE_TEST_SUITE_P(
    Cases, WidgetTouch,
    ::testing::Values(
        TouchCase{"began inside highlights", {{"began", {15, 15}}}, "0 ", true},
        TouchCase{"moving out un-highlights", {{"began", {15, 15}}, {"moved", {50, 50}}}, "0 1 ", false},
        TouchCase{"ended outside cancels without a click",
                  {{"began", {15, 15}}, {"moved", {50, 50}}, {"ended", {50, 50}}},
                  "0 1 3 ",
                  false},
        TouchCase{"ended inside gives ENDED then the click", {{"began", {15, 15}}, {"ended", {16, 16}}}, "0 2 click ",
                  false},
        TouchCase{"moving back in highlights again",
                  {{"began", {15, 15}}, {"moved", {50, 50}}, {"moved", {12, 12}}, {"ended", {12, 12}}},
                  "0 1 1 2 click ",
                  false},
        TouchCase{"edges are inside", {{"began", {10, 30}}, {"ended", {30, 10}}}, "0 2 click ", false},
        TouchCase{"began outside is not claimed", {{"began", {40, 40}}, {"ended", {15, 15}}}, "", false},
        TouchCase{"a cancelled touch cancels", {{"began", {15, 15}}, {"cancelled", {15, 15}}}, "0 3 ", false}),
    [](const ::testing::TestParamInfo<TouchCase>& info) {
        std::string name;
        // Test names may hold only letters, digits and underscores, so "began inside highlights"
        // becomes "began_inside_highlights". The cast is needed because isalnum is undefined for
        // negative char values.
        for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(UiTest, TouchOutsideAClippingAncestorIsNotClaimed) {
    Layout* clip = Layout::create();
    clip->setContentSize(Size(20, 20));
    clip->setPosition(Vec2(0, 0));
    clip->setClippingEnabled(true);
    Widget* wide = Widget::create();
    wide->setAnchorPoint(Vec2(0, 0));
    wide->setContentSize(Size(60, 20));
    wide->setTouchEnabled(true);
    clip->addChild(wide);
    scene->addChild(clip);
        // Only the began phase is counted, so the releases below do not disturb the numbers.
        wide->addTouchEventListener([this](ge::Ref*, TouchType type) { count += type == TouchType::BEGAN; });

    touch("began", 40, 10);  // inside the widget, outside the clipping layout
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(wide->isAffectByClipping());
    // Both presses use the same touch id, so the first is ended before the second begins.
    touch("ended", 40, 10);
    touch("began", 10, 10);
    EXPECT_EQ(count, 1);
    touch("ended", 10, 10);
}

// Records what reaches interceptTouchEvent.
class InterceptingLayout : public Layout {
public:
    // Layout::create() would build a plain Layout, so the subclass needs a factory of its own that
    // runs the inherited init.
    static InterceptingLayout* create() { return ge::createWith<InterceptingLayout>(&InterceptingLayout::init); }
    void interceptTouchEvent(TouchEventType event, Widget* sender, ge::Touch* touch) override {
        seen.push_back(static_cast<int>(event));
        senders.push_back(sender);
        // Handing the call on keeps the layout's normal handling, so recording does not change
        // what is being tested.
        Layout::interceptTouchEvent(event, sender, touch);
    }
    std::vector<int> seen;
    // Plain pointers that hold no reference: they may be used only while the widgets are alive.
    std::vector<Widget*> senders;
};

TEST_F(UiTest, TouchPhasesPropagateToTheAncestorsIntercept) {
    InterceptingLayout* outer = InterceptingLayout::create();
    outer->setContentSize(Size(64, 64));
    Layout* middle = Layout::create();
    middle->setContentSize(Size(64, 64));
    Widget* button = Widget::create();
    button->setAnchorPoint(Vec2(0, 0));
    button->setContentSize(Size(20, 20));
    button->setTouchEnabled(true);
    middle->addChild(button);
    outer->addChild(middle);
    scene->addChild(outer);

    touch("began", 5, 5);
    touch("moved", 6, 6);
    touch("ended", 6, 6);
    // The recorder is the button's grandparent, so the phases have to pass through the plain
    // layout between them. The sender stays the button that was touched, not the layout that
    // passed it on.
    EXPECT_EQ(outer->seen, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(outer->senders.front(), button);

    outer->seen.clear();
    // Switching this off on the button alone keeps its touches from the ancestors.
    button->setPropagateTouchEvents(false);
    touch("began", 5, 5);
    touch("ended", 5, 5);
    EXPECT_TRUE(outer->seen.empty());
}

TEST_F(UiTest, CallbackRemovingTheWidgetDuringEndedStillGetsTheClick) {
    Layout* root = Layout::create();
    root->setContentSize(Size(64, 64));
    scene->addChild(root);
    Widget* button = Widget::create();
    button->setAnchorPoint(Vec2(0, 0));
    button->setContentSize(Size(20, 20));
    button->setTouchEnabled(true);
    root->addChild(button);
    stage->frame();  // the pool lets go of the widget: its parent holds the last reference
    button->addTouchEventListener([this](ge::Ref* sender, TouchType type) {
        events += std::to_string(static_cast<int>(type)) + " ";
        // This drops the parent's reference in the middle of the dispatch. The widget must be kept
        // alive by the dispatch itself until the click callback has run.
        if (type == TouchType::ENDED) static_cast<Widget*>(sender)->removeFromParent();
    });
    button->addClickEventListener([this](ge::Ref* sender) {
        // Asking the sender for its description uses the object after its removal, so the click is
        // shown to arrive with a live widget.
        events += "click:" + static_cast<Widget*>(sender)->getDescription();
    });
    touch("began", 5, 5);
    touch("ended", 5, 5);
    EXPECT_EQ(events, "0 2 click:Widget");
    EXPECT_EQ(root->getChildrenCount(), 0);
}

TEST_F(UiTest, DisabledOrHiddenWidgetsAndTheirChildrenTakeNoTouch) {
    Layout* parent = Layout::create();
    parent->setContentSize(Size(64, 64));
    Widget* button = Widget::create();
    button->setAnchorPoint(Vec2(0, 0));
    button->setContentSize(Size(20, 20));
    button->setTouchEnabled(true);
    parent->addChild(button);
    scene->addChild(parent);
        button->addTouchEventListener([this](ge::Ref*, TouchType type) { count += type == TouchType::BEGAN; });
    // The button itself stays enabled and visible throughout, so a touch has to be refused because
    // of its parent's state. Each obstacle is lifted before the next is set, so that each one is
    // tested alone.
    parent->setEnabled(false);
    touch("began", 5, 5);
    touch("ended", 5, 5);
    parent->setEnabled(true);
    parent->setVisible(false);
    touch("began", 5, 5);
    touch("ended", 5, 5);
    EXPECT_EQ(count, 0);
    // The same press now counts once, which shows that the earlier zero came from the parent's
    // state and not from a press that missed.
    parent->setVisible(true);
    touch("began", 5, 5);
    touch("ended", 5, 5);
    EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace uitest
