#pragma once
// The simulation of one scene: keeps the bodies of the scene's nodes and the
// joints between them, mirrors them into one library space, advances it in
// equal sub-steps of the accumulated frame time, writes the results back
// into the nodes, sends collisions to contact listeners as
// "PhysicsContactEvent" events, answers ray, rectangle and point queries and
// can draw its shapes and joints. The space refuses changes while it steps
// (collision callbacks run inside the step), so body and joint additions and
// removals made then wait in pending lists until the next update.
#include <functional>
#include <list>
#include <vector>

#include "core/RefPtr.h"
#include "core/Vector.h"
#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"

struct cpArbiter;

namespace ge {

class DrawNode;
class PhysicsContact;
class PhysicsJoint;
class PhysicsWorld;
class PhysicsWorldInfo;
class Scene;

struct PhysicsRayCastInfo {
    PhysicsShape* shape = nullptr;
    Vec2 start;
    Vec2 end;
    Vec2 contact;
    Vec2 normal;
    float fraction = 0.0f;
    void* data = nullptr;
};

// A true result asks for more hits; false stops the query.
using PhysicsQueryRayCastCallbackFunc = std::function<bool(PhysicsWorld&, const PhysicsRayCastInfo&, void*)>;
using PhysicsQueryRectCallbackFunc = std::function<bool(PhysicsWorld&, PhysicsShape&, void*)>;
using PhysicsQueryPointCallbackFunc = PhysicsQueryRectCallbackFunc;

// Draws a world's shapes and joints into a draw node added to its scene.
class PhysicsDebugDraw {
public:
    explicit PhysicsDebugDraw(PhysicsWorld& world);
    virtual ~PhysicsDebugDraw();
    virtual bool begin();
    virtual void end() {}
    virtual void drawShape(PhysicsShape& shape);
    virtual void drawJoint(PhysicsJoint& joint);
    virtual void drawContact() {}
    DrawNode* getDrawNode() const { return _drawNode.get(); }

private:
    RefPtr<DrawNode> _drawNode;  // a child of the scene
    PhysicsWorld& _world;
};

class PhysicsWorld {
public:
    static const int DEBUGDRAW_NONE = 0;
    static const int DEBUGDRAW_SHAPE = 1;
    static const int DEBUGDRAW_JOINT = 2;
    static const int DEBUGDRAW_CONTACT = 4;
    static const int DEBUGDRAW_ALL = DEBUGDRAW_SHAPE | DEBUGDRAW_JOINT | DEBUGDRAW_CONTACT;

    // Built by its scene; null on failure.
    static PhysicsWorld* construct(Scene* scene);

    virtual void addJoint(PhysicsJoint* joint);
    virtual void removeJoint(PhysicsJoint* joint, bool destroy = true);
    virtual void removeAllJoints(bool destroy = true);
    virtual void removeBody(PhysicsBody* body);
    virtual void removeBody(int tag);
    virtual void removeAllBodies();
    virtual void addBody(PhysicsBody* body);
    const Vector<PhysicsBody*>& getAllBodies() const { return _bodies; }
    PhysicsBody* getBody(int tag) const;

    void rayCast(const PhysicsQueryRayCastCallbackFunc& func, const Vec2& start, const Vec2& end, void* data);
    void queryRect(const PhysicsQueryRectCallbackFunc& func, const Rect& rect, void* data);
    void queryPoint(const PhysicsQueryPointCallbackFunc& func, const Vec2& point, void* data);
    Vector<PhysicsShape*> getShapes(const Vec2& point) const;
    PhysicsShape* getShape(const Vec2& point) const;

    Scene& getScene() const { return *_scene; }
    const Vec2& getGravity() const { return _gravity; }
    void setGravity(const Vec2& gravity);
    void setSpeed(float speed);
    float getSpeed() const { return _speed; }
    void setUpdateRate(int rate);
    int getUpdateRate() const { return _updateRate; }
    // At most kMaxSubsteps; more is capped.
    void setSubsteps(int steps);
    static constexpr int kMaxSubsteps = 100;
    // The longest single step of the space, in seconds; longer steps are cut to it.
    static constexpr float kMaxStepTime = 1.0f;
    int getSubsteps() const { return _substeps; }
    void setAutoStep(bool autoStep) { _autoStep = autoStep; }
    bool isAutoStep() const { return _autoStep; }
    // Steps once by exactly delta; only while auto step is off.
    void step(float delta);
    void setDebugDrawMask(int mask);
    int getDebugDrawMask() const { return _debugDrawMask; }
    PhysicsDebugDraw* getDebugDraw() const { return _debugDraw; }

    // The scene's step (userCall false) or the script's (true).
    virtual void update(float delta, bool userCall = false);

    virtual ~PhysicsWorld();

    // Used by the bodies and joints.
    virtual void addShape(PhysicsShape* shape);
    virtual void removeShape(PhysicsShape* shape);
    virtual void queueBodyAddition(PhysicsBody* body);
    virtual void queueBodyRemoval(PhysicsBody* body);
    virtual void queueJointAddition(PhysicsJoint* joint);
    virtual void queueJointRemoval(PhysicsJoint* joint);
    // Takes a joint that is about to be deleted out of every list of the world.
    void forgetJoint(PhysicsJoint* joint);
    PhysicsWorldInfo* getWorldInfo() const { return _info; }
    bool isLocked() const;
    const std::list<PhysicsJoint*>& getJoints() const { return _joints; }

    // The library's collision callbacks.
    virtual bool onCollisionBegin(PhysicsContact& contact);
    virtual bool onCollisionPreSolve(PhysicsContact& contact);
    virtual void onCollisionPostSolve(PhysicsContact& contact);
    virtual void onCollisionSeparate(PhysicsContact& contact);

protected:
    PhysicsWorld() = default;
    bool init(Scene* scene);

    virtual void debugDraw();
    virtual void attachBodyToSpace(PhysicsBody* body);
    virtual void detachBodyFromSpace(PhysicsBody* body);
    virtual void attachJointToSpace(PhysicsJoint* joint);
    virtual void detachJointFromSpace(PhysicsJoint* joint);
    virtual void flushPendingBodies();
    virtual void flushPendingJoints();
    void stepSpace(float delta);
    // Removes a joint from the list and the space; deletes it when asked.
    void removeJointFromWorld(PhysicsJoint* joint, bool destroy);
    static void deleteJointOrMark(PhysicsJoint* joint, const std::vector<PhysicsJoint*>& pendingRemovals);
    void dispatch(PhysicsContact& contact, int code);

    Vec2 _gravity = Vec2(0.0f, -98.0f);
    float _speed = 1.0f;
    int _updateRate = 1;
    int _updateCounter = 0;
    float _accumulatedTime = 0.0f;
    int _substeps = 1;
    PhysicsWorldInfo* _info = nullptr;
    Vector<PhysicsBody*> _bodies;
    std::list<PhysicsJoint*> _joints;
    Scene* _scene = nullptr;
    bool _pendingDirty = false;
    bool _autoStep = true;
    bool _tearingDown = false;
    PhysicsDebugDraw* _debugDraw = nullptr;
    int _debugDrawMask = DEBUGDRAW_NONE;
    Vector<PhysicsBody*> _pendingBodyAdditions;
    Vector<PhysicsBody*> _pendingBodyRemovals;
    std::vector<PhysicsJoint*> _pendingJointAdditions;
    std::vector<PhysicsJoint*> _pendingJointRemovals;
};

}  // namespace ge
