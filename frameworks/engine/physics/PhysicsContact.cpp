/*
 * Turns the stages of a touch between two shapes into listener calls and carries the answers back.
 * The contact is itself the event: its stage and arbiter are set before it is sent, and onEvent
 * reads them, asks the virtual hitTest whether the pair concerns this listener and runs the
 * callback for that stage. Begin and pre-solve callbacks return a bool that is stored in the
 * contact, while post-solve and separate callbacks only inform. Point data is refreshed from the
 * arbiter just before a begin or pre-solve callback runs.
 */
#include "physics/PhysicsContact.h"

#include <new>

#include "physics/PhysicsBody.h"
#include "physics/PhysicsInfo.h"
#include "physics/PhysicsShape.h"

namespace ge {

using physics::toCp;
using physics::toVec2;

const char* const PhysicsContact::PHYSICSCONTACT_EVENT_NAME = "PhysicsContactEvent";

// ---------------------------------------------------------------- contact

PhysicsContact::PhysicsContact() : EventCustom(PHYSICSCONTACT_EVENT_NAME) {}

// Shapes, world, arbiter and user data are borrowed and stay untouched; only the link and the two
// data records belong to the contact.
PhysicsContact::~PhysicsContact() {
    delete _link;
    _link = nullptr;
    delete _contactData;
    delete _preContactData;
}

// Null also results when the contact or its link cannot be allocated. A contact that fails init is
// released here, so the caller has nothing to clean up.
PhysicsContact* PhysicsContact::construct(PhysicsShape* a, PhysicsShape* b) {
    auto* contact = new (std::nothrow) PhysicsContact();
    if (contact && !contact->init(a, b)) {
        contact->release();
        return nullptr;
    }
    return contact;
}

bool PhysicsContact::init(PhysicsShape* a, PhysicsShape* b) {
    // Tested before the link is made, so a refused contact has neither link nor shapes.
    if (!a || !b) return false;
    _link = new (std::nothrow) PhysicsContactLink(this);
    if (!_link) return false;
    _shapeA = a;
    _shapeB = b;
    return true;
}

// Shifts the records by one: the current data becomes the previous data and the older record is
// freed. A pointer from getContactData therefore survives one further call, as the previous data,
// and dangles after the second. Each listener whose callback runs makes its own call, so the
// previous data may come from the same stage. Without an arbiter both records stay as they are.
void PhysicsContact::generateContactData() {
    if (!_arbiter) return;
    delete _preContactData;
    _preContactData = _contactData;
    _contactData = new PhysicsContactData();
    const int count = cpArbiterGetCount(_arbiter);
    _contactData->count = count;
    // Both bounds matter: a count of 2 fills two points, while a count of 6 would fill four and
    // still be stored as 6, so readers must apply the same limit.
    for (int i = 0; i < count && i < PhysicsContactData::POINT_MAX; ++i) {
        // A point on each surface; the contact is between them.
        _contactData->points[i] = toVec2(cpvlerp(cpArbiterGetPointA(_arbiter, i), cpArbiterGetPointB(_arbiter, i), 0.5));
    }
    // With no contact points there is no direction to report, so the normal is zero.
    _contactData->normal = count > 0 ? toVec2(cpArbiterGetNormal(_arbiter)) : Vec2::ZERO;
}

// ---------------------------------------------------------------- solve values

float PhysicsContactPreSolve::getRestitution() const { return static_cast<float>(cpArbiterGetRestitution(_arbiter)); }
float PhysicsContactPreSolve::getFriction() const { return static_cast<float>(cpArbiterGetFriction(_arbiter)); }
Vec2 PhysicsContactPreSolve::getSurfaceVelocity() const { return toVec2(cpArbiterGetSurfaceVelocity(_arbiter)); }
// The library works out restitution, friction and surface velocity anew from the two shapes in
// each step before pre-solve, so an override holds for that step and has to be repeated in the
// next.
void PhysicsContactPreSolve::setRestitution(float restitution) { cpArbiterSetRestitution(_arbiter, restitution); }
void PhysicsContactPreSolve::setFriction(float friction) { cpArbiterSetFriction(_arbiter, friction); }
void PhysicsContactPreSolve::setSurfaceVelocity(const Vec2& velocity) {
    cpArbiterSetSurfaceVelocity(_arbiter, toCp(velocity));
}
void PhysicsContactPreSolve::ignore() { cpArbiterIgnore(_arbiter); }

// Getters only: by post-solve the step's collision response has been computed, and a changed value
// would come too late for it.
float PhysicsContactPostSolve::getRestitution() const { return static_cast<float>(cpArbiterGetRestitution(_arbiter)); }
float PhysicsContactPostSolve::getFriction() const { return static_cast<float>(cpArbiterGetFriction(_arbiter)); }
Vec2 PhysicsContactPostSolve::getSurfaceVelocity() const { return toVec2(cpArbiterGetSurfaceVelocity(_arbiter)); }

// ---------------------------------------------------------------- listeners

EventListenerPhysicsContact* EventListenerPhysicsContact::create() {
    return createWith<EventListenerPhysicsContact>(&EventListenerPhysicsContact::init);
}

bool EventListenerPhysicsContact::init() {
    // The handler holds a bare pointer to this listener, so it must not be called after the
    // listener is gone.
    return EventListenerCustom::init(PhysicsContact::PHYSICSCONTACT_EVENT_NAME,
                                     [this](EventCustom* event) { onEvent(event); });
}

bool EventListenerPhysicsContact::checkAvailable() {
    return onContactBegin || onContactPreSolve || onContactPostSolve || onContactSeparate;
}

// The unfiltered listener takes every pair; the derived listeners narrow this, and onEvent reaches
// their version through the virtual call.
bool EventListenerPhysicsContact::hitTest(PhysicsShape*, PhysicsShape*) { return true; }

// Copies the four callbacks only. The filter of a derived listener is not included; its clone
// passes that to create.
void EventListenerPhysicsContact::copyCallbacksTo(EventListenerPhysicsContact* other) const {
    other->onContactBegin = onContactBegin;
    other->onContactPreSolve = onContactPreSolve;
    other->onContactPostSolve = onContactPostSolve;
    other->onContactSeparate = onContactSeparate;
}

// Goes through create so that the copy registers a handler bound to itself rather than to the
// original.
EventListenerPhysicsContact* EventListenerPhysicsContact::clone() {
    EventListenerPhysicsContact* copy = create();
    if (copy) copyCallbacksTo(copy);
    return copy;
}

void EventListenerPhysicsContact::onEvent(EventCustom* event) {
    // An event of another type sent under the same name is ignored, and no answer is written.
    auto* contact = dynamic_cast<PhysicsContact*>(event);
    if (!contact) return;
    // Every listener reached writes the answer, true when its callback does
    // not run (none set, or the filter does not match): the last listener the
    // dispatcher reaches decides whether the pair collides.
    switch (contact->getEventCode()) {
        case PhysicsContact::EventCode::BEGIN: {
            bool result = true;
            // The callback is tested first, so hitTest is not asked and no data is generated for a
            // listener without one.
            if (onContactBegin && hitTest(contact->getShapeA(), contact->getShapeB())) {
                contact->generateContactData();
                result = onContactBegin(*contact);
            }
            // If one listener answers false and the next has no begin callback, the stored result
            // ends as true.
            contact->setResult(result);
            break;
        }
        case PhysicsContact::EventCode::PRESOLVE: {
            bool result = true;
            if (onContactPreSolve && hitTest(contact->getShapeA(), contact->getShapeB())) {
                // Lives on the stack for this one callback, so a callback must not keep a
                // reference to it.
                PhysicsContactPreSolve solve(contact->getArbiter());
                contact->generateContactData();
                result = onContactPreSolve(*contact, solve);
            }
            contact->setResult(result);
            break;
        }
        // Generates no data and writes no result: the callback sees the points of the last begin
        // or pre-solve that generated them, or null if none did.
        case PhysicsContact::EventCode::POSTSOLVE:
            if (onContactPostSolve && hitTest(contact->getShapeA(), contact->getShapeB())) {
                const PhysicsContactPostSolve solve(contact->getArbiter());
                onContactPostSolve(*contact, solve);
            }
            break;
        case PhysicsContact::EventCode::SEPARATE:
            if (onContactSeparate && hitTest(contact->getShapeA(), contact->getShapeB())) {
                onContactSeparate(*contact);
            }
            break;
        default:
            break;
    }
}

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::create(PhysicsBody* bodyA,
                                                                                     PhysicsBody* bodyB) {
    // Init runs first, and a false from it makes the creation fail. The bodies are stored without
    // being retained and serve only for comparison.
    return createWith<EventListenerPhysicsContactWithBodies>([=](EventListenerPhysicsContactWithBodies* listener) {
        if (!listener->init()) return false;
        listener->_a = bodyA;
        listener->_b = bodyB;
        return true;
    });
}

bool EventListenerPhysicsContactWithBodies::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
    PhysicsBody* a = shapeA->getBody();
    PhysicsBody* b = shapeB->getBody();
    // The order of the shapes in a contact is not fixed by the listener, so both pairings count.
    return (a == _a && b == _b) || (a == _b && b == _a);
}

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::clone() {
    auto* copy = create(_a, _b);
    if (copy) copyCallbacksTo(copy);
    return copy;
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::create(PhysicsShape* shapeA,
                                                                                     PhysicsShape* shapeB) {
    return createWith<EventListenerPhysicsContactWithShapes>([=](EventListenerPhysicsContactWithShapes* listener) {
        if (!listener->init()) return false;
        listener->_a = shapeA;
        listener->_b = shapeB;
        return true;
    });
}

// Narrower than the body filter: other shapes on the same two bodies do not match.
bool EventListenerPhysicsContactWithShapes::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
    return (shapeA == _a && shapeB == _b) || (shapeA == _b && shapeB == _a);
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::clone() {
    auto* copy = create(_a, _b);
    if (copy) copyCallbacksTo(copy);
    return copy;
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::create(int group) {
    return createWith<EventListenerPhysicsContactWithGroup>([=](EventListenerPhysicsContactWithGroup* listener) {
        if (!listener->init()) return false;
        listener->_group = group;
        return true;
    });
}

// One member is enough: for group 3, shapes of groups 3 and 0 match, while groups 1 and 2 do not.
bool EventListenerPhysicsContactWithGroup::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
    return shapeA->getGroup() == _group || shapeB->getGroup() == _group;
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::clone() {
    auto* copy = create(_group);
    if (copy) copyCallbacksTo(copy);
    return copy;
}

}  // namespace ge
