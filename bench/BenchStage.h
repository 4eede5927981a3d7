#pragma once
// A Director with a headless view over a 480 x 320 surface and a stepped
// clock, for the benchmarks that draw frames.
#include <cstdint>

#include "core/Director.h"
#include "core/GLView.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "platform-linux/GLViewImpl.h"
#include "platform-linux/Screen.h"
#include "scene/Scene.h"

namespace ge::bench {

constexpr int kWidth = 480;
constexpr int kHeight = 320;

class Stage {
public:
    Stage() {
        ge::setLogToStdout(false);
        ge::GLContextAttrs attrs{8, 8, 8, 8, 24, 8};
        ge::GLView::setGLContextAttrs(attrs);
        ge::Screen::setMainScreen(ge::Size(kWidth, kHeight), 1.0f);
        director = ge::Director::getInstance();
        director->setFrameClock([this](int64_t* now) {
            *now = clock;
            return true;
        });
        view = ge::GLViewImpl::createWithRect("bench", ge::Rect(0, 0, kWidth, kHeight));
        if (!view) return;
        view->retain();  // released in the destructor, after the purge
        view->setDesignResolutionSize(kWidth, kHeight, ge::ResolutionPolicy::STRETCH);
        director->setOpenGLView(view);
        director->setProjection(ge::Director::PROJECTION_2D);
        scene = ge::Scene::create();
        director->runWithScene(scene);
        frame();  // the first frame after the start is skipped
    }
    ~Stage() {
        if (view) director->setOpenGLView(nullptr);
        director->end();
        director->mainLoop();
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
        if (view) view->release();
        ge::setLogToStdout(true);
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
    bool ok() const { return view != nullptr; }

    void frame() {
        clock += 16667;
        director->mainLoop();
    }

    ge::Director* director = nullptr;
    ge::GLView* view = nullptr;
    ge::Scene* scene = nullptr;
    int64_t clock = 1000000;
};

}  // namespace ge::bench
