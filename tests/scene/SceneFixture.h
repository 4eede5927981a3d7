#pragma once
// A fresh Director for every test, torn down through its own purge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "scene/Node.h"

namespace scenetest {

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ge::setLogToStdout(false);
        director = ge::Director::getInstance();
    }
    void TearDown() override {
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
        ge::Director::getInstance()->end();
        ge::Director::getInstance()->mainLoop();
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
        ge::setLogToStdout(true);
    }
    ge::Director* director = nullptr;
    // Outlives the test's nodes, which may still write to it when the
    // autorelease pool frees them in TearDown.
    std::vector<std::string> journal;
};

// A node that writes its lifecycle calls and draws into a shared journal.
class RecordingNode : public ge::Node {
public:
    static RecordingNode* create(const std::string& label, std::vector<std::string>* journal) {
        auto* node = new RecordingNode();
        node->label = label;
        node->journal = journal;
        node->autorelease();
        return node;
    }
    void onEnter() override {
        note("enter");
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("enterDone");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        note("exitStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        note("exit");
        Node::onExit();
    }
    void cleanup() override {
        note("cleanup");
        Node::cleanup();
    }
    void draw(ge::Renderer*, const ge::Mat4& transform, uint32_t flags) override {
        note("draw");
        lastDrawTransform = transform;
        lastDrawFlags = flags;
    }
    void note(const std::string& what) {
        if (journal) journal->push_back(label + ":" + what);
    }

    std::string label;
    std::vector<std::string>* journal = nullptr;
    ge::Mat4 lastDrawTransform;
    uint32_t lastDrawFlags = 0;
};

}  // namespace scenetest
