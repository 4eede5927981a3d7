/*
 * Builds the collision shapes of a body on top of Chipmunk and keeps their mass, moment, material
 * and scale in step with the library's own shapes. Each init checks its input, has the base create
 * the PhysicsShapeInfo, adds one or more cpShapes on the shared body, then fixes mass and moment
 * before applying the material. Setters push material values into those cpShapes at once, while
 * scale setters only record a target and mark the shape dirty. The next update reshapes the
 * geometry by the ratio of new to current scale, and the base update, called last, commits it.
 * setBody moves the shapes between rigid bodies.
 */
#include "physics/PhysicsShape.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/Log.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsInfo.h"

namespace ge {

using physics::toCp;
using physics::toVec2;

// Density comes first, then restitution and friction. With density 0 a solid shape made without a
// material gets mass 0, while the edge kinds keep their infinite mass.
const PhysicsMaterial PHYSICSSHAPE_MATERIAL_DEFAULT(0.0f, 0.5f, 0.5f);
const PhysicsMaterial PHYSICSBODY_MATERIAL_DEFAULT(0.1f, 0.5f, 0.5f);

namespace {

std::vector<cpVect> toCpPoints(const Vec2* points, int count) {
    // The count must not be negative, since the cast would turn it into a huge length; callers
    // check it first.
    std::vector<cpVect> result(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) result[static_cast<size_t>(i)] = toCp(points[i]);
    return result;
}

bool pointsFinite(const Vec2* points, int count) {
    for (int i = 0; i < count; ++i) {
        if (!physics::isFinite(points[i])) return false;
    }
    return true;
}

// A simple convex polygon, in either winding: every turn goes the same way
// and the turns add up to one full revolution.
bool isConvex(const std::vector<Vec2>& points) {
    // Walks each corner a, b, c with wrapping indices, so the corners at the last and first points
    // are tested too. Callers make sure there are at least 3 points.
    const size_t count = points.size();
    double turning = 0.0;
    int sign = 0;
    for (size_t i = 0; i < count; ++i) {
        const Vec2& a = points[i];
        const Vec2& b = points[(i + 1) % count];
        const Vec2& c = points[(i + 2) % count];
        // Widening to double before subtracting keeps the cross product's sign reliable for
        // coordinates that lie close together.
        double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
        double fx = double(c.x) - b.x, fy = double(c.y) - b.y;
        double cross = ex * fy - ey * fx;
        // Zero means three points in line or a repeated point; both are refused, even where the
        // outline would still be convex.
        if (cross == 0.0) return false;
        int turn = cross > 0.0 ? 1 : -1;
        if (sign != 0 && turn != sign) return false;
        sign = turn;
        // atan2 of cross and dot gives the signed angle turned at b. A square adds four quarter
        // turns, 2 pi in all.
        turning += std::atan2(cross, ex * fx + ey * fy);
    }
    // The sum catches outlines that turn one way but wind more than once: a five-pointed star
    // drawn in one stroke turns 4 pi and is refused. The outer fabs allows for rounding, the inner
    // one for either winding.
    return std::fabs(std::fabs(turning) - 2.0 * M_PI) < 1e-6;
}

// The library wants counter-clockwise vertices.
std::vector<cpVect> counterClockwise(const std::vector<Vec2>& points) {
    std::vector<cpVect> verts = toCpPoints(points.data(), static_cast<int>(points.size()));
    // A negative signed area means the points run clockwise. Only this copy is reversed, so the
    // caller's points keep their order.
    if (cpAreaForPoly(static_cast<int>(verts.size()), verts.data(), 0.0) < 0.0) std::reverse(verts.begin(), verts.end());
    return verts;
}

// Scales every segment's endpoints (the edge kinds' update).
void scaleSegments(PhysicsShapeInfo* info, float fx, float fy) {
    for (cpShape* shape : info->getShapes()) {
        // Endpoints are relative to the body, so scaling works about the body's origin: factors 2
        // and 3 take (1, 1) to (2, 3). Neighbouring segments stay joined because their common
        // point gets the same factors. The border keeps its thickness.
        cpVect a = cpSegmentShapeGetA(shape);
        cpVect b = cpSegmentShapeGetB(shape);
        cpSegmentShapeSetEndpoints(shape, cpv(a.x * fx, a.y * fy), cpv(b.x * fx, b.y * fy));
    }
}

}  // namespace

// ---------------------------------------------------------------- common

PhysicsShape::~PhysicsShape() { delete _info; }

bool PhysicsShape::init(Type type) {
    // Owned by this shape and freed in the destructor, so an init that fails after this point
    // leaves nothing for its caller to release.
    _info = new (std::nothrow) PhysicsShapeInfo(this);
    if (!_info) return false;
    _type = type;
    return true;
}

void PhysicsShape::setMass(float mass) {
    // Written as a negated comparison so that NaN is refused along with negative values; infinity
    // passes.
    if (!(mass >= 0.0f)) return;
    if (_body) {
        // The body holds a total over its shapes, so the old share is withdrawn using the old
        // _mass before the field changes.
        _body->addMass(-_mass);
        _body->addMass(mass);
    }
    _mass = mass;
}

void PhysicsShape::setMoment(float moment) {
    // Works as setMass does, NaN included, on the body's total moment.
    if (!(moment >= 0.0f)) return;
    if (_body) {
        _body->addMoment(-_moment);
        _body->addMoment(moment);
    }
    _moment = moment;
}

void PhysicsShape::setDensity(float density) {
    if (!(density >= 0.0f)) return;
    _material.density = density;
    // Infinity is handled apart because an edge shape has area 0, and infinity times 0 would give
    // NaN.
    if (density == PHYSICS_INFINITY) {
        setMass(PHYSICS_INFINITY);
    } else if (_area > 0.0f) {
        setMass(density * _area);
    }
}

void PhysicsShape::setRestitution(float restitution) {
    _material.restitution = restitution;
    for (cpShape* shape : _info->getShapes()) cpShapeSetElasticity(shape, restitution);
}

void PhysicsShape::setFriction(float friction) {
    _material.friction = friction;
    for (cpShape* shape : _info->getShapes()) {
        // A sleeping body is woken first, so that the new friction takes effect on contacts it is
        // resting on.
        if (cpBody* body = cpShapeGetBody(shape)) cpBodyActivate(body);
        cpShapeSetFriction(shape, friction);
    }
}

void PhysicsShape::setMaterial(const PhysicsMaterial& material) {
    setDensity(material.density);
    setRestitution(material.restitution);
    setFriction(material.friction);
}

void PhysicsShape::setGroup(int group) {
    // The library's group follows every value, so a shape taken out of a
    // negative group collides again.
    _info->setGroup(group);
    _group = group;
}

bool PhysicsShape::containsPoint(const Vec2& point) const {
    // The query returns a signed distance, negative inside: for a circle of radius 10, a point 4
    // from the centre gives -6. A point exactly on the outline gives 0 and does not count. For
    // edge kinds only the border around a segment is inside, not the area the segments enclose.
    for (cpShape* shape : _info->getShapes()) {
        cpPointQueryInfo info;
        if (cpShapePointQuery(shape, toCp(point), &info) < 0.0) return true;
    }
    return false;
}

void PhysicsShape::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
}

void PhysicsShape::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

void PhysicsShape::setScaleX(float scaleX) {
    // _scaleX is the scale the geometry already has and _newScaleX the one wanted; the two differ
    // only until the next update.
    if (_scaleX == scaleX) return;
    _newScaleX = scaleX;
    _dirty = true;
}

void PhysicsShape::setScaleY(float scaleY) {
    if (_scaleY == scaleY) return;
    _newScaleY = scaleY;
    _dirty = true;
}

void PhysicsShape::update(float /*delta*/) {
    if (!_dirty) return;
    // Overrides must work out their ratios before calling this, because it overwrites the current
    // scale and clears the flag. Going from scale 2 to 3 gives them a factor of 1.5, and a further
    // update then changes nothing.
    _scaleX = _newScaleX;
    _scaleY = _newScaleY;
    _dirty = false;
}

void PhysicsShape::recenterPoints(Vec2* points, int count, const Vec2& center) {
    if (!points || count < 1) return;
    // Taken once, before the loop starts moving points. The triangle (0, 0), (6, 0), (0, 3) has
    // centroid (2, 1) and becomes (-2, -1), (4, -1), (-2, 2) before center is added.
    Vec2 centroid = getPolyonCenter(points, count);
    for (int i = 0; i < count; ++i) {
        points[i] = points[i] - centroid;
        if (!center.isZero()) points[i] = points[i] + center;
    }
}

Vec2 PhysicsShape::getPolyonCenter(const Vec2* points, int count) {
    if (!points || count < 1) return Vec2::ZERO;
    std::vector<cpVect> verts = toCpPoints(points, count);
    // This is the centroid of the enclosed area, not the average of the points, so extra points
    // along one side do not pull it over.
    return toVec2(cpCentroidForPoly(count, verts.data()));
}

void PhysicsShape::setBody(PhysicsBody* body) {
    // Null passes this test on purpose: it detaches the shape and puts its cpShapes back on the
    // shared static body.
    if (body && body == _body) return;
    // The old body gives up the shape while _body still names it; only then are the cpShapes and
    // the link moved to the new one.
    if (_body) _body->removeShape(this, true);
    _info->setBody(body ? body->getCpBody() : nullptr);
    _body = body;
}

// ---------------------------------------------------------------- circle

PhysicsShapeCircle* PhysicsShapeCircle::create(float radius, const PhysicsMaterial& material, const Vec2& offset) {
    return createWith<PhysicsShapeCircle>(&PhysicsShapeCircle::init, radius, material, offset);
}

bool PhysicsShapeCircle::init(float radius, const PhysicsMaterial& material, const Vec2& offset) {
    // The negated test also refuses a NaN radius, and isfinite refuses infinity, which is greater
    // than 0.
    if (!(radius > 0.0f) || !std::isfinite(radius) || !physics::isFinite(offset)) {
        log("PhysicsShapeCircle: the radius must be a positive number and the offset finite");
        return false;
    }
    if (!(material.density >= 0.0f)) {
        log("PhysicsShape: the density must not be negative");
        return false;
    }
    if (!PhysicsShape::init(Type::CIRCLE)) return false;
    cpShape* shape = cpCircleShapeNew(PhysicsShapeInfo::getSharedBody(), radius, toCp(offset));
    if (!shape) return false;
    _info->add(shape);
    // The order matters: the area is read back from the cpShape just added, the mass needs the
    // area, and the moment needs the mass. Radius 10 with density 0.5 gives area about 314.16 and
    // mass about 157.08.
    _area = calculateArea();
    _mass = material.density == PHYSICS_INFINITY ? PHYSICS_INFINITY : material.density * _area;
    _moment = calculateDefaultMoment();
    // Comes after add, because restitution and friction are written to the cpShapes held by _info.
    // No body is attached yet, so the mass is merely stored again.
    setMaterial(material);
    return true;
}

// The 0.0 is the inner radius, which makes this a full disc and not a ring.
float PhysicsShapeCircle::calculateArea(float radius) { return static_cast<float>(cpAreaForCircle(0.0, radius)); }

float PhysicsShapeCircle::calculateMoment(float mass, float radius, const Vec2& offset) {
    if (mass == PHYSICS_INFINITY) return PHYSICS_INFINITY;
    // The offset adds mass times its squared length: mass 2, radius 3 and offset (1, 0) give 2 *
    // (4.5 + 1) = 11.
    return static_cast<float>(cpMomentForCircle(mass, 0.0, radius, toCp(offset)));
}

float PhysicsShapeCircle::calculateArea() { return calculateArea(getRadius()); }

float PhysicsShapeCircle::calculateDefaultMoment() { return calculateMoment(_mass, getRadius(), getOffset()); }

float PhysicsShapeCircle::getRadius() const {
    // Read from the cpShape, so the result includes every scale already applied. It needs a
    // successful init, since front() requires a shape.
    return static_cast<float>(cpCircleShapeGetRadius(_info->getShapes().front()));
}

Vec2 PhysicsShapeCircle::getOffset() { return toVec2(cpCircleShapeGetOffset(_info->getShapes().front())); }

void PhysicsShapeCircle::setScale(float scale) {
    if (_scaleX == scale) return;
    // A circle has a single radius, so both axes take the same target and stay equal.
    _newScaleX = _newScaleY = scale;
    _dirty = true;
}

void PhysicsShapeCircle::setScale(float scaleX, float scaleY) {
    if (scaleX != scaleY) log("PhysicsShapeCircle WARNING: CANNOT support setScale with different x and y");
    // The x scale wins: setScale(2, 3) logs the warning and scales the whole circle by 2.
    setScale(scaleX);
}

void PhysicsShapeCircle::setScaleX(float scaleX) {
    log("PhysicsShapeCircle WARNING: CANNOT support setScaleX");
    // Scales both axes, not just x, as setScaleY does with its own value.
    setScale(scaleX);
}

void PhysicsShapeCircle::setScaleY(float scaleY) {
    log("PhysicsShapeCircle WARNING: CANNOT support setScaleY");
    setScale(scaleY);
}

void PhysicsShapeCircle::update(float delta) {
    if (_dirty) {
        // fabs keeps the radius positive under a negative scale. The offset grows by the same
        // factor: from scale 1 to 2, radius 10 at (5, 0) becomes radius 20 at (10, 0).
        cpFloat factor = std::fabs(_newScaleX / _scaleX);
        cpShape* shape = _info->getShapes().front();
        cpCircleShapeSetOffset(shape, cpvmult(cpCircleShapeGetOffset(shape), factor));
        cpCircleShapeSetRadius(shape, cpCircleShapeGetRadius(shape) * factor);
    }
    PhysicsShape::update(delta);
}

// ---------------------------------------------------------------- polygon and box

PhysicsShapePolygon* PhysicsShapePolygon::create(const Vec2* points, int count, const PhysicsMaterial& material,
                                                 const Vec2& offset) {
    return createWith<PhysicsShapePolygon>(&PhysicsShapePolygon::init, points, count, material, offset);
}

bool PhysicsShapePolygon::init(const Vec2* points, int count, const PhysicsMaterial& material, const Vec2& offset) {
    return initPolygon(Type::POLYGEN, points, count, material, offset);
}

bool PhysicsShapePolygon::initPolygon(Type type, const Vec2* points, int count, const PhysicsMaterial& material,
                                      const Vec2& offset) {
    // Shared by the polygon and box kinds; the input is checked before any library shape is made.
    if (!points || count < 3) {
        log("PhysicsShapePolygon: a polygon needs at least 3 points");
        return false;
    }
    if (!pointsFinite(points, count) || !physics::isFinite(offset)) {
        log("PhysicsShapePolygon: the points must be finite");
        return false;
    }
    _points.assign(points, points + count);
    // The offset is built into the stored points, so later area, moment and centre calculations
    // need no separate offset. Convexity is then judged on the coordinates that are really kept.
    for (Vec2& point : _points) point = point + offset;
    if (!isConvex(_points)) {
        log("PhysicsShapePolygon: the points must make a convex polygon");
        _points.clear();
        return false;
    }
    if (!(material.density >= 0.0f)) {
        log("PhysicsShape: the density must not be negative");
        return false;
    }
    if (!PhysicsShape::init(type)) return false;
    std::vector<cpVect> verts = counterClockwise(_points);
    // The raw constructor takes the vertices as they are, without computing a hull, so it relies
    // on the convexity test and the counter-clockwise order established above.
    cpShape* shape = cpPolyShapeNewRaw(PhysicsShapeInfo::getSharedBody(), count, verts.data(), 0.0);
    if (!shape) return false;
    _info->add(shape);
    // Same order as for the circle: area, then mass, then moment, then material.
    _area = calculateArea();
    _mass = material.density == PHYSICS_INFINITY ? PHYSICS_INFINITY : material.density * _area;
    _moment = calculateDefaultMoment();
    setMaterial(material);
    return true;
}

float PhysicsShapePolygon::calculateArea(const Vec2* points, int count) {
    if (!points || count < 3) return 0.0f;
    std::vector<cpVect> verts = toCpPoints(points, count);
    // The library's area is signed by winding; fabs makes the result the same for either order.
    return static_cast<float>(std::fabs(cpAreaForPoly(count, verts.data(), 0.0)));
}

float PhysicsShapePolygon::calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset) {
    if (mass == PHYSICS_INFINITY) return PHYSICS_INFINITY;
    if (!points || count < 3) return 0.0f;
    std::vector<cpVect> verts = toCpPoints(points, count);
    return static_cast<float>(cpMomentForPoly(mass, count, verts.data(), toCp(offset), 0.0));
}

float PhysicsShapePolygon::calculateArea() { return calculateArea(_points.data(), getPointsCount()); }

float PhysicsShapePolygon::calculateDefaultMoment() {
    // The offset is zero because _points already contains it; passing it again would count it
    // twice.
    return calculateMoment(_mass, _points.data(), getPointsCount(), Vec2::ZERO);
}

Vec2 PhysicsShapePolygon::getPoint(int i) const {
    // A bad index is logged and yields zero, which can also be a genuine point, so callers should
    // check against getPointsCount.
    if (i < 0 || i >= getPointsCount()) {
        log("PhysicsShapePolygon: no point %d", i);
        return Vec2::ZERO;
    }
    return _points[static_cast<size_t>(i)];
}

// The caller's buffer must have room for getPointsCount() points.
void PhysicsShapePolygon::getPoints(Vec2* outPoints) const { std::copy(_points.begin(), _points.end(), outPoints); }

Vec2 PhysicsShapePolygon::getCenter() { return getPolyonCenter(_points.data(), getPointsCount()); }

void PhysicsShapePolygon::update(float delta) {
    if (_dirty) {
        // The stored points already carry the current scale, so only the ratio is applied. They
        // also carry the offset, so the polygon's distance from the body's origin scales too.
        float fx = _newScaleX / _scaleX;
        float fy = _newScaleY / _scaleY;
        for (Vec2& point : _points) point.set(point.x * fx, point.y * fy);
        if (fx * fy < 0.0f) std::reverse(_points.begin(), _points.end());  // a mirror keeps the winding
        std::vector<cpVect> verts = counterClockwise(_points);
        cpPolyShapeSetVertsRaw(_info->getShapes().front(), static_cast<int>(verts.size()), verts.data());
    }
    PhysicsShape::update(delta);
}

PhysicsShapeBox* PhysicsShapeBox::create(const Size& size, const PhysicsMaterial& material, const Vec2& offset) {
    return createWith<PhysicsShapeBox>(&PhysicsShapeBox::init, size, material, offset);
}

bool PhysicsShapeBox::init(const Size& size, const PhysicsMaterial& material, const Vec2& offset) {
    if (!(size.width > 0.0f) || !(size.height > 0.0f) || !std::isfinite(size.width) || !std::isfinite(size.height)) {
        log("PhysicsShapeBox: the size must be positive");
        return false;
    }
    double w = size.width, h = size.height;
    // Clockwise from the lower left, which getSize relies on: a 4 by 2 box gives (-2, -1), (-2,
    // 1), (2, 1), (2, -1). The library receives a reversed copy.
    const Vec2 corners[4] = {
        Vec2(static_cast<float>(w * -0.5), static_cast<float>(h * -0.5)),
        Vec2(static_cast<float>(w * -0.5), static_cast<float>(h * 0.5)),
        Vec2(static_cast<float>(w * 0.5), static_cast<float>(h * 0.5)),
        Vec2(static_cast<float>(w * 0.5), static_cast<float>(h * -0.5)),
    };
    return initPolygon(Type::BOX, corners, 4, material, offset);
}

Size PhysicsShapeBox::getSize() const {
    // Corners 1 to 2 span the width and 0 to 1 the height. This still holds after a mirroring
    // update reverses the list, and measuring the points means the scale is included.
    return Size(_points[1].distance(_points[2]), _points[0].distance(_points[1]));
}

// ---------------------------------------------------------------- edges

PhysicsShapeEdgeSegment* PhysicsShapeEdgeSegment::create(const Vec2& a, const Vec2& b,
                                                         const PhysicsMaterial& material, float border) {
    return createWith<PhysicsShapeEdgeSegment>(&PhysicsShapeEdgeSegment::init, a, b, material, border);
}

bool PhysicsShapeEdgeSegment::init(const Vec2& a, const Vec2& b, const PhysicsMaterial& material, float border) {
    if (!physics::isFinite(a) || !physics::isFinite(b) || !(border >= 0.0f) || !std::isfinite(border)) {
        log("PhysicsShapeEdgeSegment: the points and the border must be finite");
        return false;
    }
    if (!PhysicsShape::init(Type::EDGESEGMENT)) return false;
    // The border is the segment's radius, so it extends that far on either side of the line.
    cpShape* shape = cpSegmentShapeNew(PhysicsShapeInfo::getSharedBody(), toCp(a), toCp(b), border);
    if (!shape) return false;
    _info->add(shape);
    // Set directly, not derived from density; _area stays 0, so a finite density in setMaterial
    // leaves the mass infinite.
    _mass = PHYSICS_INFINITY;
    _moment = PHYSICS_INFINITY;
    setMaterial(material);
    return true;
}

Vec2 PhysicsShapeEdgeSegment::getPointA() const {
    cpShape* shape = _info->getShapes().front();
    // The stored endpoint is relative to the body, so this gives its world position and changes as
    // the body moves.
    return toVec2(cpBodyLocalToWorld(cpShapeGetBody(shape), cpSegmentShapeGetA(shape)));
}

Vec2 PhysicsShapeEdgeSegment::getPointB() const {
    cpShape* shape = _info->getShapes().front();
    return toVec2(cpBodyLocalToWorld(cpShapeGetBody(shape), cpSegmentShapeGetB(shape)));
}

Vec2 PhysicsShapeEdgeSegment::getCenter() {
    cpShape* shape = _info->getShapes().front();
    // The midpoint stays relative to the body, unlike getPointA and getPointB, which return world
    // positions.
    return toVec2(cpvlerp(cpSegmentShapeGetA(shape), cpSegmentShapeGetB(shape), 0.5));
}

void PhysicsShapeEdgeSegment::update(float delta) {
    if (_dirty) scaleSegments(_info, _newScaleX / _scaleX, _newScaleY / _scaleY);
    PhysicsShape::update(delta);
}

PhysicsShapeEdgePolygon* PhysicsShapeEdgePolygon::create(const Vec2* points, int count,
                                                         const PhysicsMaterial& material, float border) {
    return createWith<PhysicsShapeEdgePolygon>(&PhysicsShapeEdgePolygon::init, points, count, material, border);
}

bool PhysicsShapeEdgePolygon::init(const Vec2* points, int count, const PhysicsMaterial& material, float border) {
    return initSegments(Type::EDGEPOLYGEN, points, count, true, material, border);
}

bool PhysicsShapeEdgePolygon::initSegments(Type type, const Vec2* points, int count, bool closed,
                                           const PhysicsMaterial& material, float border) {
    if (!points || count < 2 || !pointsFinite(points, count) || !(border >= 0.0f) || !std::isfinite(border)) {
        log("PhysicsShapeEdge: at least 2 finite points and a finite border are needed");
        return false;
    }
    if (!PhysicsShape::init(type)) return false;
    // Four points make 4 segments when closed, the last running from point 3 back to point 0
    // through the modulo below. Left open they make 3, and the modulo never wraps.
    const int segments = closed ? count : count - 1;
    for (int i = 0; i < segments; ++i) {
        cpShape* shape = cpSegmentShapeNew(PhysicsShapeInfo::getSharedBody(), toCp(points[i]),
                                           toCp(points[(i + 1) % count]), border);
        if (!shape) return false;
        _info->add(shape);
    }
    _mass = PHYSICS_INFINITY;
    _moment = PHYSICS_INFINITY;
    setMaterial(material);
    return true;
}

void PhysicsShapeEdgePolygon::getPoints(Vec2* outPoints) const {
    // Segment i starts at point i, so the A ends in the order added give back the points, relative
    // to the body and with scale applied. The buffer needs getPointsCount() entries.
    for (cpShape* shape : _info->getShapes()) *outPoints++ = toVec2(cpSegmentShapeGetA(shape));
}

std::vector<Vec2> PhysicsShapeEdgePolygon::getPoints() const {
    std::vector<Vec2> points(static_cast<size_t>(getPointsCount()));
    getPoints(points.data());
    return points;
}

// A closed outline has as many segments as points.
int PhysicsShapeEdgePolygon::getPointsCount() const { return static_cast<int>(_info->getShapes().size()); }

Vec2 PhysicsShapeEdgePolygon::getCenter() {
    std::vector<Vec2> points = getPoints();
    return getPolyonCenter(points.data(), static_cast<int>(points.size()));
}

void PhysicsShapeEdgePolygon::update(float delta) {
    if (_dirty) scaleSegments(_info, _newScaleX / _scaleX, _newScaleY / _scaleY);
    PhysicsShape::update(delta);
}

PhysicsShapeEdgeBox* PhysicsShapeEdgeBox::create(const Size& size, const PhysicsMaterial& material, float border,
                                                 const Vec2& offset) {
    return createWith<PhysicsShapeEdgeBox>(&PhysicsShapeEdgeBox::init, size, material, border, offset);
}

bool PhysicsShapeEdgeBox::init(const Size& size, const PhysicsMaterial& material, float border, const Vec2& offset) {
    if (!(size.width > 0.0f) || !(size.height > 0.0f) || !std::isfinite(size.width) || !std::isfinite(size.height)) {
        log("PhysicsShapeEdgeBox: the size must be positive");
        return false;
    }
    const float halfW = size.width / 2, halfH = size.height / 2;
    // The offset is built into the corners: a 4 by 2 box at offset (1, 0) runs from (-1, -1) to
    // (3, 1). A non-finite offset is caught by the point check in initSegments.
    const Vec2 corners[4] = {
        Vec2(offset.x - halfW, offset.y - halfH),
        Vec2(offset.x + halfW, offset.y - halfH),
        Vec2(offset.x + halfW, offset.y + halfH),
        Vec2(offset.x - halfW, offset.y + halfH),
    };
    return initSegments(Type::EDGEBOX, corners, 4, true, material, border);
}

PhysicsShapeEdgeChain* PhysicsShapeEdgeChain::create(const Vec2* points, int count, const PhysicsMaterial& material,
                                                     float border) {
    return createWith<PhysicsShapeEdgeChain>(&PhysicsShapeEdgeChain::init, points, count, material, border);
}

bool PhysicsShapeEdgeChain::init(const Vec2* points, int count, const PhysicsMaterial& material, float border) {
    return initSegments(Type::EDGECHAIN, points, count, false, material, border);
}

void PhysicsShapeEdgeChain::getPoints(Vec2* outPoints) const {
    PhysicsShapeEdgePolygon::getPoints(outPoints);
    // An open chain has one point more than it has segments, so the B end of the last one
    // completes the list. The buffer must hold that extra point.
    outPoints[_info->getShapes().size()] = toVec2(cpSegmentShapeGetB(_info->getShapes().back()));
}

std::vector<Vec2> PhysicsShapeEdgeChain::getPoints() const {
    // The point getters are not virtual, so the chain repeats this one to reach its own count and
    // copy; a call through a PhysicsShapeEdgePolygon pointer uses the closed-outline versions.
    std::vector<Vec2> points(static_cast<size_t>(getPointsCount()));
    getPoints(points.data());
    return points;
}

int PhysicsShapeEdgeChain::getPointsCount() const { return static_cast<int>(_info->getShapes().size()) + 1; }

Vec2 PhysicsShapeEdgeChain::getCenter() {
    // Overridden for the same reason: the inherited getCenter would gather points without the
    // chain's last one.
    std::vector<Vec2> points = getPoints();
    return getPolyonCenter(points.data(), static_cast<int>(points.size()));
}

}  // namespace ge
