#pragma once
// The rigid body one node carries: its shapes (retained), its mass
// properties and switches, the world it is in and the joints on it. While
// its node is under a scene with a physics world, the node pushes position,
// rotation and scale into it, and after every step the body writes the
// simulated position and rotation back into the node.
//
// Engine values are floats in points and degrees (clockwise); the library
// works in doubles and radians (counter-clockwise).
#include <vector>

#include "core/Ref.h"
#include "core/WeakRef.h"
#include "core/Vector.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "physics/PhysicsShape.h"

struct cpBody;

namespace ge {

class Node;
class PhysicsBodyInfo;
class PhysicsJoint;
class PhysicsWorld;

class PhysicsBody : public Ref {
public:
    static PhysicsBody* create();
    static PhysicsBody* create(float mass);
    static PhysicsBody* create(float mass, float moment);
    static PhysicsBody* createCircle(float radius, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                     const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createBox(const Size& size, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                  const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createPolygon(const Vec2* points, int count,
                                      const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                      const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createEdgeSegment(const Vec2& a, const Vec2& b,
                                          const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                          float border = 1.0f);
    static PhysicsBody* createEdgeBox(const Size& size, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                      float border = 1.0f, const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createEdgePolygon(const Vec2* points, int count,
                                          const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                          float border = 1.0f);
    static PhysicsBody* createEdgeChain(const Vec2* points, int count,
                                        const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                        float border = 1.0f);

    // Shapes.
    virtual PhysicsShape* addShape(PhysicsShape* shape, bool addMassAndMoment = true);
    void removeShape(PhysicsShape* shape, bool reduceMassAndMoment = true);
    void removeShape(int tag, bool reduceMassAndMoment = true);
    void removeAllShapes(bool reduceMassAndMoment = true);
    const Vector<PhysicsShape*>& getShapes() const { return _shapes; }
    PhysicsShape* getFirstShape() const { return _shapes.front(); }
    PhysicsShape* getShape(int tag) const;

    // Forces and motion.
    virtual void applyForce(const Vec2& force);
    virtual void applyForce(const Vec2& force, const Vec2& offset);
    virtual void resetForces();
    virtual void applyImpulse(const Vec2& impulse);
    virtual void applyImpulse(const Vec2& impulse, const Vec2& offset);
    virtual void applyTorque(float torque);
    virtual void setVelocity(const Vec2& velocity);
    virtual Vec2 getVelocity();
    virtual void setAngularVelocity(float velocity);
    virtual Vec2 getVelocityAtLocalPoint(const Vec2& point);
    virtual Vec2 getVelocityAtWorldPoint(const Vec2& point);
    virtual float getAngularVelocity();
    virtual void setVelocityLimit(float limit);
    virtual float getVelocityLimit();
    virtual void setAngularVelocityLimit(float limit);
    virtual float getAngularVelocityLimit();

    // Mass and moment, kept consistent with the shapes.
    void addMass(float mass);
    void addMoment(float moment);
    void setMass(float mass);
    float getMass() const { return _mass; }
    void setMoment(float moment);
    float getMoment() const { return _moment; }

    // Switches.
    void setDynamic(bool dynamic);
    bool isDynamic() const { return _dynamic; }
    void setGravityEnable(bool enable);
    bool isGravityEnabled() const { return _gravityEnabled; }
    void setRotationEnable(bool enable);
    bool isRotationEnabled() const { return _rotationEnabled; }
    void setEnable(bool enable);
    bool isEnabled() const { return _enabled; }
    void setResting(bool rest) const;
    bool isResting() const;
    void setLinearDamping(float damping);
    float getLinearDamping() const { return _linearDamping; }
    void setAngularDamping(float damping);
    float getAngularDamping() const { return _angularDamping; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    Node* getNode() const { return _node.get(); }
    PhysicsWorld* getWorld() const { return _world; }
    const std::vector<PhysicsJoint*>& getJoints() const { return _joints; }

    // Position and rotation of the rigid body, less the offsets.
    Vec2 getPosition() const;
    virtual void setPosition(const Vec2& position);
    float getRotation() const;
    virtual void setRotation(float rotation);
    void setPositionOffset(const Vec2& offset);
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setRotationOffset(float rotation);
    float getRotationOffset() const { return _rotationOffset; }
    Vec2 local2World(const Vec2& point);
    Vec2 world2Local(const Vec2& point);

    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);

    // Masks and group live in the shapes.
    void setCategoryBitmask(int bitmask);
    void setContactTestBitmask(int bitmask);
    void setCollisionBitmask(int bitmask);
    int getCategoryBitmask() const;
    int getContactTestBitmask() const;
    int getCollisionBitmask() const;
    void setGroup(int group);
    int getGroup() const;

    void removeFromWorld();

    // The world's step: scales, then position and rotation into the node,
    // then damping.
    void update(float delta);

    // Used by the world, the joints, the shapes and the node.
    cpBody* getCpBody() const;
    bool isWritingPosition() const { return _positionWriteBack; }
    bool isWritingRotation() const { return _rotationWriteBack; }
    void setNode(Node* node);
    Vec2 getAppliedForce() const { return Vec2(static_cast<float>(_forceX), static_cast<float>(_forceY)); }
    float getAppliedTorque() const { return static_cast<float>(_torque); }
    // Forgets a joint that no longer connects this body.
    void eraseJoint(PhysicsJoint* joint);

    ~PhysicsBody() override;

protected:
    friend class PhysicsWorld;
    friend class PhysicsJoint;

    friend struct CreateAccess;
    PhysicsBody() = default;
    bool init();
    // Hands mass and moment to the rigid body, with the counter-gravity
    // bookkeeping of a body whose gravity is off.
    void applyMassToRigidBody(float oldMass, float newMass);
    // Makes the rigid body what the fields say: kinematic while static or
    // of infinite mass, else dynamic with the mass and the moment; in the
    // world's space only while dynamic. While the space steps this waits for
    // the world's next update.
    void syncRigidBody();
    // Refuses (with a log line) values the library cannot take.
    static bool isFiniteInput(const Vec2& value, const char* what);
    static bool isFiniteInput(float value, const char* what);
    // True (with a log line) while the space holding the body's shapes
    // steps: shapes cannot be added or removed then. A body whose removal
    // from its world waits for the step to end is still in that space.
    bool isStepping(const char* what) const;
    // The world whose space holds the body's shapes, or null.
    PhysicsWorld* spaceWorld() const { return _inSpace ? _spaceWorld : nullptr; }
    float rigidMoment() const { return _rotationEnabled ? _moment : PHYSICS_INFINITY; }
    template <typename ShapeT, typename... Args>
    static PhysicsBody* createWithShape(bool edge, Args&&... args);

    WeakRef<Node> _node;  // the node the body moves; null once it ends
    std::vector<PhysicsJoint*> _joints;
    Vector<PhysicsShape*> _shapes;
    PhysicsWorld* _world = nullptr;
    PhysicsBodyInfo* _info = nullptr;
    bool _dynamic = true;
    bool _enabled = true;
    bool _rotationEnabled = true;
    bool _gravityEnabled = true;
    bool _massDefault = true;
    bool _momentDefault = true;
    float _mass = 1.0f;
    float _area = 0.0f;
    float _density = 0.0f;
    float _moment = 200.0f;
    bool _isDamping = false;
    float _linearDamping = 0.0f;
    float _angularDamping = 0.0f;
    int _tag = 0;
    bool _positionWriteBack = false;
    bool _rotationWriteBack = false;
    Vec2 _positionOffset;
    float _rotationOffset = 0.0f;
    // The force and torque applied since the last reset, handed to the
    // rigid body before each of its velocity updates.
    double _forceX = 0.0;
    double _forceY = 0.0;
    double _torque = 0.0;
    float _velocityLimit = PHYSICS_INFINITY;
    float _angularVelocityLimit = PHYSICS_INFINITY;
    bool _inSpace = false;             // set by the world while its shapes are in the space
    PhysicsWorld* _spaceWorld = nullptr;  // that world (set with _inSpace; may differ from _world
                                          // while a removal waits for the step to end)
    bool _rigidBodyPending = false;    // syncRigidBody waits for the world's next update
};

}  // namespace ge
