#pragma once
// A joint ties two bodies together with one or two library constraints.
// Joints are not reference counted: `construct` records the joint in both
// bodies; it is deleted by `destroy`, by its world, or with either body.
#include "core/math/Vec2.h"

namespace ge {

class PhysicsBody;
class PhysicsJointInfo;
class PhysicsWorld;

class PhysicsJoint {
public:
    PhysicsBody* getBodyA() const { return _bodyA; }
    PhysicsBody* getBodyB() const { return _bodyB; }
    PhysicsWorld* getWorld() const { return _world; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    bool isEnabled() const { return _enabled; }
    void setEnable(bool enable);
    bool isCollisionEnabled() const { return _collisionEnable; }
    // While false and the joint is in its world, the two bodies never collide.
    void setCollisionEnable(bool enable) { _collisionEnable = enable; }
    // Leaves the world without being deleted.
    void removeFormWorld();
    static void destroy(PhysicsJoint* joint);
    void setMaxForce(float force);
    float getMaxForce() const;

    PhysicsJointInfo* getJointInfo() const { return _info; }
    // A joint is not reference counted: deleting it (by destroy, its world or
    // a body) tells the script engine, which empties a script's value of it.
    virtual ~PhysicsJoint() = 0;

protected:
    friend class PhysicsBody;
    friend class PhysicsWorld;

    PhysicsJoint() = default;
    // Records the joint in both bodies; both are required and must differ.
    bool init(PhysicsBody* a, PhysicsBody* b);
    // Deletes a joint whose initialiser failed, after taking it out of its bodies.
    static void discard(PhysicsJoint* joint);
    // Both bodies' rigid bodies are woken before a constraint value changes.
    void wakeBodies() const;
    template <typename T, typename... Args>
    static T* constructWith(PhysicsBody* a, PhysicsBody* b, Args&&... args);

    PhysicsBody* _bodyA = nullptr;
    PhysicsBody* _bodyB = nullptr;
    PhysicsWorld* _world = nullptr;
    PhysicsJointInfo* _info = nullptr;
    bool _enabled = false;
    bool _collisionEnable = true;
    bool _destoryMark = false;
    int _tag = 0;
};

class PhysicsJointFixed : public PhysicsJoint {
public:
    static PhysicsJointFixed* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr);
    bool createConstraints(const Vec2& anchr);
};

class PhysicsJointPin : public PhysicsJoint {
public:
    static PhysicsJointPin* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr);
    bool createConstraints(const Vec2& anchr);
};

class PhysicsJointLimit : public PhysicsJoint {
public:
    static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2,
                                        float min, float max);
    static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);
    Vec2 getAnchr1() const;
    void setAnchr1(const Vec2& anchr1);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr2);
    float getMin() const;
    void setMin(float min);
    float getMax() const;
    void setMax(float max);
    bool createConstraints(const Vec2& anchr1, const Vec2& anchr2, float min, float max);
};

class PhysicsJointDistance : public PhysicsJoint {
public:
    static PhysicsJointDistance* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);
    float getDistance() const;
    void setDistance(float distance);
    bool createConstraints(const Vec2& anchr1, const Vec2& anchr2);
};

class PhysicsJointSpring : public PhysicsJoint {
public:
    static PhysicsJointSpring* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2,
                                         float stiffness, float damping);
    Vec2 getAnchr1() const;
    void setAnchr1(const Vec2& anchr1);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr2);
    float getRestLength() const;
    void setRestLength(float restLength);
    float getStiffness() const;
    void setStiffness(float stiffness);
    float getDamping() const;
    void setDamping(float damping);
    bool createConstraints(const Vec2& anchr1, const Vec2& anchr2, float stiffness, float damping);
};

class PhysicsJointGroove : public PhysicsJoint {
public:
    static PhysicsJointGroove* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA, const Vec2& grooveB,
                                         const Vec2& anchr2);
    Vec2 getGrooveA() const;
    void setGrooveA(const Vec2& grooveA);
    Vec2 getGrooveB() const;
    void setGrooveB(const Vec2& grooveB);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr2);
    bool createConstraints(const Vec2& grooveA, const Vec2& grooveB, const Vec2& anchr2);
};

class PhysicsJointRotarySpring : public PhysicsJoint {
public:
    static PhysicsJointRotarySpring* construct(PhysicsBody* a, PhysicsBody* b, float stiffness, float damping);
    float getRestAngle() const;
    void setRestAngle(float restAngle);
    float getStiffness() const;
    void setStiffness(float stiffness);
    float getDamping() const;
    void setDamping(float damping);
    bool createConstraints(float stiffness, float damping);
};

class PhysicsJointRotaryLimit : public PhysicsJoint {
public:
    static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b, float min, float max);
    static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b);
    float getMin() const;
    void setMin(float min);
    float getMax() const;
    void setMax(float max);
    bool createConstraints(float min, float max);
};

class PhysicsJointRatchet : public PhysicsJoint {
public:
    static PhysicsJointRatchet* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet);
    float getAngle() const;
    void setAngle(float angle);
    float getPhase() const;
    void setPhase(float phase);
    float getRatchet() const;
    void setRatchet(float ratchet);
    bool createConstraints(float phase, float ratchet);
};

class PhysicsJointGear : public PhysicsJoint {
public:
    static PhysicsJointGear* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio);
    float getPhase() const;
    void setPhase(float phase);
    float getRatio() const;
    void setRatio(float ratio);
    bool createConstraints(float phase, float ratio);
};

class PhysicsJointMotor : public PhysicsJoint {
public:
    static PhysicsJointMotor* construct(PhysicsBody* a, PhysicsBody* b, float rate);
    float getRate() const;
    void setRate(float rate);
    bool createConstraints(float rate);
};

}  // namespace ge
