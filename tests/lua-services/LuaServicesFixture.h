#pragma once
// A fresh Lua engine and Director per test, with a frame clock the test
// steps by hand and the test GL view, which takes injected touches.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "FakeGLView.h"
#include "LuaTestSupport.h"
#include "core/Director.h"
#include "scene/EventDispatcher.h"
#include "platform-linux/GLView.h"
#include "core/Scheduler.h"

namespace luaservices {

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

    // A view of `width` x `height` pixels showing a design of the same size.
    ge::test::FakeGLView* installView(float width, float height) {
        auto* view = ge::test::FakeGLView::create(width, height);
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
