/*
 * Checks how a view fits a design resolution into a frame and how it turns platform finger reports
 * into touch events. The first tests set frame and design sizes and read back scales, viewport,
 * visible area and the Director's window size. The touch tests feed begin, move, end and cancel
 * reports through a view whose slot table gives each finger a small touch id, then read what one
 * listener recorded from the dispatcher. The last test needs a real GL context, because it reads
 * viewport and scissor state back from GL.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <string>
#include <vector>

#include "EventsFixture.h"
#include "GLTestContext.h"
#include "TestSupport.h"
#include "scene/EventListenerTouch.h"
#include "core/EventTouch.h"
#include "core/Touch.h"

namespace {

using eventstest::EventsTest;
using ge::test::FakeGLView;
using ge::ResolutionPolicy;
using ge::Touch;

// One row of the policy table: the inputs (frame in pixels, design size, policy), then the values
// the view must report for them.
struct PolicyCase {
    const char* name;
    ge::Size frame;
    ge::Size design;
    ResolutionPolicy policy;
    float scaleX, scaleY;
    ge::Rect viewport;
    // Differs from design only for KEEP_HEIGHT and KEEP_WIDTH, which recompute the side they do
    // not keep.
    ge::Size designAfter;
    ge::Size visibleSize;
    ge::Vec2 visibleOrigin;
};

TEST_F(EventsTest, ResolutionPoliciesGiveScalesViewportAndVisibleArea) {
    // 750/640 is 1.171875 and 1334/1136 is 1.1742958. FIT takes the smaller: 1136 * 1.171875 =
    // 1331.25, and half of the missing 2.75 pixels gives y 1.375. COVER takes the larger, so
    // 751.5493 pixels overhang the frame by 0.7747 on each side and only 638.6807 units stay
    // visible. KEEP_HEIGHT rounds its free side up: 1125 / 2.1443663 is 524.63, so the design
    // width becomes 525 and the viewport slightly wider than the frame. KEEP_WIDTH does the same
    // with 1138.35, giving 1139.
    const PolicyCase cases[] = {
        {"fit", {750, 1334}, {640, 1136}, ResolutionPolicy::FIT, 1.171875f, 1.171875f,
         {0, 1.375f, 750, 1331.25f}, {640, 1136}, {640, 1136}, {0, 0}},
        {"cover", {750, 1334}, {640, 1136}, ResolutionPolicy::COVER, 1.1742958f, 1.1742958f,
         {-0.7747f, 0, 751.5493f, 1334}, {640, 1136}, {638.6807f, 1136}, {0.6597f, 0}},
        {"stretch", {750, 1334}, {640, 1136}, ResolutionPolicy::STRETCH, 1.171875f, 1.1742958f,
         {0, 0, 750, 1334}, {640, 1136}, {640, 1136}, {0, 0}},
        {"unset", {750, 1334}, {640, 1136}, ResolutionPolicy::UNSET, 1.171875f, 1.1742958f,
         {0, 0, 750, 1334}, {640, 1136}, {640, 1136}, {0, 0}},
        {"keep height", {1125, 2436}, {640, 1136}, ResolutionPolicy::KEEP_HEIGHT, 2.1443663f, 2.1443663f,
         {-0.3961f, 0, 1125.7922f, 2436}, {525, 1136}, {525, 1136}, {0, 0}},
        {"keep width", {750, 1334}, {640, 1136}, ResolutionPolicy::KEEP_WIDTH, 1.171875f, 1.171875f,
         {0, -0.3828f, 750, 1334.7656f}, {640, 1139}, {640, 1139}, {0, 0}},
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each row, so no scale or design size carries over from the row before.
        auto* view = FakeGLView::create(c.frame.width, c.frame.height);
        view->setDesignResolutionSize(c.design.width, c.design.height, c.policy);
        EXPECT_NEAR(view->getScaleX(), c.scaleX, 1e-6f);
        EXPECT_NEAR(view->getScaleY(), c.scaleY, 1e-6f);
        const ge::Rect& viewport = view->getViewPortRect();
        EXPECT_NEAR(viewport.origin.x, c.viewport.origin.x, 1e-3f);
        EXPECT_NEAR(viewport.origin.y, c.viewport.origin.y, 1e-3f);
        EXPECT_NEAR(viewport.size.width, c.viewport.size.width, 1e-3f);
        EXPECT_NEAR(viewport.size.height, c.viewport.size.height, 1e-3f);
        EXPECT_EQ(view->getDesignResolutionSize(), c.designAfter);
        EXPECT_NEAR(view->getVisibleSize().width, c.visibleSize.width, 1e-3f);
        EXPECT_NEAR(view->getVisibleSize().height, c.visibleSize.height, 1e-3f);
        EXPECT_NEAR(view->getVisibleOrigin().x, c.visibleOrigin.x, 1e-3f);
        EXPECT_NEAR(view->getVisibleOrigin().y, c.visibleOrigin.y, 1e-3f);
        EXPECT_EQ(view->getVisibleRect().size, view->getVisibleSize());
        // The Director's window follows the design size.
        EXPECT_EQ(director->getWinSize(), c.designAfter);
    }
}

TEST_F(EventsTest, ZeroDesignSizeAndUnknownPoliciesChangeNothing) {
    auto* view = FakeGLView::create(750, 1334);
    view->setDesignResolutionSize(640, 1136, ResolutionPolicy::FIT);
    ge::test::LogCapture logs;
    // A zero side makes the call return without a log line, and the STRETCH passed with it is not
    // stored either, as the policy check below shows.
    view->setDesignResolutionSize(0, 960, ResolutionPolicy::STRETCH);
    EXPECT_TRUE(logs.lines().empty());
    // Values outside the enum are logged and rejected as a whole: 320 x 480 must not be taken over
    // with the old policy.
    for (int policy : {99, 6, -1}) {
        SCOPED_TRACE(policy);
        logs.clear();
        view->setDesignResolutionSize(320, 480, static_cast<ResolutionPolicy>(policy));
        EXPECT_TRUE(logs.contains("ge: GLView::setDesignResolutionSize: unknown resolution policy " +
                                  std::to_string(policy)));
    }
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::FIT);
    EXPECT_EQ(view->getDesignResolutionSize(), ge::Size(640, 1136));
    EXPECT_FLOAT_EQ(view->getScaleX(), 1.171875f);
    EXPECT_FLOAT_EQ(view->getScaleY(), 1.171875f);
    EXPECT_EQ(director->getWinSize(), ge::Size(640, 1136));

    // A new frame size resets the design size and keeps the scales.
    view->setFrameSize(100, 200);
    EXPECT_EQ(view->getDesignResolutionSize(), ge::Size(100, 200));
    EXPECT_FLOAT_EQ(view->getScaleY(), 1.171875f);
}

TEST_F(EventsTest, ContextAttributesDefaultAndStore) {
    const ge::GLContextAttrs defaults = ge::GLView::getGLContextAttrs();
    EXPECT_EQ(defaults.redBits, 5);
    EXPECT_EQ(defaults.greenBits, 6);
    EXPECT_EQ(defaults.depthBits, 16);
    EXPECT_EQ(defaults.stencilBits, 0);
    ge::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    ge::GLView::setGLContextAttrs(attrs);
    EXPECT_EQ(ge::GLView::getGLContextAttrs().alphaBits, 8);
    // The attributes are static and would outlast this test, so the defaults are put back for
    // whatever runs next in the process.
    ge::GLContextAttrs restore = defaults;
    ge::GLView::setGLContextAttrs(restore);
}

// --- touches ---------------------------------------------------------------------------

class TouchTableTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        view = FakeGLView::create(750, 1334);
        // The test keeps its own reference, because create() does not leave one that lasts until
        // TearDown.
        view->retain();
        // Gives scale 1.171875 and a viewport starting at y 1.375, the numbers the position test
        // relies on.
        view->setDesignResolutionSize(640, 1136, ResolutionPolicy::FIT);

        auto* listener = ge::EventListenerTouchAllAtOnce::create();
        // One callback serves all four phases; the event code tells them apart. The cast holds
        // because a touch listener is only called with touch events.
        auto record = [this](const std::vector<Touch*>& touches, ge::Event* event) {
            auto* touchEvent = static_cast<ge::EventTouch*>(event);
            std::vector<int> ids;
            for (Touch* touch : touches) ids.push_back(touch->getId());
            events.push_back({static_cast<int>(touchEvent->getEventCode()), ids});
            lastTouches = touches;
        };
        listener->onTouchesBegan = record;
        listener->onTouchesMoved = record;
        listener->onTouchesEnded = record;
        listener->onTouchesCancelled = record;
        // A fixed priority ties the listener to no node, so these tests need no running scene.
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }
    void TearDown() override {
        // Released before the base class resets the engine, while the objects the view works with
        // still exist.
        view->release();
        EventsTest::TearDown();
    }
    // Begins `count` fingers with ids first .. first + count - 1, in one
    // call however many they are (the table, not the platform, is tested).
    void beginFingers(intptr_t first, int count) {
        std::vector<intptr_t> ids;
        std::vector<float> xs, ys;
        for (int i = 0; i < count; ++i) {
            ids.push_back(first + i);
            xs.push_back(10.0f * i);
            ys.push_back(10.0f * i);
        }
        // Goes straight to the handler, since begin() would split sixteen fingers into two calls
        // and so into two events.
        view->handleTouchesBegin(count, ids.data(), xs.data(), ys.data());
    }

    struct Recorded {
        // The event code as a number; the tests expect 0 for began, 2 for ended and 3 for
        // cancelled.
        int code;
        // Slot numbers from the view's table, not the platform's finger ids.
        std::vector<int> ids;
    };
    FakeGLView* view = nullptr;
    std::vector<Recorded> events;
    // Borrowed pointers from the latest event. A touch that has to be read after its end must be
    // retained first.
    std::vector<Touch*> lastTouches;
};

// Fingers 100 to 114 fill slots 0 to 14, and finger 115 finds none free. The other fifteen are
// still delivered in one event.
TEST_F(TouchTableTest, SixteenthTouchIsDroppedWithALogLine) {
    ge::test::LogCapture logs;
    beginFingers(100, 16);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, 0);
    EXPECT_EQ(events[0].ids, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_TRUE(logs.contains("The touches is more than MAX_TOUCHES, unusedIndex = -1"));
    EXPECT_EQ(view->getAllTouches().size(), 15u);

    // The dropped finger is unknown to later reports.
    intptr_t dropped = 115;
    float x = 1, y = 1;
    logs.clear();
    view->handleTouchesMove(1, &dropped, &x, &y);
    EXPECT_TRUE(logs.contains("if the index doesn't exist, it is an error"));
    EXPECT_TRUE(logs.contains("touchesMoved: size = 0"));
    // The move had no known finger left, so it was logged with size 0 and not dispatched.
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(TouchTableTest, FreedSlotIsTakenFirst) {
    beginFingers(1, 5);
    // Fingers 1 to 5 hold slots 0 to 4. Ending finger 1 frees slot 0, and finger 9 gets that one
    // rather than slot 5.
    view->finish({1}, {0}, {0});
    view->begin({9}, {0}, {0});
    EXPECT_EQ(events.back().ids, (std::vector<int>{0}));
    std::vector<int> slots;
    for (Touch* touch : view->getAllTouches()) slots.push_back(touch->getId());
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3, 4}));

    // A begin whose fingers are all known makes no event.
    ge::test::LogCapture logs;
    const size_t before = events.size();
    // Both are live, finger 9 in slot 0 and finger 2 in slot 1, so a second begin neither takes a
    // slot nor restarts the touch.
    view->begin({9, 2}, {0, 0}, {0, 0});
    EXPECT_EQ(events.size(), before);
    EXPECT_TRUE(logs.contains("touchesBegan: size = 0"));
}

TEST_F(TouchTableTest, PositionsAreInDesignUnitsFromTheTopLeft) {
    // Pixel 375 / 1.171875 is 320 units. In y the viewport offset comes off first: (668 - 1.375) /
    // 1.171875 is about 568.85.
    view->begin({7}, {375}, {668});
    ASSERT_EQ(lastTouches.size(), 1u);
    Touch* touch = lastTouches[0];
    touch->retain();  // outlives its end
    EXPECT_NEAR(touch->getLocationInView().x, 320.0f, 1e-4f);
    EXPECT_NEAR(touch->getLocationInView().y, (668 - 1.375f) / 1.171875f, 1e-3f);

    // 11.71875 pixels are exactly 10 units at this scale, so x goes from 320 to 330 and the
    // previous location stays at 320.
    view->move({7}, {375 + 11.71875f}, {668});
    EXPECT_NEAR(touch->getLocationInView().x, 330.0f, 1e-4f);
    EXPECT_NEAR(touch->getPreviousLocationInView().x, 320.0f, 1e-4f);
    view->finish({7}, {375 + 23.4375f}, {668});
    // The end moves the point one last time before the listeners see it.
    EXPECT_EQ(events.back().code, 2);
    EXPECT_NEAR(touch->getLocationInView().x, 340.0f, 1e-4f);
    EXPECT_NEAR(touch->getStartLocationInView().x, 320.0f, 1e-4f);
    // Only the test's own reference is left: the table let go of the touch when it ended.
    EXPECT_EQ(touch->getReferenceCount(), 1u);
    touch->release();
}

TEST_F(TouchTableTest, UnknownFingersAreSkippedAndTheRestDelivered) {
    beginFingers(1, 2);
    ge::test::LogCapture logs;
    // Finger 55 was never begun. It is logged and left out, while the fingers on either side of it
    // still end together in one event.
    view->finish({1, 55, 2}, {0, 0, 0}, {0, 0, 0});
    EXPECT_TRUE(logs.contains("if the index doesn't exist, it is an error"));
    EXPECT_EQ(events.back().code, 2);
    EXPECT_EQ(events.back().ids, (std::vector<int>{0, 1}));
    EXPECT_TRUE(view->getAllTouches().empty());

    logs.clear();
    // Finger 1 has already ended, so the cancel finds nothing; ends and cancels share this log
    // line.
    view->cancel({1}, {0}, {0});
    EXPECT_TRUE(logs.contains("touchesEnded or touchesCancel: size = 0"));
}

TEST_F(TouchTableTest, TouchesThatNeverEndAreCancelledWhenLeavingTheForeground) {
    // Fifteen fingers whose ends were lost would take every slot for good.
    beginFingers(1, 15);
    ge::test::LogCapture logs;
    beginFingers(100, 1);
    EXPECT_TRUE(logs.contains("The touches is more than MAX_TOUCHES, unusedIndex = -1"));

    // Cancels by slot and needs no finger ids from the platform, which is what makes it work when
    // the ends were lost.
    view->cancelAllTouches();
    EXPECT_EQ(events.back().code, 3);
    EXPECT_EQ(events.back().ids.size(), 15u);
    EXPECT_TRUE(view->getAllTouches().empty());

    // Input works again, and the lost fingers are forgotten.
    beginFingers(200, 1);
    EXPECT_EQ(events.back().code, 0);
    EXPECT_EQ(events.back().ids, (std::vector<int>{0}));
    logs.clear();
    // Finger 1 held slot 0 before the cancel. Its late end must not finish finger 200, which has
    // that slot now.
    view->finish({1}, {0}, {0});
    EXPECT_TRUE(logs.contains("touchesEnded or touchesCancel: size = 0"));

    // Nothing live: nothing to dispatch.
    view->finish({200}, {0}, {0});
    const size_t before = events.size();
    view->cancelAllTouches();
    EXPECT_EQ(events.size(), before);
}

// The test view hands touches over as the platform view does: ten a call.
TEST_F(TouchTableTest, TheTestViewHandsOverAtMostTenTouchesPerCall) {
    std::vector<intptr_t> ids;
    std::vector<float> xs, ys;
    for (int i = 0; i < 12; ++i) {
        ids.push_back(40 + i);
        xs.push_back(5.0f * i);
        ys.push_back(3.0f * i);
    }
    view->begin(ids, xs, ys);
    // Twelve fingers arrive as ten and two. Slots run on across the calls, so the second event
    // starts at id 10.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].ids, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(events[1].ids, (std::vector<int>{10, 11}));
    ASSERT_EQ(view->received.size(), 12u);
    // The view's own record keeps platform ids and raw positions: for index 11 that is 40 + 11, 5
    // * 11 and 3 * 11.
    EXPECT_EQ(view->received[11].id, 51);
    EXPECT_EQ(view->received[11].x, 55.0f);
    EXPECT_EQ(view->received[11].y, 33.0f);

    view->cancel(ids, xs, ys);
    // The cancel is split in the same way and adds two more events.
    EXPECT_EQ(events.size(), 4u);
    EXPECT_EQ(events.back().code, 3);
    EXPECT_TRUE(view->getAllTouches().empty());
}

TEST_F(TouchTableTest, TouchLocationIsConvertedToGL) {
    // Frame and design size are equal, so the scale is 1 and only the flip of the y axis shows in
    // the results. The listener from SetUp hears this second view too, as both use the same
    // dispatcher.
    auto* designView = FakeGLView::create(640, 1136);
    designView->setDesignResolutionSize(640, 1136, ResolutionPolicy::FIT);
    director->setOpenGLView(designView);
    director->setProjection(ge::Director::PROJECTION_2D);
    designView->begin({1}, {100}, {36});
    ASSERT_EQ(lastTouches.size(), 1u);
    EXPECT_NEAR(lastTouches[0]->getLocation().x, 100.0f, 1e-3f);
    // GL counts y from the bottom: 1136 - 36 = 1100. For the same reason the move 10 down below
    // gives a delta of -10.
    EXPECT_NEAR(lastTouches[0]->getLocation().y, 1100.0f, 1e-3f);
    designView->move({1}, {110}, {46});
    EXPECT_NEAR(lastTouches[0]->getDelta().x, 10.0f, 1e-3f);
    EXPECT_NEAR(lastTouches[0]->getDelta().y, -10.0f, 1e-3f);
}

// --- viewport and scissor in a real context ----------------------------------------------------

TEST(GLViewGL, ViewportAndScissorAreGivenInDesignUnits) {
    // Declared first and so destroyed last: the context is still there when the engine is reset at
    // the end.
    ge::test::GLTestContext gl(64, 64);
    ASSERT_TRUE(gl.ok()) << gl.error();
    ge::setLogToStdout(false);
    auto* view = FakeGLView::create(64, 64);
    view->setDesignResolutionSize(32, 16, ResolutionPolicy::FIT);  // scale 2, viewport y 16

    // x is 1 * 2 = 2 and y is 2 * 2 + 16 = 20, with the viewport offset added. The width 10.7 * 2
    // = 21.4 loses its fraction.
    view->setViewPortInPoints(1, 2, 10.7f, 5);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 2);
    EXPECT_EQ(viewport[1], 20);
    EXPECT_EQ(viewport[2], 21);  // truncated
    EXPECT_EQ(viewport[3], 10);

    EXPECT_FALSE(view->isScissorEnabled());
    // Switched on in GL directly, not through the view, so the answer has to come from GL's state.
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view->isScissorEnabled());
    view->setScissorInPoints(3, 1, 8, 4);
    const ge::Rect scissor = view->getScissorRect();
    EXPECT_EQ(scissor, ge::Rect(3, 1, 8, 4));
    glDisable(GL_SCISSOR_TEST);

    // This is a plain TEST without the engine fixture, so it has to reset the engine itself.
    ge::test::resetEngine();
}

}  // namespace
