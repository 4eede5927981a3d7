#include "physics/PhysicsSeamInstall.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "physics/PhysicsBody.h"
#include "physics/PhysicsInfo.h"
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

// The physics library announces its debug build on standard output when the
// process makes its first space ("Initializing cpSpace ..."): that is not
// the game's output. The first space is made here, before main and any other
// thread, with standard output set aside.
void makeFirstSpaceQuietly() {
    std::fflush(stdout);
    const int saved = dup(1);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && devNull >= 0 && dup2(devNull, 1) == 1) {
        cpSpaceFree(cpSpaceNew());
        std::fflush(stdout);
        dup2(saved, 1);
    }
    if (saved >= 0) close(saved);
    if (devNull >= 0) close(devNull);
}

}  // namespace

void installSceneHooks() {
    static SceneHooks hooks;
    physicsseam::install(&hooks);
    makeFirstSpaceQuietly();
}

}  // namespace physics
}  // namespace ge
