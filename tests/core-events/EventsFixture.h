#pragma once
// A fresh Director with an enabled dispatcher for every test, torn down
// through its own purge; a GL view without a platform surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/GLView.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace eventstest {

class TestGLView : public ge::GLView {
public:
    static TestGLView* create(float frameWidth, float frameHeight) {
        auto* view = new TestGLView();
        view->setFrameSize(frameWidth, frameHeight);
        view->autorelease();
        return view;
    }
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}

    // Raw touches, one platform id per finger.
    void begin(std::vector<intptr_t> ids, std::vector<float> xs, std::vector<float> ys) {
        handleTouchesBegin(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }
    void move(std::vector<intptr_t> ids, std::vector<float> xs, std::vector<float> ys) {
        handleTouchesMove(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }
    void finish(std::vector<intptr_t> ids, std::vector<float> xs, std::vector<float> ys) {
        handleTouchesEnd(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }
    void cancel(std::vector<intptr_t> ids, std::vector<float> xs, std::vector<float> ys) {
        handleTouchesCancel(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }
};

class EventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ge::setLogToStdout(false);
        director = ge::Director::getInstance();
        director->setFrameClock([this](int64_t* now) {
            *now = clock;
            return true;
        });
        dispatcher = director->getEventDispatcher();
        dispatcher->setEnabled(true);
    }
    void TearDown() override {
        // The touch table outlives the test: leave it empty.
        TestGLView::create(1, 1)->cancelAllTouches();
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
        ge::Director::getInstance()->end();
        ge::Director::getInstance()->mainLoop();
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
        ge::setLogToStdout(true);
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

    ge::Director* director = nullptr;
    ge::EventDispatcher* dispatcher = nullptr;
    int64_t clock = 1000000;
};

}  // namespace eventstest
