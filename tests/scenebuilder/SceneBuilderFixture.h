/*
 * Gives the builder tests a scene on a live stage, fixture documents and control over time. A
 * derived test finds the stage, the scene and the loader library ready after SetUp(), builds its
 * readers with newReader() and moves actions forward by hand with advance(), so results do not
 * hang on the wall clock. TearDown() then takes down the shared state in a fixed order, since the
 * library and the resolution scale are not members of one test.
 */
#pragma once
// A 64 x 64 headless stage with the builder fixtures
// (tests/fixtures/scenebuilder) first in the search paths, and helpers to
// read a document and step the action manager. The loader library and the
// audio engine are dropped before the engine reset.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WindowStage.h"
#include "audio/SimpleAudioEngine.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "scene/ActionManager.h"
#include "scene/Scene.h"
#include "scenebuilder/NodeLoaderLibrary.h"
#include "scenebuilder/SBPositioning.h"
#include "scenebuilder/SBReader.h"

namespace sbtest {

inline std::string fixturePath(const std::string& name) {
    return std::string(GE_TEST_FIXTURES) + "/scenebuilder/" + name;
}

inline std::vector<unsigned char> fixtureBytes(const std::string& name) {
    ge::Data data = ge::FileUtils::getInstance()->getDataFromFile(fixturePath(name));
    return std::vector<unsigned char>(data.getBytes(), data.getBytes() + data.getSize());
}

inline std::shared_ptr<ge::Data> dataOf(const std::vector<unsigned char>& bytes) {
    auto data = std::make_shared<ge::Data>();
    // An empty vector may return a null data(), so empty input skips the copy and stays an empty
    // Data.
    if (!bytes.empty()) data->copy(bytes.data(), bytes.size());
    return data;
}

class SceneBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ge::setLogToStdout(false);
        stage = std::make_unique<ge::test::WindowStage>(64, 64);
        ASSERT_TRUE(stage->ok()) << stage->error();
        scene = stage->runScene();
        if (!scene->isRunning()) stage->frame();
        ge::FileUtils::getInstance()->addSearchPath(std::string(GE_TEST_FIXTURES) + "/scenebuilder", true);
        library = scenebuilder::NodeLoaderLibrary::getInstance();
    }
    void TearDown() override {
        scenebuilder::setResolutionScale(1.0f);
        stage->director->getActionManager()->removeAllActions();
        // Readers from newReader() wait in this pool and were built on the library, so they are
        // released before it is destroyed.
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
        scenebuilder::NodeLoaderLibrary::destroyInstance();
        simpleaudio::SimpleAudioEngine::end();
        stage.reset();
    }

    // A new reader on the standard loaders, autoreleased.
    scenebuilder::SBReader* newReader() {
        auto* reader = new scenebuilder::SBReader(library);
        reader->autorelease();
        return reader;
    }

    void advance(float seconds, float step = 1.0f / 60.0f) {
        auto* actions = stage->director->getActionManager();
        // The half step of slack absorbs float rounding in the summed t. With 0.5 s and a step of
        // 0.25, t = 0 and 0.25 pass and t = 0.5 fails (0.625 < 0.5), giving exactly two updates.
        for (float t = 0.0f; t + step / 2 < seconds; t += step) actions->update(step);
    }

    std::unique_ptr<ge::test::WindowStage> stage;
    ge::Scene* scene = nullptr;
    scenebuilder::NodeLoaderLibrary* library = nullptr;
};

}  // namespace sbtest
