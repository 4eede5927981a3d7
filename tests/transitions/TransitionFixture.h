#pragma once
// A 64 x 64 window whose running scene is red; transitions go to a green
// scene; the test holds both. Frames step by 1/60 s.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "core/EventAcceleration.h"
#include "core/EventKeyboard.h"
#include "core/EventMouse.h"
#include "platform-linux/GLViewImpl.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerAcceleration.h"
#include "scene/EventListenerKeyboard.h"
#include "scene/EventListenerMouse.h"
#include "scene/EventListenerTouch.h"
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

    // Which kinds of the player's input reach a listener now: a tap through
    // the window, then a key, a mouse button and an accelerometer sample
    // through the Director's input entry, heard by probe listeners ahead of
    // every other that claim nothing. "tkma" when all do, "" when all are
    // held.
    std::string inputHeard() {
        EventDispatcher* dispatcher = director->getEventDispatcher();
        std::string heard;
        auto* touch = EventListenerTouchOneByOne::create();
        touch->onTouchBegan = [&heard](Touch*, Event*) {
            heard += 't';
            return false;
        };
        auto* key = EventListenerKeyboard::create();
        key->onKeyPressed = [&heard](int, Event*) { heard += 'k'; };
        auto* mouse = EventListenerMouse::create();
        mouse->onMouseDown = [&heard](Event*) { heard += 'm'; };
        auto* tilt = EventListenerAcceleration::create([&heard](Acceleration*, Event*) { heard += 'a'; });
        const std::vector<EventListener*> probes{touch, key, mouse, tilt};
        for (EventListener* probe : probes) dispatcher->addEventListenerWithFixedPriority(probe, -1000);
        intptr_t id = 99;
        float x = 1, y = 1;
        stage->view->handleTouchesBegin(1, &id, &x, &y);
        stage->view->handleTouchesCancel(1, &id, &x, &y);
        EventKeyboard keyDown(1, true);
        director->getEventSink()->deliverInput(&keyDown);
        EventMouse mouseDown(EventMouse::MouseEventType::MOUSE_DOWN);
        director->getEventSink()->deliverInput(&mouseDown);
        EventAcceleration sample(Acceleration{});
        director->getEventSink()->deliverInput(&sample);
        for (EventListener* probe : probes) dispatcher->removeEventListener(probe);
        return heard;
    }
    bool inputEnabled() { return inputHeard() == "tkma"; }
    bool inputHeld() { return inputHeard().empty(); }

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
