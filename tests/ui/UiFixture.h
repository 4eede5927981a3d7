#pragma once
// A 64 x 64 headless stage with a running scene for widget tests, touches
// injected through the platform view (pixels from the top left, so GL
// y = 64 - pixel y).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Log.h"
#include "platform-linux/GLViewImpl.h"
#include "scene/Scene.h"

namespace uitest {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The project's fontconfig file, before fontconfig is first used, so
        // system-font titles see the same faces on every machine.
        setenv("FONTCONFIG_FILE", (std::string(GE_TEST_FIXTURES) + "/fonts/fonts.conf").c_str(), 0);
        ge::setLogToStdout(false);
        stage = std::make_unique<ge::test::WindowStage>(64, 64);
        ASSERT_TRUE(stage->ok()) << stage->error();
        scene = stage->runScene();
        if (!scene->isRunning()) stage->frame();
        ASSERT_TRUE(scene->isRunning());
    }
    void TearDown() override { stage.reset(); }

    // Touch 1 at GL point (x, y).
    void touch(const char* phase, float x, float y) {
        intptr_t id = 1;
        float px = x;
        float py = 64.0f - y;
        const std::string p = phase;
        if (p == "began") stage->view->handleTouchesBegin(1, &id, &px, &py);
        if (p == "moved") stage->view->handleTouchesMove(1, &id, &px, &py);
        if (p == "ended") stage->view->handleTouchesEnd(1, &id, &px, &py);
        if (p == "cancelled") stage->view->handleTouchesCancel(1, &id, &px, &py);
    }

    std::unique_ptr<ge::test::WindowStage> stage;
    ge::Scene* scene = nullptr;
    // What callbacks write: members, since the engine reset cancels live
    // touches after the test body's locals are gone.
    std::string events;
    int count = 0;
};

}  // namespace uitest
