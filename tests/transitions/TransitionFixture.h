#pragma once
// A 64 x 64 window whose running scene is red; transitions go to a green
// scene; the test holds both. Frames step by 1/60 s.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/Layer.h"
#include "scene/Scene.h"

namespace ge::test {

class TransitionTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        stage.emplace(kSize, kSize, "transitions");
        ASSERT_TRUE(stage->ok()) << stage->error();
        director = stage->director;
        outScene = stage->runScene();
        outScene->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
        outScene->retain();
        inScene = Scene::create();
        inScene->addChild(LayerColor::create(Color4B(0, 255, 0, 255)));
        inScene->retain();
        stage->frame();
    }
    void TearDown() override {
        if (inScene) inScene->release();
        if (outScene) outScene->release();
        stage.reset();
    }

    bool inputEnabled() const { return director->getEventDispatcher()->isEnabled(); }

    // Frames until the in scene runs (at most `limit`); the count, or -1.
    int framesUntilHandedOver(int limit) {
        for (int i = 1; i <= limit; ++i) {
            stage->frame();
            if (director->getRunningScene() == inScene) return i;
        }
        return -1;
    }

    // Both scenes at the origin, unscaled, unturned and shown.
    static void expectReset(Scene* scene) {
        EXPECT_EQ(scene->getPosition(), Vec2::ZERO);
        EXPECT_EQ(scene->getScaleX(), 1.0f);
        EXPECT_EQ(scene->getScaleY(), 1.0f);
        EXPECT_EQ(scene->getRotation(), 0.0f);
        EXPECT_TRUE(scene->isVisible());
    }

    RGBA centre() const { return stage->pixel(kSize / 2, kSize / 2); }

    std::optional<WindowStage> stage;
    Director* director = nullptr;
    Scene* outScene = nullptr;
    Scene* inScene = nullptr;
};

}  // namespace ge::test
