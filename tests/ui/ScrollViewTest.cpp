// The scroll view: its inner container, drags with and without bounce, the
// bounce back, inertia, programmatic scrolls and jumps, taking a drag over
// from a child, and cloning. The stage clock steps 1/60 s per frame.
#include <cmath>
#include <string>

#include "UiFixture.h"
#include "core/ObjectFactory.h"
#include "ui/ScrollView.h"

namespace uitest {
namespace {

using ge::Size;
using ge::Vec2;
using ge::ui::ScrollView;

class ScrollViewTest : public UiTest {
protected:
    // A 40 x 40 view at the origin over a 40 x `innerHeight` content (or
    // `innerWidth` wide), reporting its events as numbers into `events`.
    ScrollView* view(float innerHeight = 120, float innerWidth = 40) {
        ScrollView* v = ScrollView::create();
        v->setAnchorPoint(Vec2::ZERO);
        v->setPosition(Vec2::ZERO);
        v->setContentSize(Size(40, 40));
        v->setInnerContainerSize(Size(innerWidth, innerHeight));
        scene->addChild(v);
        v->addEventListener([this](ge::Ref*, ScrollView::EventType type) {
            events += std::to_string(static_cast<int>(type)) + ",";
        });
        return v;
    }
    Vec2 inner(ScrollView* v) { return v->getInnerContainer()->getPosition(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) stage->frame();
    }
};

TEST_F(ScrollViewTest, ShowsTheTopOfItsContentAndHoldsChildrenInTheInnerContainer) {
    ge::test::LogCapture log;
    ScrollView* v = view();
    EXPECT_EQ(inner(v), Vec2(0, -80));
    EXPECT_EQ(v->getDescription(), "ScrollView");
    EXPECT_NE(dynamic_cast<ScrollView*>(ge::ObjectFactory::getInstance()->createObject("ScrollView")), nullptr);

    auto* child = ge::ui::Widget::create();
    v->addChild(child, 3, 7);
    EXPECT_EQ(child->getParent(), v->getInnerContainer());
    EXPECT_EQ(v->getChildrenCount(), 1);
    EXPECT_EQ(v->getChildByTag(7), child);
    v->removeChild(child);
    EXPECT_EQ(v->getChildrenCount(), 0);

    // A smaller inner size is raised to the view's, per dimension.
    EXPECT_FALSE(log.contains("it will be force sized"));
    v->setInnerContainerSize(Size(20, 200));
    EXPECT_EQ(v->getInnerContainerSize(), Size(40, 200));
    EXPECT_TRUE(log.contains("Inner width <= scrollview width, it will be force sized!"));
    EXPECT_FALSE(log.contains("Inner height <= scrollview height, it will be force sized!"));
    EXPECT_EQ(inner(v), Vec2(0, -160));  // still showing the top
}

TEST_F(ScrollViewTest, WithoutBounceADragStopsAtTheEdgeAndReportsIt) {
    ScrollView* v = view();
    touch("began", 20, 20);
    touch("moved", 20, 10);  // down, past the top of the content
    EXPECT_EQ(inner(v), Vec2(0, -80));
    EXPECT_EQ(events, "4,0,");
    touch("moved", 20, 30);  // up by 20
    EXPECT_EQ(inner(v), Vec2(0, -60));
    EXPECT_EQ(events, "4,0,4,");
    touch("ended", 20, 30);
    frames(5);
    EXPECT_FALSE(v->isAutoScrolling());  // released without a frame of sliding
    EXPECT_EQ(inner(v), Vec2(0, -60));
}

TEST_F(ScrollViewTest, WithBounceADragPullsToAThirdAndReturnsAtConstantSpeed) {
    ScrollView* v = view();
    v->setBounceEnabled(true);
    v->setInertiaScrollEnabled(false);
    touch("began", 20, 30);
    touch("moved", 20, 20);
    touch("moved", 20, 5);  // the pull stops with the top a third inside
    EXPECT_NEAR(v->getInnerContainer()->getTopBoundary(), 40 - 40.0f / 3, 1e-4);
    EXPECT_EQ(events, "4,4,0,");
    events.clear();
    touch("ended", 20, 5);
    EXPECT_TRUE(v->isBouncing());
    EXPECT_EQ(events, "0,");  // the edge check at the release

    // 13.33 points in 0.2 s: the same step every frame, BOUNCED_TOP on arrival.
    float last = v->getInnerContainer()->getTopBoundary();
    float firstStep = 0;
    for (int i = 0; i < 11; ++i) {
        stage->frame();
        const float now = v->getInnerContainer()->getTopBoundary();
        if (i == 0) firstStep = now - last;
        EXPECT_NEAR(now - last, firstStep, 1e-3) << i;
        last = now;
    }
    EXPECT_NEAR(firstStep, 40.0f / 3 / 0.2f / 60, 1e-3);
    EXPECT_EQ(events, "0,");
    frames(3);
    EXPECT_FALSE(v->isBouncing());
    EXPECT_EQ(v->getInnerContainer()->getTopBoundary(), 40);
    EXPECT_EQ(events, "0,5,");
}

TEST_F(ScrollViewTest, InertiaNeedsMoreThanAFrameOfSlidingAndIsCapped) {
    ScrollView* v = view(2000);
    touch("began", 20, 5);
    touch("moved", 20, 35);
    touch("ended", 20, 35);  // no frame between press and release: no inertia
    EXPECT_FALSE(v->isAutoScrolling());

    v->jumpToTop();
    touch("began", 20, 5);
    stage->frame();
    touch("moved", 20, 38);  // 33 points in 1/60 s: far over the cap
    touch("ended", 20, 38);
    ASSERT_TRUE(v->isAutoScrolling());
    std::vector<float> steps;
    float last = inner(v).y;
    for (int i = 0; i < 3; ++i) {
        stage->frame();
        steps.push_back(inner(v).y - last);
        last = inner(v).y;
    }
    // Mean speed over frame i: 1000 - 1000 * (i + 0.5) / 60 points per second.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(steps[i], (1000 - 1000 * (i + 0.5f) / 60) / 60, 0.01f) << i;
    frames(70);  // at rest after one second
    EXPECT_FALSE(v->isAutoScrolling());
}

TEST_F(ScrollViewTest, ScrollsLandWhereAsked) {
    ScrollView* v = view();
    v->scrollToBottom(1.0f, false);  // constant speed, exactly at the destination
    frames(30);
    EXPECT_NEAR(inner(v).y, -40, 0.01f);
    frames(31);
    EXPECT_EQ(inner(v).y, 0);
    EXPECT_FALSE(v->isAutoScrolling());

    v->scrollToTop(1.0f, true);  // decelerating, at rest after the duration
    frames(30);
    EXPECT_LT(inner(v).y, -55);  // more than half-way after half the time
    frames(32);
    EXPECT_NEAR(inner(v).y, -80, 0.5f);
    EXPECT_FALSE(v->isAutoScrolling());

    // A duration of 0 jumps instead of dividing by it.
    v->scrollToPercentVertical(25, 0, true);
    EXPECT_EQ(inner(v), Vec2(0, -60));
    EXPECT_FALSE(v->isAutoScrolling());
}

TEST_F(ScrollViewTest, JumpsAndBothDirectionRefusals) {
    ge::test::LogCapture log;
    ScrollView* v = view(120, 100);
    struct Case {
        const char* name;
        void (ScrollView::*jump)();
        Vec2 at;
    };
    const Case vertical[] = {{"bottom", &ScrollView::jumpToBottom, {0, 0}},
                             {"top", &ScrollView::jumpToTop, {0, -80}},
                             {"right", &ScrollView::jumpToRight, {-60, -80}},
                             {"left", &ScrollView::jumpToLeft, {0, -80}}};
    for (const Case& c : vertical) {
        (v->*c.jump)();
        EXPECT_EQ(inner(v), c.at) << c.name;
    }
    v->jumpToPercentVertical(50);
    EXPECT_EQ(inner(v), Vec2(0, -40));

    v->jumpToTopRight();
    v->scrollToBottomLeft(1, false);
    EXPECT_TRUE(log.contains("Scroll diretion is not both!"));
    log.clear();
    v->jumpToPercentBothDirection(Vec2(100, 100));
    v->scrollToPercentBothDirection(Vec2(100, 100), 1, false);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(inner(v), Vec2(0, -40));
    EXPECT_FALSE(v->isAutoScrolling());

    v->setDirection(ScrollView::Direction::BOTH);
    const Case both[] = {{"top right", &ScrollView::jumpToTopRight, {-60, -80}},
                         {"bottom left", &ScrollView::jumpToBottomLeft, {0, 0}},
                         {"bottom right", &ScrollView::jumpToBottomRight, {-60, 0}},
                         {"top left", &ScrollView::jumpToTopLeft, {0, -80}}};
    for (const Case& c : both) {
        (v->*c.jump)();
        EXPECT_EQ(inner(v), c.at) << c.name;
    }
    v->jumpToPercentBothDirection(Vec2(50, 25));
    EXPECT_EQ(inner(v), Vec2(-30, -60));
}

TEST_F(ScrollViewTest, SnapDirectionsDragAlongTheOtherAxis) {
    struct Case {
        ScrollView::Direction direction;
        Vec2 moved;
    };
    const Case cases[] = {{ScrollView::Direction::VERTICAL, {0, 10}},
                          {ScrollView::Direction::SNAP_HORIZONTAL, {0, 10}},
                          {ScrollView::Direction::HORIZONTAL, {-10, 0}},
                          {ScrollView::Direction::SNAP_VERTICAL, {-10, 0}},
                          {ScrollView::Direction::BOTH, {-10, 10}},
                          {ScrollView::Direction::NONE, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        ScrollView* v = view(120, 120);
        v->setDirection(c.direction);
        const Vec2 start = inner(v);
        touch("began", 30, 20);
        touch("moved", 20, 30);
        touch("ended", 20, 30);
        EXPECT_EQ(inner(v) - start, c.moved);
        v->removeFromParent();
    }
}

TEST_F(ScrollViewTest, ADragOverAChildTakesTheTouchOnlyPastTheCancelDistance) {
    ScrollView* v = view();
    auto* child = ge::ui::Widget::create();
    child->setContentSize(Size(20, 20));
    child->setTouchEnabled(true);
    child->setPosition(Vec2(20, 100));  // at (20, 20) on the stage
    v->addChild(child);
    int ended = 0;
    child->addTouchEventListener([&](ge::Ref*, ge::ui::Widget::TouchEventType type) {
        if (type == ge::ui::Widget::TouchEventType::ENDED) ++ended;
    });

    touch("began", 20, 20);
    touch("moved", 20, 23);  // 3 points: the child keeps it
    EXPECT_TRUE(child->isHighlighted());
    EXPECT_EQ(inner(v), Vec2(0, -80));
    touch("ended", 20, 23);
    EXPECT_EQ(ended, 1);

    touch("began", 20, 20);
    touch("moved", 20, 30);  // 10 points: the view scrolls, the child lets go
    EXPECT_FALSE(child->isHighlighted());
    EXPECT_EQ(inner(v), Vec2(0, -70));
    touch("ended", 20, 30);
    EXPECT_EQ(ended, 1);
}

TEST_F(ScrollViewTest, CloneCopiesSizesFlagsCallbacksAndChildren) {
    ScrollView* v = view(200, 60);
    v->setDirection(ScrollView::Direction::BOTH);
    v->setBounceEnabled(true);
    v->setInertiaScrollEnabled(false);
    auto* child = ge::ui::Widget::create();
    child->setName("item");
    v->addChild(child);
    auto* copy = dynamic_cast<ScrollView*>(v->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getInnerContainerSize(), Size(60, 200));
    EXPECT_EQ(copy->getDirection(), ScrollView::Direction::BOTH);
    EXPECT_TRUE(copy->isBounceEnabled());
    EXPECT_FALSE(copy->isInertiaScrollEnabled());
    ASSERT_EQ(copy->getChildrenCount(), 1);
    EXPECT_EQ(copy->getChildren().at(0)->getName(), "item");
    EXPECT_EQ(copy->getChildren().at(0)->getParent(), copy->getInnerContainer());
    events.clear();
    copy->jumpToBottom();
    copy->scrollInnerContainer(0, 20);  // past the bounce limit, a third up
    EXPECT_EQ(events, "4,1,");
}

TEST_F(ScrollViewTest, AListenerMayRemoveTheViewDuringADrag) {
    ge::RefPtr<ScrollView> v(view());
    v->addEventListener([](ge::Ref* sender, ScrollView::EventType) {
        static_cast<ScrollView*>(sender)->removeFromParent();
    });
    touch("began", 20, 20);
    touch("moved", 20, 30);
    touch("ended", 20, 30);
    frames(2);
    EXPECT_EQ(v->getParent(), nullptr);
    EXPECT_EQ(inner(v.get()), Vec2(0, -70));
}

}  // namespace
}  // namespace uitest
