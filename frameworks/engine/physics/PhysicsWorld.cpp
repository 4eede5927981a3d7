/*
 * Drives a Chipmunk space for one scene. Membership in the world (_bodies, _joints, each object's
 * _world) changes at once, while the matching change to the space is applied directly or, when the
 * space is locked, parked in a pending list. update() ties the parts together: it flushes those
 * lists, steps the space, lets the bodies take over the results and then draws. During a step the
 * library calls the free collision functions, which carry one PhysicsContact per touching pair
 * from begin to separate and pass it to the world's onCollision methods. Queries go straight to
 * the space and map library shapes back to engine shapes.
 */
#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/Log.h"
#include "core/ScriptEngine.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsInfo.h"
#include "physics/PhysicsJoint.h"
#include "scene/DrawNode.h"
#include "scene/EventDispatcher.h"
#include "scene/Scene.h"

namespace ge {

using physics::toCp;
using physics::toVec2;

namespace {

// Maps a library shape back to its engine shape through PhysicsShapeInfo; null when the shape has
// no info registered, which the query callbacks treat as a shape to skip.
PhysicsShape* engineShape(const cpShape* shape) {
    PhysicsShapeInfo* info = PhysicsShapeInfo::find(shape);
    return info ? info->getShape() : nullptr;
}

// The library's collision callbacks; the handler's data is the world.
cpBool collisionBegin(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
    CP_ARBITER_GET_SHAPES(arbiter, a, b);
    // The contact made here lives as long as the pair touches. It is stored as the arbiter's user
    // data, so the later callbacks for the same pair find the same object and the notification
    // flag set in begin holds until separate. If none can be made, the pair collides without any
    // events.
    PhysicsContact* contact = PhysicsContact::construct(engineShape(a), engineShape(b));
    if (!contact) return cpTrue;
    cpArbiterSetUserData(arbiter, contact);
    contact->setArbiter(arbiter);
    return static_cast<PhysicsWorld*>(data)->onCollisionBegin(*contact);
}

cpBool collisionPreSolve(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
    auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arbiter));
    if (!contact) return cpTrue;
    return static_cast<PhysicsWorld*>(data)->onCollisionPreSolve(*contact);
}

void collisionPostSolve(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
    auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arbiter));
    if (contact) static_cast<PhysicsWorld*>(data)->onCollisionPostSolve(*contact);
}

void collisionSeparate(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
    auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arbiter));
    if (!contact) return;
    static_cast<PhysicsWorld*>(data)->onCollisionSeparate(*contact);
    // The listeners have had their last event, so the pointer is cleared before the reference is
    // dropped; the arbiter is not left pointing at a contact that release() may free.
    cpArbiterSetUserData(arbiter, nullptr);
    contact->release();
}

// Removes at most one entry and tells whether there was one. The queue functions use the result to
// see that an opposite request was still waiting and has now been cancelled.
template <typename T>
bool eraseFirst(std::vector<T>& list, T value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// Searches from the back because new entries are appended there, so a recently queued joint is
// found first.
template <typename T>
bool containsFromEnd(const std::vector<T>& list, T value) {
    return std::find(list.rbegin(), list.rend(), value) != list.rend();
}

void eraseJointFromBody(PhysicsBody* body, PhysicsJoint* joint) {
    if (body) body->eraseJoint(joint);
}

}  // namespace

// ---------------------------------------------------------------- creation

PhysicsWorld* PhysicsWorld::construct(Scene* scene) {
    auto* world = new (std::nothrow) PhysicsWorld();
    // A failed init() leaves a half-built world, possibly with a null _info, so the destructor it
    // runs through must cope with that; isLocked() tests _info for this reason.
    if (world && !world->init(scene)) {
        delete world;
        return nullptr;
    }
    return world;
}

bool PhysicsWorld::init(Scene* scene) {
    if (!scene) return false;
    _info = new (std::nothrow) PhysicsWorldInfo();
    if (!_info || !_info->getSpace()) return false;
    _scene = scene;
    _info->setGravity(_gravity);
    // The default handler serves collision pairs that have no handler of their own. Its userData
    // is what the callbacks cast back to PhysicsWorld, so it must be this world.
    cpCollisionHandler* handler = cpSpaceAddDefaultCollisionHandler(_info->getSpace());
    handler->beginFunc = collisionBegin;
    handler->preSolveFunc = collisionPreSolve;
    handler->postSolveFunc = collisionPostSolve;
    handler->separateFunc = collisionSeparate;
    handler->userData = this;
    return true;
}

PhysicsWorld::~PhysicsWorld() {
    // Not reference counted: a script's value of the world (or of its
    // drawer) is emptied as its scene ends it.
    ScriptEngineManager::uncountedObjectEnded(this);
    _tearingDown = true;  // contacts still end, but nobody is told any more
    // The order matters. Joints go first, while the bodies whose lists they are erased from still
    // exist; then the bodies leave. The flushes apply removals queued earlier and delete joints
    // marked for it, which needs _info, so _info is deleted after them.
    removeAllJoints(true);
    removeAllBodies();
    flushPendingJoints();
    flushPendingBodies();
    delete _info;
    _info = nullptr;
    delete _debugDraw;
    _debugDraw = nullptr;
}

bool PhysicsWorld::isLocked() const { return _info && _info->isLocked(); }

// ---------------------------------------------------------------- settings

void PhysicsWorld::setGravity(const Vec2& gravity) {
    if (!physics::isFinite(gravity)) {
        log("PhysicsWorld: setGravity refused: (%g, %g) is not finite", gravity.x, gravity.y);
        return;
    }
    for (PhysicsBody* body : _bodies) {
        // Bodies with gravity disabled are held up by a counterforce, which has to follow the new
        // gravity. For mass 2 and a change from (0, -98) to (0, -50), the force added is (0, -48)
        // * 2 = (0, -96): the counterforce of 196 shrinks to 100, which is 50 * 2. _gravity must
        // still hold the old value here.
        if (!body->isGravityEnabled()) body->applyForce((_gravity - gravity) * body->getMass());
    }
    _gravity = gravity;
    _info->setGravity(gravity);
}

// Scales the time of automatic steps in update(); 0 is accepted and gives steps of length 0. Steps
// made through step() ignore it.
void PhysicsWorld::setSpeed(float speed) {
    if (!std::isfinite(speed) || speed < 0.0f) {
        log("PhysicsWorld: setSpeed refused: %g is not a finite speed of 0 or more", speed);
        return;
    }
    _speed = speed;
}

// The number of automatic updates gathered into one step. With a rate of 3 and frames of 0.01 s,
// two updates only collect time and the third simulates 0.03 s. Rates below 1 are ignored and the
// old one stays.
void PhysicsWorld::setUpdateRate(int rate) {
    if (rate >= 1) _updateRate = rate;
}

void PhysicsWorld::setSubsteps(int steps) {
    if (steps < 1) return;
    if (steps > kMaxSubsteps) {
        log("PhysicsWorld: setSubsteps(%d) capped at %d", steps, kMaxSubsteps);
        steps = kMaxSubsteps;
    }
    _substeps = steps;
    // Splitting a step finer and gathering several frames into one pull in opposite directions, so
    // asking for more than one sub-step puts the update rate back to 1.
    if (steps > 1) _updateRate = 1;
}

// Manual stepping is refused while auto step is on, so that the scene and the caller don't both
// advance the same space. The delta goes to stepSpace() without speed, sub-steps or gathered time.
void PhysicsWorld::step(float delta) {
    if (_autoStep) {
        log("Physics Warning: You need to close auto step( setAutoStep(false) ) first");
        return;
    }
    if (!std::isfinite(delta) || delta < 0.0f) {
        log("PhysicsWorld: step refused: %g is not a finite time of 0 or more", delta);
        return;
    }
    update(delta, true);
}

void PhysicsWorld::setDebugDrawMask(int mask) {
    if (mask == DEBUGDRAW_NONE) {
        // Deleting the drawer also takes its node out of the scene, and pointers obtained from
        // getDebugDraw() end here. A later mask other than none gets a new drawer at the next
        // update.
        delete _debugDraw;
        _debugDraw = nullptr;
    }
    _debugDrawMask = mask;
}

// ---------------------------------------------------------------- bodies

void PhysicsWorld::addBody(PhysicsBody* body) {
    if (!body || body->getWorld() == this) return;
    // A body belongs to one world at a time, so it leaves its former one before it is listed here.
    if (body->getWorld()) body->removeFromWorld();
    _bodies.pushBack(body);
    body->_world = this;
    queueBodyAddition(body);
}

// Takes the body out together with the joints attached to it, which are deleted: a joint can't
// outlive one of its two bodies.
void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (!body || body->getWorld() != this) {
        log("Physics Warnning: this body doesn't belong to this world");
        return;
    }
    // A copy, so the loop keeps valid iterators even if the body's own list changes while joints
    // are taken apart.
    std::vector<PhysicsJoint*> joints = body->_joints;
    for (PhysicsJoint* joint : joints) {
        removeJoint(joint, false);
        PhysicsBody* other = joint->_bodyA == body ? joint->_bodyB : joint->_bodyA;
        eraseJointFromBody(other, joint);
        // Looks in the pending list instead of asking isLocked(), because a joint may have been
        // queued for removal earlier, when it lost its _world. As long as the list holds the raw
        // pointer the joint must stay alive; flushPendingJoints() deletes it by the mark.
        if (containsFromEnd(_pendingJointRemovals, joint)) {
            joint->_destoryMark = true;
        } else {
            if (joint->_world) joint->_world->forgetJoint(joint);  // a joint added to another world
            delete joint;
        }
    }
    body->_joints.clear();
    queueBodyRemoval(body);
    body->_world = nullptr;
    _bodies.eraseObject(body);  // last: may free the body
}

// Removes the first body with this tag and leaves others sharing it in place; an unknown tag does
// nothing.
void PhysicsWorld::removeBody(int tag) {
    if (PhysicsBody* body = getBody(tag)) removeBody(body);
}

// Leaves the joints alone, unlike removeBody(); the destructor removes them beforehand.
void PhysicsWorld::removeAllBodies() {
    for (PhysicsBody* body : _bodies) {
        queueBodyRemoval(body);
        body->_world = nullptr;
    }
    _bodies.clear();
}

PhysicsBody* PhysicsWorld::getBody(int tag) const {
    for (PhysicsBody* body : _bodies) {
        if (body->getTag() == tag) return body;
    }
    return nullptr;
}

void PhysicsWorld::addShape(PhysicsShape* shape) {
    if (shape) _info->addShape(shape->getShapeInfo());
}

void PhysicsWorld::removeShape(PhysicsShape* shape) {
    if (shape) _info->removeShape(shape->getShapeInfo());
}

// Opposite requests cancel out. If a contact listener removes a body during a step and adds it
// again, the first call puts it on the removal list and this one takes it off, so the space sees
// no change. A body is therefore on at most one of the two pending lists.
void PhysicsWorld::queueBodyAddition(PhysicsBody* body) {
    if (_pendingBodyRemovals.contains(body)) {
        _pendingBodyRemovals.eraseObject(body);  // still in the space
        return;
    }
    if (isLocked()) {
        if (!_pendingBodyAdditions.contains(body)) _pendingBodyAdditions.pushBack(body);
        _pendingDirty = true;
    } else {
        attachBodyToSpace(body);
    }
}

void PhysicsWorld::queueBodyRemoval(PhysicsBody* body) {
    if (_pendingBodyAdditions.contains(body)) {
        _pendingBodyAdditions.eraseObject(body);  // never entered the space
        return;
    }
    if (isLocked()) {
        if (!_pendingBodyRemovals.contains(body)) _pendingBodyRemovals.pushBack(body);
        _pendingDirty = true;
    } else {
        detachBodyFromSpace(body);
    }
}

void PhysicsWorld::attachBodyToSpace(PhysicsBody* body) {
    // A disabled body stays a member of the world but does not enter the space, and _inSpace keeps
    // a second call from adding shapes and counterforce twice.
    if (!body->isEnabled() || body->_inSpace) return;
    // Cancels the world's gravity for a body that opted out: with gravity (0, -98) and mass 2 the
    // force is (0, 196). detachBodyFromSpace() applies the reverse, (0, -196).
    if (!body->isGravityEnabled()) body->applyForce(-_gravity * body->getMass());
    body->_inSpace = true;
    body->_spaceWorld = this;
    body->syncRigidBody();  // a dynamic rigid body enters the space; a static one stays out
    for (PhysicsShape* shape : body->getShapes()) addShape(shape);
}

void PhysicsWorld::detachBodyFromSpace(PhysicsBody* body) {
    if (!body->_inSpace) return;
    if (!body->isGravityEnabled()) body->applyForce(_gravity * body->getMass());
    for (PhysicsShape* shape : body->getShapes()) removeShape(shape);
    _info->removeBody(body->getCpBody());
    body->_inSpace = false;
    // _spaceWorld tells whose space holds the body and _world whose member it is. They differ
    // while a removal waits: _world is already null, _spaceWorld is cleared here.
    body->_spaceWorld = nullptr;
}

// Both lists are moved into locals before the work, so requests made or cancelled while it runs,
// such as from a separate callback, change the members and not the list being walked. Since no
// body is on both lists, applying additions before removals can't reverse a request.
void PhysicsWorld::flushPendingBodies() {
    if (isLocked()) return;
    Vector<PhysicsBody*> additions = std::move(_pendingBodyAdditions);
    _pendingBodyAdditions.clear();
    for (PhysicsBody* body : additions) attachBodyToSpace(body);
    Vector<PhysicsBody*> removals = std::move(_pendingBodyRemovals);
    _pendingBodyRemovals.clear();
    for (PhysicsBody* body : removals) detachBodyFromSpace(body);
}

// ---------------------------------------------------------------- joints

void PhysicsWorld::addJoint(PhysicsJoint* joint) {
    // From here on the world deletes the joint when it is removed with destroy set, which includes
    // the world's own destruction.
    if (!joint || joint->_world == this) return;  // a second addition would add its constraints twice
    if (joint->_world) joint->removeFormWorld();
    queueJointAddition(joint);
    _joints.push_back(joint);
    joint->_world = this;
    joint->_enabled = true;  // a joint in a world takes part in the simulation
}

// With destroy false the joint leaves the world but stays in its bodies' lists, so a later
// removeBody() on one of them deletes it. A joint of another world, or of none, is left untouched
// even when destroy is asked for.
void PhysicsWorld::removeJoint(PhysicsJoint* joint, bool destroy) {
    if (!joint) return;
    if (joint->_world != this) {
        if (destroy) {
            log("physics warnning: the joint is not in this world, it won't be destoried utill the body it conntect "
                "is destoried");
        }
        return;
    }
    _joints.remove(joint);
    removeJointFromWorld(joint, destroy);
}

void PhysicsWorld::removeAllJoints(bool destroy) {
    // Detaches the list from the member first, so the loop isn't affected by changes to _joints
    // while joints are being deleted.
    std::list<PhysicsJoint*> joints = std::move(_joints);
    _joints.clear();
    for (PhysicsJoint* joint : joints) removeJointFromWorld(joint, destroy);
}

// Doesn't touch _joints, so callers take the joint off that list first. The removal must be queued
// before the delete decision, because deleteJointOrMark() reads the pending list to learn whether
// the space still holds the constraints.
void PhysicsWorld::removeJointFromWorld(PhysicsJoint* joint, bool destroy) {
    queueJointRemoval(joint);
    joint->_world = nullptr;
    if (!destroy) return;
    eraseJointFromBody(joint->_bodyA, joint);
    eraseJointFromBody(joint->_bodyB, joint);
    deleteJointOrMark(joint, _pendingJointRemovals);
}

void PhysicsWorld::deleteJointOrMark(PhysicsJoint* joint, const std::vector<PhysicsJoint*>& pendingRemovals) {
    if (containsFromEnd(pendingRemovals, joint)) {
        joint->_destoryMark = true;  // deleted when its removal is applied
    } else {
        delete joint;
    }
}

// For a joint on its way to deletion: with its pointer erased from the joint list and both pending
// lists, no later flush or drawing pass can follow it.
void PhysicsWorld::forgetJoint(PhysicsJoint* joint) {
    _joints.remove(joint);
    _pendingJointAdditions.erase(std::remove(_pendingJointAdditions.begin(), _pendingJointAdditions.end(), joint),
                                 _pendingJointAdditions.end());
    _pendingJointRemovals.erase(std::remove(_pendingJointRemovals.begin(), _pendingJointRemovals.end(), joint),
                                _pendingJointRemovals.end());
    if (isLocked()) {
        log("PhysicsWorld: a joint was deleted while the world steps; its constraints leave the space late");
    } else {
        detachJointFromSpace(joint);
    }
    joint->_world = nullptr;
}

// Works like queueBodyAddition(): an addition cancels a waiting removal, so a joint is on at most
// one of the two pending lists.
void PhysicsWorld::queueJointAddition(PhysicsJoint* joint) {
    if (eraseFirst(_pendingJointRemovals, joint)) return;  // still in the space
    if (isLocked()) {
        if (!containsFromEnd(_pendingJointAdditions, joint)) _pendingJointAdditions.push_back(joint);
        _pendingDirty = true;
    } else {
        attachJointToSpace(joint);
    }
}

void PhysicsWorld::queueJointRemoval(PhysicsJoint* joint) {
    if (eraseFirst(_pendingJointAdditions, joint)) return;  // never entered the space
    if (isLocked()) {
        if (!containsFromEnd(_pendingJointRemovals, joint)) _pendingJointRemovals.push_back(joint);
        _pendingDirty = true;
    } else {
        detachJointFromSpace(joint);
    }
}

void PhysicsWorld::attachJointToSpace(PhysicsJoint* joint) {
    if (joint && joint->_info) _info->addJoint(joint->_info);
}

void PhysicsWorld::detachJointFromSpace(PhysicsJoint* joint) {
    if (joint && joint->_info) _info->removeJoint(joint->_info);
}

// Same scheme as flushPendingBodies(), with raw pointers. The constraints leave the space before a
// marked joint is deleted, since detaching reads the joint's _info.
void PhysicsWorld::flushPendingJoints() {
    if (isLocked()) return;
    std::vector<PhysicsJoint*> additions = std::move(_pendingJointAdditions);
    _pendingJointAdditions.clear();
    for (PhysicsJoint* joint : additions) attachJointToSpace(joint);
    std::vector<PhysicsJoint*> removals = std::move(_pendingJointRemovals);
    _pendingJointRemovals.clear();
    for (PhysicsJoint* joint : removals) {
        detachJointFromSpace(joint);
        if (joint->_destoryMark) delete joint;
    }
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::stepSpace(float delta) {
    // A step of days (a huge time scale or speed) would throw positions out
    // of range; no step is longer than kMaxStepTime.
    delta = delta > 0.0f ? std::min(delta, kMaxStepTime) : 0.0f;
    _info->step(delta);
    // Goes by index and asks for the size each time, so a body whose update changes _bodies
    // doesn't leave the loop with an invalid iterator.
    for (size_t i = 0; i < _bodies.size(); ++i) _bodies.at(i)->update(delta);
}

// Changes queued by listeners are applied here, before any stepping. With several sub-steps, a
// body removed by a listener in the first one therefore stays in the space through the remaining
// ones until the next update.
void PhysicsWorld::update(float delta, bool userCall) {
    for (PhysicsBody* body : _bodies) {
        if (body->_rigidBodyPending) body->syncRigidBody();
    }
    while (_pendingDirty) {
        // Joints before bodies: the constraints of a removed body must be out of the space before
        // the body itself leaves it. The flag is worked out afresh after each round, so requests
        // that arose during a flush get another one.
        flushPendingJoints();
        flushPendingBodies();
        _pendingDirty = !(_pendingBodyAdditions.empty() && _pendingBodyRemovals.empty() &&
                          _pendingJointAdditions.empty() && _pendingJointRemovals.empty());
    }

    if (userCall) {
        stepSpace(delta);
    } else {
        _accumulatedTime += delta;
        if (++_updateCounter >= _updateRate) {
            if (_substeps >= 1) {
                // The gathered time is scaled and then split evenly: 0.03 s at speed 2 with 4
                // sub-steps gives four steps of 0.03 * 2 / 4 = 0.015 s.
                const float dt = _accumulatedTime * _speed / static_cast<float>(_substeps);
                for (int i = 0; i < _substeps; ++i) stepSpace(dt);
            }
            _updateCounter = 0;
            _accumulatedTime = 0.0f;
        }
    }

    // Drawn on each update, also on those that only gathered time.
    if (_debugDrawMask != DEBUGDRAW_NONE) debugDraw();
}

// ---------------------------------------------------------------- collisions

void PhysicsWorld::dispatch(PhysicsContact& contact, int code) {
    if (_tearingDown) return;
    contact.setEventCode(static_cast<PhysicsContact::EventCode>(code));
    contact.setWorld(this);
    if (EventDispatcher* dispatcher = _scene->getEventDispatcher()) dispatcher->dispatchEvent(&contact);
}

// Decides two separate things: whether listeners hear of the pair, and whether it collides. A
// false result makes the library ignore the pair until the shapes separate, so pre-solve and
// post-solve are not called for it.
bool PhysicsWorld::onCollisionBegin(PhysicsContact& contact) {
    PhysicsShape* shapeA = contact.getShapeA();
    PhysicsShape* shapeB = contact.getShapeB();
    PhysicsBody* bodyA = shapeA->getBody();
    PhysicsBody* bodyB = shapeB->getBody();

    if (bodyA) {
        for (PhysicsJoint* joint : bodyA->getJoints()) {
            if (joint->getWorld() != this) continue;  // a joint is in this world's list exactly when so
            // The body may be on either side of the joint, so the other end is picked by
            // comparison. If it is bodyB and the joint forbids collision, the pair passes through
            // and stays silent, its separation included.
            PhysicsBody* other = joint->getBodyA() == bodyA ? joint->getBodyB() : joint->getBodyA();
            if (!joint->isCollisionEnabled() && other == bodyB) {
                contact.setNotificationEnabled(false);
                return false;
            }
        }
    }

    // Both directions must match for events. With A's category 1 and test mask 2, and B's category
    // 2 and test mask 1, both ANDs are non-zero and listeners are told; with B's test mask 0, 1 &
    // 0 is 0 and the pair is silent, though it may still collide.
    if ((shapeA->getCategoryBitmask() & shapeB->getContactTestBitmask()) == 0 ||
        (shapeA->getContactTestBitmask() & shapeB->getCategoryBitmask()) == 0) {
        contact.setNotificationEnabled(false);
    }

    bool collide;
    // A shared non-zero group overrides the collision masks: two shapes of group 3 collide, two of
    // group -3 don't. Groups 3 and 4, or group 0, fall through to the masks, which must agree in
    // both directions.
    if (shapeA->getGroup() != 0 && shapeA->getGroup() == shapeB->getGroup()) {
        collide = shapeA->getGroup() > 0;
    } else {
        collide = (shapeA->getCategoryBitmask() & shapeB->getCollisionBitmask()) != 0 &&
                  (shapeB->getCategoryBitmask() & shapeA->getCollisionBitmask()) != 0;
    }

    // Sent before the collide test, so listeners hear of a pair that passes through as well; their
    // result then has no effect.
    if (contact.isNotificationEnabled()) dispatch(contact, static_cast<int>(PhysicsContact::EventCode::BEGIN));
    if (!collide) return false;
    const bool result = contact.getResult();
    // The contact is reused for later events, so the result goes back to true; otherwise one
    // refusal would carry over into the next callback.
    contact.setResult(true);
    return result;
}

bool PhysicsWorld::onCollisionPreSolve(PhysicsContact& contact) {
    // A pair nobody is told about still collides, step after step; ignoring
    // its arbiter here would let it pass through after its first step.
    if (!contact.isNotificationEnabled()) return true;
    dispatch(contact, static_cast<int>(PhysicsContact::EventCode::PRESOLVE));
    // A listener's refusal here holds for this step alone; the next step asks again.
    const bool result = contact.getResult();
    contact.setResult(true);
    return result;
}

void PhysicsWorld::onCollisionPostSolve(PhysicsContact& contact) {
    if (contact.isNotificationEnabled()) dispatch(contact, static_cast<int>(PhysicsContact::EventCode::POSTSOLVE));
}

void PhysicsWorld::onCollisionSeparate(PhysicsContact& contact) {
    if (contact.isNotificationEnabled()) dispatch(contact, static_cast<int>(PhysicsContact::EventCode::SEPARATE));
}

// ---------------------------------------------------------------- queries

namespace {

struct RayCastContext {
    PhysicsWorld* world;
    const PhysicsQueryRayCastCallbackFunc* func;
    Vec2 start;
    Vec2 end;
    void* data;
    bool more;  // per query, so a query inside a callback leaves this one alone
};

struct ShapeQueryContext {
    PhysicsWorld* world;
    const PhysicsQueryRectCallbackFunc* func;
    void* data;
    bool more;
};

void reportShape(cpShape* shape, ShapeQueryContext* context) {
    // The library offers no way to end a query from its callback, so after a false result the
    // remaining shapes are still visited but skipped here.
    if (!context->more) return;
    if (PhysicsShape* found = engineShape(shape)) context->more = (*context->func)(*context->world, *found, context->data);
}

}  // namespace

// Reports the shapes hit in the order the space finds them, not sorted by distance; a caller who
// wants the nearest compares the fractions. The query runs to its end inside this call, so the
// context can live on the stack.
void PhysicsWorld::rayCast(const PhysicsQueryRayCastCallbackFunc& func, const Vec2& start, const Vec2& end,
                           void* data) {
    if (!func || !physics::isFinite(start) || !physics::isFinite(end)) return;
    RayCastContext context{this, &func, start, end, data, true};
    cpSpaceSegmentQuery(
        _info->getSpace(), toCp(start), toCp(end), 0.0, CP_SHAPE_FILTER_ALL,
        [](cpShape* shape, cpVect, cpVect normal, cpFloat alpha, void* raw) {
            auto* ctx = static_cast<RayCastContext*>(raw);
            if (!ctx->more) return;
            PhysicsShape* found = engineShape(shape);
            if (!found) return;
            PhysicsRayCastInfo info;
            info.shape = found;
            info.start = ctx->start;
            info.end = ctx->end;
            const float dx = ctx->end.x - ctx->start.x;
            const float dy = ctx->end.y - ctx->start.y;
            // alpha is the share of the way from start to end, 0 to 1. For start x 10, end x 110
            // and alpha 0.25 the contact lies at 10 + 100 * 0.25 = 35.
            info.contact = Vec2(static_cast<float>(ctx->start.x + static_cast<double>(dx) * alpha),
                                static_cast<float>(ctx->start.y + static_cast<double>(dy) * alpha));
            info.normal = toVec2(normal);
            info.fraction = static_cast<float>(alpha);
            ctx->more = (*ctx->func)(*ctx->world, info, ctx->data);
        },
        &context);
}

void PhysicsWorld::queryRect(const PhysicsQueryRectCallbackFunc& func, const Rect& rect, void* data) {
    if (!func) return;
    ShapeQueryContext context{this, &func, data, true};
    // cpBB takes left, bottom, right and top: origin (10, 20) with size 30 by 40 becomes 10, 20,
    // 40, 60. The library compares bounding boxes, so a round or turned shape can be reported
    // although its outline misses the rectangle.
    const cpBB box = cpBBNew(rect.origin.x, rect.origin.y, rect.origin.x + rect.size.width,
                             rect.origin.y + rect.size.height);
    cpSpaceBBQuery(
        _info->getSpace(), box, CP_SHAPE_FILTER_ALL,
        [](cpShape* shape, void* raw) { reportShape(shape, static_cast<ShapeQueryContext*>(raw)); }, &context);
}

void PhysicsWorld::queryPoint(const PhysicsQueryPointCallbackFunc& func, const Vec2& point, void* data) {
    if (!func || !physics::isFinite(point)) return;
    ShapeQueryContext context{this, &func, data, true};
    // A maximum distance of 0 limits the hits to shapes that contain the point, since the library
    // counts distances inside a shape as negative.
    cpSpacePointQuery(
        _info->getSpace(), toCp(point), 0.0, CP_SHAPE_FILTER_ALL,
        [](cpShape* shape, cpVect, cpFloat, cpVect, void* raw) {
            reportShape(shape, static_cast<ShapeQueryContext*>(raw));
        },
        &context);
}

// Collects the shapes containing the point through the same query as queryPoint(), without a way
// to stop early; a point that isn't finite gives an empty list.
Vector<PhysicsShape*> PhysicsWorld::getShapes(const Vec2& point) const {
    Vector<PhysicsShape*> shapes;
    if (!physics::isFinite(point)) return shapes;
    cpSpacePointQuery(
        _info->getSpace(), toCp(point), 0.0, CP_SHAPE_FILTER_ALL,
        [](cpShape* shape, cpVect, cpFloat, cpVect, void* raw) {
            if (PhysicsShape* found = engineShape(shape)) static_cast<Vector<PhysicsShape*>*>(raw)->pushBack(found);
        },
        &shapes);
    return shapes;
}

PhysicsShape* PhysicsWorld::getShape(const Vec2& point) const {
    if (!physics::isFinite(point)) return nullptr;
    cpPointQueryInfo info;
    // Distances inside are negative, so among overlapping shapes the nearest is the one in which
    // the point lies deepest.
    cpShape* shape = cpSpacePointQueryNearest(_info->getSpace(), toCp(point), 0.0, CP_SHAPE_FILTER_ALL, &info);
    return shape ? engineShape(shape) : nullptr;
}

// ---------------------------------------------------------------- debug drawing

void PhysicsWorld::debugDraw() {
    // The drawer is made on first use. If that fails, this update goes undrawn and the next one
    // tries again.
    if (!_debugDraw) {
        _debugDraw = new (std::nothrow) PhysicsDebugDraw(*this);
        if (!_debugDraw) return;
    }
    if (_bodies.empty()) return;
    if (!_debugDraw->begin()) return;
    if (_debugDrawMask & DEBUGDRAW_SHAPE) {
        for (PhysicsBody* body : _bodies) {
            if (!body->isEnabled()) continue;
            for (PhysicsShape* shape : body->getShapes()) _debugDraw->drawShape(*shape);
        }
    }
    if (_debugDrawMask & DEBUGDRAW_JOINT) {
        for (PhysicsJoint* joint : _joints) _debugDraw->drawJoint(*joint);
    }
    _debugDraw->end();
}

PhysicsDebugDraw::PhysicsDebugDraw(PhysicsWorld& world) : _world(world) {
    _drawNode = DrawNode::create(2.0f);
    if (_drawNode) _world.getScene().addChild(_drawNode.get());
}

// The scene holds the node as a child too, so dropping the reference alone would leave the last
// drawing in the scene.
PhysicsDebugDraw::~PhysicsDebugDraw() {
    ScriptEngineManager::uncountedObjectEnded(this);
    if (_drawNode) _drawNode->removeFromParent();
}

bool PhysicsDebugDraw::begin() {
    if (!_drawNode) return false;
    // The node keeps what was drawn into it, so the previous picture is wiped before shapes are
    // added at their new positions.
    _drawNode->clear();
    return true;
}

void PhysicsDebugDraw::drawShape(PhysicsShape& shape) {
    static const Color4F kFill(1.0f, 0.0f, 0.0f, 0.3f);
    static const Color4F kOutline(1.0f, 0.0f, 0.0f, 1.0f);
    // One engine shape can own several library shapes, and each is drawn on its own according to
    // the engine shape's type.
    for (cpShape* libraryShape : shape.getShapeInfo()->getShapes()) {
        cpBody* body = cpShapeGetBody(libraryShape);
        switch (shape.getType()) {
            case PhysicsShape::Type::CIRCLE: {
                const Vec2 center = toVec2(cpvadd(cpBodyGetPosition(body), cpCircleShapeGetOffset(libraryShape)));
                const float radius = static_cast<float>(cpCircleShapeGetRadius(libraryShape));
                Vec2 points[12];
                for (int i = 0; i < 12; ++i) {
                    // Twelve corners, 30 degrees apart, stand in for the circle: i = 0 lies to the
                    // right of the center and i = 3, at 90 degrees, straight above it.
                    const float angle = static_cast<float>(i * 2.0 * M_PI / 12.0);
                    points[i] = center + Vec2(std::cos(angle) * radius, std::sin(angle) * radius);
                }
                _drawNode->drawPolygon(points, 12, kFill, 1.0f, kOutline);
                break;
            }
            case PhysicsShape::Type::BOX:
            case PhysicsShape::Type::POLYGEN: {
                const int count = cpPolyShapeGetCount(libraryShape);
                std::vector<Vec2> points(static_cast<size_t>(count));
                for (int i = 0; i < count; ++i) {
                    // The library keeps polygon corners in the body's own coordinates, so each is
                    // moved and turned into world space before drawing.
                    points[static_cast<size_t>(i)] = toVec2(cpBodyLocalToWorld(body, cpPolyShapeGetVert(libraryShape, i)));
                }
                _drawNode->drawPolygon(points.data(), count, kFill, 1.0f, kOutline);
                break;
            }
            case PhysicsShape::Type::UNKNOWN:
                break;
            default: {  // the edge kinds
                const cpFloat radius = cpSegmentShapeGetRadius(libraryShape);
                _drawNode->drawSegment(toVec2(cpBodyLocalToWorld(body, cpSegmentShapeGetA(libraryShape))),
                                       toVec2(cpBodyLocalToWorld(body, cpSegmentShapeGetB(libraryShape))),
                                       radius == 0.0 ? 1.0f : static_cast<float>(radius), kOutline);
                break;
            }
        }
    }
}

void PhysicsDebugDraw::drawJoint(PhysicsJoint& joint) {
    static const Color4F kLine(0.0f, 0.0f, 1.0f, 1.0f);
    static const Color4F kDot(0.0f, 1.0f, 0.0f, 1.0f);
    // The constraint's kind is tested before its anchors are read, because the library's getters
    // accept just their own kind. Kinds without a branch here, such as motors and gears, draw
    // nothing.
    for (cpConstraint* constraint : joint.getJointInfo()->getConstraints()) {
        cpBody* a = cpConstraintGetBodyA(constraint);
        cpBody* b = cpConstraintGetBodyB(constraint);
        // Anchors are stored relative to their bodies, so each is converted with its own body, a
        // or b.
        auto anchors = [&](cpVect anchorA, cpVect anchorB, bool line) {
            const Vec2 worldA = toVec2(cpBodyLocalToWorld(a, anchorA));
            const Vec2 worldB = toVec2(cpBodyLocalToWorld(b, anchorB));
            if (line) _drawNode->drawSegment(worldA, worldB, 1.0f, kLine);
            _drawNode->drawDot(worldA, 2.0f, kDot);
            _drawNode->drawDot(worldB, 2.0f, kDot);
        };
        if (cpConstraintIsPinJoint(constraint)) {
            anchors(cpPinJointGetAnchorA(constraint), cpPinJointGetAnchorB(constraint), true);
        } else if (cpConstraintIsSlideJoint(constraint)) {
            anchors(cpSlideJointGetAnchorA(constraint), cpSlideJointGetAnchorB(constraint), true);
        } else if (cpConstraintIsDampedSpring(constraint)) {
            anchors(cpDampedSpringGetAnchorA(constraint), cpDampedSpringGetAnchorB(constraint), true);
        } else if (cpConstraintIsPivotJoint(constraint)) {
            // No line here: a pivot holds both anchors at the same spot, so the two dots mark it.
            anchors(cpPivotJointGetAnchorA(constraint), cpPivotJointGetAnchorB(constraint), false);
        } else if (cpConstraintIsGrooveJoint(constraint)) {
            // Both ends of the groove belong to body a, while the anchor sliding along it belongs
            // to body b, hence the different bodies in the conversions.
            _drawNode->drawSegment(toVec2(cpBodyLocalToWorld(a, cpGrooveJointGetGrooveA(constraint))),
                                   toVec2(cpBodyLocalToWorld(a, cpGrooveJointGetGrooveB(constraint))), 1.0f, kLine);
            _drawNode->drawDot(toVec2(cpBodyLocalToWorld(b, cpGrooveJointGetAnchorB(constraint))), 2.0f, kDot);
        }
    }
}

}  // namespace ge
