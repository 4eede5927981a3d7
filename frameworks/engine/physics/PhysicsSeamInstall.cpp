#include "physics/PhysicsSeamInstall.h"

#include "physics/PhysicsBody.h"
#include "physics/PhysicsWorld.h"
#include "scene/PhysicsSeam.h"

namespace ge {
namespace physics {
namespace {

class SceneHooks final : public PhysicsSeam {
public:
    Ref* asRef(PhysicsBody* body) override { return body; }
    Node* getNode(PhysicsBody* body) override { return body->getNode(); }
    void setNode(PhysicsBody* body, Node* node) override { body->setNode(node); }
    PhysicsWorld* getWorld(PhysicsBody* body) override { return body->getWorld(); }
    bool isWritingPosition(PhysicsBody* body) override { return body->isWritingPosition(); }
    bool isWritingRotation(PhysicsBody* body) override { return body->isWritingRotation(); }
    void removeFromWorld(PhysicsBody* body) override { body->removeFromWorld(); }
    void setPosition(PhysicsBody* body, const Vec2& position) override { body->setPosition(position); }
    void setRotation(PhysicsBody* body, float degrees) override { body->setRotation(degrees); }
    void setScale(PhysicsBody* body, float scaleX, float scaleY) override { body->setScale(scaleX, scaleY); }
    PhysicsWorld* constructWorld(Scene* scene) override { return PhysicsWorld::construct(scene); }
    void deleteWorld(PhysicsWorld* world) override { delete world; }
    void addBody(PhysicsWorld* world, PhysicsBody* body) override { world->addBody(body); }
    void autoStep(PhysicsWorld* world, float delta) override {
        if (world->isAutoStep()) world->update(delta, false);
    }
};

}  // namespace

void installSceneHooks() {
    static SceneHooks hooks;
    physicsseam::install(&hooks);
}

}  // namespace physics
}  // namespace ge
