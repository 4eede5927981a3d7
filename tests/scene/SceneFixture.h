#pragma once
// A fresh Director for every test, torn down through its own purge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "scene/Node.h"
#include "RecordingNode.h"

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

using RecordingNode = ge::test::RecordingNode;

}  // namespace scenetest
