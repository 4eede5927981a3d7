#pragma once
// A 64 x 64 platform GL view held by the Director with a 2D projection, and
// a temporary writable folder. Helpers read the surface and image pixels.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/GLView.h"
#include "core/Ref.h"
#include "platform-linux/EglSurface.h"
#include "platform-linux/EglView.h"
#include "platform-linux/FileUtilsLinux.h"
#include "platform-linux/GLViewImpl.h"
#include "platform-linux/Screen.h"
#include "renderer/GLStateCache.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"

namespace ge::test {

using RGBA = std::array<uint8_t, 4>;

class RttTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        savedAttrs = GLView::getGLContextAttrs();
        savedScreen = Screen::getMainScreenBounds().size;
        savedScale = Screen::getMainScreenScale();
        GLContextAttrs attrs{8, 8, 8, 8, 24, 8};
        GLView::setGLContextAttrs(attrs);
        Screen::setMainScreen(Size(kSize, kSize), 1.0f);

        director = Director::getInstance();
        director->setFrameClock([this](int64_t* now) {
            *now = clock;
            return true;
        });
        view = GLViewImpl::createWithRect("rtt", Rect(0, 0, kSize, kSize));
        ASSERT_NE(view, nullptr) << EglSurface::getLastError();
        view->retain();
        view->setDesignResolutionSize(kSize, kSize, ResolutionPolicy::STRETCH);
        director->setOpenGLView(view);
        director->setProjection(Director::PROJECTION_2D);
        director->getRenderer()->initGLView();

        files = static_cast<FileUtilsLinux*>(FileUtils::getInstance());
        savedWritable = files->getWritablePath();
        files->setWritablePath(writable.str());
    }

    void TearDown() override {
        files->setWritablePath(savedWritable);
        // The view goes last so that its GL context outlives what the purge deletes.
        if (view) director->setOpenGLView(nullptr);
        director->end();
        director->mainLoop();
        PoolManager::getInstance()->getCurrentPool()->clear();
        if (view) view->release();
        GLView::setGLContextAttrs(savedAttrs);
        Screen::setMainScreen(savedScreen, savedScale);
        GL::invalidateStateCache();
    }

    void frame() {
        clock += 16667;
        director->mainLoop();
    }

    Renderer* renderer() const { return director->getRenderer(); }

    // One pixel of the surface, origin bottom-left.
    RGBA surfacePixel(int x, int y) const {
        const std::vector<uint8_t> p = view->getView()->getSurface()->readPixels(x, y, 1, 1);
        return RGBA{p[0], p[1], p[2], p[3]};
    }

    // One RGBA8888 pixel of an image, row 0 first in memory.
    static RGBA imagePixel(const Image* image, int x, int row) {
        const uint8_t* p = image->getData() + (static_cast<size_t>(row) * image->getWidth() + x) * 4;
        return RGBA{p[0], p[1], p[2], p[3]};
    }

    TempDir writable;
    FileUtilsLinux* files = nullptr;
    std::string savedWritable;
    GLContextAttrs savedAttrs{};
    Size savedScreen;
    float savedScale = 1.0f;
    Director* director = nullptr;
    GLViewImpl* view = nullptr;
    int64_t clock = 1000000;
};

}  // namespace ge::test
