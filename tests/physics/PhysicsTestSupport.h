#pragma once
// A scene with a physics world, and nodes carrying bodies in it.
#include <gtest/gtest.h>

#include "EngineTest.h"
#include "TestSupport.h"
#include "physics/PhysicsBody.h"
#include "scene/EventDispatcher.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsInfo.h"
#include "physics/PhysicsWorld.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace physicstest {

constexpr float kFrame = 1.0f / 60.0f;

class PhysicsTest : public ge::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        director->getEventDispatcher()->setEnabled(true);  // as a running Director has it
        scene = ge::Scene::createWithPhysics();
        ASSERT_NE(scene.get(), nullptr);
        world = scene->getPhysicsWorld();
        ASSERT_NE(world, nullptr);
    }

    // A node at `position` carrying `body`, added to the scene.
    ge::Node* addNode(ge::PhysicsBody* body, const ge::Vec2& position) {
        ge::Node* node = ge::Node::create();
        node->setPosition(position);
        node->setPhysicsBody(body);
        scene->addChild(node);
        return node;
    }
    // Runs the scene's update (which steps the world) `frames` times.
    void run(int frames, float delta = kFrame) {
        for (int i = 0; i < frames; ++i) scene->update(delta);
    }

    ge::RefPtr<ge::Scene> scene;
    ge::PhysicsWorld* world = nullptr;
};

}  // namespace physicstest
