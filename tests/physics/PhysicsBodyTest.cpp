// Bodies: mass bookkeeping with their shapes, switches, offsets, and the
// values the library would stop the process on.
#include <cmath>
#include <limits>

#include "PhysicsTestSupport.h"

namespace physicstest {
namespace {

using ge::PHYSICS_INFINITY;
using ge::PhysicsBody;
using ge::PhysicsMaterial;
using ge::PhysicsShapeCircle;
using ge::Vec2;

using PhysicsBodyTest = PhysicsTest;

// With no shapes, a body starts at mass 1 and moment 200, the same values that return once its
// last shape is removed. Category and collision masks have every bit set, so as an int each reads
// -1 and matches any non-zero mask. The contact test mask is 0, which is why a default body
// collides without raising contact events.
TEST_F(PhysicsBodyTest, ANewBodyHasTheDefaults) {
    PhysicsBody* body = PhysicsBody::create();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getMass(), 1.0f);
    EXPECT_EQ(body->getMoment(), 200.0f);
    EXPECT_TRUE(body->isDynamic());
    EXPECT_TRUE(body->isEnabled());
    EXPECT_TRUE(body->isRotationEnabled());
    EXPECT_TRUE(body->isGravityEnabled());
    EXPECT_EQ(body->getCategoryBitmask(), static_cast<int>(0xFFFFFFFF));
    EXPECT_EQ(body->getCollisionBitmask(), static_cast<int>(0xFFFFFFFF));
    EXPECT_EQ(body->getContactTestBitmask(), 0);
    EXPECT_EQ(body->getGroup(), 0);
    EXPECT_EQ(body->getFirstShape(), nullptr);
    EXPECT_EQ(body->getNode(), nullptr);
    EXPECT_EQ(body->getWorld(), nullptr);
}

TEST_F(PhysicsBodyTest, MassAndMomentFollowTheShapes) {
    // Radius 10 gives an area of about 314.16, so density 0.1 gives a mass of about 31.4. If the
    // default mass of 1 stayed underneath, the body would read 32.4 and miss the tolerance.
    const float circleArea = static_cast<float>(M_PI * 100.0);
    PhysicsBody* body = PhysicsBody::createCircle(10, PhysicsMaterial(0.1f, 0.5f, 0.5f));
    // The default mass is replaced, not added to.
    EXPECT_NEAR(body->getMass(), 0.1f * circleArea, 1e-3);
    const float circleMoment = PhysicsShapeCircle::calculateMoment(body->getMass(), 10);
    EXPECT_NEAR(body->getMoment(), circleMoment, 1e-2);

    ge::PhysicsShape* second = PhysicsShapeCircle::create(5, PhysicsMaterial(1, 0, 0));
    // A shape adds its own mass and moment to the body's sums. Here the area is about 78.5 at
    // density 1, which takes the body from 31.4 to about 110. Removal has to subtract the same
    // amounts and clear the shape's pointer to its body.
    body->addShape(second);
    EXPECT_NEAR(body->getMass(), 0.1f * circleArea + second->getMass(), 1e-3);
    EXPECT_NEAR(body->getMoment(), circleMoment + second->getMoment(), 1e-2);
    body->removeShape(second);
    EXPECT_NEAR(body->getMass(), 0.1f * circleArea, 1e-3);
    EXPECT_EQ(second->getBody(), nullptr);

    PhysicsBody* single = PhysicsBody::createCircle(10);
    single->removeAllShapes();  // the sum reaches 0: back to the defaults
    EXPECT_EQ(single->getMass(), 1.0f);
    EXPECT_EQ(single->getMoment(), 200.0f);
    // The library keeps its own mass for the body, so the reset must reach that value as well as
    // the one getMass() returns.
    EXPECT_EQ(cpBodyGetMass(single->getCpBody()), 1.0);
}

TEST_F(PhysicsBodyTest, EdgeBodiesAreStaticAndRefuseVelocities) {
    const Vec2 points[] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10)};
    PhysicsBody* bodies[] = {
        PhysicsBody::createEdgeSegment(Vec2(0, 0), Vec2(10, 0)),
        PhysicsBody::createEdgeBox(ge::Size(10, 10)),
        PhysicsBody::createEdgePolygon(points, 3),
        PhysicsBody::createEdgeChain(points, 3),
    };
    // All four edge factories must give the same kind of body: not dynamic, with infinite mass. To
    // the library such a body is kinematic, so code that asks it for CP_BODY_TYPE_STATIC would not
    // recognise one.
    for (PhysicsBody* body : bodies) {
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->isDynamic());
        EXPECT_EQ(body->getMass(), PHYSICS_INFINITY);
        EXPECT_EQ(cpBodyGetType(body->getCpBody()), CP_BODY_TYPE_KINEMATIC);
    }
    addNode(bodies[0], Vec2(0, 0));
    ge::test::LogCapture logs;
    bodies[0]->setVelocity(Vec2(1, 1));
    bodies[0]->setAngularVelocity(1);
    // The strings repeat the logged text letter for letter; rewording a message in the setters
    // means changing it here too.
    EXPECT_TRUE(logs.contains("physics warning: your can't set velocity for a static body."));
    EXPECT_TRUE(logs.contains("physics warning: your can't set angular velocity for a static body."));
    EXPECT_EQ(bodies[0]->getVelocity(), Vec2::ZERO);
}

TEST_F(PhysicsBodyTest, AWeightlessBodyStaysPutThroughResetForcesAndSetMass) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    ge::Node* node = addNode(body, Vec2(0, 100));
    // Gravity is switched off first, and none of the next three calls may bring the weight back,
    // although each touches forces or mass. At 98 units/s², 60 frames of free fall would cover
    // about 48 units, far outside the tolerance.
    body->setGravityEnable(false);
    body->resetForces();
    body->setMass(5);
    body->addMass(2);
    run(60);
    EXPECT_NEAR(node->getPositionY(), 100.0f, 1e-3);
    body->setGravityEnable(true);
    // Ten frames from rest drop the body by about 1.2 units, to roughly 98.8, which is just enough
    // to pass the bound of 99.
    run(10);
    EXPECT_LT(node->getPositionY(), 99.0f);
}

// Becoming dynamic again keeps the body's weight as it was: a body with
// gravity falls at the world's rate, not twice as fast.
TEST_F(PhysicsBodyTest, AStaticBodyMadeDynamicFallsAtTheWorldsRate) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    ge::Node* node = addNode(body, Vec2(0, 100));
    // The body must neither move nor store up velocity while static. Any speed left over from
    // these ten frames would make it fall further than the formula below allows.
    body->setDynamic(false);
    run(10);
    EXPECT_EQ(node->getPositionY(), 100.0f);
    body->setDynamic(true);
    run(60);
    const double dt = kFrame;
    // Each step moves the body with the velocity of the step before, so the first step moves it by
    // nothing and the sum runs 0 + 1 + ... + 59 = 60 * 59 / 2 = 1770. With 1/60 s frames the fall
    // is 98 * 1770 / 3600, about 48.2, leaving y near 51.8. Doubled gravity would leave it near
    // 3.6.
    EXPECT_NEAR(node->getPositionY(), 100.0 - 98.0 * dt * dt * 60 * 59 / 2.0, 1e-2);

    PhysicsBody* weightless = PhysicsBody::createCircle(5);
    ge::Node* other = addNode(weightless, Vec2(50, 100));
    // The opposite case: gravity goes off before the switch to static and back, and becoming
    // dynamic again must not turn it on.
    weightless->setGravityEnable(false);
    weightless->setDynamic(false);
    weightless->setDynamic(true);
    run(30);
    EXPECT_NEAR(other->getPositionY(), 100.0f, 1e-3);
}

TEST_F(PhysicsBodyTest, OffsetsMoveTheRigidBodyButNotTheApparentPlace) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    body->setPosition(Vec2(10, 20));
    // The rigid body sits at position plus offset, (13, 24), while getPosition() takes the offset
    // off again and still answers (10, 20).
    body->setPositionOffset(Vec2(3, 4));
    EXPECT_EQ(body->getPosition(), Vec2(10, 20));
    EXPECT_EQ(cpBodyGetPosition(body->getCpBody()).x, 13.0);

    body->setRotation(10);
    body->setRotationOffset(0.5f);  // a change of 0.5° or less is ignored
    EXPECT_EQ(body->getRotationOffset(), 0.0f);
    body->setRotationOffset(30);
    EXPECT_EQ(body->getRotationOffset(), 30.0f);
    EXPECT_NEAR(body->getRotation(), 10.0f, 1e-4);
    // Rotation and offset add up to 40 degrees. The library counts in radians and in the opposite
    // direction, hence the minus sign and an angle of about -0.698.
    EXPECT_NEAR(cpBodyGetAngle(body->getCpBody()), -40.0 * M_PI / 180.0, 1e-6);
}

TEST_F(PhysicsBodyTest, ValuesTheLibraryCannotTakeAreRefusedWithALogLine) {
    // NaN needs its own cases because every ordered comparison with it is false: a guard written
    // as "value <= 0" would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ge::test::LogCapture logs;
    EXPECT_EQ(PhysicsBody::create(0.0f), nullptr);
    EXPECT_EQ(PhysicsBody::create(-1.0f), nullptr);
    EXPECT_EQ(PhysicsBody::create(1.0f, 0.0f), nullptr);
    EXPECT_EQ(PhysicsBody::create(nan), nullptr);

    PhysicsBody* body = PhysicsBody::createCircle(5);
    ge::Node* node = addNode(body, Vec2(0, 100));
    body->setMass(0);
    body->setMass(-3);
    body->setMass(nan);
    body->setMoment(0);
    body->setMoment(-1);
    EXPECT_GT(body->getMass(), 0.0f);
    EXPECT_GT(body->getMoment(), 0.0f);
    body->setPosition(Vec2(nan, 0));
    // A bad place can also arrive through the node, so that route is tried as well as the body's
    // own setter.
    node->setPosition(Vec2(0, nan));
    body->setVelocity(Vec2(nan, 0));
    body->applyImpulse(Vec2(std::numeric_limits<float>::infinity(), 0));
    body->applyForce(Vec2(nan, nan));
    body->setRotation(nan);
    EXPECT_FALSE(logs.lines().empty());
    // Puts the node at a known finite height, so that the last check can tell a normal fall from
    // 100.
    node->setPosition(Vec2(0, 100));
    run(10);  // the library still steps: nothing it refuses reached it
    EXPECT_TRUE(std::isfinite(node->getPositionY()));
    EXPECT_LT(node->getPositionY(), 100.0f);
}

TEST_F(PhysicsBodyTest, AddingABodyTwiceOrToASecondWorldKeepsOneEntry) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    addNode(body, Vec2(0, 0));
    // addNode() has already put the body in this world, so this is the duplicate add; the list
    // must not grow.
    world->addBody(body);
    EXPECT_EQ(world->getAllBodies().size(), 1u);

    ge::RefPtr<ge::Scene> other = ge::Scene::createWithPhysics();
    // Adding to another world moves the body: its world pointer changes and the first world's list
    // empties.
    other->getPhysicsWorld()->addBody(body);
    EXPECT_EQ(body->getWorld(), other->getPhysicsWorld());
    EXPECT_TRUE(world->getAllBodies().empty());
    // No value is checked afterwards; the new world only has to get through a step with the moved
    // body in it.
    other->getPhysicsWorld()->update(kFrame);
}

TEST_F(PhysicsBodyTest, ADisabledBodyStaysListedButOutOfTheSimulation) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    ge::Node* node = addNode(body, Vec2(0, 100));
    body->setEnable(false);
    run(20);
    EXPECT_EQ(node->getPositionY(), 100.0f);
    EXPECT_EQ(world->getAllBodies().size(), 1u);
    body->setEnable(true);
    run(20);
    EXPECT_LT(node->getPositionY(), 100.0f);
}

TEST_F(PhysicsBodyTest, LimitsAndDampingSlowTheBody) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    addNode(body, Vec2(0, 0));
    body->setGravityEnable(false);
    body->setVelocityLimit(50);
    body->setVelocity(Vec2(300, 0));
    run(1);
    EXPECT_NEAR(body->getVelocity().length(), 50.0f, 1e-3);

    // The limit has to be lifted first. Both halves expect 50, and with the old cap in place the
    // second could pass without any damping.
    body->setVelocityLimit(PHYSICS_INFINITY);
    body->setVelocity(Vec2(100, 0));
    body->setLinearDamping(30);  // 1 − 30/60: half the speed per frame
    run(1);
    EXPECT_NEAR(body->getVelocity().x, 50.0f, 1e-3);
}

TEST_F(PhysicsBodyTest, RestingNeedsTheBodyInAWorld) {
    PhysicsBody* loose = PhysicsBody::createCircle(5);
    ge::test::LogCapture logs;
    // This body was never given to a world, so the request is refused with a log line and the
    // state stays unchanged.
    loose->setResting(true);
    EXPECT_FALSE(loose->isResting());
    EXPECT_FALSE(logs.lines().empty());

    PhysicsBody* body = PhysicsBody::createCircle(5);
    ge::Node* node = addNode(body, Vec2(0, 100));
    body->setResting(true);
    EXPECT_TRUE(body->isResting());
    // A resting body is left out of the fall although its gravity is still on; waking it lets the
    // same ten frames move it.
    run(10);
    EXPECT_EQ(node->getPositionY(), 100.0f);
    body->setResting(false);
    run(10);
    EXPECT_LT(node->getPositionY(), 100.0f);
}

}  // namespace
}  // namespace physicstest
