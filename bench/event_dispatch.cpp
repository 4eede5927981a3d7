// Event dispatch costs. Goal: a touch dispatched to 1,000 scene-graph
// listeners takes at most 0.1 ms once they are sorted; the first dispatch
// after a z-order change pays one walk of the scene to rank the nodes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BenchStage.h"
#include "EngineReset.h"
#include "FakeGLView.h"
#include "core/Director.h"
#include "core/EventCustom.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerCustom.h"
#include "scene/EventListenerTouch.h"
#include "platform-linux/EglView.h"
#include "platform-linux/GLView.h"
#include "platform-linux/GLViewImpl.h"
#include "core/Log.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

// A running scene with `count` child nodes, one touch listener each.
class TouchScene {
public:
    explicit TouchScene(int count) {
        ge::setLogToStdout(false);
        director = ge::Director::getInstance();
        director->setFrameClock([this](int64_t* now) {
            *now = clock += 16667;
            return true;
        });
        director->getEventDispatcher()->setEnabled(true);
        scene = ge::Scene::create();
        for (int i = 0; i < count; ++i) {
            ge::Node* node = ge::Node::create();
            scene->addChild(node, i % 7);
            nodes.push_back(node);
            auto* listener = ge::EventListenerTouchOneByOne::create();
            listener->onTouchBegan = [](ge::Touch*, ge::Event*) { return false; };
            director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        }
        director->runWithScene(scene);
        director->mainLoop();
        director->mainLoop();
        view = ge::test::FakeGLView::create(640, 1136);
        view->retain();
        view->recording = false;  // a journal of millions of taps is not the point
    }
    ~TouchScene() {
        view->release();
        ge::test::resetEngine();
    }
    void tap() {
        intptr_t id = 1;
        float x = 10, y = 10;
        view->handleTouchesBegin(1, &id, &x, &y);
        view->handleTouchesEnd(1, &id, &x, &y);
    }

    ge::Director* director = nullptr;
    ge::Scene* scene = nullptr;
    std::vector<ge::Node*> nodes;
    ge::test::FakeGLView* view = nullptr;
    int64_t clock = 0;
};

// One tap (a BEGAN and an ENDED event) through sorted listeners.
void BM_TapThroughSortedListeners(benchmark::State& state) {
    TouchScene fixture(static_cast<int>(state.range(0)));
    fixture.tap();  // sorts once
    for (auto _ : state) fixture.tap();
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TapThroughSortedListeners)->Arg(100)->Arg(1000);

// A z-order change before every tap: each tap re-ranks the scene.
void BM_TapAfterZOrderChange(benchmark::State& state) {
    TouchScene fixture(static_cast<int>(state.range(0)));
    float z = 0;
    for (auto _ : state) {
        fixture.nodes[0]->setGlobalZOrder(z += 1);
        fixture.tap();
    }
}
BENCHMARK(BM_TapAfterZOrderChange)->Arg(100)->Arg(1000);

// One tap through the platform view, as the window's left button and the
// replayed input deliver it (the input stage opened before an edited text
// control is looked for; none is), beside the same tap handed straight to
// the GL view (platform:0), over 100 scene-graph listeners.
void BM_TapThroughThePlatformView(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError(stage.error().c_str());
        return;
    }
    for (int i = 0; i < 100; ++i) {
        ge::Node* node = ge::Node::create();
        stage.scene->addChild(node);
        auto* listener = ge::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [](ge::Touch*, ge::Event*) { return false; };
        stage.director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
    }
    stage.frame();
    const bool platform = state.range(0) != 0;
    ge::EglView* view = stage.view->getView();
    const std::vector<ge::EglView::TouchPoint> touch{{1, 10, 10}};
    intptr_t id = 1;
    float x = 10, y = 10;
    for (auto _ : state) {
        if (platform) {
            view->touchesBegan(touch);
            view->touchesEnded(touch);
        } else {
            stage.view->handleTouchesBegin(1, &id, &x, &y);
            stage.view->handleTouchesEnd(1, &id, &x, &y);
        }
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TapThroughThePlatformView)->ArgName("platform")->Arg(0)->Arg(1);

// A named event to 100 fixed-priority listeners.
void BM_CustomEventToFixedListeners(benchmark::State& state) {
    ge::setLogToStdout(false);
    auto* dispatcher = new ge::EventDispatcher();
    dispatcher->setEnabled(true);
    int calls = 0;
    for (int i = 1; i <= 100; ++i) {
        dispatcher->addCustomEventListener("tick", [&calls](ge::EventCustom*) { ++calls; });
    }
    ge::EventCustom event("tick");
    for (auto _ : state) dispatcher->dispatchEvent(&event);
    benchmark::DoNotOptimize(calls);
    dispatcher->release();
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_CustomEventToFixedListeners);

}  // namespace
