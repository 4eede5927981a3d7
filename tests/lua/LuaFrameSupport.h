#pragma once
// A Lua engine with the Director drawing into a headless GL view: scripts
// build scenes through "ge" and the test steps frames and reads pixels back.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ResourceRoot.h"
#include "LuaTestSupport.h"
#include "TestSupport.h"
#include "core/FileUtils.h"
#include "core/GLView.h"
#include "platform-linux/EglSurface.h"
#include "platform-linux/EglView.h"
#include "platform-linux/GLViewImpl.h"
#include "platform-linux/Screen.h"
#include "renderer/GLStateCache.h"

namespace ge::test {

using RGBA = std::array<uint8_t, 4>;

class LuaFrameTest : public LuaTest {
protected:
    static constexpr int kSide = 64;

    // The resource root the test reads from; the sprite fixtures by default.
    virtual std::string resourceFolder() const { return std::string(GE_TEST_FIXTURES) + "/sprite"; }

    void SetUp() override {
        LuaTest::SetUp();
        root.emplace(resourceFolder());
        savedAttrs = GLView::getGLContextAttrs();
        savedScreen = Screen::getMainScreenBounds().size;
        savedScale = Screen::getMainScreenScale();
        GLContextAttrs attrs{8, 8, 8, 8, 24, 8};
        GLView::setGLContextAttrs(attrs);
        Screen::setMainScreen(Size(kSide, kSide), 1.0f);

        Director* d = director();
        d->setFrameClock([this](int64_t* now) {
            *now = clock;
            return true;
        });
        view = GLViewImpl::createWithRect("lua frames", Rect(0, 0, kSide, kSide));
        ASSERT_NE(view, nullptr) << EglSurface::getLastError();
        view->retain();  // ours until TearDown
        view->setDesignResolutionSize(kSide, kSide, ResolutionPolicy::STRETCH);
        d->setOpenGLView(view);
        d->setProjection(Director::PROJECTION_2D);
    }

    void TearDown() override {
        // The view goes after the purge, so that its GL context outlives the
        // textures and programs the purge deletes.
        Director* d = Director::getInstance();
        if (view) d->setOpenGLView(nullptr);
        usedDirector = false;
        d->end();
        d->mainLoop();
        LuaTest::TearDown();
        if (view) view->release();
        GLView::setGLContextAttrs(savedAttrs);
        Screen::setMainScreen(savedScreen, savedScale);
        GL::invalidateStateCache();
        root.reset();
    }

    // One frame, 1/60 s after the last.
    void frame() {
        clock += 16667;
        Director::getInstance()->mainLoop();
    }

    RGBA pixel(int x, int y) const {
        std::vector<uint8_t> p = view->getView()->getSurface()->readPixels(x, y, 1, 1);
        return p.size() == 4 ? RGBA{p[0], p[1], p[2], p[3]} : RGBA{};
    }

    std::optional<ResourceRoot> root;
    GLContextAttrs savedAttrs{};
    Size savedScreen;
    float savedScale = 1.0f;
    GLViewImpl* view = nullptr;
    int64_t clock = 1000000;
};

}  // namespace ge::test
