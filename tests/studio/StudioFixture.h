#pragma once
// A 64 x 64 headless stage with the studio fixtures (tests/fixtures/studio)
// first in the search paths; the studio singletons are dropped before the
// engine reset, so the animations release their widgets first.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "scene/Scene.h"
#include "studio/ActionManagerEx.h"
#include "studio/GUIReader.h"
#include "studio-base/DictionaryHelper.h"
#include "ui/Widget.h"

namespace studiotest {

class StudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ge::setLogToStdout(false);
        stage = std::make_unique<ge::test::WindowStage>(64, 64);
        ASSERT_TRUE(stage->ok()) << stage->error();
        scene = stage->runScene();
        if (!scene->isRunning()) stage->frame();
        ge::FileUtils::getInstance()->addSearchPath(std::string(GE_TEST_FIXTURES) + "/studio", true);
        reader = studio::GUIReader::getInstance();
    }
    void TearDown() override {
        studio::ActionManagerEx::destroyInstance();
        studio::GUIReader::destroyInstance();
        studio::DictionaryHelper::destroyInstance();
        stage.reset();
    }

    std::unique_ptr<ge::test::WindowStage> stage;
    ge::Scene* scene = nullptr;
    studio::GUIReader* reader = nullptr;
};

}  // namespace studiotest
