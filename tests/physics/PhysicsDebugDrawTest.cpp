// The world's debug drawing, drawn on Mesa and read back: translucent red
// shapes with a red outline, joints as a blue line between green dots.
#include <GLES2/gl2.h>

#include "GLTestContext.h"
#include "PhysicsTestSupport.h"
#include "core/math/Mat4.h"
#include "renderer/Renderer.h"
#include "scene/DrawNode.h"

namespace physicstest {
namespace {

using ge::PhysicsBody;
using ge::Vec2;
using ge::test::RGBA;

class PhysicsDebugDrawTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        ASSERT_TRUE(gl.ok()) << gl.error();
        ge::Mat4 projection;
        ge::Mat4::createOrthographicOffCenter(0, 128, 0, 64, -1024, 1024, &projection);
        director->loadMatrix(ge::Director::MATRIX_STACK_PROJECTION, projection);
        director->loadIdentityMatrix(ge::Director::MATRIX_STACK_MODELVIEW);
        renderer = director->getRenderer();
        renderer->initGLView();
    }
    // Draws only the debug drawing's node, over transparent black.
    void drawDebug() {
        glViewport(0, 0, 128, 64);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ge::DrawNode* node = world->getDebugDraw()->getDrawNode();
        node->visit(renderer, ge::Mat4::IDENTITY, ge::Node::FLAGS_TRANSFORM_DIRTY);
        renderer->render();
    }

    ge::test::GLTestContext gl{128, 64};
    ge::Renderer* renderer = nullptr;
};

TEST_F(PhysicsDebugDrawTest, ShapesAndJointsAreDrawnWhereTheBodiesAre) {
    PhysicsBody* ball = PhysicsBody::createCircle(12);
    PhysicsBody* box = PhysicsBody::createBox(ge::Size(16, 16));
    addNode(ball, Vec2(30, 32));
    addNode(box, Vec2(100, 32));
    ball->setGravityEnable(false);
    box->setGravityEnable(false);
    world->addJoint(ge::PhysicsJointDistance::construct(ball, box, Vec2::ZERO, Vec2::ZERO));
    world->setDebugDrawMask(ge::PhysicsWorld::DEBUGDRAW_SHAPE | ge::PhysicsWorld::DEBUGDRAW_JOINT);
    world->setAutoStep(false);
    world->step(0.0f);  // draws without moving anything
    drawDebug();

    const RGBA inside = gl.pixel(36, 38);  // in the ball, off the joint line
    EXPECT_GT(inside[0], 40);
    EXPECT_LT(inside[0], 120);  // the fill is translucent
    EXPECT_EQ(inside[1], 0);
    EXPECT_EQ(gl.pixel(100 - 4, 32 + 4)[0], inside[0]);  // the box has the same fill
    EXPECT_GT(gl.pixel(30, 32 + 12)[0], 200);  // the outline is opaque red
    const RGBA line = gl.pixel(64, 32);  // the joint between the bodies
    EXPECT_GT(line[2], 200);
    EXPECT_EQ(line[0], 0);
    EXPECT_GT(gl.pixel(30, 32)[1], 200);  // a green dot at each anchor
    EXPECT_GT(gl.pixel(100, 32)[1], 200);
    EXPECT_EQ(gl.pixel(64, 8), (RGBA{0, 0, 0, 0}));

    // Joints only: the shapes are gone from the drawing.
    world->setDebugDrawMask(ge::PhysicsWorld::DEBUGDRAW_JOINT);
    world->step(0.0f);
    drawDebug();
    EXPECT_EQ(gl.pixel(36, 38), (RGBA{0, 0, 0, 0}));
    EXPECT_GT(gl.pixel(64, 32)[2], 200);
}

}  // namespace
}  // namespace physicstest
