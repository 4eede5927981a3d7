#pragma once
// Collisions as events: the world makes one contact per touching pair of
// shapes and sends it, as the custom event "PhysicsContactEvent", at each
// stage of the touch (begin, pre-solve, post-solve, separate). Contact
// listeners call the program's or the script's callbacks and answer whether
// the pair should collide.
#include <functional>

#include "core/EventCustom.h"
#include "core/math/Vec2.h"
#include "scene/EventListenerCustom.h"

struct cpArbiter;

namespace ge {

class PhysicsBody;
class PhysicsShape;
class PhysicsWorld;

struct PhysicsContactData {
    static const int POINT_MAX = 4;
    Vec2 points[POINT_MAX];
    int count = 0;  // as the library reported it; may exceed POINT_MAX
    Vec2 normal;
};

class PhysicsContact;

// The one-pointer record that refers back to its contact: made when the
// contact gets its shapes, freed with the contact, never shared.
struct PhysicsContactLink {
    explicit PhysicsContactLink(PhysicsContact* owner) : contact(owner) {}
    PhysicsContact* const contact;
};

class PhysicsContact : public EventCustom {
public:
    static const char* const PHYSICSCONTACT_EVENT_NAME;

    enum class EventCode { NONE = 0, BEGIN = 1, PRESOLVE = 2, POSTSOLVE = 3, SEPARATE = 4 };

    // Built and deleted by the world; null when either shape is null.
    static PhysicsContact* construct(PhysicsShape* a, PhysicsShape* b);

    PhysicsShape* getShapeA() const { return _shapeA; }
    PhysicsShape* getShapeB() const { return _shapeB; }
    EventCode getEventCode() const { return _eventCode; }
    // Null until data was generated (at the first begin or pre-solve a
    // callback ran for); the previous generation's data after that.
    const PhysicsContactData* getContactData() const { return _contactData; }
    const PhysicsContactData* getPreContactData() const { return _preContactData; }
    // Null until the contact has its two shapes.
    const PhysicsContactLink* getLink() const { return _link; }
    void* getData() const { return _data; }
    void setData(void* data) { _data = data; }
    PhysicsWorld* getWorld() const { return _world; }

    // Used by the world and the listeners.
    void setEventCode(EventCode code) { _eventCode = code; }
    void setWorld(PhysicsWorld* world) { _world = world; }
    cpArbiter* getArbiter() const { return _arbiter; }
    void setArbiter(cpArbiter* arbiter) { _arbiter = arbiter; }
    bool isNotificationEnabled() const { return _notificationEnable; }
    void setNotificationEnabled(bool enabled) { _notificationEnable = enabled; }
    bool getResult() const { return _result; }
    void setResult(bool result) { _result = result; }
    void generateContactData();

    ~PhysicsContact() override;

private:
    PhysicsContact();
    bool init(PhysicsShape* a, PhysicsShape* b);

    PhysicsWorld* _world = nullptr;
    PhysicsShape* _shapeA = nullptr;
    PhysicsShape* _shapeB = nullptr;
    EventCode _eventCode = EventCode::NONE;
    PhysicsContactLink* _link = nullptr;
    bool _notificationEnable = true;
    bool _result = true;
    void* _data = nullptr;
    cpArbiter* _arbiter = nullptr;
    PhysicsContactData* _contactData = nullptr;
    PhysicsContactData* _preContactData = nullptr;
};

// The surface values of a pair for the length of one pre-solve callback.
class PhysicsContactPreSolve {
public:
    explicit PhysicsContactPreSolve(cpArbiter* arbiter) : _arbiter(arbiter) {}
    float getRestitution() const;
    float getFriction() const;
    Vec2 getSurfaceVelocity() const;
    void setRestitution(float restitution);
    void setFriction(float friction);
    void setSurfaceVelocity(const Vec2& velocity);
    // The library disregards the pair until it separates.
    void ignore();

private:
    cpArbiter* _arbiter;
};

class PhysicsContactPostSolve {
public:
    explicit PhysicsContactPostSolve(cpArbiter* arbiter) : _arbiter(arbiter) {}
    float getRestitution() const;
    float getFriction() const;
    Vec2 getSurfaceVelocity() const;

private:
    cpArbiter* _arbiter;
};

class EventListenerPhysicsContact : public EventListenerCustom {
public:
    static EventListenerPhysicsContact* create();

    bool checkAvailable() override;
    EventListenerPhysicsContact* clone() override;
    // Whether a contact between the two shapes is this listener's.
    virtual bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB);

    std::function<bool(PhysicsContact& contact)> onContactBegin;
    std::function<bool(PhysicsContact& contact, PhysicsContactPreSolve& solve)> onContactPreSolve;
    std::function<void(PhysicsContact& contact, const PhysicsContactPostSolve& solve)> onContactPostSolve;
    std::function<void(PhysicsContact& contact)> onContactSeparate;

    EventListenerPhysicsContact() = default;
    bool init();

protected:
    void onEvent(EventCustom* event);
    void copyCallbacksTo(EventListenerPhysicsContact* other) const;
};

class EventListenerPhysicsContactWithBodies : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithBodies* create(PhysicsBody* bodyA, PhysicsBody* bodyB);
    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithBodies* clone() override;

protected:
    PhysicsBody* _a = nullptr;
    PhysicsBody* _b = nullptr;
};

class EventListenerPhysicsContactWithShapes : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithShapes* create(PhysicsShape* shapeA, PhysicsShape* shapeB);
    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithShapes* clone() override;

protected:
    PhysicsShape* _a = nullptr;
    PhysicsShape* _b = nullptr;
};

class EventListenerPhysicsContactWithGroup : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithGroup* create(int group);
    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithGroup* clone() override;

protected:
    int _group = 0;
};

}  // namespace ge
