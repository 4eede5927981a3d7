// The world: defaults, stepping, write-back into nodes, queries, deferred
// changes and the debug drawing's life.
#include <cmath>
#include <vector>

#include "PhysicsTestSupport.h"
#include "scene/ProtectedNode.h"
#include "scene/DrawNode.h"

namespace physicstest {
namespace {

using ge::PhysicsBody;
using ge::PhysicsShape;
using ge::Vec2;

using PhysicsWorldTest = PhysicsTest;

TEST_F(PhysicsWorldTest, ANewWorldHasItsDefaults) {
    EXPECT_EQ(world->getGravity(), Vec2(0, -98));
    EXPECT_EQ(world->getSpeed(), 1.0f);
    EXPECT_EQ(world->getUpdateRate(), 1);
    EXPECT_EQ(world->getSubsteps(), 1);
    EXPECT_TRUE(world->isAutoStep());
    EXPECT_EQ(world->getDebugDrawMask(), 0);
    EXPECT_EQ(&world->getScene(), scene.get());
    // A scene made without physics has no world, so callers must expect null here.
    EXPECT_EQ(ge::Scene::create()->getPhysicsWorld(), nullptr);
}

// The library integrates position before velocity, so after n steps of dt a
// body dropped from rest has fallen g·dt²·n(n−1)/2.
TEST_F(PhysicsWorldTest, AFallingNodeFollowsTheLibrarysIntegrator) {
    ge::Node* node = addNode(PhysicsBody::createCircle(5), Vec2(50, 100));
    int done = 0;
    for (int steps : {1, 2, 10, 60}) {
        // The counts in the list are totals, so each pass runs just the steps still missing: 1, 1,
        // 8 and 50.
        run(steps - done);
        done = steps;
        const double dt = static_cast<double>(kFrame);
        // With one step the term n(n - 1) is 0: the body has gained speed but has not moved yet.
        // Other tests rely on this when they run one frame and still expect the starting height.
        const double expected = 100.0 - 98.0 * dt * dt * steps * (steps - 1) / 2.0;
        EXPECT_NEAR(node->getPositionY(), expected, 1e-3) << steps << " steps";
        EXPECT_EQ(node->getPositionX(), 50.0f);
    }
    // The same result as a plain number, 100 - 98 · 1770 / 3600, so a mistake in the formula above
    // cannot hide.
    EXPECT_NEAR(node->getPositionY(), 51.8167, 1e-3);
}

TEST_F(PhysicsWorldTest, UpdateRateAndSubstepsSplitTheAccumulatedTime) {
    struct Row {
        int rate;
        int substeps;
        float speed;
        int updates;
        // At rate 3, time gathers over three updates and is spent in one step of three frames, so
        // two updates make no step at all. Three substeps cut one update into three steps of a
        // third of a frame, and speed 2 doubles the length of the one step.
        int expectedSteps;  // library steps made
        double stepLength;  // of each step
    };
    // Substeps above 1 force the update rate back to 1.
    const Row rows[] = {
        {1, 1, 1.0f, 3, 3, kFrame},
        {3, 1, 1.0f, 3, 1, 3 * kFrame},
        {3, 1, 1.0f, 2, 0, 0},
        {2, 3, 1.0f, 1, 3, kFrame / 3},
        {1, 1, 2.0f, 1, 1, 2 * kFrame},
    };
    for (const Row& row : rows) {
        // Each row gets a scene of its own, because time left over in a world, as in the
        // two-update row, would spill into the next case.
        auto replay = ge::Scene::createWithPhysics();
        ge::PhysicsWorld* w = replay->getPhysicsWorld();
        w->setUpdateRate(row.rate);
        // This must follow setUpdateRate: the row with rate 2 and 3 substeps checks that raising
        // the substeps overrides a rate already set.
        w->setSubsteps(row.substeps);
        w->setSpeed(row.speed);
        ge::Node* node = ge::Node::create();
        node->setPosition(0, 0);
        PhysicsBody* body = PhysicsBody::create();
        // At 60 points per second the body moves one point per frame of simulated time. The final
        // height therefore reads directly as frames: 3, 3, 0, 1 and 2 for the five rows.
        body->setVelocity(Vec2(0, 60));
        body->setGravityEnable(false);
        node->setPhysicsBody(body);
        replay->addChild(node);
        for (int i = 0; i < row.updates; ++i) replay->update(kFrame);
        // Without gravity the body moves by velocity × time, one step at a time.
        EXPECT_NEAR(node->getPositionY(), 60.0 * row.expectedSteps * row.stepLength, 1e-4)
            << "rate " << row.rate << " substeps " << row.substeps;
        if (row.substeps > 1) {
            EXPECT_EQ(w->getUpdateRate(), 1);
        }
    }
}

// A negative speed, a rate of 0 and a substep count of 0 are dropped without touching the
// defaults. A zero count would leave no length for a substep, since the step is divided by it.
TEST_F(PhysicsWorldTest, OutOfRangeSettingsKeepTheOldValue) {
    world->setSpeed(-1);
    world->setUpdateRate(0);
    world->setSubsteps(0);
    EXPECT_EQ(world->getSpeed(), 1.0f);
    EXPECT_EQ(world->getUpdateRate(), 1);
    EXPECT_EQ(world->getSubsteps(), 1);
}

TEST_F(PhysicsWorldTest, AScriptStepNeedsAutoStepOffAndIgnoresTheSpeed) {
    ge::Node* node = addNode(PhysicsBody::createCircle(5), Vec2(0, 100));
    world->setSpeed(5);
    ge::test::LogCapture logs;
    // While the scene steps the world itself, a manual step just logs a warning and moves nothing.
    world->step(0.016f);
    EXPECT_TRUE(logs.contains("Physics Warning: You need to close auto step( setAutoStep(false) ) first"));
    EXPECT_EQ(node->getPositionY(), 100.0f);
    // From rest, the first step would not move the body, so a velocity is set to make the manual
    // step visible.
    node->getPhysicsBody()->setVelocity(Vec2(0, -10));

    world->setAutoStep(false);
    world->step(0.016f);
    // The drop is 10 · 0.016 = 0.16 points. With the speed of 5 applied it would be 0.8. Gravity
    // does not show yet, because it changes the velocity after the position has been advanced.
    EXPECT_NEAR(node->getPositionY(), 100.0f - 10.0f * 0.016f, 1e-4);
    run(5);  // the scene no longer steps the world
    EXPECT_NEAR(node->getPositionY(), 100.0f - 10.0f * 0.016f, 1e-4);
}

// Library angles are counter-clockwise radians, node rotations clockwise degrees.
TEST_F(PhysicsWorldTest, ACounterClockwiseSpinShowsAsANegativeNodeRotation) {
    PhysicsBody* body = PhysicsBody::createBox(ge::Size(10, 10));
    ge::Node* node = addNode(body, Vec2(0, 0));
    body->setGravityEnable(false);
    body->setAngularVelocity(static_cast<float>(M_PI));  // half a turn per second
    run(30);
    // Each step turns the body by 180 / 60 = 3 degrees. The range admits both -87 (29 steps) and
    // -90 (30 steps).
    EXPECT_NEAR(node->getRotation(), -90.0f + 3.0f, 3.1f);  // 29 or 30 integrated steps
    EXPECT_LT(node->getRotation(), -80.0f);

    node->setRotation(45);  // the node pushes its rotation into the body
    // Setting the node's rotation reaches the body at once, with no step between. The engine's
    // body reports node degrees, while the library body below holds the angle negated and in
    // radians.
    EXPECT_NEAR(body->getRotation(), 45.0f, 1e-4);
    EXPECT_NEAR(cpBodyGetAngle(body->getCpBody()), -M_PI / 4, 1e-6);
}

TEST_F(PhysicsWorldTest, NodesBelowOtherNodesGetScenePositionsAndRotations) {
    ge::Node* parent = ge::Node::create();
    parent->setPosition(100, 50);
    parent->setRotation(30);
    scene->addChild(parent);
    ge::Node* child = ge::Node::create();
    child->setPosition(10, 0);
    PhysicsBody* body = PhysicsBody::createCircle(2);
    child->setPhysicsBody(body);
    parent->addChild(child);
    // The parent's turn of 30 degrees clockwise swings the child's offset down, so the body
    // belongs near (108.66, 45) and not at (110, 50).
    const Vec2 inScene = scene->convertToNodeSpace(parent->convertToWorldSpace(Vec2(10, 0)));
    EXPECT_NEAR(body->getPosition().x, inScene.x, 1e-4);
    EXPECT_NEAR(body->getPosition().y, inScene.y, 1e-4);
    EXPECT_NEAR(body->getRotation(), 30.0f, 1e-4);

    body->setGravityEnable(false);
    // Gravity is off and the body has no velocity, so the frame should leave the child where it
    // was. Writing the body's scene position straight into the child would show about 108.66 in
    // place of 10.
    run(1);  // the write-back converts back into the parent's space
    EXPECT_NEAR(child->getPositionX(), 10.0f, 1e-3);
    EXPECT_NEAR(child->getPositionY(), 0.0f, 1e-3);
    EXPECT_NEAR(child->getRotation(), 0.0f, 1e-3);

    parent->setPosition(0, 0);  // moving a parent moves the bodies below it
    const Vec2 moved = scene->convertToNodeSpace(parent->convertToWorldSpace(Vec2(10, 0)));
    // The body follows the parent's move at once, before another frame is run.
    EXPECT_NEAR(body->getPosition().x, moved.x, 1e-4);
}

TEST_F(PhysicsWorldTest, BodiesEnterAndLeaveWithTheirNodes) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    ge::Node* node = addNode(body, Vec2(0, 0));
    EXPECT_EQ(body->getWorld(), world);
    EXPECT_EQ(world->getAllBodies().size(), 1u);
    // The raw pointers are used again after the removal. This works because the current pool,
    // which the test does not clear, still holds the objects.
    node->removeFromParent();
    EXPECT_EQ(body->getWorld(), nullptr);
    EXPECT_TRUE(world->getAllBodies().empty());

    // A body given to a node already in the scene enters at once; replacing it
    // moves the world to the new body.
    ge::Node* holder = addNode(nullptr, Vec2(0, 0));
    holder->setPhysicsBody(body);
    EXPECT_EQ(body->getWorld(), world);
    PhysicsBody* replacement = PhysicsBody::createCircle(3);
    holder->setPhysicsBody(replacement);
    // A node carries one body, so setting a new one must also take the old one out of the world.
    // Otherwise an orphan would go on being simulated.
    EXPECT_EQ(body->getWorld(), nullptr);
    EXPECT_EQ(replacement->getWorld(), world);

    ge::test::LogCapture logs;
    // The body left with the replacement, so removing it again logs a warning and does nothing
    // more.
    world->removeBody(body);
    EXPECT_TRUE(logs.contains("Physics Warnning: this body doesn't belong to this world"));
}

// Protected children (a widget's inner nodes) carry bodies like children.
TEST_F(PhysicsWorldTest, ProtectedChildrenBringAndTakeTheirBodies) {
    auto* holder = ge::ProtectedNode::create();
    scene->addChild(holder);
    ge::Node* inner = ge::Node::create();
    PhysicsBody* body = PhysicsBody::createCircle(5);
    inner->setPhysicsBody(body);
    // The inner node already carries its body when it joins a holder that is in the scene, so
    // adding it must bring the body into the world.
    holder->addProtectedChild(inner);
    EXPECT_EQ(body->getWorld(), world);
    holder->removeProtectedChild(inner, true);
    EXPECT_EQ(body->getWorld(), nullptr);
    ge::Node* again = ge::Node::create();
    PhysicsBody* second = PhysicsBody::createCircle(5);
    again->setPhysicsBody(second);
    holder->addProtectedChild(again);
    EXPECT_EQ(second->getWorld(), world);
    // Removing the children together is a separate call from removing one, and it must take their
    // bodies out as well. Hence the second node and body.
    holder->removeAllProtectedChildren();
    EXPECT_TRUE(world->getAllBodies().empty());
}

TEST_F(PhysicsWorldTest, ARayCastReportsContactNormalAndFraction) {
    addNode(PhysicsBody::createCircle(10), Vec2(0, 0));
    addNode(PhysicsBody::createCircle(10), Vec2(50, 0));
    // One step does not shift the circles, since a body at rest gains velocity after its position
    // is advanced. The ray along y = 0 still passes through both centres.
    run(1);  // the shapes take their place in the space
    std::vector<ge::PhysicsRayCastInfo> hits;
    auto collect = [&](ge::PhysicsWorld&, const ge::PhysicsRayCastInfo& info, void*) {
        hits.push_back(info);
        // Returning true asks for further hits; returning false ends the cast.
        return true;
    };
    world->rayCast(collect, Vec2(-100, 0.0f), Vec2(100, 0.0f), nullptr);
    ASSERT_EQ(hits.size(), 2u);
    // The test assumes no order among the hits. A caller that wants the nearest one must compare
    // the fractions, as here.
    const ge::PhysicsRayCastInfo& first = hits[0].fraction < hits[1].fraction ? hits[0] : hits[1];
    EXPECT_NEAR(first.contact.x, -10.0f, 1e-3);
    EXPECT_NEAR(first.contact.y, 0.0f, 1e-3);
    EXPECT_NEAR(first.normal.x, -1.0f, 1e-5);
    // The ray is 200 long and meets the near circle at x = -10, 90 from its start: 90 / 200 =
    // 0.45. The normal points back towards the start.
    EXPECT_NEAR(first.fraction, 0.45f, 1e-5);
    EXPECT_EQ(first.start, Vec2(-100, 0));
    EXPECT_EQ(first.data, nullptr);

    int calls = 0;
    // The comma counts the call and then returns false. Both circles lie on the ray, so one call
    // proves that the cast stopped early.
    world->rayCast([&](ge::PhysicsWorld&, const ge::PhysicsRayCastInfo&, void*) { return ++calls, false; },
                   Vec2(-100, 0), Vec2(100, 0), nullptr);
    EXPECT_EQ(calls, 1);
}

TEST_F(PhysicsWorldTest, PointAndRectangleQueriesFindTheShapesThere) {
    PhysicsBody* a = PhysicsBody::createBox(ge::Size(20, 20));
    PhysicsBody* b = PhysicsBody::createCircle(5);
    addNode(a, Vec2(0, 0));
    addNode(b, Vec2(100, 0));
    run(1);
    const float ay = a->getPosition().y;
    EXPECT_EQ(world->getShape(Vec2(0, ay)), a->getFirstShape());
    // The box ends at x = 10 and the circle begins at 95, so 50 is empty space and the result is
    // null.
    EXPECT_EQ(world->getShape(Vec2(50, ay)), nullptr);
    EXPECT_EQ(world->getShapes(Vec2(1, ay)).size(), 1u);

    std::vector<PhysicsShape*> found;
    auto collect = [&](ge::PhysicsWorld&, PhysicsShape& shape, void* data) {
        // The data pointer comes back to the callback exactly as it was passed in.
        EXPECT_EQ(data, &found);
        found.push_back(&shape);
        return true;
    };
    world->queryRect(collect, ge::Rect(-200, -200, 400, 400), &found);
    EXPECT_EQ(found.size(), 2u);
    found.clear();
    world->queryPoint(collect, Vec2(100, b->getPosition().y), &found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], b->getFirstShape());

    // A query run from inside another query's callback leaves the outer one going.
    int outer = 0;
    world->queryRect(
        [&](ge::PhysicsWorld& w, PhysicsShape&, void*) {
            ++outer;
            // The inner query meets the box and stops itself by returning false. If the two
            // queries shared their continue flag, the outer one would end after its first shape.
            w.queryPoint([](ge::PhysicsWorld&, PhysicsShape&, void*) { return false; }, Vec2(0, ay), nullptr);
            return true;
        },
        ge::Rect(-200, -200, 400, 400), nullptr);
    // Both shapes are still reported to the outer query, so its own state survived the nested
    // call.
    EXPECT_EQ(outer, 2);
}

TEST_F(PhysicsWorldTest, SettingGravityMovesTheCounterForceOfWeightlessBodies) {
    PhysicsBody* floating = PhysicsBody::createCircle(5);
    ge::Node* node = addNode(floating, Vec2(0, 100));
    floating->setGravityEnable(false);
    world->setGravity(Vec2(0, -300));
    run(30);
    // The force that cancels gravity has to grow from 98 to 300 per unit of mass. If it kept the
    // old value, the body would fall about 24 points in these 30 steps.
    EXPECT_NEAR(node->getPositionY(), 100.0f, 1e-3);
    floating->resetForces();
    // Clearing the forces and changing the mass must both leave the body weightless. Holding a
    // mass of 7 now takes 7 · 300 = 2100, so a force kept from the old mass would let it drift.
    floating->setMass(7);
    run(30);
    EXPECT_NEAR(node->getPositionY(), 100.0f, 1e-3);
}

TEST_F(PhysicsWorldTest, TheDebugDrawingLivesInTheSceneUntilTheMaskIsCleared) {
    addNode(PhysicsBody::createCircle(5), Vec2(0, 0));
    const size_t children = scene->getChildrenCount();
    world->setDebugDrawMask(ge::PhysicsWorld::DEBUGDRAW_ALL);
    // The drawing is looked for after a frame has run with the mask set. Its node then counts as
    // one more child of the scene, which code that counts children has to allow for.
    run(1);
    ASSERT_NE(world->getDebugDraw(), nullptr);
    EXPECT_EQ(scene->getChildrenCount(), children + 1);
    world->setDebugDrawMask(0);
    // Clearing the mask takes the node out of the scene at once, with no further step, so a
    // pointer from getDebugDraw must not be kept across the change.
    EXPECT_EQ(world->getDebugDraw(), nullptr);
    EXPECT_EQ(scene->getChildrenCount(), children);
}

TEST_F(PhysicsWorldTest, DestroyingPhysicsScenesReturnsTheirCountToZero) {
    // The fixture's own physics scene is alive as well, so the count is compared with its starting
    // value and not with zero.
    const int before = ge::Scene::getPhysicsSceneCount();
    {
        ge::RefPtr<ge::Scene> a = ge::Scene::createWithPhysics();
        ge::RefPtr<ge::Scene> b = ge::Scene::createWithPhysics();
        EXPECT_EQ(ge::Scene::getPhysicsSceneCount(), before + 2);
        ge::Node* node = ge::Node::create();
        node->setPhysicsBody(PhysicsBody::createCircle(4));
        a->addChild(node);
    }
    // The RefPtrs are gone at the end of the block, but the pool still holds the scenes. The count
    // falls back once the pool is cleared, and scene a is destroyed with a body still inside it.
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(ge::Scene::getPhysicsSceneCount(), before);
}

}  // namespace
}  // namespace physicstest
