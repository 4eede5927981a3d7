// Focus: moving along a horizontal layout, skipping focus-disabled widgets,
// looping when asked, entering a nested layout, requestFocus, and the
// direction-pad keys (releases only).
#include <string>

#include "UiFixture.h"
#include "core/Director.h"
#include "core/EventKeyboard.h"
#include "scene/EventDispatcher.h"
#include "ui/Layout.h"

namespace uitest {
namespace {

using ge::Size;
using ge::Vec2;
using ge::ui::Layout;
using ge::ui::Widget;
using Direction = Widget::FocusDirection;

// Moves the focus between small named widgets and checks where it lands. row() builds a horizontal
// layout of widgets and runs a frame, focused() gives the name of the widget that holds the focus,
// and key() sends a key event through the director's dispatcher. The focused widget and the
// direction-pad switch belong to the Widget class and not to one object, so they outlast a single
// widget, and TearDown switches the navigation off. Most moves are checked by that shared state
// and not only by the returned widget.
class FocusTest : public UiTest {
protected:
    // A horizontal row of `count` 10 x 10 widgets in a root layout.
    Layout* row(int count) {
        Layout* layout = Layout::create();
        layout->setLayoutType(Layout::Type::HORIZONTAL);
        layout->setContentSize(Size(60, 20));
        for (int i = 0; i < count; ++i) {
            Widget* w = Widget::create();
            w->setContentSize(Size(10, 10));
            // The name is one letter counted from 'a': index 0 gives "a" and index 2 gives "c".
            w->setName(std::string(1, static_cast<char>('a' + i)));
            layout->addChild(w);
        }
        scene->addChild(layout);
        // Lets the layout place its children before a test moves the focus among them.
        stage->frame();
        return layout;
    }
    std::string focused() {
        Widget* w = Widget::getCurrentFocusedWidget();
        // Without a focused widget the answer is "none", which cannot be mistaken for a one-letter
        // name.
        return w ? w->getName() : "none";
    }
    void key(int code, bool pressed) {
        // The event lives on the stack, so its pointer is good only until dispatchEvent returns.
        ge::EventKeyboard event(code, pressed);
        ge::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }
    void TearDown() override {
        // Runs after a failed test too, so navigation left on there does not reach the next test
        // in the same process.
        Widget::enableDpadNavigation(false);
        UiTest::TearDown();
    }
};

TEST_F(FocusTest, MovesAlongARowStopsAtItsEdgeAndLoopsWhenAsked) {
    Layout* layout = row(3);
    Widget* b = static_cast<Widget*>(layout->getChildByName("b"));
    b->setFocused(true);
    // The call does two things: it moves the focus and returns the widget that got it. The result
    // is the starting point of the next step, so it must be a usable widget even at the edge of
    // the row.
    Widget* next = b->findNextFocusedWidget(Direction::RIGHT, b);
    EXPECT_EQ(next->getName(), "c");
    EXPECT_EQ(focused(), "c");
    EXPECT_FALSE(b->isFocused());
    next = next->findNextFocusedWidget(Direction::RIGHT, next);
    EXPECT_EQ(focused(), "c");
    // With looping on, the step right from "c" wraps to "a", and the step left from "a" wraps back
    // to "c". Just before, the same step right left the focus on "c".
    layout->setLoopFocus(true);
    next = next->findNextFocusedWidget(Direction::RIGHT, next);
    EXPECT_EQ(focused(), "a");
    next = next->findNextFocusedWidget(Direction::LEFT, next);
    EXPECT_EQ(focused(), "c");
}

TEST_F(FocusTest, FocusDisabledWidgetsAreSkipped) {
    Layout* layout = row(4);
    // Two neighbours are disabled, so the search has to pass more than one widget to get from "a"
    // to "d".
    static_cast<Widget*>(layout->getChildByName("b"))->setFocusEnabled(false);
    static_cast<Widget*>(layout->getChildByName("c"))->setFocusEnabled(false);
    Widget* a = static_cast<Widget*>(layout->getChildByName("a"));
    a->setFocused(true);
    EXPECT_EQ(a->findNextFocusedWidget(Direction::RIGHT, a)->getName(), "d");
    EXPECT_EQ(focused(), "d");
}

TEST_F(FocusTest, RequestFocusAnnouncesAChangeOnlyWhenThereIsOne) {
    Layout* layout = row(2);
    Widget* a = static_cast<Widget*>(layout->getChildByName("a"));
    Widget* b = static_cast<Widget*>(layout->getChildByName("b"));
    a->setFocused(true);
    // Set after "a" has the focus, so taking it leaves no entry. Asking again for a focus already
    // held must stay silent, and giving it to "b" must call this once.
    a->onFocusChanged = [this](Widget*, Widget*) { events += "a;"; };
    a->requestFocus();
    EXPECT_EQ(events, "");
    b->requestFocus();
    EXPECT_EQ(events, "a;");
    EXPECT_EQ(focused(), "b");
    EXPECT_TRUE(b->isFocused());
}

TEST_F(FocusTest, DirectionPadReleasesMoveFocusOnce) {
    Layout* layout = row(3);
    static_cast<Widget*>(layout->getChildByName("a"))->setFocused(true);
    Widget::enableDpadNavigation(true);
    key(160, true);  // right, pressed: nothing
    EXPECT_EQ(focused(), "a");
    key(160, false);
    EXPECT_EQ(focused(), "b");
    key(65, false);  // not a direction key
    EXPECT_EQ(focused(), "b");
    // "c" still lies to the right of "b", so the focus stays on "b" only because navigation is
    // off.
    Widget::enableDpadNavigation(false);
    key(160, false);
    EXPECT_EQ(focused(), "b");
}

TEST_F(FocusTest, EnteringANestedLayoutPicksByDistanceFromTheFocusedWidget) {
    // A row: [a, nested column [x, y]] with y nearer to a than x.
    Layout* outer = Layout::create();
    outer->setLayoutType(Layout::Type::HORIZONTAL);
    outer->setContentSize(Size(60, 40));
    Widget* a = Widget::create();
    a->setName("a");
    a->setContentSize(Size(10, 10));
    outer->addChild(a);
    Layout* nested = Layout::create();
    nested->setLayoutType(Layout::Type::VERTICAL);
    nested->setContentSize(Size(20, 40));
    for (const char* name : {"x", "y"}) {
        Widget* w = Widget::create();
        w->setName(name);
        w->setContentSize(Size(10, 10));
        nested->addChild(w);
    }
    outer->addChild(nested);
    scene->addChild(outer);
    stage->frame();
    a->setFocused(true);
    // a's centre lies left of x's: RIGHT picks the nearest child of the column.
    Widget* got = a->findNextFocusedWidget(Direction::RIGHT, a);
    ASSERT_NE(got, nullptr);
    // (5, 5) is the centre of a 10 x 10 widget. The centres are compared in world space because
    // "a" and the column's children have different parents.
    const float dx = (static_cast<Widget*>(nested->getChildByName("x"))->convertToWorldSpace(Vec2(5, 5)) -
                      a->convertToWorldSpace(Vec2(5, 5))).length();
    const float dy = (static_cast<Widget*>(nested->getChildByName("y"))->convertToWorldSpace(Vec2(5, 5)) -
                      a->convertToWorldSpace(Vec2(5, 5))).length();
    // The expected name is worked out from the real positions and not fixed. On a tie the first
    // child, "x", is expected.
    EXPECT_EQ(got->getName(), dx <= dy ? "x" : "y");
    EXPECT_EQ(focused(), got->getName());
}

TEST_F(FocusTest, AFocusedWidgetThatGoesTakesTheFocusWithIt) {
    {
        // The inner block ends this reference, but the widget lives on until the frame below.
        ge::RefPtr<Widget> w(Widget::create());
        w->setFocused(true);
        Widget::enableDpadNavigation(true);
        EXPECT_EQ(Widget::getCurrentFocusedWidget(), w.get());
    }
    stage->frame();  // the autorelease pool lets it go
    // The shared pointer must be cleared by then, or it would point to a destroyed widget.
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
    // Navigation is still on here, with nothing focused. No check follows: the test passes if the
    // key release does no harm.
    key(160, false);  // no controller left
}

}  // namespace
}  // namespace uitest
