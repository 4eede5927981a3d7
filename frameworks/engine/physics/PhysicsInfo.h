#pragma once
// What the physics classes keep of the library: the space, rigid bodies,
// library shapes and constraints, each behind a small wrapper, and the
// conversions between the engine's float values (degrees, clockwise) and the
// library's doubles (radians, counter-clockwise). Only physics/ includes it.
//
// The library here is Chipmunk 7; where the engine's rules ask for an older
// call (infinite masses, impulses at an offset, contact points) the
// functions below give its meaning, and they filter every value and state
// the library would stop the process on. The library clears a body's force
// and torque after every step, while the engine's forces stay until reset:
// the body keeps them and hands them over before each velocity update
// (PhysicsBody.cpp), where its velocity limits apply too.
#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_unsafe.h>

#include <unordered_map>
#include <vector>

#include "core/math/Vec2.h"

namespace ge {

class PhysicsJoint;
class PhysicsShape;

namespace physics {

inline cpVect toCp(const Vec2& v) { return cpv(static_cast<cpFloat>(v.x), static_cast<cpFloat>(v.y)); }
inline Vec2 toVec2(const cpVect& v) { return Vec2(static_cast<float>(v.x), static_cast<float>(v.y)); }

constexpr double kDegreesToRadians = -0.017453292519943295;  // engine degrees to library radians
constexpr double kRadiansToDegrees = -57.29577951308232;

// Whether every coordinate is a finite number.
bool isFinite(const Vec2& v);

// Gives a rigid body the engine's mass state: kinematic while the engine
// body is static or its mass is infinite (the library refuses infinite
// masses), otherwise dynamic with the given mass and moment (an infinite
// moment is allowed; a moment <= 0 is never handed over). A change of kind
// is refused while the body's space steps (false; nothing changed).
bool applyMassState(cpBody* body, bool dynamic, float mass, float moment);

// An impulse at an offset from the body's centre (the offset in world
// orientation), as the engine's rules give it.
void applyImpulse(cpBody* body, const Vec2& impulse, const Vec2& offset);

}  // namespace physics

// The space of one world.
class PhysicsWorldInfo {
public:
    PhysicsWorldInfo();
    ~PhysicsWorldInfo();
    cpSpace* getSpace() const { return _space; }
    void setGravity(const Vec2& gravity);
    void addBody(cpBody* body);
    void removeBody(cpBody* body);
    void addShape(const class PhysicsShapeInfo* shape);
    void removeShape(const class PhysicsShapeInfo* shape);
    void addJoint(const class PhysicsJointInfo* joint);
    void removeJoint(const class PhysicsJointInfo* joint);
    bool isLocked() const;
    void step(float delta);

private:
    cpSpace* _space = nullptr;
};

// The rigid body of one engine body; frees it with itself.
class PhysicsBodyInfo {
public:
    ~PhysicsBodyInfo();
    cpBody* getBody() const { return _body; }
    void setBody(cpBody* body) { _body = body; }

private:
    cpBody* _body = nullptr;
};

// The library shapes of one engine shape, and the process-wide map from a
// library shape back to its wrapper.
class PhysicsShapeInfo {
public:
    explicit PhysicsShapeInfo(PhysicsShape* shape);
    ~PhysicsShapeInfo();

    void add(cpShape* shape);
    void setGroup(int group);
    void setBody(cpBody* body);
    const std::vector<cpShape*>& getShapes() const { return _shapes; }
    PhysicsShape* getShape() const { return _owner; }
    cpBody* getBody() const { return _body; }
    int getGroup() const { return _group; }

    static PhysicsShapeInfo* find(const cpShape* shape);
    // The static rigid body that the shapes of a shape without a body hang on.
    static cpBody* getSharedBody();

private:
    std::vector<cpShape*> _shapes;
    PhysicsShape* _owner;
    cpBody* _body;
    int _group = 0;
};

// The constraints of one joint; frees them with itself.
class PhysicsJointInfo {
public:
    explicit PhysicsJointInfo(PhysicsJoint* joint) : _joint(joint) {}
    ~PhysicsJointInfo();
    void add(cpConstraint* constraint);
    const std::vector<cpConstraint*>& getConstraints() const { return _constraints; }
    PhysicsJoint* getJoint() const { return _joint; }

private:
    std::vector<cpConstraint*> _constraints;
    PhysicsJoint* _joint;
};

}  // namespace ge
