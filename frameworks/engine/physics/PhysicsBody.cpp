/*
 * Ties a scene node to a Chipmunk rigid body and keeps that body in line with a set of switches,
 * shapes and masses. The fields hold the wanted state (mass, moment, dynamic, gravity, standing
 * force), and syncRigidBody pushes mass and type into the library, or leaves a pending mark while
 * the world is locked. Forces are gathered in fields too, and updateVelocity, installed by init,
 * hands them to the library each time it integrates the body. In the other direction, update reads
 * the body's position and angle and writes them to the node. Shapes feed their area, mass and
 * moment into the body as they come and go.
 */
#include "physics/PhysicsBody.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "core/Log.h"
#include "core/RefPtr.h"
#include "physics/PhysicsInfo.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsWorld.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace ge {

using physics::toCp;
using physics::toVec2;

namespace {

// Stands in when the shapes' masses add up to nothing. addMass marks the mass as a default then,
// so the next real mass replaces this value instead of adding to it.
constexpr float kDefaultMass = 1.0f;
// The same fallback for the moment, used by addMoment.
constexpr float kDefaultMoment = 200.0f;

// The library's velocity update with the body's standing force and torque,
// then its velocity limits.
void updateVelocity(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
    // The owner is the user data that init stored. Everything below up to the limits depends on
    // that link.
    auto* owner = static_cast<PhysicsBody*>(cpBodyGetUserData(body));
    if (owner) {
        const Vec2 force = owner->getAppliedForce();
        // The library clears force and torque at the end of its velocity update, so a standing
        // force has to be set again on each call.
        cpBodySetForce(body, toCp(force));
        cpBodySetTorque(body, owner->getAppliedTorque());
    }
    cpBodyUpdateVelocity(body, gravity, damping, dt);
    if (!owner) return;
    const float limit = owner->getVelocityLimit();
    const float angularLimit = owner->getAngularVelocityLimit();
    // Limits come after the integration so that they also cover the speed gravity and forces have
    // just added. The direction is kept: with a limit of 25, (30, 40) of length 50 becomes (15,
    // 20). PHYSICS_INFINITY means no limit.
    if (limit != PHYSICS_INFINITY) cpBodySetVelocity(body, cpvclamp(cpBodyGetVelocity(body), limit));
    if (angularLimit != PHYSICS_INFINITY) {
        cpBodySetAngularVelocity(body, cpfclamp(cpBodyGetAngularVelocity(body), -angularLimit, angularLimit));
    }
}

}  // namespace

// Guard for values that come from callers: a NaN or infinity is logged under the name in `what`,
// and the setters return before changing anything.
bool PhysicsBody::isFiniteInput(const Vec2& value, const char* what) {
    if (physics::isFinite(value)) return true;
    log("PhysicsBody: %s refused: (%g, %g) is not a finite value", what, value.x, value.y);
    return false;
}

bool PhysicsBody::isFiniteInput(float value, const char* what) {
    if (std::isfinite(value)) return true;
    log("PhysicsBody: %s refused: %g is not a finite value", what, value);
    return false;
}

// ---------------------------------------------------------------- creation

PhysicsBody* PhysicsBody::create() { return createWith<PhysicsBody>(&PhysicsBody::init); }

// The test is written as !(mass > 0) so that NaN is refused along with zero and negatives. The
// mass is stored before init, because init passes _mass to the rigid body, and the default mark is
// cleared so that shapes added later add to this mass.
PhysicsBody* PhysicsBody::create(float mass) {
    if (!(mass > 0.0f)) {
        log("PhysicsBody: the mass must be positive (%g given)", mass);
        return nullptr;
    }
    return createWith<PhysicsBody>([mass](PhysicsBody* body) {
        body->_mass = mass;
        body->_massDefault = false;
        return body->init();
    });
}

PhysicsBody* PhysicsBody::create(float mass, float moment) {
    if (!(mass > 0.0f) || !(moment > 0.0f)) {
        log("PhysicsBody: the mass and the moment must be positive (%g, %g given)", mass, moment);
        return nullptr;
    }
    return createWith<PhysicsBody>([mass, moment](PhysicsBody* body) {
        body->_mass = mass;
        body->_moment = moment;
        body->_massDefault = false;
        body->_momentDefault = false;
        return body->init();
    });
}

// Builds a body with default mass and moment, then lets addShape bring in the shape's own.
// _dynamic stays true during addShape, because addMass and addMoment reach the rigid body only for
// a dynamic body; edge bodies are marked static afterwards.
template <typename ShapeT, typename... Args>
PhysicsBody* PhysicsBody::createWithShape(bool edge, Args&&... args) {
    PhysicsBody* body = createWith<PhysicsBody>(&PhysicsBody::init);
    if (!body) return nullptr;
    body->addShape(ShapeT::create(std::forward<Args>(args)...));
    if (edge) body->_dynamic = false;  // the edge shape already made the rigid body immovable
    return body;
}

PhysicsBody* PhysicsBody::createCircle(float radius, const PhysicsMaterial& material, const Vec2& offset) {
    return createWithShape<PhysicsShapeCircle>(false, radius, material, offset);
}

PhysicsBody* PhysicsBody::createBox(const Size& size, const PhysicsMaterial& material, const Vec2& offset) {
    return createWithShape<PhysicsShapeBox>(false, size, material, offset);
}

PhysicsBody* PhysicsBody::createPolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                        const Vec2& offset) {
    return createWithShape<PhysicsShapePolygon>(false, points, count, material, offset);
}

PhysicsBody* PhysicsBody::createEdgeSegment(const Vec2& a, const Vec2& b, const PhysicsMaterial& material,
                                            float border) {
    return createWithShape<PhysicsShapeEdgeSegment>(true, a, b, material, border);
}

PhysicsBody* PhysicsBody::createEdgeBox(const Size& size, const PhysicsMaterial& material, float border,
                                        const Vec2& offset) {
    return createWithShape<PhysicsShapeEdgeBox>(true, size, material, border, offset);
}

PhysicsBody* PhysicsBody::createEdgePolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                            float border) {
    return createWithShape<PhysicsShapeEdgePolygon>(true, points, count, material, border);
}

PhysicsBody* PhysicsBody::createEdgeChain(const Vec2* points, int count, const PhysicsMaterial& material,
                                          float border) {
    return createWithShape<PhysicsShapeEdgeChain>(true, points, count, material, border);
}

// The rigid body starts with zero mass and moment, and applyMassState gives it the real values at
// the end. The create overloads must therefore set their fields before this runs.
bool PhysicsBody::init() {
    _info = new (std::nothrow) PhysicsBodyInfo();
    if (!_info) return false;
    _info->setBody(cpBodyNew(0.0, 0.0));
    cpBody* body = _info->getBody();
    if (!body) return false;
    cpBodySetUserData(body, this);
    cpBodySetVelocityUpdateFunc(body, updateVelocity);
    physics::applyMassState(body, _dynamic, _mass, rigidMoment());
    return true;
}

PhysicsBody::~PhysicsBody() {
    // Joints go with the body; none may stay listed in a world.
    std::vector<PhysicsJoint*> joints = std::move(_joints);
    // The loop runs over a local list, so changes to _joints cannot disturb it. Whichever body of
    // a pair dies first deletes the joint, so the pointer must also leave the other body's list
    // and the world, or they would keep a dangling one.
    for (PhysicsJoint* joint : joints) {
        PhysicsBody* other = joint->_bodyA == this ? joint->_bodyB : joint->_bodyA;
        // A joint may name this same body at both ends, or have no other body.
        if (other && other != this) other->eraseJoint(joint);
        if (joint->_world) joint->_world->forgetJoint(joint);
        delete joint;
    }
    // Shapes that outlive the body go back to the shared static body.
    for (PhysicsShape* shape : _shapes) {
        shape->_body = nullptr;
        shape->_info->setBody(nullptr);
    }
    // Comes last, since the shapes above are attached to the rigid body held here until they are
    // let go.
    delete _info;
}

// Only takes the pointer off the list; the joint itself is not deleted. A joint that is not listed
// changes nothing.
void PhysicsBody::eraseJoint(PhysicsJoint* joint) {
    _joints.erase(std::remove(_joints.begin(), _joints.end(), joint), _joints.end());
}

cpBody* PhysicsBody::getCpBody() const { return _info ? _info->getBody() : nullptr; }

// ---------------------------------------------------------------- shapes

bool PhysicsBody::isStepping(const char* what) const {
    // Both _world and spaceWorld() are asked, and either may be null. One locked world is enough
    // to refuse the change.
    PhysicsWorld* space = spaceWorld();
    const bool locked = (_world && _world->isLocked()) || (space && space->isLocked());
    if (!locked) return false;
    log("PhysicsBody: %s refused while the world steps", what);
    return true;
}

// Returns the shape when it is attached or was already, and null when refused. A shape already
// listed returns early, so its mass is not counted twice.
PhysicsShape* PhysicsBody::addShape(PhysicsShape* shape, bool addMassAndMoment) {
    if (!shape) return nullptr;
    if (_shapes.contains(shape)) return shape;
    // The library cannot move shapes while their space steps.
    if (isStepping("addShape") || (shape->getBody() && shape->getBody()->isStepping("addShape"))) return nullptr;
    shape->setBody(this);
    if (addMassAndMoment) {
        // The area has to grow before addMass, which divides the new mass by _area to get the
        // density.
        _area += shape->getArea();
        addMass(shape->getMass());
        addMoment(shape->getMoment());
    }
    // A body that is not in a space only lists the shape here.
    if (_world && _inSpace) _world->addShape(shape);
    _shapes.pushBack(shape);
    return shape;
}

void PhysicsBody::removeShape(PhysicsShape* shape, bool reduceMassAndMoment) {
    if (!shape || !_shapes.contains(shape) || isStepping("removeShape")) return;
    // Holds the shape until the end, as taking it off _shapes may drop the last reference.
    RefPtr<PhysicsShape> keep(shape);
    if (reduceMassAndMoment) {
        _area -= shape->getArea();
        addMass(-shape->getMass());
        addMoment(-shape->getMoment());
    }
    // The shape leaves the space while it is still attached to this body; it is detached only
    // afterwards.
    if (PhysicsWorld* space = spaceWorld()) space->removeShape(shape);
    shape->_body = nullptr;
    shape->setBody(nullptr);
    _shapes.eraseObject(shape);
}

void PhysicsBody::removeShape(int tag, bool reduceMassAndMoment) {
    if (PhysicsShape* shape = getShape(tag)) removeShape(shape, reduceMassAndMoment);
}

// Takes the same steps as removeShape for each shape, with one stepping check for all and the list
// cleared at the end. With shapes of mass 2 and 3 on a body of default mass, the mass goes from 5
// to 3 and then back to the default 1.
void PhysicsBody::removeAllShapes(bool reduceMassAndMoment) {
    if (isStepping("removeAllShapes")) return;
    Vector<PhysicsShape*> shapes = _shapes;
    for (PhysicsShape* shape : shapes) {
        if (reduceMassAndMoment) {
            _area -= shape->getArea();
            addMass(-shape->getMass());
            addMoment(-shape->getMoment());
        }
        if (PhysicsWorld* space = spaceWorld()) space->removeShape(shape);
        shape->_body = nullptr;
        shape->setBody(nullptr);
    }
    _shapes.clear();
}

// With several shapes of the same tag, the first one added is returned.
PhysicsShape* PhysicsBody::getShape(int tag) const {
    for (PhysicsShape* shape : _shapes) {
        if (shape->getTag() == tag) return shape;
    }
    return nullptr;
}

// ---------------------------------------------------------------- mass and moment

void PhysicsBody::syncRigidBody() {
    cpBody* body = getCpBody();
    if (!body) return;
    PhysicsWorldInfo* space = (_world && _inSpace) ? _world->getWorldInfo() : nullptr;
    // Inside a step only the mark is set. The fields already hold the new values, so several
    // changes made during one step need just one sync later.
    if (_world && _world->isLocked()) {
        _rigidBodyPending = true;  // the world applies it at its next update
        return;
    }
    _rigidBodyPending = false;
    // Order matters around applyMassState: a body turning static leaves the space before it loses
    // its mass, and a dynamic one enters only after its mass and moment are set.
    if (space && !_dynamic) space->removeBody(body);
    physics::applyMassState(body, _dynamic, _mass, rigidMoment());
    if (space && _dynamic) space->addBody(body);
}

// A body with gravity switched off carries a counter force of -gravity * mass among its standing
// forces, which must follow the mass. The old share is taken out and the new one put in: with
// gravity (0, -98) and a mass going from 1 to 3, the force goes from (0, 98) to 0 and then to (0,
// 294).
void PhysicsBody::applyMassToRigidBody(float oldMass, float newMass) {
    if (_dynamic && !_gravityEnabled && _world && oldMass != PHYSICS_INFINITY) {
        applyForce(_world->getGravity() * oldMass);
    }
    syncRigidBody();
    if (_dynamic && !_gravityEnabled && _world && newMass != PHYSICS_INFINITY) {
        applyForce(-_world->getGravity() * newMass);
    }
}

// Adds a share of mass, negative when a shape leaves. An infinite share makes the whole body
// infinite, and taking one away again changes nothing, so the body keeps its infinite mass until
// setMass gives it another.
void PhysicsBody::addMass(float mass) {
    const float oldMass = _mass;
    if (mass == PHYSICS_INFINITY) {
        _mass = PHYSICS_INFINITY;
        _massDefault = false;
        _density = PHYSICS_INFINITY;
    } else if (mass == -PHYSICS_INFINITY) {
        return;
    } else {
        // A default mass is dropped before the first real share. A default body given shapes of
        // mass 2 and 3 ends at 5, not 6.
        if (_massDefault) {
            _mass = 0.0f;
            _massDefault = false;
        }
        // The library needs a positive mass for a dynamic body, so a sum of zero or less falls
        // back to the default.
        if (_mass + mass > 0.0f) {
            _mass += mass;
        } else {
            _mass = kDefaultMass;
            _massDefault = true;
        }
        // Without any area the density is 0, which avoids a division by zero.
        _density = _area > 0.0f ? _mass / _area : 0.0f;
    }
    if (_dynamic) applyMassToRigidBody(oldMass, _mass);
}

// Works like addMass, except that a body whose moment is infinite ignores finite shares
// altogether.
void PhysicsBody::addMoment(float moment) {
    if (moment == PHYSICS_INFINITY) {
        _moment = PHYSICS_INFINITY;
        _momentDefault = false;
    } else if (moment == -PHYSICS_INFINITY) {
        return;
    } else if (_moment != PHYSICS_INFINITY) {
        if (_momentDefault) {
            _moment = 0.0f;
            _momentDefault = false;
        }
        if (_moment + moment > 0.0f) {
            _moment += moment;
        } else {
            _moment = kDefaultMoment;
            _momentDefault = true;
        }
    }
    // While rotation is off or the body is static, the new moment is only stored;
    // setRotationEnable and setDynamic sync it later.
    if (_rotationEnabled && _dynamic) syncRigidBody();
}

// Replaces the sum of the shapes' masses instead of adding to it. Shapes added or removed
// afterwards count from this value.
void PhysicsBody::setMass(float mass) {
    if (!(mass > 0.0f)) {
        log("PhysicsBody: setMass refused: the mass must be positive (%g given)", mass);
        return;
    }
    const float oldMass = _mass;
    _mass = mass;
    _massDefault = false;
    if (mass == PHYSICS_INFINITY) {
        _density = PHYSICS_INFINITY;
    } else {
        _density = _area > 0.0f ? _mass / _area : 0.0f;
    }
    if (_dynamic) applyMassToRigidBody(oldMass, mass);
}

void PhysicsBody::setMoment(float moment) {
    // The library stops on a moment that is not positive.
    if (!(moment > 0.0f)) {
        log("PhysicsBody: setMoment refused: the moment must be positive (%g given)", moment);
        return;
    }
    _moment = moment;
    _momentDefault = false;
    if (_rotationEnabled && _dynamic) syncRigidBody();
}

// ---------------------------------------------------------------- switches

void PhysicsBody::setDynamic(bool dynamic) {
    // Returning early keeps a repeated call from wiping velocity and forces.
    if (dynamic == _dynamic) return;
    _dynamic = dynamic;
    cpBody* body = getCpBody();
    if (!dynamic) {
        syncRigidBody();  // out of the space, immovable
        cpBodyActivate(body);
        cpBodySetVelocity(body, cpvzero);
        cpBodyActivate(body);
        cpBodySetAngularVelocity(body, 0.0);
        // _dynamic is already false here, so resetForces does not put the counter-gravity force
        // back.
        resetForces();
    } else {
        syncRigidBody();  // mass and moment back, into the space
        if (_world && !_gravityEnabled) {
            // The counter-gravity force of a weightless body, which
            // resetForces cleared while it was static.
            _gravityEnabled = true;
            // setGravityEnable ignores a value that is already set, so the flag is raised first to
            // make this call do its work.
            setGravityEnable(false);
        }
    }
}

// The library applies gravity to the body in any case; switching it off adds an equal force the
// other way. For gravity (0, -98) and mass 2 that is (0, 196), and switching it on again adds (0,
// -196). Without a world, or on a static body, only the flag changes.
void PhysicsBody::setGravityEnable(bool enable) {
    if (enable == _gravityEnabled) return;
    _gravityEnabled = enable;
    if (_world) applyForce(_world->getGravity() * (enable ? _mass : -_mass));
}

void PhysicsBody::setRotationEnable(bool enable) {
    if (enable == _rotationEnabled) return;
    _rotationEnabled = enable;
    syncRigidBody();
}

// The flag changes at once, but entering or leaving the world is queued, so the body may still be
// in the world when this returns.
void PhysicsBody::setEnable(bool enable) {
    if (enable == _enabled) return;
    _enabled = enable;
    if (_world) {
        if (enable) {
            _world->queueBodyAddition(this);
        } else {
            _world->queueBodyRemoval(this);
        }
    }
}

void PhysicsBody::setResting(bool rest) const {
    cpBody* body = getCpBody();
    const bool sleeping = cpBodyIsSleeping(body);
    if (rest && !sleeping) {
        // The library can put to sleep only a moving body in a space, between steps.
        if (!_world || !_inSpace || cpBodyGetType(body) != CP_BODY_TYPE_DYNAMIC || _world->isLocked()) {
            log("PhysicsBody: setResting refused: only a dynamic body in a world can rest, outside its step");
            return;
        }
        cpSpace* space = _world->getWorldInfo()->getSpace();
        // The library refuses to put a body to sleep while the space's threshold is infinite. A
        // huge finite value satisfies it and still keeps idle bodies from falling asleep by
        // themselves.
        if (cpSpaceGetSleepTimeThreshold(space) == INFINITY) cpSpaceSetSleepTimeThreshold(space, 1e30);
        cpBodySleep(body);
    } else if (!rest && sleeping) {
        cpBodyActivate(body);
    }
}

bool PhysicsBody::isResting() const { return cpBodyIsSleeping(getCpBody()); }

void PhysicsBody::setLinearDamping(float damping) {
    _linearDamping = damping;
    // Lets update skip the damping work when both values are zero.
    _isDamping = _linearDamping != 0.0f || _angularDamping != 0.0f;
}

void PhysicsBody::setAngularDamping(float damping) {
    _angularDamping = damping;
    _isDamping = _linearDamping != 0.0f || _angularDamping != 0.0f;
}

// ---------------------------------------------------------------- forces and motion

void PhysicsBody::applyForce(const Vec2& force) { applyForce(force, Vec2::ZERO); }

// Adds to the standing force, which acts on each step until resetForces, unlike an impulse. Static
// bodies and infinite masses ignore it.
void PhysicsBody::applyForce(const Vec2& force, const Vec2& offset) {
    if (!_dynamic || _mass == PHYSICS_INFINITY) return;
    if (!isFiniteInput(force, "applyForce") || !isFiniteInput(offset, "applyForce")) return;
    // A sleeping body is not integrated, so it must be woken for the force to act.
    cpBodyActivate(getCpBody());
    _forceX += force.x;
    _forceY += force.y;
    // A force off the centre also turns the body: offset (2, 0) with force (0, 5) adds a torque of
    // 2 * 5 - 0 * 0 = 10.
    _torque += cpvcross(toCp(offset), toCp(force));
}

void PhysicsBody::resetForces() {
    _forceX = _forceY = _torque = 0.0;
    cpBodySetForce(getCpBody(), cpvzero);
    cpBodySetTorque(getCpBody(), 0.0);
    // Clearing the forces also wiped the counter force of a weightless body, so it is put back;
    // otherwise the body would start to fall.
    if (_world && _dynamic && !_gravityEnabled && _mass != PHYSICS_INFINITY) {
        applyForce(-_world->getGravity() * _mass);
    }
}

void PhysicsBody::applyImpulse(const Vec2& impulse) { applyImpulse(impulse, Vec2::ZERO); }

void PhysicsBody::applyImpulse(const Vec2& impulse, const Vec2& offset) {
    if (!isFiniteInput(impulse, "applyImpulse") || !isFiniteInput(offset, "applyImpulse")) return;
    physics::applyImpulse(getCpBody(), impulse, offset);
}

void PhysicsBody::applyTorque(float torque) {
    if (!isFiniteInput(torque, "applyTorque")) return;
    cpBodyActivate(getCpBody());
    // This also discards torque gathered from off-centre forces. The field keeps the new value
    // acting on later steps, where updateVelocity sets it again.
    _torque = torque;  // replaces, as the library's torque setter does
    cpBodySetTorque(getCpBody(), torque);
}

void PhysicsBody::setVelocity(const Vec2& velocity) {
    // setDynamic(false) brought the body to rest, and a static body has to stay that way.
    if (!_dynamic) {
        log("physics warning: your can't set velocity for a static body.");
        return;
    }
    if (!isFiniteInput(velocity, "setVelocity")) return;
    cpBodyActivate(getCpBody());
    cpBodySetVelocity(getCpBody(), toCp(velocity));
}

Vec2 PhysicsBody::getVelocity() { return toVec2(cpBodyGetVelocity(getCpBody())); }

void PhysicsBody::setAngularVelocity(float velocity) {
    if (!_dynamic) {
        log("physics warning: your can't set angular velocity for a static body.");
        return;
    }
    if (!isFiniteInput(velocity, "setAngularVelocity")) return;
    cpBodyActivate(getCpBody());
    cpBodySetAngularVelocity(getCpBody(), velocity);
}

float PhysicsBody::getAngularVelocity() { return static_cast<float>(cpBodyGetAngularVelocity(getCpBody())); }

Vec2 PhysicsBody::getVelocityAtLocalPoint(const Vec2& point) {
    return toVec2(cpBodyGetVelocityAtLocalPoint(getCpBody(), toCp(point)));
}

Vec2 PhysicsBody::getVelocityAtWorldPoint(const Vec2& point) {
    return toVec2(cpBodyGetVelocityAtWorldPoint(getCpBody(), toCp(point)));
}

void PhysicsBody::setVelocityLimit(float limit) {
    // Only NaN is refused. Infinity has to pass, as it is how a limit is lifted.
    if (std::isnan(limit)) {
        log("PhysicsBody: setVelocityLimit refused: the limit is not a number");
        return;
    }
    // Wakes the body so that updateVelocity runs for it and applies the new limit.
    cpBodyActivate(getCpBody());
    _velocityLimit = limit;
}

float PhysicsBody::getVelocityLimit() { return _velocityLimit; }

void PhysicsBody::setAngularVelocityLimit(float limit) {
    if (std::isnan(limit)) {
        log("PhysicsBody: setAngularVelocityLimit refused: the limit is not a number");
        return;
    }
    cpBodyActivate(getCpBody());
    _angularVelocityLimit = limit;
}

float PhysicsBody::getAngularVelocityLimit() { return _angularVelocityLimit; }

Vec2 PhysicsBody::local2World(const Vec2& point) { return toVec2(cpBodyLocalToWorld(getCpBody(), toCp(point))); }

Vec2 PhysicsBody::world2Local(const Vec2& point) { return toVec2(cpBodyWorldToLocal(getCpBody(), toCp(point))); }

// ---------------------------------------------------------------- position and rotation

Vec2 PhysicsBody::getPosition() const { return toVec2(cpBodyGetPosition(getCpBody())) - _positionOffset; }

// The rigid body sits at the given position plus the offset, and getPosition takes the offset off
// again. With offset (3, 0), setting (10, 20) puts the rigid body at (13, 20), while getPosition
// still gives (10, 20).
void PhysicsBody::setPosition(const Vec2& position) {
    if (!isFiniteInput(position, "setPosition")) return;
    cpBodySetPosition(getCpBody(), toCp(position + _positionOffset));
}

float PhysicsBody::getRotation() const {
    return static_cast<float>(cpBodyGetAngle(getCpBody()) * physics::kRadiansToDegrees) - _rotationOffset;
}

// Takes degrees, while the library works in radians. With an offset of 30, setting 60 turns the
// rigid body to 90 degrees, about 1.571 radians, and getRotation gives 60 again.
void PhysicsBody::setRotation(float rotation) {
    if (!isFiniteInput(rotation, "setRotation")) return;
    const float radians = static_cast<float>(static_cast<double>(rotation + _rotationOffset) *
                                             physics::kDegreesToRadians);
    cpBodySetAngle(getCpBody(), radians);
}

void PhysicsBody::setPositionOffset(const Vec2& offset) {
    if (offset.equals(_positionOffset) || !isFiniteInput(offset, "setPositionOffset")) return;
    // Read under the old offset and set again under the new one, so getPosition stays the same and
    // the rigid body moves instead. At position (10, 0), an offset going from (0, 0) to (5, 0)
    // moves it from (10, 0) to (15, 0).
    const Vec2 position = getPosition();
    _positionOffset = offset;
    setPosition(position);
}

void PhysicsBody::setRotationOffset(float rotation) {
    // Changes of half a degree or less are ignored, so 30 to 30.4 does nothing. NaN fails the
    // comparison and returns without a log line, while infinity gets as far as the finite check
    // and is logged.
    if (!(std::fabs(_rotationOffset - rotation) > 0.5f) || !isFiniteInput(rotation, "setRotationOffset")) return;
    const float current = getRotation();
    _rotationOffset = rotation;
    setRotation(current);
}

// Scaling is left to the shapes attached now. One added later keeps its own scale, and the same
// holds for the masks and the group below.
void PhysicsBody::setScale(float scale) {
    for (PhysicsShape* shape : _shapes) shape->setScale(scale);
}

void PhysicsBody::setScale(float scaleX, float scaleY) {
    for (PhysicsShape* shape : _shapes) shape->setScale(scaleX, scaleY);
}

void PhysicsBody::setScaleX(float scaleX) {
    for (PhysicsShape* shape : _shapes) shape->setScaleX(scaleX);
}

void PhysicsBody::setScaleY(float scaleY) {
    for (PhysicsShape* shape : _shapes) shape->setScaleY(scaleY);
}

// ---------------------------------------------------------------- masks and group

void PhysicsBody::setCategoryBitmask(int bitmask) {
    for (PhysicsShape* shape : _shapes) shape->setCategoryBitmask(bitmask);
}

void PhysicsBody::setContactTestBitmask(int bitmask) {
    for (PhysicsShape* shape : _shapes) shape->setContactTestBitmask(bitmask);
}

void PhysicsBody::setCollisionBitmask(int bitmask) {
    for (PhysicsShape* shape : _shapes) shape->setCollisionBitmask(bitmask);
}

void PhysicsBody::setGroup(int group) {
    for (PhysicsShape* shape : _shapes) shape->setGroup(group);
}

// The first shape answers for the whole body, even if shapes were given different masks one by
// one. Without shapes, all bits set is returned.
int PhysicsBody::getCategoryBitmask() const {
    return _shapes.empty() ? static_cast<int>(0xFFFFFFFF) : _shapes.front()->getCategoryBitmask();
}

int PhysicsBody::getContactTestBitmask() const {
    return _shapes.empty() ? 0 : _shapes.front()->getContactTestBitmask();
}

int PhysicsBody::getCollisionBitmask() const {
    return _shapes.empty() ? static_cast<int>(0xFFFFFFFF) : _shapes.front()->getCollisionBitmask();
}

int PhysicsBody::getGroup() const { return _shapes.empty() ? 0 : _shapes.front()->getGroup(); }

void PhysicsBody::removeFromWorld() {
    if (_world) _world->removeBody(this);
}

// ---------------------------------------------------------------- the step

void PhysicsBody::update(float delta) {
    // Without a node nothing below runs, neither the shapes' update nor the damping.
    if (!_node) return;
    for (PhysicsShape* shape : _shapes) shape->update(delta);

    Node* parent = _node->getParent();
    Scene* scene = _world ? &_world->getScene() : nullptr;
    Vec2 position = getPosition();
    // The body's position is in scene coordinates, while a node's is relative to its parent. A
    // direct child of the scene needs no conversion.
    if (parent && scene && parent != scene) {
        position = parent->convertToNodeSpace(scene->convertToWorldSpace(position));
    }
    float rotation = getRotation();
    // The node's own rotation is what remains after its ancestors' turns: a body at 90 degrees
    // under a parent at 30 gives the node 60. The scene's own rotation is not counted.
    for (Node* ancestor = parent; ancestor && ancestor != scene; ancestor = ancestor->getParent()) {
        rotation -= ancestor->getRotation();
    }

    // The flags are up only while the node takes over the body's own values, which marks these
    // changes as coming from the body.
    _positionWriteBack = _rotationWriteBack = true;
    _node->setPosition(position);
    _node->setRotation(rotation);
    _positionWriteBack = _rotationWriteBack = false;

    cpBody* body = getCpBody();
    // Setting a velocity wakes a body in this library, so a sleeping one is left alone; otherwise
    // damping would keep it from resting.
    if (_isDamping && _dynamic && !cpBodyIsSleeping(body)) {
        // The factor is held between 0 and 1. Damping 0.5 with delta 0.1 keeps 95% of the speed;
        // damping 20 would give -1 and reverse the motion, so it becomes 0 and the body stops.
        const double linear = std::min(std::max(static_cast<double>(1.0f - _linearDamping * delta), 0.0), 1.0);
        const double angular = std::min(std::max(static_cast<double>(1.0f - _angularDamping * delta), 0.0), 1.0);
        cpVect velocity = cpBodyGetVelocity(body);
        cpBodySetVelocity(body, cpv(velocity.x * linear, velocity.y * linear));
        cpBodySetAngularVelocity(body, cpBodyGetAngularVelocity(body) * angular);
    }
}

void PhysicsBody::setNode(Node* node) { _node = node; }

}  // namespace ge
