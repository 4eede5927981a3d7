// Shapes: geometry, mass from density, scale, group, and refused geometry.
#include <cmath>
#include <limits>
#include <vector>

#include "PhysicsTestSupport.h"
#include "physics/PhysicsInfo.h"

namespace physicstest {
namespace {

using ge::PHYSICS_INFINITY;
using ge::PhysicsMaterial;
using ge::PhysicsShape;
using ge::PhysicsShapeBox;
using ge::PhysicsShapeCircle;
using ge::PhysicsShapePolygon;
using ge::Size;
using ge::Vec2;

using PhysicsShapeTest = PhysicsTest;

TEST_F(PhysicsShapeTest, ACircleTakesItsMassFromDensityAndArea) {
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(10, PhysicsMaterial(1, 0.5f, 0.5f));
    ASSERT_NE(circle, nullptr);
    // The area is π · 10², and with a density of 1 the mass equals it.
    EXPECT_NEAR(circle->getArea(), 314.159f, 1e-3);
    EXPECT_NEAR(circle->getMass(), circle->getArea(), 1e-4);
    EXPECT_EQ(circle->getRadius(), 10.0f);
    EXPECT_EQ(circle->getType(), PhysicsShape::Type::CIRCLE);
    EXPECT_EQ(circle->getCategoryBitmask(), static_cast<int>(0xFFFFFFFF));
    EXPECT_EQ(circle->getCollisionBitmask(), static_cast<int>(0xFFFFFFFF));
    // A new shape belongs to every category and collides with every category, but its contact test
    // mask is empty. The first two are compared as int because the getters return signed values,
    // where all bits set reads as -1.
    EXPECT_EQ(circle->getContactTestBitmask(), 0);
    EXPECT_EQ(circle->getGroup(), 0);
    EXPECT_EQ(circle->getTag(), 0);

    // Infinite density is a case of its own: mass and moment both become the infinity constant
    // itself, which the tests can compare exactly.
    PhysicsShapeCircle* solid = PhysicsShapeCircle::create(3, PhysicsMaterial(PHYSICS_INFINITY, 0, 0));
    EXPECT_EQ(solid->getMass(), PHYSICS_INFINITY);
    EXPECT_EQ(solid->getMoment(), PHYSICS_INFINITY);
}

TEST_F(PhysicsShapeTest, BoxesAndPolygonsKeepTheirPointsInTheGivenOrder) {
    PhysicsShapeBox* box = PhysicsShapeBox::create(Size(40, 10), ge::PHYSICSSHAPE_MATERIAL_DEFAULT, Vec2(5, 6));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getSize(), Size(40, 10));
    EXPECT_EQ(box->getCenter(), Vec2(5, 6));
    EXPECT_EQ(box->getOffset(), Vec2(5, 6));
    EXPECT_NEAR(box->getArea(), 400.0f, 1e-4);  // positive whatever the winding
    // The points include the offset. The first corner is the centre less half the size: (5 - 20, 6
    // - 5) = (-15, 1).
    EXPECT_EQ(box->getPoint(0), Vec2(-15, 1));

    const Vec2 triangle[] = {Vec2(0, 0), Vec2(10, 0), Vec2(0, 10)};
    PhysicsShapePolygon* polygon = PhysicsShapePolygon::create(triangle, 3, ge::PHYSICSSHAPE_MATERIAL_DEFAULT, Vec2(1, 1));
    ASSERT_NE(polygon, nullptr);
    // Unlike the box above, a polygon reports a zero offset although one was passed. The offset
    // has gone into the points instead, so (10, 0) reads back as (11, 1), and adding the offset
    // again would count it twice.
    EXPECT_EQ(polygon->getOffset(), Vec2::ZERO);
    EXPECT_EQ(polygon->getPointsCount(), 3);
    EXPECT_EQ(polygon->getPoint(1), Vec2(11, 1));
    // Half of 10 × 10; moving the triangle by its offset leaves the area alone.
    EXPECT_NEAR(polygon->getArea(), 50.0f, 1e-4);
}

TEST_F(PhysicsShapeTest, EdgeKindsCountTheirSegmentsAndPoints) {
    const Vec2 points[] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)};
    auto* chain = ge::PhysicsShapeEdgeChain::create(points, 4);
    auto* polygon = ge::PhysicsShapeEdgePolygon::create(points, 4);
    auto* box = ge::PhysicsShapeEdgeBox::create(Size(10, 20), ge::PHYSICSSHAPE_MATERIAL_DEFAULT, 1, Vec2(3, 4));
    ASSERT_TRUE(chain && polygon && box);
    // An open chain of n points makes n - 1 library segments, here 3. The closed polygon below
    // joins its last point to the first and makes 4, yet both report 4 points.
    EXPECT_EQ(chain->getShapeInfo()->getShapes().size(), 3u);
    EXPECT_EQ(chain->getPointsCount(), 4);
    EXPECT_EQ(chain->getPoints().back(), Vec2(0, 10));
    EXPECT_EQ(polygon->getShapeInfo()->getShapes().size(), 4u);
    EXPECT_EQ(polygon->getPointsCount(), 4);
    EXPECT_EQ(box->getCenter(), Vec2(3, 4));
    for (PhysicsShape* shape : std::vector<PhysicsShape*>{chain, polygon, box}) {
        // Edge shapes enclose no area, so their mass cannot come from density times area. It is
        // infinite, as is the moment, whatever the material says.
        EXPECT_EQ(shape->getMass(), PHYSICS_INFINITY);
        EXPECT_EQ(shape->getMoment(), PHYSICS_INFINITY);
        EXPECT_EQ(shape->getArea(), 0.0f);
    }
}

TEST_F(PhysicsShapeTest, AMirroringScaleKeepsThePolygonValid) {
    ge::PhysicsBody* body = ge::PhysicsBody::createBox(Size(20, 10));
    ge::Node* node = addNode(body, Vec2(0, 50));
    node->setScaleX(-1);
    // The shape takes over the node's scale during the scene's update, so a frame is run before
    // its size is read. The size stays positive under a negative scale.
    run(1);
    auto* box = static_cast<PhysicsShapeBox*>(body->getFirstShape());
    EXPECT_EQ(box->getSize(), Size(20, 10));
    cpShape* shape = box->getShapeInfo()->getShapes().front();
    // The library's vertices stay counter-clockwise: positive signed area.
    std::vector<cpVect> verts;
    for (int i = 0; i < cpPolyShapeGetCount(shape); ++i) verts.push_back(cpPolyShapeGetVert(shape, i));
    // Negating x reverses the winding of the points, so they have to be put back in
    // counter-clockwise order before the library gets them. Left reversed, the signed area would
    // be negative.
    EXPECT_GT(cpAreaForPoly(static_cast<int>(verts.size()), verts.data(), 0), 0.0);
    EXPECT_TRUE(box->containsPoint(body->getPosition()));

    // This replaces the earlier x scale of -1 as well, so the box goes from 20 × 10 to 40 × 20.
    node->setScale(2);  // a uniform scale doubles the box
    run(1);
    EXPECT_EQ(box->getSize(), Size(40, 20));
}

TEST_F(PhysicsShapeTest, ACircleScalesUniformlyAndSaysSo) {
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(4, PhysicsMaterial(1, 0, 0), Vec2(1, 0));
    ge::test::LogCapture logs;
    circle->setScale(2, 3);
    EXPECT_TRUE(logs.contains("PhysicsShapeCircle WARNING: CANNOT support setScale with different x and y"));
    // The circle has no body or node to drive it, so its update is called by hand. The x scale
    // wins over y: the radius becomes 4 × 2 = 8 and the offset (1, 0) becomes (2, 0).
    circle->update(0);
    EXPECT_EQ(circle->getRadius(), 8.0f);
    EXPECT_EQ(circle->getOffset(), Vec2(2, 0));
    circle->setScaleY(1);
    EXPECT_TRUE(logs.contains("PhysicsShapeCircle WARNING: CANNOT support setScaleY"));
}

// Taking a shape out of a negative group lets it collide again.
TEST_F(PhysicsShapeTest, TheLibrarysGroupFollowsEveryGroupChange) {
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(4);
    const cpShape* shape = circle->getShapeInfo()->getShapes().front();
    circle->setGroup(-1);
    // The library's group type is unsigned. Going through intptr_t first widens the -1 to pointer
    // size with its sign, so both sides compare the same bit pattern.
    EXPECT_EQ(cpShapeGetFilter(shape).group, static_cast<cpGroup>(static_cast<intptr_t>(-1)));
    circle->setGroup(0);
    EXPECT_EQ(circle->getGroup(), 0);
    // Returning to group 0 must also reset the library's filter. A stale group there would keep
    // shapes of the same group from colliding while getGroup already says 0.
    EXPECT_EQ(cpShapeGetFilter(shape).group, CP_NO_GROUP);
    circle->setGroup(5);  // positive groups are the world's own test
    // The library knows groups just as a reason not to collide, so a positive engine group must
    // not reach its filter.
    EXPECT_EQ(cpShapeGetFilter(shape).group, CP_NO_GROUP);
}

TEST_F(PhysicsShapeTest, SettersIgnoreNegativeValues) {
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(4, PhysicsMaterial(1, 0, 0));
    const float mass = circle->getMass();
    circle->setMass(-1);
    circle->setMoment(-1);
    circle->setDensity(-1);
    // Mass and density are still those from creation, so a refused value is dropped and not
    // clamped to zero.
    EXPECT_EQ(circle->getMass(), mass);
    EXPECT_EQ(circle->getDensity(), 1.0f);
    // A valid density recomputes the mass at once: the area of about 50.27 gives about 100.53.
    circle->setDensity(2);
    EXPECT_NEAR(circle->getMass(), 2 * circle->getArea(), 1e-4);
}

TEST_F(PhysicsShapeTest, GeometryTheLibraryCannotTakeIsRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vec2 two[] = {Vec2(0, 0), Vec2(1, 0)};
    // The corner at (2, 2) turns inward, against the direction of the others.
    const Vec2 concave[] = {Vec2(0, 0), Vec2(10, 0), Vec2(2, 2), Vec2(0, 10)};
    // The star turns the same way at each of its five corners but goes round twice and crosses
    // itself. A test of turning direction alone would accept it.
    const Vec2 star[] = {Vec2(0, 10), Vec2(6, -8), Vec2(-10, 3), Vec2(10, 3), Vec2(-6, -8)};
    const Vec2 collinear[] = {Vec2(0, 0), Vec2(5, 0), Vec2(10, 0)};
    // NaN makes ordinary comparisons false, so a plain check for values at or below zero does not
    // catch it.
    const Vec2 withNan[] = {Vec2(0, 0), Vec2(nan, 0), Vec2(0, 10)};
    ge::test::LogCapture logs;
    EXPECT_EQ(PhysicsShapeCircle::create(0), nullptr);
    EXPECT_EQ(PhysicsShapeCircle::create(-2), nullptr);
    EXPECT_EQ(PhysicsShapeCircle::create(nan), nullptr);
    EXPECT_EQ(PhysicsShapeCircle::create(2, PhysicsMaterial(-1, 0, 0)), nullptr);
    EXPECT_EQ(PhysicsShapeBox::create(Size(0, 5)), nullptr);
    EXPECT_EQ(PhysicsShapePolygon::create(two, 2), nullptr);
    EXPECT_EQ(PhysicsShapePolygon::create(concave, 4), nullptr);
    EXPECT_EQ(PhysicsShapePolygon::create(star, 5), nullptr);
    EXPECT_EQ(PhysicsShapePolygon::create(collinear, 3), nullptr);
    EXPECT_EQ(PhysicsShapePolygon::create(withNan, 3), nullptr);
    EXPECT_EQ(ge::PhysicsShapeEdgeSegment::create(Vec2(0, 0), Vec2(nan, 1)), nullptr);
    EXPECT_EQ(ge::PhysicsShapeEdgeChain::create(two, 1), nullptr);
    // Twelve refusals, one log line each. A new case above has to raise this count.
    EXPECT_EQ(logs.lines().size(), 12u);

    // A body whose shape was refused is still made, with its defaults.
    ge::PhysicsBody* body = ge::PhysicsBody::createPolygon(concave, 4);
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->getShapes().empty());
    // With no shape to supply mass, the body keeps its default of 1.
    EXPECT_EQ(body->getMass(), 1.0f);
}

TEST_F(PhysicsShapeTest, RecenteringMovesThePointsAroundTheirCentroid) {
    Vec2 points[] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)};
    EXPECT_EQ(PhysicsShape::getPolyonCenter(points, 4), Vec2(5, 5));
    // The array is changed in place, and the centroid ends at the given point. Each point moves by
    // (1, 2) - (5, 5) = (-4, -3), so (10, 10) becomes (6, 7).
    PhysicsShape::recenterPoints(points, 4, Vec2(1, 2));
    EXPECT_EQ(points[0], Vec2(-4, -3));
    EXPECT_EQ(points[2], Vec2(6, 7));
}

}  // namespace
}  // namespace physicstest
