#pragma once
// Makes a fresh scene the Director's running scene, and ends the Director in
// the middle of a test; tests end with the engine reset.
#include <gtest/gtest.h>

#include "EngineReset.h"
#include "core/Director.h"
#include "scene/Scene.h"

namespace ge::test {

// Two main-loop calls: the first frame after starting is skipped.
inline Scene* runScene() {
    Director* director = Director::getInstance();
    static int64_t now = 0;
    director->setFrameClock([](int64_t* microseconds) {
        now += 16667;
        *microseconds = now;
        return true;
    });
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->mainLoop();
    director->mainLoop();
    EXPECT_EQ(director->getRunningScene(), scene);
    return scene;
}

// The next use of the Director makes a new one.
inline void purgeDirector() {
    Director::getInstance()->end();
    Director::getInstance()->mainLoop();
}

}  // namespace ge::test
