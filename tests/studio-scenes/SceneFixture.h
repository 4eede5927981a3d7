#pragma once
// A 64 x 64 headless stage with the studio scene fixtures
// (tests/fixtures/studio/scenes) first in the search paths; the scene reader
// and what it owns are dropped before the engine reset.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "scene/Scene.h"
#include "armature/ArmatureDataManager.h"
#include "studio-scenes/SceneReader.h"

namespace scenetest {

inline std::string fixturePath(const std::string& name) {
    return std::string(GE_TEST_FIXTURES) + "/studio/scenes/" + name;
}

class StudioSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ge::setLogToStdout(false);
        stage = std::make_unique<ge::test::WindowStage>(64, 64);
        ASSERT_TRUE(stage->ok()) << stage->error();
        scene = stage->runScene();
        if (!scene->isRunning()) stage->frame();
        ge::FileUtils::getInstance()->addSearchPath(std::string(GE_TEST_FIXTURES) + "/studio/scenes", true);
        reader = studio::SceneReader::getInstance();
    }
    void TearDown() override {
        studio::SceneReader::destroyInstance();
        studio::ArmatureDataManager::destroyInstance();
        stage.reset();
    }

    std::unique_ptr<ge::test::WindowStage> stage;
    ge::Scene* scene = nullptr;
    studio::SceneReader* reader = nullptr;
};

}  // namespace scenetest
