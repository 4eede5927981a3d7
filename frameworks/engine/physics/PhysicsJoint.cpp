/*
 * Builds the joints between two rigid bodies and passes their settings to Chipmunk constraints.
 * Each kind's construct runs through constructWith, which creates the object, lets init tie it to
 * both bodies, then has createConstraints make the library constraints and store them in _info; a
 * failure on the way deletes the half-built joint and gives null. The getters and setters
 * afterwards work on the stored constraint and keep no copy of its values. Nothing here puts a
 * constraint into a space: that is left to the world, which also takes over enabling, removal and
 * deletion once the joint belongs to it.
 */
#include "physics/PhysicsJoint.h"

#include <cmath>
#include <new>
#include <utility>

#include "core/Log.h"
#include "core/ScriptEngine.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsInfo.h"
#include "physics/PhysicsWorld.h"
#include "scene/Node.h"

namespace ge {

using physics::toCp;
using physics::toVec2;

namespace {

// Points must be finite in both coordinates, while single values are only tested for NaN, so an
// infinite one passes: a rotary limit from 0 to infinity is accepted and bounds one side only.
bool finiteArguments(std::initializer_list<Vec2> points, std::initializer_list<float> values = {}) {
    for (const Vec2& point : points) {
        if (!physics::isFinite(point)) return false;
    }
    for (float value : values) {
        if (std::isnan(value)) return false;
    }
    return true;
}

// Returns false so that a createConstraints can log and fail in one return statement, which makes
// constructWith discard the joint.
bool refuse(const char* kind) {
    log("%s: refused: an argument is not a finite number", kind);
    return false;
}

}  // namespace

// ---------------------------------------------------------------- common

PhysicsJoint::~PhysicsJoint() {
    // The destructor is pure virtual in the class but still needs this body, as every derived
    // destructor calls it. It does not take the joint out of its bodies or its world; whoever
    // deletes a joint must do that first, as discard does for the bodies.
    ScriptEngineManager::uncountedObjectEnded(this);
    _collisionEnable = true;
    delete _info;
}

// The order matters: createConstraints reads _bodyA, _bodyB and _info, which are set by init. T's
// createConstraints is called on the concrete type, so each kind can take its own arguments
// without a virtual method. The caller gets either a complete joint with at least one constraint
// or null.
template <typename T, typename... Args>
T* PhysicsJoint::constructWith(PhysicsBody* a, PhysicsBody* b, Args&&... args) {
    T* joint = new (std::nothrow) T();
    if (!joint) return nullptr;
    if (!joint->init(a, b) || !joint->createConstraints(std::forward<Args>(args)...)) {
        discard(joint);
        return nullptr;
    }
    return joint;
}

// The checks and the allocation come before either body is touched, so a refused joint is recorded
// in neither body and its body pointers stay null, which discard relies on.
bool PhysicsJoint::init(PhysicsBody* a, PhysicsBody* b) {
    if (!a || !b) {
        log("PhysicsJoint: a joint needs two bodies");
        return false;
    }
    if (a == b) {
        log("PhysicsJoint: a joint cannot connect a body with itself");
        return false;
    }
    _info = new (std::nothrow) PhysicsJointInfo(this);
    if (!_info) return false;
    _bodyA = a;
    a->_joints.push_back(this);
    _bodyB = b;
    b->_joints.push_back(this);
    return true;
}

// Copes with a joint at any stage of construction: the body pointers are null if init failed, and
// _info holds whatever constraints were made before the failure. The bodies drop their entries
// before the delete, otherwise their joint lists would keep a dangling pointer.
void PhysicsJoint::discard(PhysicsJoint* joint) {
    if (joint->_bodyA) joint->_bodyA->eraseJoint(joint);
    if (joint->_bodyB) joint->_bodyB->eraseJoint(joint);
    delete joint;
}

// A sleeping body is left out of the library's step, so a new constraint value acts only once the
// bodies are awake. Both bodies must be set, which holds for every joint that construct returns.
void PhysicsJoint::wakeBodies() const {
    cpBodyActivate(_bodyA->getCpBody());
    cpBodyActivate(_bodyB->getCpBody());
}

void PhysicsJoint::setEnable(bool enable) {
    // Asking for the present state does nothing, so the same change is not queued twice in a row.
    if (enable == _enabled) return;
    _enabled = enable;
    // Without a world only the flag is kept; there is no space to enter or leave.
    if (!_world) return;
    if (enable) {
        _world->queueJointAddition(this);
    } else {
        _world->queueJointRemoval(this);
    }
}

// Uses the same world call as destroy, with false so that the joint survives. Without a world it
// does nothing.
void PhysicsJoint::removeFormWorld() {
    if (_world) _world->removeJoint(this, false);
}

// Null is accepted. A joint in a world is handed to that world for deletion, and the method
// returns at once because the joint may no longer exist after the call. One without a world is
// deleted here directly.
void PhysicsJoint::destroy(PhysicsJoint* joint) {
    if (!joint) return;
    if (joint->_world) {
        joint->_world->removeJoint(joint, true);
        return;
    }
    discard(joint);
}

void PhysicsJoint::setMaxForce(float force) {
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with negative values. Zero and infinity pass.
    if (!(force >= 0.0f)) {
        log("PhysicsJoint: setMaxForce refused: the force must not be negative (%g given)", force);
        return;
    }
    // The limit goes to each constraint separately, not shared out: with 500 on a fixed joint, the
    // pivot may use a force of up to 500 and the gear a torque of up to 500.
    for (cpConstraint* constraint : _info->getConstraints()) cpConstraintSetMaxForce(constraint, force);
}

// The first constraint can speak for all, since setMaxForce gives them the same value and the
// library starts each one without a limit.
float PhysicsJoint::getMaxForce() const {
    return static_cast<float>(cpConstraintGetMaxForce(_info->getConstraints().front()));
}

// The first constraint of a joint, and a setter that wakes both bodies first.
#define GE_JOINT_CONSTRAINT _info->getConstraints().front()
// The do/while wrapper makes the two calls one statement, so the macro stays whole under an if
// without braces. The front() used in the calls needs a non-empty list, which a successful
// createConstraints guarantees.
#define GE_JOINT_SET(call) \
    do {                   \
        wakeBodies();      \
        call;              \
    } while (0)

// ---------------------------------------------------------------- kinds

PhysicsJointFixed* PhysicsJointFixed::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr) {
    return constructWith<PhysicsJointFixed>(a, b, anchr);
}

// Brings both nodes to the anchor, then locks the bodies with two constraints: the pivot holds the
// shared point and the gear holds the angle. If the gear cannot be made, the pivot already stored
// in _info is freed with the joint, but the nodes stay where they were moved.
bool PhysicsJointFixed::createConstraints(const Vec2& anchr) {
    if (!finiteArguments({anchr})) return refuse("PhysicsJointFixed");
    if (!_bodyA->getNode() || !_bodyB->getNode()) {
        log("PhysicsJointFixed: both bodies must be attached to nodes");
        return false;
    }
    _bodyA->getNode()->setPosition(anchr);
    _bodyB->getNode()->setPosition(anchr);
    // The library turns this world point into an anchor on each body from the bodies' transforms
    // at the time of the call, so the placement of the nodes has to come first.
    cpConstraint* pivot = cpPivotJointNew(_bodyA->getCpBody(), _bodyB->getCpBody(), toCp(anchr));
    if (!pivot) return false;
    _info->add(pivot);
    // Phase 0 and ratio 1 ask for equal angles: if A stands at 0 and B at 0.5 radians, the gear
    // turns them towards each other until the difference is 0.
    cpConstraint* gear = cpGearJointNew(_bodyA->getCpBody(), _bodyB->getCpBody(), 0.0, 1.0);
    if (!gear) return false;
    _info->add(gear);
    // Both bodies now sit on the same point, where their shapes would usually overlap and
    // collision would push against the pivot.
    setCollisionEnable(false);
    return true;
}

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr) {
    return constructWith<PhysicsJointPin>(a, b, anchr);
}

// The anchor is a world point, unlike the body-local anchors of the limit, distance and spring
// kinds. The bodies may still turn freely around it. The library's own pin joint is something else
// and serves PhysicsJointDistance.
bool PhysicsJointPin::createConstraints(const Vec2& anchr) {
    if (!finiteArguments({anchr})) return refuse("PhysicsJointPin");
    cpConstraint* pivot = cpPivotJointNew(_bodyA->getCpBody(), _bodyB->getCpBody(), toCp(anchr));
    if (!pivot) return false;
    _info->add(pivot);
    return true;
}

PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                const Vec2& anchr2, float min, float max) {
    return constructWith<PhysicsJointLimit>(a, b, anchr1, anchr2, min, max);
}

PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                const Vec2& anchr2) {
    // The bodies are needed below to measure the distance, so a null one goes straight to
    // constructWith, whose init logs it and makes the result null; the zeros are never used.
    if (!a || !b) return constructWith<PhysicsJointLimit>(a, b, anchr1, anchr2, 0.0f, 0.0f);
    // The anchors' present distance, each anchor taken with its own body.
    const float max = a->local2World(anchr1).distance(b->local2World(anchr2));
    // With anchors 50 apart now, the range is 0 to 50: like a rope, the joint lets them come
    // closer but not move further apart.
    return constructWith<PhysicsJointLimit>(a, b, anchr1, anchr2, 0.0f, max);
}

// The anchors are in each body's own coordinates, and the slide joint acts when the distance
// between them leaves the range from min to max.
bool PhysicsJointLimit::createConstraints(const Vec2& anchr1, const Vec2& anchr2, float min, float max) {
    if (!finiteArguments({anchr1, anchr2}, {min, max})) return refuse("PhysicsJointLimit");
    cpConstraint* slide =
        cpSlideJointNew(_bodyA->getCpBody(), _bodyB->getCpBody(), toCp(anchr1), toCp(anchr2), min, max);
    if (!slide) return false;
    _info->add(slide);
    return true;
}

Vec2 PhysicsJointLimit::getAnchr1() const { return toVec2(cpSlideJointGetAnchorA(GE_JOINT_CONSTRAINT)); }
void PhysicsJointLimit::setAnchr1(const Vec2& anchr1) {
    GE_JOINT_SET(cpSlideJointSetAnchorA(GE_JOINT_CONSTRAINT, toCp(anchr1)));
}
Vec2 PhysicsJointLimit::getAnchr2() const { return toVec2(cpSlideJointGetAnchorB(GE_JOINT_CONSTRAINT)); }
void PhysicsJointLimit::setAnchr2(const Vec2& anchr2) {
    GE_JOINT_SET(cpSlideJointSetAnchorB(GE_JOINT_CONSTRAINT, toCp(anchr2)));
}
float PhysicsJointLimit::getMin() const { return static_cast<float>(cpSlideJointGetMin(GE_JOINT_CONSTRAINT)); }
void PhysicsJointLimit::setMin(float min) { GE_JOINT_SET(cpSlideJointSetMin(GE_JOINT_CONSTRAINT, min)); }
float PhysicsJointLimit::getMax() const { return static_cast<float>(cpSlideJointGetMax(GE_JOINT_CONSTRAINT)); }
void PhysicsJointLimit::setMax(float max) { GE_JOINT_SET(cpSlideJointSetMax(GE_JOINT_CONSTRAINT, max)); }

PhysicsJointDistance* PhysicsJointDistance::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                      const Vec2& anchr2) {
    return constructWith<PhysicsJointDistance>(a, b, anchr1, anchr2);
}

// No length is passed because the library measures it: anchors 120 apart at this moment are held
// 120 apart, as a rigid rod would.
bool PhysicsJointDistance::createConstraints(const Vec2& anchr1, const Vec2& anchr2) {
    if (!finiteArguments({anchr1, anchr2})) return refuse("PhysicsJointDistance");
    cpConstraint* pin = cpPinJointNew(_bodyA->getCpBody(), _bodyB->getCpBody(), toCp(anchr1), toCp(anchr2));
    if (!pin) return false;
    _info->add(pin);
    return true;
}

// This is the length the joint aims for, not the distance measured between the anchors at present.
float PhysicsJointDistance::getDistance() const { return static_cast<float>(cpPinJointGetDist(GE_JOINT_CONSTRAINT)); }
void PhysicsJointDistance::setDistance(float distance) {
    GE_JOINT_SET(cpPinJointSetDist(GE_JOINT_CONSTRAINT, distance));
}

PhysicsJointSpring* PhysicsJointSpring::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                  const Vec2& anchr2, float stiffness, float damping) {
    return constructWith<PhysicsJointSpring>(a, b, anchr1, anchr2, stiffness, damping);
}

bool PhysicsJointSpring::createConstraints(const Vec2& anchr1, const Vec2& anchr2, float stiffness, float damping) {
    if (!finiteArguments({anchr1, anchr2}, {stiffness, damping})) return refuse("PhysicsJointSpring");
    // The rest length is the anchors' present distance, each anchor taken with its own body.
    const float restLength = _bodyA->local2World(anchr1).distance(_bodyB->local2World(anchr2));
    cpConstraint* spring = cpDampedSpringNew(_bodyA->getCpBody(), _bodyB->getCpBody(), toCp(anchr1), toCp(anchr2),
                                             restLength, stiffness, damping);
    if (!spring) return false;
    _info->add(spring);
    return true;
}

Vec2 PhysicsJointSpring::getAnchr1() const { return toVec2(cpDampedSpringGetAnchorA(GE_JOINT_CONSTRAINT)); }
void PhysicsJointSpring::setAnchr1(const Vec2& anchr1) {
    GE_JOINT_SET(cpDampedSpringSetAnchorA(GE_JOINT_CONSTRAINT, toCp(anchr1)));
}
Vec2 PhysicsJointSpring::getAnchr2() const { return toVec2(cpDampedSpringGetAnchorB(GE_JOINT_CONSTRAINT)); }
void PhysicsJointSpring::setAnchr2(const Vec2& anchr2) {
    GE_JOINT_SET(cpDampedSpringSetAnchorB(GE_JOINT_CONSTRAINT, toCp(anchr2)));
}
float PhysicsJointSpring::getRestLength() const {
    return static_cast<float>(cpDampedSpringGetRestLength(GE_JOINT_CONSTRAINT));
}
void PhysicsJointSpring::setRestLength(float restLength) {
    GE_JOINT_SET(cpDampedSpringSetRestLength(GE_JOINT_CONSTRAINT, restLength));
}
float PhysicsJointSpring::getStiffness() const {
    return static_cast<float>(cpDampedSpringGetStiffness(GE_JOINT_CONSTRAINT));
}
void PhysicsJointSpring::setStiffness(float stiffness) {
    GE_JOINT_SET(cpDampedSpringSetStiffness(GE_JOINT_CONSTRAINT, stiffness));
}
float PhysicsJointSpring::getDamping() const { return static_cast<float>(cpDampedSpringGetDamping(GE_JOINT_CONSTRAINT)); }
void PhysicsJointSpring::setDamping(float damping) {
    GE_JOINT_SET(cpDampedSpringSetDamping(GE_JOINT_CONSTRAINT, damping));
}

PhysicsJointGroove* PhysicsJointGroove::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA,
                                                  const Vec2& grooveB, const Vec2& anchr2) {
    return constructWith<PhysicsJointGroove>(a, b, grooveA, grooveB, anchr2);
}

// The groove's two ends are in body A's coordinates and anchr2 in body B's. B's anchor can slide
// along the segment but not leave it: a groove from (0, 0) to (100, 0) gives it 100 units of
// travel, which turn with A.
bool PhysicsJointGroove::createConstraints(const Vec2& grooveA, const Vec2& grooveB, const Vec2& anchr2) {
    if (!finiteArguments({grooveA, grooveB, anchr2})) return refuse("PhysicsJointGroove");
    cpConstraint* groove =
        cpGrooveJointNew(_bodyA->getCpBody(), _bodyB->getCpBody(), toCp(grooveA), toCp(grooveB), toCp(anchr2));
    if (!groove) return false;
    _info->add(groove);
    return true;
}

Vec2 PhysicsJointGroove::getGrooveA() const { return toVec2(cpGrooveJointGetGrooveA(GE_JOINT_CONSTRAINT)); }
void PhysicsJointGroove::setGrooveA(const Vec2& grooveA) {
    GE_JOINT_SET(cpGrooveJointSetGrooveA(GE_JOINT_CONSTRAINT, toCp(grooveA)));
}
Vec2 PhysicsJointGroove::getGrooveB() const { return toVec2(cpGrooveJointGetGrooveB(GE_JOINT_CONSTRAINT)); }
void PhysicsJointGroove::setGrooveB(const Vec2& grooveB) {
    GE_JOINT_SET(cpGrooveJointSetGrooveB(GE_JOINT_CONSTRAINT, toCp(grooveB)));
}
Vec2 PhysicsJointGroove::getAnchr2() const { return toVec2(cpGrooveJointGetAnchorB(GE_JOINT_CONSTRAINT)); }
void PhysicsJointGroove::setAnchr2(const Vec2& anchr2) {
    GE_JOINT_SET(cpGrooveJointSetAnchorB(GE_JOINT_CONSTRAINT, toCp(anchr2)));
}

PhysicsJointRotarySpring* PhysicsJointRotarySpring::construct(PhysicsBody* a, PhysicsBody* b, float stiffness,
                                                              float damping) {
    return constructWith<PhysicsJointRotarySpring>(a, b, stiffness, damping);
}

bool PhysicsJointRotarySpring::createConstraints(float stiffness, float damping) {
    if (!finiteArguments({}, {stiffness, damping})) return refuse("PhysicsJointRotarySpring");
    // The present angle between the bodies, in the library's radians.
    const double restAngle =
        static_cast<double>(_bodyB->getRotation() - _bodyA->getRotation()) * physics::kDegreesToRadians;
    cpConstraint* spring =
        cpDampedRotarySpringNew(_bodyA->getCpBody(), _bodyB->getCpBody(), restAngle, stiffness, damping);
    if (!spring) return false;
    _info->add(spring);
    return true;
}

// The angle is in the library's radians, counter-clockwise, and is not converted to the engine's
// degrees here or in the setter.
float PhysicsJointRotarySpring::getRestAngle() const {
    return static_cast<float>(cpDampedRotarySpringGetRestAngle(GE_JOINT_CONSTRAINT));
}
void PhysicsJointRotarySpring::setRestAngle(float restAngle) {
    GE_JOINT_SET(cpDampedRotarySpringSetRestAngle(GE_JOINT_CONSTRAINT, restAngle));
}
float PhysicsJointRotarySpring::getStiffness() const {
    return static_cast<float>(cpDampedRotarySpringGetStiffness(GE_JOINT_CONSTRAINT));
}
void PhysicsJointRotarySpring::setStiffness(float stiffness) {
    GE_JOINT_SET(cpDampedRotarySpringSetStiffness(GE_JOINT_CONSTRAINT, stiffness));
}
float PhysicsJointRotarySpring::getDamping() const {
    return static_cast<float>(cpDampedRotarySpringGetDamping(GE_JOINT_CONSTRAINT));
}
void PhysicsJointRotarySpring::setDamping(float damping) {
    GE_JOINT_SET(cpDampedRotarySpringSetDamping(GE_JOINT_CONSTRAINT, damping));
}

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b, float min, float max) {
    return constructWith<PhysicsJointRotaryLimit>(a, b, min, max);
}

// A range of 0 to 0 leaves no play, so the two bodies are held at equal angles.
PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b) {
    return construct(a, b, 0.0f, 0.0f);
}

// The limits apply to B's angle minus A's, in radians and counter-clockwise, with no conversion
// from degrees: -0.5 to 0.5 lets B turn about 28.6 degrees either way from A.
bool PhysicsJointRotaryLimit::createConstraints(float min, float max) {
    if (!finiteArguments({}, {min, max})) return refuse("PhysicsJointRotaryLimit");
    cpConstraint* limit = cpRotaryLimitJointNew(_bodyA->getCpBody(), _bodyB->getCpBody(), min, max);
    if (!limit) return false;
    _info->add(limit);
    return true;
}

float PhysicsJointRotaryLimit::getMin() const {
    return static_cast<float>(cpRotaryLimitJointGetMin(GE_JOINT_CONSTRAINT));
}
void PhysicsJointRotaryLimit::setMin(float min) { GE_JOINT_SET(cpRotaryLimitJointSetMin(GE_JOINT_CONSTRAINT, min)); }
float PhysicsJointRotaryLimit::getMax() const {
    return static_cast<float>(cpRotaryLimitJointGetMax(GE_JOINT_CONSTRAINT));
}
void PhysicsJointRotaryLimit::setMax(float max) { GE_JOINT_SET(cpRotaryLimitJointSetMax(GE_JOINT_CONSTRAINT, max)); }

PhysicsJointRatchet* PhysicsJointRatchet::construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet) {
    return constructWith<PhysicsJointRatchet>(a, b, phase, ratchet);
}

// The ratchet value is the angle between two clicks in radians, its sign picks the direction that
// turns freely, and phase shifts where the clicks lie. Turning back is stopped at the last click
// passed.
bool PhysicsJointRatchet::createConstraints(float phase, float ratchet) {
    if (!finiteArguments({}, {phase, ratchet})) return refuse("PhysicsJointRatchet");
    cpConstraint* joint = cpRatchetJointNew(_bodyA->getCpBody(), _bodyB->getCpBody(), phase, ratchet);
    if (!joint) return false;
    _info->add(joint);
    return true;
}

// The library moves this value on as the joint clicks during steps. With phase 0 and ratchet 0.5,
// a relative angle of 1.2 puts it at 1.0, the last click passed.
float PhysicsJointRatchet::getAngle() const { return static_cast<float>(cpRatchetJointGetAngle(GE_JOINT_CONSTRAINT)); }
void PhysicsJointRatchet::setAngle(float angle) { GE_JOINT_SET(cpRatchetJointSetAngle(GE_JOINT_CONSTRAINT, angle)); }
float PhysicsJointRatchet::getPhase() const { return static_cast<float>(cpRatchetJointGetPhase(GE_JOINT_CONSTRAINT)); }
void PhysicsJointRatchet::setPhase(float phase) { GE_JOINT_SET(cpRatchetJointSetPhase(GE_JOINT_CONSTRAINT, phase)); }
float PhysicsJointRatchet::getRatchet() const {
    return static_cast<float>(cpRatchetJointGetRatchet(GE_JOINT_CONSTRAINT));
}
void PhysicsJointRatchet::setRatchet(float ratchet) {
    GE_JOINT_SET(cpRatchetJointSetRatchet(GE_JOINT_CONSTRAINT, ratchet));
}

PhysicsJointGear* PhysicsJointGear::construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio) {
    return constructWith<PhysicsJointGear>(a, b, phase, ratio);
}

// The gear keeps B's angle times ratio, minus A's angle, equal to phase, in radians. With phase 0
// and ratio 2, A at 1.0 puts B at 0.5, so B turns half as far as A.
bool PhysicsJointGear::createConstraints(float phase, float ratio) {
    if (!finiteArguments({}, {phase, ratio})) return refuse("PhysicsJointGear");
    cpConstraint* gear = cpGearJointNew(_bodyA->getCpBody(), _bodyB->getCpBody(), phase, ratio);
    if (!gear) return false;
    _info->add(gear);
    return true;
}

float PhysicsJointGear::getPhase() const { return static_cast<float>(cpGearJointGetPhase(GE_JOINT_CONSTRAINT)); }
void PhysicsJointGear::setPhase(float phase) { GE_JOINT_SET(cpGearJointSetPhase(GE_JOINT_CONSTRAINT, phase)); }
float PhysicsJointGear::getRatio() const { return static_cast<float>(cpGearJointGetRatio(GE_JOINT_CONSTRAINT)); }
void PhysicsJointGear::setRatio(float ratio) { GE_JOINT_SET(cpGearJointSetRatio(GE_JOINT_CONSTRAINT, ratio)); }

PhysicsJointMotor* PhysicsJointMotor::construct(PhysicsBody* a, PhysicsBody* b, float rate) {
    return constructWith<PhysicsJointMotor>(a, b, rate);
}

// The rate is A's angular velocity relative to B, in radians per second: a rate of 2 drives A
// counter-clockwise 2 faster than B. The motor's torque has no bound until setMaxForce gives it
// one.
bool PhysicsJointMotor::createConstraints(float rate) {
    if (!finiteArguments({}, {rate})) return refuse("PhysicsJointMotor");
    cpConstraint* motor = cpSimpleMotorNew(_bodyA->getCpBody(), _bodyB->getCpBody(), rate);
    if (!motor) return false;
    _info->add(motor);
    return true;
}

float PhysicsJointMotor::getRate() const { return static_cast<float>(cpSimpleMotorGetRate(GE_JOINT_CONSTRAINT)); }
void PhysicsJointMotor::setRate(float rate) { GE_JOINT_SET(cpSimpleMotorSetRate(GE_JOINT_CONSTRAINT, rate)); }

#undef GE_JOINT_SET
#undef GE_JOINT_CONSTRAINT

}  // namespace ge
