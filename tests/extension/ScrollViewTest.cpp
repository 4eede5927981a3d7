// The layer-based scroll view: the drag threshold, rubber-banding and
// deceleration, clamping without bounce, zoom limits, scissor clipping
// inside a clipped parent, and the touch count limit. The stage clock steps
// 1/60 s per frame.
#include <cmath>
#include <string>

#include "ExtensionFixture.h"
#include "core/Director.h"
#include "core/RefPtr.h"
#include "core/Touch.h"
#include "extension/ScrollView.h"
#include "platform-linux/Device.h"
#include "platform-linux/GLView.h"
#include "scene/Layer.h"

namespace exttest {
namespace {

using ge::Size;
using ge::Vec2;
using ge::extension::ScrollView;

struct RecordingDelegate : ge::extension::ScrollViewDelegate {
    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }
    void scrollViewDidZoom(ScrollView*) override { ++zooms; }
    int scrolls = 0;
    int zooms = 0;
};

class ExtScrollViewTest : public ExtensionTest {
protected:
    // A 40 x 40 view at the origin over 40 x 120 of content.
    ScrollView* view(ScrollView::Direction direction = ScrollView::Direction::BOTH) {
        ScrollView* v = ScrollView::create(Size(40, 40));
        v->setContentSize(Size(40, 120));
        v->setDirection(direction);
        v->setDelegate(&delegate);
        scene->addChild(v);
        return v;
    }
    // The drag threshold in points for this view's scale and DPI.
    static float threshold() {
        ge::GLView* glview = ge::Director::getInstance()->getOpenGLView();
        const float scale = (glview->getScaleX() + glview->getScaleY()) / 2;
        return ScrollView::kMoveInch * static_cast<float>(ge::Device::getDPI()) / scale;
    }
    // Begins a drag at (20, y) and takes it past the threshold (no motion yet).
    void startDrag(float y) {
        touch("began", 20, y);
        touch("moved", 20, y + threshold() + 0.5f);
        dragY = y + threshold() + 0.5f;
    }
    void dragBy(float dy) {
        dragY += dy;
        touch("moved", 20, dragY);
    }

    RecordingDelegate delegate;
    float dragY = 0;
};

TEST_F(ExtScrollViewTest, ADragStartsPastTheThresholdAndItsFirstAcceptedMoveStaysPut) {
    ScrollView* v = view();
    v->setContentOffset(Vec2(0, -40));
    EXPECT_EQ(v->getContentSize(), Size(40, 120));
    EXPECT_EQ(v->minContainerOffset(), Vec2(0, -80));

    touch("began", 20, 20);
    EXPECT_TRUE(v->isDragging());
    touch("moved", 20, 20 + threshold() * 0.9f);  // under 7/160 inch
    EXPECT_FALSE(v->isTouchMoved());
    EXPECT_EQ(v->getContentOffset(), Vec2(0, -40));

    touch("moved", 20, 20 + threshold() + 0.5f);  // accepted, but no motion yet
    EXPECT_TRUE(v->isTouchMoved());
    EXPECT_EQ(v->getContentOffset(), Vec2(0, -40));

    touch("moved", 25, 20 + threshold() + 6.5f);  // now the content follows
    EXPECT_NEAR(v->getContentOffset().x, 5, 1e-4);
    EXPECT_NEAR(v->getContentOffset().y, -34, 1e-4);
    touch("ended", 25, 20 + threshold() + 6.5f);
    EXPECT_FALSE(v->isDragging());
}

TEST_F(ExtScrollViewTest, OneAxisDirectionsKeepOnlyTheirAxis) {
    for (auto direction : {ScrollView::Direction::HORIZONTAL, ScrollView::Direction::VERTICAL}) {
        ScrollView* v = view(direction);
        v->setContentSize(Size(120, 120));
        v->setContentOffset(Vec2(-40, -40));
        touch("began", 20, 20);
        touch("moved", 20 + threshold() + 0.5f, 20 + threshold() + 0.5f);
        touch("moved", 26 + threshold() + 0.5f, 26 + threshold() + 0.5f);
        const Vec2 expected = direction == ScrollView::Direction::HORIZONTAL ? Vec2(-34, -40) : Vec2(-40, -34);
        EXPECT_NEAR(v->getContentOffset().x, expected.x, 1e-4) << static_cast<int>(direction);
        EXPECT_NEAR(v->getContentOffset().y, expected.y, 1e-4) << static_cast<int>(direction);
        touch("cancelled", 26, 26);
        v->removeFromParent();
    }
}

TEST_F(ExtScrollViewTest, PastTheEdgeTheContentFollowsAtAThirdAndAHalfAndSnapsBack) {
    ScrollView* v = view(ScrollView::Direction::VERTICAL);
    startDrag(5);
    dragBy(10);  // inside the bounds: the whole move
    EXPECT_NEAR(v->getContentOffset().y, 10, 1e-4);
    dragBy(10);  // beyond the top edge: 35 %
    EXPECT_NEAR(v->getContentOffset().y, 13.5f, 1e-4);
    touch("ended", 20, dragY);

    // The release decelerates once, is past the inset (a fifth of 40 = 8)
    // and slides back to the edge in 0.15 s. Scheduled steps start with the
    // frame after the one they were scheduled in.
    frames(2);
    EXPECT_NEAR(v->getContentOffset().y, 17.0f, 1e-3);
    frames(12);
    EXPECT_NEAR(v->getContentOffset().y, 0.0f, 1e-3);
}

TEST_F(ExtScrollViewTest, AReleaseDeceleratesByFivePercentAFrameUntilSlow) {
    ScrollView* v = view(ScrollView::Direction::VERTICAL);
    v->setContentOffset(Vec2(0, -80));
    startDrag(5);
    dragBy(2);
    dragBy(2);
    EXPECT_NEAR(v->getContentOffset().y, -76, 1e-4);
    touch("ended", 20, dragY);
    frames(1);

    float step = 2.0f;
    float y = -76.0f;
    for (int i = 0; i < 13; ++i) {  // 2 x 0.95^13 > 1: still moving
        frames(1);
        y += step;
        step *= 0.95f;
        ASSERT_NEAR(v->getContentOffset().y, y, 1e-3) << i;
    }
    frames(1);  // 0.95^14 x 2 < 1: the last step, then no more
    y += step;
    frames(5);
    EXPECT_NEAR(v->getContentOffset().y, y, 1e-3);
    EXPECT_GT(delegate.scrolls, 14);
}

TEST_F(ExtScrollViewTest, WithoutBounceOffsetsAreClampedToTheContent) {
    ScrollView* v = view();
    v->setBounceable(false);
    const struct {
        Vec2 asked;
        Vec2 got;
    } cases[] = {{Vec2(0, 50), Vec2(0, 0)}, {Vec2(0, -500), Vec2(0, -80)}, {Vec2(9, -30), Vec2(0, -30)},
                 {Vec2(-9, -30), Vec2(0, -30)}};
    for (const auto& c : cases) {
        v->setContentOffset(c.asked);
        EXPECT_EQ(v->getContentOffset(), c.got) << c.asked.x << "," << c.asked.y;
    }
    v->setBounceable(true);
    v->setContentOffset(Vec2(0, 50));
    EXPECT_EQ(v->getContentOffset(), Vec2(0, 50));
}

TEST_F(ExtScrollViewTest, ZoomIsLimitedAndKeepsTheViewCentreFixed) {
    ScrollView* v = view();
    v->setZoomScale(2);  // both limits start at 1
    EXPECT_EQ(v->getZoomScale(), 1);
    EXPECT_EQ(delegate.zooms, 1);

    v->setMinScale(0.5f);
    v->setMaxScale(3);
    const struct {
        float asked;
        float got;
    } cases[] = {{5, 3}, {0.1f, 0.5f}, {2, 2}};
    for (const auto& c : cases) {
        v->setZoomScale(c.asked);
        EXPECT_EQ(v->getZoomScale(), c.got) << c.asked;
    }
    // The content point under the view's centre stays under it.
    const Vec2 centre = v->convertToWorldSpace(Vec2(20, 20));
    const Vec2 before = v->getContainer()->convertToNodeSpace(centre);
    v->setZoomScale(1.5f);
    const Vec2 after = v->getContainer()->convertToNodeSpace(centre);
    EXPECT_NEAR(before.x, after.x, 1e-3);
    EXPECT_NEAR(before.y, after.y, 1e-3);

    // Animated: a 0.15 s tween.
    v->setZoomScale(3, true);
    EXPECT_EQ(v->getZoomScale(), 1.5f);
    frames(12);
    EXPECT_NEAR(v->getZoomScale(), 3, 1e-4);
}

TEST_F(ExtScrollViewTest, ThreeTouchesAreTrackedAndAFourthIsRefused) {
    ScrollView* v = view();
    v->setContentOffset(Vec2(0, -40));
    ge::RefPtr<ge::Touch> touches[4];
    for (int i = 0; i < 4; ++i) {
        touches[i] = ge::RefPtr<ge::Touch>::adopt(new ge::Touch());
        touches[i]->setTouchInfo(i, 10.0f + i, 40.0f);  // inside the view (GL y 24)
    }
    EXPECT_TRUE(v->onTouchBegan(touches[0].get(), nullptr));
    EXPECT_TRUE(v->isDragging());
    EXPECT_TRUE(v->onTouchBegan(touches[1].get(), nullptr));
    EXPECT_FALSE(v->isDragging());  // two fingers pinch
    EXPECT_TRUE(v->onTouchBegan(touches[2].get(), nullptr));
    EXPECT_FALSE(v->onTouchBegan(touches[3].get(), nullptr));

    // With three fingers down, moving one neither scrolls nor zooms.
    touches[0]->setTouchInfo(0, 10.0f, 10.0f);
    v->onTouchMoved(touches[0].get(), nullptr);
    EXPECT_EQ(v->getContentOffset(), Vec2(0, -40));
    EXPECT_EQ(v->getZoomScale(), 1);
    for (int i = 0; i < 3; ++i) v->onTouchEnded(touches[i].get(), nullptr);
    EXPECT_FALSE(v->isDragging());

    // A touch outside the window is refused.
    touches[3]->setTouchInfo(3, 50.0f, 10.0f);
    EXPECT_FALSE(v->onTouchBegan(touches[3].get(), nullptr));
}

TEST_F(ExtScrollViewTest, InsideAClippedParentOnlyTheIntersectionIsDrawn) {
    // The outer view clips to x 0-32; the inner one, at x 16, to 16-48 and
    // y 0-32; its content is red everywhere. A layer drawn afterwards is not
    // clipped by either.
    ScrollView* outer = ScrollView::create(Size(32, 64));
    scene->addChild(outer);
    ScrollView* inner = ScrollView::create(Size(32, 32), ge::LayerColor::create(ge::Color4B(255, 0, 0, 255), 64, 64));
    inner->setPosition(Vec2(16, 0));
    outer->addChild(inner);
    auto* after = ge::LayerColor::create(ge::Color4B(0, 0, 255, 255), 8, 8);
    after->setPosition(Vec2(56, 56));
    scene->addChild(after);
    frames(1);

    EXPECT_EQ(stage->pixel(20, 10), (ge::test::RGBA{255, 0, 0, 255}));
    EXPECT_EQ(stage->pixel(31, 31), (ge::test::RGBA{255, 0, 0, 255}));
    EXPECT_NE(stage->pixel(40, 10), (ge::test::RGBA{255, 0, 0, 255}));  // outside the outer view
    EXPECT_NE(stage->pixel(20, 40), (ge::test::RGBA{255, 0, 0, 255}));  // outside the inner view
    EXPECT_NE(stage->pixel(10, 10), (ge::test::RGBA{255, 0, 0, 255}));  // left of the inner view
    EXPECT_EQ(stage->pixel(60, 60), (ge::test::RGBA{0, 0, 255, 255}));
}

TEST_F(ExtScrollViewTest, ContainerAndChildren) {
    ScrollView* v = view();
    auto* child = ge::Node::create();
    v->addChild(child, 2, 5);
    EXPECT_EQ(child->getParent(), v->getContainer());
    v->setContainer(nullptr);  // ignored
    EXPECT_EQ(child->getParent(), v->getContainer());
    auto* other = ge::Layer::create();
    v->setContainer(other);
    EXPECT_EQ(v->getContainer(), other);
    EXPECT_EQ(other->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(v->getChildrenCount(), 1);

    child = ge::Node::create();
    child->setContentSize(Size(10, 10));
    v->addChild(child);
    other->setContentSize(Size(40, 120));
    child->setPosition(Vec2(0, 50));
    EXPECT_FALSE(v->isNodeVisible(child));
    v->setContentOffset(Vec2(0, -45));
    EXPECT_TRUE(v->isNodeVisible(child));

    v->setTouchEnabled(false);
    EXPECT_FALSE(v->isTouchEnabled());
    v->setTouchEnabled(true);
    EXPECT_TRUE(v->isTouchEnabled());
}

TEST_F(ExtScrollViewTest, TimedScrollsReportEveryFrameAndOnArrival) {
    ScrollView* v = view();
    v->setContentOffset(Vec2(0, -60), true);
    frames(3);
    const int during = delegate.scrolls;
    EXPECT_GE(during, 2);
    frames(12);
    EXPECT_EQ(v->getContentOffset(), Vec2(0, -60));
    const int done = delegate.scrolls;
    frames(3);
    EXPECT_EQ(delegate.scrolls, done);  // no more reports once arrived
}

}  // namespace
}  // namespace exttest
