// Joints: what each kind holds, moving between worlds, and deletion with
// either body (run under the sanitizer build for dangling pointers).
#include <cmath>

#include "PhysicsTestSupport.h"

namespace physicstest {
namespace {

using ge::PhysicsBody;
using ge::PhysicsJoint;
using ge::Vec2;

using PhysicsJointTest = PhysicsTest;

// The anchor is made static and the bob is left dynamic, so gravity can move just one end. The bob
// starts level with the anchor, which makes the distance joint act as a pendulum rod.
TEST_F(PhysicsJointTest, APinJointKeepsItsBodiesTogether) {
    PhysicsBody* anchor = PhysicsBody::createCircle(5);
    PhysicsBody* bob = PhysicsBody::createCircle(5);
    addNode(anchor, Vec2(0, 100));
    ge::Node* bobNode = addNode(bob, Vec2(40, 100));
    anchor->setDynamic(false);
    auto* distance = ge::PhysicsJointDistance::construct(anchor, bob, Vec2::ZERO, Vec2::ZERO);
    ASSERT_NE(distance, nullptr);
    // The rest length is measured when the joint is constructed, from (0, 100) to (40, 100). Both
    // bodies must therefore be on placed nodes before construct is called.
    EXPECT_NEAR(distance->getDistance(), 40.0f, 1e-4);
    world->addJoint(distance);
    EXPECT_TRUE(distance->isEnabled());
    run(60);  // a quarter swing of a 40-point pendulum
    // The distance shows that the rod held, and the height below shows that the bob really swung.
    // A joint that froze the bob at its start would pass the first check and fail the second.
    EXPECT_NEAR(bobNode->getPosition().distance(Vec2(0, 100)), 40.0f, 0.5f);
    EXPECT_LT(bobNode->getPositionY(), 70.0f);
}

TEST_F(PhysicsJointTest, AFixedJointMovesBothNodesToTheAnchorAndTurnsCollisionOff) {
    PhysicsBody* a = PhysicsBody::createBox(ge::Size(10, 10));
    PhysicsBody* b = PhysicsBody::createBox(ge::Size(10, 10));
    ge::Node* nodeA = addNode(a, Vec2(0, 0));
    ge::Node* nodeB = addNode(b, Vec2(50, 50));
    auto* fixed = ge::PhysicsJointFixed::construct(a, b, Vec2(20, 30));
    ASSERT_NE(fixed, nullptr);
    // Construct itself moves the nodes to the anchor point, before the joint is in a world or a
    // step has run. A caller loses the earlier positions of (0, 0) and (50, 50).
    EXPECT_EQ(nodeA->getPosition(), Vec2(20, 30));
    EXPECT_EQ(nodeB->getPosition(), Vec2(20, 30));
    EXPECT_FALSE(fixed->isCollisionEnabled());
    // One engine joint can stand for several library constraints. The fixed kind has two, so code
    // that handles a joint has to walk the list and not take just its front.
    EXPECT_EQ(fixed->getJointInfo()->getConstraints().size(), 2u);
    world->addJoint(fixed);
    run(30);  // overlapping, yet they fall together instead of pushing apart
    EXPECT_NEAR(nodeA->getPositionX(), nodeB->getPositionX(), 1e-3);
    EXPECT_NEAR(nodeA->getPositionY(), nodeB->getPositionY(), 1e-3);
}

TEST_F(PhysicsJointTest, KindsHoldTheirValues) {
    PhysicsBody* a = PhysicsBody::createCircle(5);
    PhysicsBody* b = PhysicsBody::createCircle(5);
    addNode(a, Vec2(0, 0));
    addNode(b, Vec2(30, 40));

    // The default limit and rest length are the anchors' present distance.
    auto* limit = ge::PhysicsJointLimit::construct(a, b, Vec2(1, 0), Vec2(-1, 0));
    // The two-anchor overload leaves the minimum at 0, so the bodies may come together freely. The
    // maximum is measured: b's anchor lies at (30, 40) + (-1, 0) = (29, 40), about 48.83 from (1,
    // 0).
    EXPECT_EQ(limit->getMin(), 0.0f);
    EXPECT_NEAR(limit->getMax(), Vec2(1, 0).distance(Vec2(29, 40)), 1e-4);
    limit->setAnchr2(Vec2(2, 2));
    EXPECT_EQ(limit->getAnchr1(), Vec2(1, 0));
    EXPECT_EQ(limit->getAnchr2(), Vec2(2, 2));

    auto* spring = ge::PhysicsJointSpring::construct(a, b, Vec2::ZERO, Vec2::ZERO, 10, 1);
    // The nodes are 30 apart in x and 40 in y, so the measured rest length is 50.
    EXPECT_NEAR(spring->getRestLength(), 50.0f, 1e-4);
    EXPECT_EQ(spring->getStiffness(), 10.0f);

    // The turn has to come before the spring is constructed, because the rest angle is captured
    // there. Node degrees run clockwise and library radians the other way, so 90 becomes -π/2.
    b->setRotation(90);  // the rest angle is the present angle, in the library's radians
    auto* rotary = ge::PhysicsJointRotarySpring::construct(a, b, 5, 1);
    EXPECT_NEAR(rotary->getRestAngle(), -M_PI / 2, 1e-6);

    auto* rotaryLimit = ge::PhysicsJointRotaryLimit::construct(a, b);
    EXPECT_EQ(rotaryLimit->getMax(), 0.0f);
    auto* gear = ge::PhysicsJointGear::construct(a, b, 0.5f, 2);
    gear->setRatio(3);
    EXPECT_EQ(gear->getRatio(), 3.0f);
    auto* motor = ge::PhysicsJointMotor::construct(a, b, 1.5f);
    EXPECT_EQ(motor->getRate(), 1.5f);
    auto* groove = ge::PhysicsJointGroove::construct(a, b, Vec2(-5, 0), Vec2(5, 0), Vec2::ZERO);
    EXPECT_EQ(groove->getGrooveB(), Vec2(5, 0));
    auto* ratchet = ge::PhysicsJointRatchet::construct(a, b, 0, 0.5f);
    EXPECT_EQ(ratchet->getRatchet(), 0.5f);
    motor->setMaxForce(100);
    EXPECT_EQ(motor->getMaxForce(), 100.0f);
    // A joint enters both bodies' lists on construction; none of these eight was added to a world.
    // A new kind constructed in this test must raise both counts.
    EXPECT_EQ(a->getJoints().size(), 8u);
    EXPECT_EQ(b->getJoints().size(), 8u);
    // The bodies' destruction (the scene's teardown) deletes all eight.
}

TEST_F(PhysicsJointTest, AJointNeverAddedToAWorldIsDeletedWithABody) {
    ge::RefPtr<PhysicsBody> a = PhysicsBody::createCircle(5);
    ge::RefPtr<PhysicsBody> b = PhysicsBody::createCircle(5);
    ge::PhysicsJointPin::construct(a.get(), b.get(), Vec2::ZERO);
    EXPECT_EQ(b->getJoints().size(), 1u);
    // The pool still holds a reference to each newly created body. Without this clear, setting a
    // to null would not drop the last reference, and the joint would live on in b's list.
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
    a = nullptr;  // frees the body and its joint
    EXPECT_TRUE(b->getJoints().empty());
}

TEST_F(PhysicsJointTest, ABodyDestroyedOutsideTheJointsWorldTakesTheJointOutOfIt) {
    ge::RefPtr<PhysicsBody> a = PhysicsBody::createCircle(5);
    PhysicsBody* b = PhysicsBody::createCircle(5);
    addNode(b, Vec2(0, 0));
    auto* pin = ge::PhysicsJointPin::construct(a.get(), b, Vec2::ZERO);
    world->addJoint(pin);
    // Clearing the pool leaves a with its RefPtr alone, while b stays alive through its node in
    // the scene.
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
    a = nullptr;  // a was never in the world, the joint was
    EXPECT_TRUE(world->getJoints().empty());
    // Stepping on after the deletion makes the space use what it still holds, so a constraint left
    // behind would be touched here.
    run(5);
}

TEST_F(PhysicsJointTest, RemovingABodyDeletesItsJoints) {
    PhysicsBody* a = PhysicsBody::createCircle(5);
    PhysicsBody* b = PhysicsBody::createCircle(5);
    ge::Node* nodeA = addNode(a, Vec2(0, 0));
    addNode(b, Vec2(20, 0));
    world->addJoint(ge::PhysicsJointPin::construct(a, b, Vec2(10, 0)));
    world->addJoint(ge::PhysicsJointDistance::construct(a, b, Vec2::ZERO, Vec2::ZERO));
    // Taking one node out of the scene is enough to delete both joints, although b stays in the
    // world. The lists of the world and of b must both be cleaned, and the raw joint pointers are
    // dead from here on.
    nodeA->removeFromParent();
    EXPECT_TRUE(world->getJoints().empty());
    EXPECT_TRUE(b->getJoints().empty());
    run(5);
}

TEST_F(PhysicsJointTest, AJointMovesBetweenWorldsAndIsAddedOnce) {
    PhysicsBody* a = PhysicsBody::createCircle(5);
    PhysicsBody* b = PhysicsBody::createCircle(5);
    addNode(a, Vec2(0, 0));
    addNode(b, Vec2(20, 0));
    PhysicsJoint* pin = ge::PhysicsJointPin::construct(a, b, Vec2(10, 0));
    world->addJoint(pin);
    world->addJoint(pin);  // a second addition is ignored
    EXPECT_EQ(world->getJoints().size(), 1u);
    pin->setEnable(true);
    run(1);

    ge::RefPtr<ge::Scene> other = ge::Scene::createWithPhysics();
    // The joint leaves its first world before it joins the second. Leaving keeps the joint object
    // and its ties to both bodies, which is why the same pointer can be added again.
    pin->removeFormWorld();
    EXPECT_EQ(pin->getWorld(), nullptr);
    other->getPhysicsWorld()->addJoint(pin);
    EXPECT_EQ(pin->getWorld(), other->getPhysicsWorld());
    EXPECT_TRUE(world->getJoints().empty());

    ge::test::LogCapture logs;
    world->removeJoint(pin, false);  // not this world's: nothing, silently
    EXPECT_TRUE(logs.lines().empty());
    // Asking for destruction from the wrong world logs a warning and leaves the joint alive, so
    // pin may still be used below. The text is matched as it stands, spelling included.
    world->removeJoint(pin, true);
    EXPECT_TRUE(logs.contains("physics warnning: the joint is not in this world, it won't be destoried utill the "
                              "body it conntect is destoried"));
    // Destroy takes the joint out of the world that holds it and out of the bodies' lists, with no
    // removeJoint call first.
    PhysicsJoint::destroy(pin);
    EXPECT_TRUE(other->getPhysicsWorld()->getJoints().empty());
    EXPECT_TRUE(a->getJoints().empty());
}

TEST_F(PhysicsJointTest, ADisabledJointLeavesTheSpaceAndComesBack) {
    PhysicsBody* a = PhysicsBody::createCircle(5);
    PhysicsBody* b = PhysicsBody::createCircle(5);
    addNode(a, Vec2(0, 100));
    ge::Node* nodeB = addNode(b, Vec2(20, 100));
    a->setDynamic(false);
    PhysicsJoint* pin = ge::PhysicsJointDistance::construct(a, b, Vec2::ZERO, Vec2::ZERO);
    world->addJoint(pin);
    pin->setEnable(false);
    run(60);
    // Held, the bodies would stay 20 apart. In 60 free steps b falls about 48 points, which puts
    // it about 52 from a, well beyond the 30 tested.
    EXPECT_GT(nodeB->getPosition().distance(Vec2(0, 100)), 30.0f);  // free fall
    pin->setEnable(true);
    // Enabling the joint again must not list it a second time.
    EXPECT_EQ(world->getJoints().size(), 1u);
}

TEST_F(PhysicsJointTest, JointsNeedTwoDifferentBodies) {
    PhysicsBody* a = PhysicsBody::createCircle(5);
    ge::test::LogCapture logs;
    EXPECT_EQ(ge::PhysicsJointPin::construct(a, a, Vec2::ZERO), nullptr);
    EXPECT_EQ(ge::PhysicsJointPin::construct(a, nullptr, Vec2::ZERO), nullptr);
    EXPECT_EQ(ge::PhysicsJointGear::construct(nullptr, a, 0, 1), nullptr);
    // A fixed joint needs both bodies on nodes; the failed joint leaves no trace.
    PhysicsBody* b = PhysicsBody::createCircle(5);
    // Neither body has been given a node here, so there is nothing to move to the anchor and
    // construct returns null.
    EXPECT_EQ(ge::PhysicsJointFixed::construct(a, b, Vec2::ZERO), nullptr);
    EXPECT_TRUE(a->getJoints().empty());
    EXPECT_TRUE(b->getJoints().empty());
    // Each of the four refused constructs logs one line: the same body twice, a null second body,
    // a null first body, and the missing nodes. Destroying null afterwards must simply return.
    EXPECT_EQ(logs.lines().size(), 4u);
    PhysicsJoint::destroy(nullptr);
}

}  // namespace
}  // namespace physicstest
