#pragma once
// A fresh Lua engine and Director per test, with a frame clock the test
// steps by hand and a GL view without a platform surface that takes
// injected touches.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../lua/LuaTestSupport.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/GLView.h"
#include "core/Scheduler.h"

namespace luaservices {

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

    // Raw touches in pixels, one platform id per finger.
    void begin(std::vector<intptr_t> ids, std::vector<float> xs, std::vector<float> ys) {
        handleTouchesBegin(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }
    void move(std::vector<intptr_t> ids, std::vector<float> xs, std::vector<float> ys) {
        handleTouchesMove(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }
    void finish(std::vector<intptr_t> ids, std::vector<float> xs, std::vector<float> ys) {
        handleTouchesEnd(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }
};

class LuaServicesTest : public ge::test::LuaTest {
protected:
    void SetUp() override {
        ge::test::LuaTest::SetUp();
        dir = director();
        dir->setFrameClock([this](int64_t* now) {
            *now = clock;
            return true;
        });
        dir->getEventDispatcher()->setEnabled(true);
    }

    void TearDown() override {
        // The touch table outlives the test: leave it empty.
        TestGLView::create(1, 1)->cancelAllTouches();
        ge::test::LuaTest::TearDown();
    }

    // A view of `width` x `height` pixels showing a design of the same size.
    TestGLView* installView(float width, float height) {
        TestGLView* view = TestGLView::create(width, height);
        dir->setOpenGLView(view);
        view->setDesignResolutionSize(width, height, ge::ResolutionPolicy::STRETCH);
        return view;
    }

    // One frame of the main loop, 1/60 s after the last.
    void frame() {
        clock += 16667;
        dir->mainLoop();
    }

    ge::Director* dir = nullptr;
    int64_t clock = 1000000;
};

}  // namespace luaservices
