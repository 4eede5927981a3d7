/*
 * Drives EglView and the GLViewImpl around it through real EGL surfaces, from sizes and formats to
 * text input, keyboard notifications and touches. The screen scale and the context attributes are
 * process-wide, so each test sets them before it creates a view, and the fixture puts them back.
 * Attributes take effect in two steps: setGLContextAttrs() stores them and convertAttrs() turns
 * them into the formats. Touches enter at the view, pass through the Director's GL view and come
 * out at an event listener in pixels.
 */
#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "core/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerTouch.h"
#include "platform-linux/GLView.h"
#include "core/Ref.h"
#include "core/Touch.h"
#include "platform-linux/EglView.h"
#include "platform-linux/GLViewImpl.h"
#include "platform-linux/Screen.h"
#include "renderer/GLStateCache.h"

namespace {

using ge::EglSurface;
using ge::EglView;
using ge::GLViewImpl;
using ge::Rect;
using Notification = ge::EglView::KeyboardNotification;

// Views made at a chosen screen scale; the process-wide screen and context
// attributes are put back afterwards.
class EglViewTest : public ::testing::Test {
protected:
    void SetUp() override { savedAttrs = ge::GLView::getGLContextAttrs(); }
    void TearDown() override {
        ge::GLView::setGLContextAttrs(savedAttrs);
        ge::Screen::setMainScreen(ge::Size(320, 568), 2.0f);
        // The cache remembers GL state set under this test's contexts. The next test works with
        // another context, where those remembered values need not hold.
        ge::GL::invalidateStateCache();
    }
    // Returns null when no surface could be made, with the reason in the test output. Callers
    // still assert on the result, because the check in here cannot stop the test.
    EglView* makeView(const Rect& frame, float scale) {
        // The screen comes first, since the view takes its scale from it on creation.
        ge::Screen::setMainScreen(ge::Size(frame.size.width, frame.size.height), scale);
        EglView* view = EglView::create(frame);
        EXPECT_NE(view, nullptr) << EglSurface::getLastError();
        return view;
    }

    // As a member, the pool outlives the test body and TearDown, so the tests can use the views
    // they create through plain pointers without releasing them.
    ge::AutoreleasePool pool;
    ge::GLContextAttrs savedAttrs{};
};

TEST_F(EglViewTest, SurfaceSizeIsTheTruncatedBoundsTimesTheScale) {
    EglView* view = makeView(Rect(0, 0, 375, 667), 2.0f);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getWidth(), 750);
    EXPECT_EQ(view->getHeight(), 1334);
    EXPECT_EQ(view->getSurface()->getWidth(), 750);
    EXPECT_EQ(view->getSurfaceSize(), ge::Size(750, 1334));

    // Truncation comes before scaling: 414.5 becomes 414 and then 828, where scaling first would
    // give 829.
    view->setFrame(Rect(0, 0, 414.5f, 100));
    EXPECT_EQ(view->getWidth(), 828);  // 414 points before scaling
    EXPECT_EQ(view->getSurface()->getWidth(), 828);
    EXPECT_EQ(view->getSurface()->getHeight(), 200);

    // The point is mapped by the ratio of surface to bounds, not by the scale. 207.25 is half of
    // 414.5, so it lands on 414, half of 828; multiplying by 2 would give 414.5.
    const ge::Vec2 p = view->convertPointFromViewToSurface(ge::Vec2(207.25f, 50));
    EXPECT_FLOAT_EQ(p.x, 207.25f / 414.5f * 828);
    EXPECT_FLOAT_EQ(p.y, 100);
}

TEST_F(EglViewTest, RetinaMeansExactlyTwo) {
    struct Case {
        float scale;
        bool retina;
    };
    // Scale 3 is the case that matters: a test for "2 or more" would wrongly call it retina.
    for (Case c : {Case{1.0f, false}, Case{2.0f, true}, Case{3.0f, false}}) {
        SCOPED_TRACE(c.scale);
        EglView* view = makeView(Rect(0, 0, 40, 30), c.scale);
        ASSERT_NE(view, nullptr);
        GLViewImpl* glView = GLViewImpl::createWithEAGLView(view);
        ASSERT_NE(glView, nullptr);
        EXPECT_EQ(glView->isRetinaDisplay(), c.retina);
        // The frame size is in pixels, not points: 40 × 30 at scale 3 gives 120 × 90. The design
        // resolution starts out equal to it.
        EXPECT_EQ(glView->getFrameSize(), ge::Size(40 * c.scale, 30 * c.scale));
        EXPECT_EQ(glView->getDesignResolutionSize(), glView->getFrameSize());
        EXPECT_TRUE(glView->isOpenGLReady());
        EXPECT_EQ(glView->getEAGLView(), view);
    }
}

TEST_F(EglViewTest, ContentScaleMustBeAPositiveNumber) {
    EglView* view = makeView(Rect(0, 0, 40, 30), 1.0f);
    ASSERT_NE(view, nullptr);
    GLViewImpl* glView = GLViewImpl::createWithEAGLView(view);
    ASSERT_NE(glView, nullptr);
    EXPECT_TRUE(glView->setContentScaleFactor(2.0f));
    EXPECT_EQ(glView->getScaleX(), 2.0f);
    ge::test::LogCapture logs;
    // NaN compares false with everything, so a plain "scale <= 0" would let it through, and
    // infinity is positive. Each refusal has to leave the earlier scale of 2 in place.
    for (float scale : {0.0f, -1.0f, NAN, INFINITY}) {
        SCOPED_TRACE(scale);
        // Cleared each time, so the message found below belongs to this scale and not to the one
        // before.
        logs.clear();
        EXPECT_FALSE(glView->setContentScaleFactor(scale));
        EXPECT_EQ(glView->getScaleX(), 2.0f);
        EXPECT_EQ(glView->getScaleY(), 2.0f);
        EXPECT_TRUE(logs.contains("ge: GLViewImpl::setContentScaleFactor: the scale"));
    }
}

TEST_F(EglViewTest, ContextAttributesChooseTheFormats) {
    // The fields are red, green, blue, alpha, depth and stencil bits, so this asks for 5-6-5
    // colour with a 16 bit depth buffer and no stencil.
    ge::GLContextAttrs low = {5, 6, 5, 0, 16, 0};
    ge::GLView::setGLContextAttrs(low);
    // The formats are static and change only here, so the attributes must be set before this call
    // and a view created after it.
    GLViewImpl::convertAttrs();
    EXPECT_EQ(GLViewImpl::getPixelFormat(), EglSurface::kFormatRGB565);
    EXPECT_EQ(GLViewImpl::getDepthFormat(), EglSurface::kDepth16);

    ge::GLContextAttrs full = {8, 8, 8, 8, 24, 8};
    ge::GLView::setGLContextAttrs(full);
    GLViewImpl::convertAttrs();
    EXPECT_EQ(GLViewImpl::getPixelFormat(), EglSurface::kFormatRGBA8);
    EXPECT_EQ(GLViewImpl::getDepthFormat(), EglSurface::kDepth24Stencil8);

    ge::Screen::setMainScreen(ge::Size(16, 8), 1.0f);
    GLViewImpl* glView = GLViewImpl::create("test");
    ASSERT_NE(glView, nullptr);
    EglView* view = glView->getView();
    EXPECT_EQ(view->getPixelFormat(), EglSurface::kFormatRGBA8);
    EXPECT_EQ(view->getDepthFormat(), EglSurface::kDepth24Stencil8);
    // GL calls act on the current context, so this comes before the query. The depth and stencil
    // buffer must be attached as well, or the framebuffer would have no stencil bits to report.
    ASSERT_TRUE(view->makeCurrent());
    ASSERT_TRUE(view->getSurface()->attachDepthBuffer());  // made on first use
    GLint stencil = 0;
    // GL_STENCIL_BITS describes the framebuffer bound at the time, so the view's own one is bound
    // first.
    glBindFramebuffer(GL_FRAMEBUFFER, view->getSurface()->getDefaultFramebuffer());
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_EQ(stencil, 8);

    // Other attributes leave the formats as they were.
    ge::GLContextAttrs odd = {8, 8, 8, 0, 32, 0};
    ge::GLView::setGLContextAttrs(odd);
    // A 32 bit depth with no alpha matches neither set above. The RGBA8 chosen before is therefore
    // still in force.
    GLViewImpl::convertAttrs();
    EXPECT_EQ(GLViewImpl::getPixelFormat(), EglSurface::kFormatRGBA8);
}

TEST_F(EglViewTest, ViewWithoutAContextIsRefusedWithTheReason) {
    // No usual configuration offers 64 stencil bits, so creating the context must fail. The second
    // message names the attribute that was asked for.
    ge::GLContextAttrs impossible = {8, 8, 8, 8, 24, 64};
    ge::GLView::setGLContextAttrs(impossible);
    ge::test::LogCapture logs;
    EXPECT_EQ(GLViewImpl::createWithRect("test", Rect(0, 0, 10, 10)), nullptr);
    // Matched letter for letter: the character after "2." is a capital O, not a zero.
    EXPECT_TRUE(logs.contains("OpenGL ES 2.O is required."));
    EXPECT_TRUE(logs.contains("stencil 64 bits"));
}

TEST_F(EglViewTest, TextInputFollowsTheFirstResponder) {
    EglView* view = makeView(Rect(0, 0, 20, 20), 1.0f);
    ASSERT_NE(view, nullptr);
    GLViewImpl* glView = GLViewImpl::createWithEAGLView(view);
    // The view accepts the responder role only while the IME keyboard is wanted. Opening the
    // keyboard makes it first responder, and closing it takes away both the role and the
    // permission.
    EXPECT_FALSE(view->canBecomeFirstResponder());
    glView->setIMEKeyboardState(true);
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_TRUE(view->canBecomeFirstResponder());
    glView->setIMEKeyboardState(false);
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(view->canBecomeFirstResponder());
    EXPECT_FALSE(view->hasText());
}

TEST_F(EglViewTest, TypingDiscardsComposedText) {
    EglView* view = makeView(Rect(0, 0, 20, 20), 1.0f);
    ASSERT_NE(view, nullptr);
    view->setMarkedText("ni");
    // Each call replaces the composed text as a whole, so the result is "nih" and not "ninih".
    view->setMarkedText("nih");
    ASSERT_TRUE(view->getMarkedText().has_value());
    EXPECT_EQ(*view->getMarkedText(), "nih");
    view->insertText("x");
    EXPECT_FALSE(view->getMarkedText().has_value());

    view->setMarkedText("hao");
    view->unmarkText();  // commits the composed text
    EXPECT_FALSE(view->getMarkedText().has_value());
    view->unmarkText();  // nothing composed: nothing happens
    // Composed again, so that deleteBackward() has something to discard.
    view->setMarkedText("a");
    view->deleteBackward();
    EXPECT_FALSE(view->getMarkedText().has_value());
}

TEST_F(EglViewTest, KeyboardNotificationsTrackTheCaretAndTheShownFlag) {
    EglView* view = makeView(Rect(0, 0, 320, 480), 1.0f);
    ASSERT_NE(view, nullptr);
    // A did-hide with no did-show before still clears everything.
    view->onKeyboardNotification(Notification::DID_HIDE, Rect(0, 480, 320, 216), Rect(0, 480, 320, 216), 0.25f);
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_EQ(view->getCaretRect(), Rect());

    // The announcement alone must not set the flag; that waits for the did-show.
    view->onKeyboardNotification(Notification::WILL_SHOW, Rect(0, 480, 320, 216), Rect(0, 264, 320, 216), 0.25f);
    EXPECT_FALSE(view->isKeyboardShown());
    // The end frame runs from y 264 to 480, the bottom of the view, which makes its bottom-left y
    // 480 - (264 + 216) = 0. With 12 for the small font, the caret lands at 480 - 228 = 252.
    view->onKeyboardNotification(Notification::DID_SHOW, Rect(0, 480, 320, 216), Rect(0, 264, 320, 216), 0.25f);
    EXPECT_TRUE(view->isKeyboardShown());
    // The keyboard's end frame in bottom-left units is (0, 0, 320, 216); the
    // caret sits one small font above it.
    EXPECT_EQ(view->getCaretRect(), Rect(0, 480 - (0 + 216 + 12), 320, 0));

    // Unlike the first did-hide, this one has a set flag and a real caret rectangle to clear.
    view->onKeyboardNotification(Notification::DID_HIDE, Rect(0, 264, 320, 216), Rect(0, 480, 320, 216), 0.25f);
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_EQ(view->getCaretRect(), Rect());
}

TEST_F(EglViewTest, KeyboardMoveShiftsTheViewFromWhereItWasCreated) {
    EglView* view = makeView(Rect(0, 0, 100, 200), 2.0f);
    ASSERT_NE(view, nullptr);
    view->doAnimationWhenKeyboardMoveWithDuration(0.25f, 50);
    EXPECT_EQ(view->getFrame(), Rect(0, -25, 100, 200));  // 50 x scale 1 / content scale 2
    // -30 would mean 15 points down. The view ends at 0, not at -10 (added to the first move) or
    // at 15: each move counts from the original place and never goes below it.
    view->doAnimationWhenKeyboardMoveWithDuration(0.25f, -30);
    EXPECT_EQ(view->getFrame(), Rect(0, 0, 100, 200));
}

TEST_F(EglViewTest, TouchesReachTheDirectorsViewInPixelsTenAtATime) {
    ge::Screen::setMainScreen(ge::Size(100, 100), 2.0f);
    GLViewImpl* glView = GLViewImpl::createWithRect("test", Rect(0, 0, 100, 100));
    ASSERT_NE(glView, nullptr);
    ge::Director* director = ge::Director::getInstance();
    // The touches are handled through the Director's view, so it must be set before any are sent.
    director->setOpenGLView(glView);

    std::vector<size_t> batches;
    std::vector<ge::Vec2> began;
    auto* listener = ge::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [&](const std::vector<ge::Touch*>& touches, ge::Event*) {
        batches.push_back(touches.size());
        for (ge::Touch* touch : touches) began.push_back(touch->getLocationInView());
    };
    int ended = 0;
    listener->onTouchesEnded = [&](const std::vector<ge::Touch*>& touches, ge::Event*) {
        ended += static_cast<int>(touches.size());
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    std::vector<EglView::TouchPoint> touches;
    // Twelve points with ids of their own, at x = 0 to 11 points. Both calls below get the same
    // list, so each end matches a touch that began.
    for (int i = 0; i < 12; ++i) touches.push_back({100 + i, static_cast<float>(i), 10.5f});
    glView->getView()->touchesBegan(touches);
    glView->getView()->touchesEnded(touches);

    // At most ten touches go out in one event, so twelve arrive as ten and then two.
    EXPECT_EQ(batches, (std::vector<size_t>{10, 2}));
    // Asserted before the index below, which needs at least four entries. Point 3 lies at (3,
    // 10.5) and arrives as (6, 21).
    ASSERT_EQ(began.size(), 12u);
    EXPECT_EQ(began[3], ge::Vec2(6, 21));  // points times the content scale
    EXPECT_EQ(ended, 12);
    // The callbacks refer to locals of this test, so the listener goes before they do. Clearing
    // the view keeps the Director from carrying it into the next test.
    director->getEventDispatcher()->removeEventListener(listener);
    director->setOpenGLView(nullptr);
}

}  // namespace
