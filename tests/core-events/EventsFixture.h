#pragma once
// A fresh Director with an enabled dispatcher for every test, torn down by
// the engine reset; the test GL view without a platform surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EngineTest.h"
#include "FakeGLView.h"
#include "core/Director.h"
#include "scene/EventDispatcher.h"
#include "platform-linux/GLView.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace eventstest {

class EventsTest : public ge::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        director->setFrameClock([this](int64_t* now) {
            *now = clock;
            return true;
        });
        dispatcher = director->getEventDispatcher();
        dispatcher->setEnabled(true);
    }
    // Runs a new scene; it is the running scene when this returns.
    ge::Scene* runScene() {
        ge::Scene* scene = ge::Scene::create();
        director->runWithScene(scene);
        frame();
        frame();
        EXPECT_EQ(director->getRunningScene(), scene);
        return scene;
    }
    void frame() {
        clock += 16667;
        director->mainLoop();
    }
    ge::Node* addNode(ge::Node* parent, int localZOrder = 0) {
        ge::Node* node = ge::Node::create();
        parent->addChild(node, localZOrder);
        return node;
    }

    ge::EventDispatcher* dispatcher = nullptr;
    int64_t clock = 1000000;
};

}  // namespace eventstest
