/*
 * Checks the matrices the Director builds and stacks, the point conversions that rest on them, and
 * the GL state it sets up when a view is attached. The projection tests share a fixture with a 640
 * by 1136 view already in place, and measure results by sending world points through the current
 * matrices. The matrix stack tests use the plain events fixture, as they load their own matrices.
 * The last test has no fixture: it opens a real GL context, so it also has to reset the engine
 * itself.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "EventsFixture.h"
#include "GLTestContext.h"
#include "TestSupport.h"
#include "core/EventCustom.h"
#include "scene/EventListenerCustom.h"
#include "core/math/Mat4.h"
#include "core/math/Vec4.h"

namespace {

using eventstest::EventsTest;
using ge::test::FakeGLView;
using ge::Director;
using ge::Mat4;
using ge::Vec2;

class ProjectionTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        view = FakeGLView::create(640, 1136);
        // Design size and frame size are equal, so FIT adds no scaling or border and one design
        // point is one pixel. Both are set before the view is attached, as the Director derives
        // its projection from them.
        view->setDesignResolutionSize(640, 1136, ge::ResolutionPolicy::FIT);
        director->setOpenGLView(view);
    }
    // Where a world point lands in normalised device coordinates.
    ge::Vec4 toNDC(float x, float y, float z) const {
        // The model-view is applied first, then the projection. The division by w gives the
        // perspective shrink; under an orthographic projection w stays 1 and the division changes
        // nothing. A point in the plane of the eye has w = 0 and must not be passed in.
        const Mat4 transform = director->getMatrix(Director::MATRIX_STACK_PROJECTION) *
                               director->getMatrix(Director::MATRIX_STACK_MODELVIEW);
        ge::Vec4 clip;
        transform.transformVector(ge::Vec4(x, y, z, 1), &clip);
        return ge::Vec4(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w, 1);
    }
    FakeGLView* view = nullptr;
};

TEST_F(ProjectionTest, PerspectiveShowsTheWindowAtZeroDepthBetweenNearAndFar) {
    ASSERT_EQ(director->getProjection(), Director::PROJECTION_3D);
    EXPECT_NEAR(director->getZEye(), 982.19f, 0.01f);
    // Window height over 1.1566, that is 1136 / 1.1566 = 982.19, kept unrounded for the depth
    // checks below.
    const float zEye = 1136 / 1.1566f;

    // The eye looks at the window centre; one unit is about one point.
    ge::Vec4 centre = toNDC(320, 568, 0);
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    // The corner gets a wider tolerance than the centre: the scale is close to one but not exact,
    // and the error grows with the distance from the centre.
    EXPECT_NEAR(toNDC(640, 1136, 0).x, 1.0f, 0.002f);
    EXPECT_NEAR(toNDC(640, 1136, 0).y, 1.0f, 0.002f);

    // Near plane 10 in front of the eye, far plane zEye + h / 2 (about 1550.19).
    EXPECT_NEAR(toNDC(320, 568, zEye - 10).z, -1.0f, 1e-3f);
    // 982.19 + 568 = 1550.19, so the far plane sits at world z = 982.19 - 1550.19 = -568, half a
    // window height behind zero depth.
    EXPECT_NEAR(toNDC(320, 568, zEye - 1550.19f).z, 1.0f, 1e-3f);
    EXPECT_TRUE(director->getMatrix(Director::MATRIX_STACK_MODELVIEW).isIdentity());
}

TEST_F(ProjectionTest, ConversionsRoundTripUnderThePerspective) {
    // The flip between the two systems is y to 1136 - y, so the centre at 568 maps to itself.
    const Vec2 centre = director->convertToGL(Vec2(320, 568));
    EXPECT_NEAR(centre.x, 320.0f, 1e-2f);
    EXPECT_NEAR(centre.y, 568.0f, 1e-2f);
    // The UI origin is the top left corner, which in GL is (0, 1136). The tolerance is a whole
    // point because the projection's small scale error is largest at the edges.
    const Vec2 corner = director->convertToGL(Vec2(0, 0));
    EXPECT_NEAR(corner.x, 0.0f, 1.0f);
    EXPECT_NEAR(corner.y, 1136.0f, 1.0f);

    // The round trip is held to 0.01 where a single conversion may be off by almost a point: both
    // directions go through the same projection, so the second undoes the scale error of the
    // first.
    for (const Vec2& p : {Vec2(0, 0), Vec2(1, 1135), Vec2(639, 3), Vec2(123.5f, 777.25f), Vec2(320, 568)}) {
        const Vec2 back = director->convertToUI(director->convertToGL(p));
        EXPECT_NEAR(back.x, p.x, 1e-2f) << p.x << "," << p.y;
        EXPECT_NEAR(back.y, p.y, 1e-2f) << p.x << "," << p.y;
    }
}

TEST_F(ProjectionTest, OrthographicConversionIsAnExactFlip) {
    director->setProjection(Director::PROJECTION_2D);
    // Without perspective the flip has no scale error: 1136 - 36 = 1100, and the reverse
    // conversion gives 36 back.
    const Vec2 gl = director->convertToGL(Vec2(100, 36));
    EXPECT_NEAR(gl.x, 100.0f, 1e-3f);
    EXPECT_NEAR(gl.y, 1100.0f, 1e-3f);
    const Vec2 ui = director->convertToUI(Vec2(100, 1100));
    EXPECT_NEAR(ui.x, 100.0f, 1e-3f);
    EXPECT_NEAR(ui.y, 36.0f, 1e-3f);
    // A point at z = 1024 lies on the near face of the orthographic depth range, hence -1.
    EXPECT_NEAR(toNDC(0, 0, 1024).z, -1.0f, 1e-5f);
}

TEST_F(ProjectionTest, ProjectionKindsAndTheChangeEvent) {
    std::vector<void*> seen;
    dispatcher->addCustomEventListener("director_projection_changed",
                                       [&](ge::EventCustom* event) { seen.push_back(event->getUserData()); });

    director->setProjection(Director::PROJECTION_2D);
    // Copied by value, so it can still be compared after the later changes of kind.
    const Mat4 ortho = director->getMatrix(Director::MATRIX_STACK_PROJECTION);
    EXPECT_EQ(seen, (std::vector<void*>{director}));

    // Custom leaves the matrices alone; an unknown kind is logged and stored.
    Mat4 mine;
    Mat4::createTranslation(1, 2, 3, &mine);
    director->loadMatrix(Director::MATRIX_STACK_MODELVIEW, mine);
    director->setProjection(Director::PROJECTION_CUSTOM);
    EXPECT_EQ(director->getMatrix(Director::MATRIX_STACK_PROJECTION), ortho);
    EXPECT_EQ(director->getMatrix(Director::MATRIX_STACK_MODELVIEW), mine);

    ge::test::LogCapture logs;
    director->setProjection(9);
    EXPECT_TRUE(logs.contains("ge: Director: unrecognized projection"));
    EXPECT_EQ(director->getProjection(), 9);
    EXPECT_EQ(director->getMatrix(Director::MATRIX_STACK_PROJECTION), ortho);
    // One event for each of the three calls: 2D, custom and the unknown 9. A kind that leaves the
    // matrices alone is still announced.
    EXPECT_EQ(seen.size(), 3u);
}

// A stack keeps at least one matrix. The loop gives each of the three stacks the same treatment,
// so one that was wired to another's storage would show up.
TEST_F(EventsTest, ExtraMatrixPopIsRefusedAndChangesNothing) {
    Mat4 translate, scale;
    Mat4::createTranslation(10, 0, 0, &translate);
    Mat4::createScale(2, 2, 2, &scale);
    for (int type : {Director::MATRIX_STACK_MODELVIEW, Director::MATRIX_STACK_PROJECTION,
                     Director::MATRIX_STACK_TEXTURE}) {
        SCOPED_TRACE(type);
        director->loadMatrix(type, translate);
        director->pushMatrix(type);
        director->multiplyMatrix(type, scale);  // top = top x scale: scale first, then translate
        ge::Vec4 moved;
        // The point x = 1 is scaled to 2 and then moved to 12. With the factors the other way
        // round it would be (1 + 10) x 2 = 22.
        director->getMatrix(type).transformVector(ge::Vec4(1, 0, 0, 1), &moved);
        EXPECT_FLOAT_EQ(moved.x, 12.0f);

        director->popMatrix(type);
        EXPECT_EQ(director->getMatrix(type), translate);

        ge::test::LogCapture logs;
        // The push has already been undone, so the stack is one deep here. The refusal must log
        // exactly one line and leave the loaded matrix on top.
        director->popMatrix(type);
        EXPECT_EQ(logs.lines().size(), 1u);
        EXPECT_EQ(director->getMatrix(type), translate);
    }
}

TEST_F(EventsTest, UnknownStackTypesReadModelViewAndChangeNothing) {
    Mat4 translate;
    Mat4::createTranslation(5, 6, 7, &translate);
    director->loadMatrix(Director::MATRIX_STACK_MODELVIEW, translate);
    EXPECT_EQ(director->getMatrix(7), translate);

    // If any of these calls fell through to the model-view stack, as the read above does, the
    // identity or zero matrix would show in the comparison, or the push would let the later pop
    // succeed.
    director->pushMatrix(7);
    director->loadIdentityMatrix(7);
    director->multiplyMatrix(7, translate);
    director->loadMatrix(7, Mat4::ZERO);
    EXPECT_EQ(director->getMatrix(Director::MATRIX_STACK_MODELVIEW), translate);
    // Still a single matrix: a pop is refused.
    ge::test::LogCapture logs;
    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
    EXPECT_FALSE(logs.lines().empty());

    // Makes the texture stack three deep. Identity on top would not prove that the reset dropped
    // the extra entries; the refused pop at the end does.
    director->pushMatrix(Director::MATRIX_STACK_TEXTURE);
    director->pushMatrix(Director::MATRIX_STACK_TEXTURE);
    director->resetMatrixStack();
    for (int type : {0, 1, 2}) EXPECT_TRUE(director->getMatrix(type).isIdentity());
    // The refused model-view pop has left a line in this capture, which would make the last check
    // pass by itself.
    logs.clear();
    director->popMatrix(Director::MATRIX_STACK_TEXTURE);
    EXPECT_FALSE(logs.lines().empty());
}

// --- GL defaults in a real context ------------------------------------------------------------

TEST(DirectorGL, GLDefaultsSetBlendingDepthViewportAndClearColour) {
    // Declared first, so the context outlives the other locals and the GL calls made by the engine
    // reset at the end.
    ge::test::GLTestContext gl(64, 64);
    ASSERT_TRUE(gl.ok()) << gl.error();
    ge::setLogToStdout(false);
    Director* director = Director::getInstance();
    auto* view = FakeGLView::create(64, 64);
    // The design size is half the frame size on purpose: the viewport must come out as 64 frame
    // pixels, not 32 design points.
    view->setDesignResolutionSize(32, 32, ge::ResolutionPolicy::FIT);
    // GL starts with a clear colour of zero, so white is set first; otherwise the check for a red
    // of 0 would pass without the Director doing anything.
    glClearColor(1, 1, 1, 1);
    director->setOpenGLView(view);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64);
    EXPECT_EQ(viewport[3], 64);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.0f);
    EXPECT_EQ(clear[3], 1.0f);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    // Source factor one is the blend for premultiplied alpha: the source colour is added as it is
    // and the target is dimmed by 1 - alpha.
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);

    director->setAlphaBlending(false);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    director->setDepthTest(true);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // GL's own default is GL_LESS, so GL_LEQUAL shows that setDepthTest() chose the function. It
    // lets a fragment at equal depth replace the one drawn before.
    GLint depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LEQUAL);
    director->setDepthTest(false);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    ge::test::resetEngine();
}

}  // namespace
