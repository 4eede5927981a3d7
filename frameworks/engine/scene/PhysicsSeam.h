#pragma once
// The node's and the scene's view of the physics subsystem, which sits above
// them: what they ask of a body and of a world. The physics library installs
// its implementation once (physics/PhysicsSeamInstall.h, called by the
// Director's registrar); until then no scene can be created with physics and
// the node's body hooks are never reached (no body can exist either).
#include "core/math/Vec2.h"

namespace ge {

class Node;
class PhysicsBody;
class PhysicsWorld;
class Ref;
class Scene;

class PhysicsSeam {
public:
    virtual ~PhysicsSeam() = default;

    // Bodies.
    virtual Ref* asRef(PhysicsBody* body) = 0;
    virtual Node* getNode(PhysicsBody* body) = 0;
    virtual void setNode(PhysicsBody* body, Node* node) = 0;
    virtual PhysicsWorld* getWorld(PhysicsBody* body) = 0;
    // True while the body writes its simulated position (rotation) into its
    // node: the node must not push that value back.
    virtual bool isWritingPosition(PhysicsBody* body) = 0;
    virtual bool isWritingRotation(PhysicsBody* body) = 0;
    virtual void removeFromWorld(PhysicsBody* body) = 0;
    virtual void setPosition(PhysicsBody* body, const Vec2& position) = 0;
    virtual void setRotation(PhysicsBody* body, float degrees) = 0;
    virtual void setScale(PhysicsBody* body, float scaleX, float scaleY) = 0;

    // Worlds.
    virtual PhysicsWorld* constructWorld(Scene* scene) = 0;
    virtual void deleteWorld(PhysicsWorld* world) = 0;
    virtual void addBody(PhysicsWorld* world, PhysicsBody* body) = 0;
    // One automatic step of the scene's update (nothing while auto step is off).
    virtual void autoStep(PhysicsWorld* world, float delta) = 0;
};

namespace physicsseam {

void install(PhysicsSeam* seam);
PhysicsSeam* get();

}  // namespace physicsseam
}  // namespace ge
