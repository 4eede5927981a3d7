/*
 * Sets up an engine that draws without a window and lets a test step it and read its pixels. The
 * constructor saves the global settings before replacing them, then joins the Director, a
 * hand-driven clock and the view. frame() moves the clock and runs the main loop, and the pixel
 * reads go to the view's surface. Without a view those reads return default or empty results, so a
 * test checks ok() first.
 */
#include "WindowStage.h"

#include "EngineReset.h"
#include "core/Director.h"
#include "platform-linux/EglSurface.h"
#include "platform-linux/EglView.h"
#include "platform-linux/GLViewImpl.h"
#include "platform-linux/Screen.h"
#include "renderer/GLStateCache.h"
#include "scene/Scene.h"

namespace ge::test {

WindowStage::WindowStage(int width, int height, const std::string& name, int stencilBits)
    : _width(width), _height(height) {
    _savedAttrs = GLView::getGLContextAttrs();
    _savedScreen = Screen::getMainScreenBounds().size;
    _savedScale = Screen::getMainScreenScale();
    GLContextAttrs attrs{8, 8, 8, 8, 24, stencilBits};
    GLView::setGLContextAttrs(attrs);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    Screen::setMainScreen(Size(w, h), 1.0f);

    director = Director::getInstance();
    // Reads the public `clock` at each call, so a test may also set the time itself between
    // frames.
    director->setFrameClock([this](int64_t* now) {
        *now = clock;
        return true;
    });
    view = GLViewImpl::createWithRect(name, Rect(0, 0, w, h));
    if (!view) {
        _error = EglSurface::getLastError();
        return;
    }
    view->retain();  // ours until the destructor
    view->setDesignResolutionSize(w, h, ResolutionPolicy::STRETCH);
    director->setOpenGLView(view);
    director->setProjection(Director::PROJECTION_2D);
}

WindowStage::~WindowStage() {
    if (view) Director::getInstance()->setOpenGLView(nullptr);
    resetEngine();
    if (view) view->release();  // the view and its context go last
    GLView::setGLContextAttrs(_savedAttrs);
    Screen::setMainScreen(_savedScreen, _savedScale);
    GL::invalidateStateCache();
}

Scene* WindowStage::runScene() {
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    frame();
    return scene;
}

void WindowStage::frame() {
    // Microseconds: 1/60 s is 16666.7, rounded up.
    clock += 16667;
    director->mainLoop();
}

RGBA WindowStage::pixel(int x, int y) const {
    if (!view) return RGBA{};
    const std::vector<uint8_t> p = view->getView()->getSurface()->readPixels(x, y, 1, 1);
    // A read that did not bring exactly one RGBA pixel gives the default colour.
    return p.size() == 4 ? RGBA{p[0], p[1], p[2], p[3]} : RGBA{};
}

std::vector<uint8_t> WindowStage::pixels() const {
    if (!view) return {};
    return view->getView()->getSurface()->readPixels(0, 0, _width, _height);
}

}  // namespace ge::test
