/*
 * Wraps the physics library's space, bodies, shapes and constraints in objects that free them on
 * destruction. One shape or joint wrapper may hold several library objects, which enter and leave
 * the space together. Freeing the space does not free what was added to it; those objects stay
 * with their own wrappers. A global map leads from a library shape back to its wrapper, and shapes
 * without a body of their own rest on one shared static body.
 */
#include "physics/PhysicsInfo.h"

#include <cmath>

#include "core/Log.h"

namespace ge {
namespace physics {

bool isFinite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Returns false, with nothing changed, when the type must change while the space is locked; the
// caller has to try again after the step.
bool applyMassState(cpBody* body, bool dynamic, float mass, float moment) {
    // Infinite mass counts as immovable, so it selects the kinematic type even for a dynamic body.
    const bool kinematic = !dynamic || std::isinf(mass);
    const cpBodyType wanted = kinematic ? CP_BODY_TYPE_KINEMATIC : CP_BODY_TYPE_DYNAMIC;
    if (cpBodyGetType(body) != wanted) {
        cpSpace* space = cpBodyGetSpace(body);
        if (space && cpSpaceIsLocked(space)) return false;
        cpBodySetType(body, wanted);
    }
    if (kinematic) return true;
    // Must follow the type change, because the library resets mass and moment when the type
    // switches. Zero, negative or NaN values are skipped and leave the rigid body's own value in
    // place.
    if (mass > 0.0f) cpBodySetMass(body, mass);
    if (moment > 0.0f) cpBodySetMoment(body, moment);  // infinity included
    return true;
}

void applyImpulse(cpBody* body, const Vec2& impulse, const Vec2& offset) {
    // The offset is added along world axes and is not turned with the body: a body at (100, 50)
    // with offset (0, 10) is hit at (100, 60).
    cpBodyApplyImpulseAtWorldPoint(body, toCp(impulse), cpvadd(cpBodyGetPosition(body), toCp(offset)));
}

}  // namespace physics

// ---------------------------------------------------------------- space

PhysicsWorldInfo::PhysicsWorldInfo() : _space(cpSpaceNew()) {}

PhysicsWorldInfo::~PhysicsWorldInfo() {
    if (_space) cpSpaceFree(_space);
}

void PhysicsWorldInfo::setGravity(const Vec2& gravity) { cpSpaceSetGravity(_space, physics::toCp(gravity)); }

void PhysicsWorldInfo::addBody(cpBody* body) {
    // The library asserts when a body is added twice or a missing one removed; the containment
    // tests here and below let callers repeat a call.
    if (!cpSpaceContainsBody(_space, body)) cpSpaceAddBody(_space, body);
}

void PhysicsWorldInfo::removeBody(cpBody* body) {
    if (cpSpaceContainsBody(_space, body)) cpSpaceRemoveBody(_space, body);
}

void PhysicsWorldInfo::addShape(const PhysicsShapeInfo* shape) {
    for (cpShape* librarShape : shape->getShapes()) {
        // Tested one by one, so a wrapper that is only partly in the space is completed.
        if (!cpSpaceContainsShape(_space, librarShape)) cpSpaceAddShape(_space, librarShape);
    }
}

void PhysicsWorldInfo::removeShape(const PhysicsShapeInfo* shape) {
    for (cpShape* libraryShape : shape->getShapes()) {
        if (cpSpaceContainsShape(_space, libraryShape)) cpSpaceRemoveShape(_space, libraryShape);
    }
}

void PhysicsWorldInfo::addJoint(const PhysicsJointInfo* joint) {
    for (cpConstraint* constraint : joint->getConstraints()) {
        if (!cpSpaceContainsConstraint(_space, constraint)) cpSpaceAddConstraint(_space, constraint);
    }
}

void PhysicsWorldInfo::removeJoint(const PhysicsJointInfo* joint) {
    for (cpConstraint* constraint : joint->getConstraints()) {
        if (cpSpaceContainsConstraint(_space, constraint)) cpSpaceRemoveConstraint(_space, constraint);
    }
}

bool PhysicsWorldInfo::isLocked() const { return cpSpaceIsLocked(_space); }

void PhysicsWorldInfo::step(float delta) { cpSpaceStep(_space, static_cast<cpFloat>(delta)); }

// ---------------------------------------------------------------- body

PhysicsBodyInfo::~PhysicsBodyInfo() {
    if (_body) cpBodyFree(_body);
}

// ---------------------------------------------------------------- shapes

namespace {

std::unordered_map<const cpShape*, PhysicsShapeInfo*>& shapeMap() {
    // Allocated once and not destroyed, so wrappers that die during program exit can still erase
    // their entries.
    static auto* map = new std::unordered_map<const cpShape*, PhysicsShapeInfo*>();
    return *map;
}

// The library's group for an engine group: only negative groups reach it
// (shapes of one positive group are accepted by the world's own test).
cpGroup libraryGroup(int group) { return group < 0 ? static_cast<cpGroup>(static_cast<intptr_t>(group)) : CP_NO_GROUP; }

}  // namespace

cpBody* PhysicsShapeInfo::getSharedBody() {
    static cpBody* body = cpBodyNewStatic();
    return body;
}

// Null for a shape that did not come through add or whose wrapper is gone.
PhysicsShapeInfo* PhysicsShapeInfo::find(const cpShape* shape) {
    auto it = shapeMap().find(shape);
    return it == shapeMap().end() ? nullptr : it->second;
}

PhysicsShapeInfo::PhysicsShapeInfo(PhysicsShape* shape) : _owner(shape), _body(getSharedBody()) {}

PhysicsShapeInfo::~PhysicsShapeInfo() {
    for (cpShape* shape : _shapes) {
        // The entry goes before the shape is freed, since a later shape may get the same address.
        shapeMap().erase(shape);
        cpShapeFree(shape);
    }
}

// Takes ownership of the shape and ignores null. The shape stays on the body it was created with,
// so that should be the wrapper's current one.
void PhysicsShapeInfo::add(cpShape* shape) {
    if (!shape) return;
    if (cpBody* body = cpShapeGetBody(shape)) cpBodyActivate(body);
    cpShapeSetFilter(shape, cpShapeFilterNew(libraryGroup(_group), CP_ALL_CATEGORIES, CP_ALL_CATEGORIES));
    _shapes.push_back(shape);
    shapeMap().emplace(shape, this);
}

void PhysicsShapeInfo::setGroup(int group) {
    _group = group;
    for (cpShape* shape : _shapes) {
        if (cpBody* body = cpShapeGetBody(shape)) cpBodyActivate(body);
        // Shapes sharing a nonzero library group do not collide: two shapes of group -2 are kept
        // apart by the library, while group 2 is passed as no group.
        cpShapeSetFilter(shape, cpShapeFilterNew(libraryGroup(group), CP_ALL_CATEGORIES, CP_ALL_CATEGORIES));
    }
}

// Null puts the shapes back on the shared body. The library refuses to change the body of a shape
// that is in a space, so remove the shapes first.
void PhysicsShapeInfo::setBody(cpBody* body) {
    cpBody* target = body ? body : getSharedBody();
    if (target == _body) return;
    _body = target;
    for (cpShape* shape : _shapes) cpShapeSetBody(shape, target);
}

// ---------------------------------------------------------------- joints

PhysicsJointInfo::~PhysicsJointInfo() {
    // Freeing does not take a constraint out of its space; removeJoint has to come first.
    for (cpConstraint* constraint : _constraints) cpConstraintFree(constraint);
}

void PhysicsJointInfo::add(cpConstraint* constraint) {
    if (constraint) _constraints.push_back(constraint);
}

}  // namespace ge
