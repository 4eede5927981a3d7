// A list view scrolled through the Director's frame on Mesa (headless,
// 480 x 320): 100 or 1,000 image items 32 points high, about ten on screen,
// jumped one step further down every frame for 300 frames.
//
//   BM_ListViewScroll/N   300 frames of scrolling a list of N items
//                         ("frame_us" per frame); baseline: the ten or so
//                         visible images as plain sprites in one node,
//                         moved by hand the same way ("ratio" = ours /
//                         baseline). Only the items on screen are visited,
//                         so the ratio should not grow with N.
//
// Run (Release or RelWithDebInfo build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_ui_list --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "BenchStage.h"
#include "TestSupport.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "ui/ImageView.h"
#include "ui/ListView.h"

namespace {

using Clock = std::chrono::steady_clock;
using ge::Size;
using ge::Vec2;

constexpr int kFrames = 300;
constexpr float kItemHeight = 32;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void frame(ge::bench::Stage& stage) {
    stage.frame();
    glFinish();
}

void BM_ListViewScroll(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    ge::test::TempDir dir;
    const std::string image = ge::bench::writeBlueImage(dir, "item.png");
    const int count = static_cast<int>(state.range(0));
    const Size itemSize(ge::bench::kWidth, kItemHeight);

    ge::ui::ListView* list = ge::ui::ListView::create();
    list->setAnchorPoint(Vec2::ZERO);
    list->setContentSize(Size(ge::bench::kWidth, ge::bench::kHeight));
    for (int i = 0; i < count; ++i) {
        ge::ui::ImageView* item = ge::ui::ImageView::create(image);
        item->ignoreContentAdaptWithSize(false);
        item->setContentSize(itemSize);
        list->pushBackCustomItem(item);
    }
    stage.scene->addChild(list);
    frame(stage);

    // Scrolled so that the list moves a whole screen every 30 frames.
    const float step = static_cast<float>(ge::bench::kHeight) / 30;
    double ours = 0;
    for (auto _ : state) {
        list->jumpToTop();
        const auto start = Clock::now();
        for (int f = 0; f < kFrames; ++f) {
            list->scrollInnerContainer(0, step);
            frame(stage);
        }
        const double elapsed = seconds(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);
    }
    list->removeFromParent();

    // The visible images as plain sprites, moved by hand.
    ge::Node* root = ge::Node::create();
    const int visible = static_cast<int>(ge::bench::kHeight / kItemHeight) + 1;
    for (int i = 0; i < visible; ++i) {
        ge::Sprite* sprite = ge::Sprite::create(image);
        sprite->setScale(itemSize.width / 16, itemSize.height / 16);
        sprite->setPosition(Vec2(itemSize.width / 2, static_cast<float>(ge::bench::kHeight) - kItemHeight * (static_cast<float>(i) + 0.5f)));
        root->addChild(sprite);
    }
    stage.scene->addChild(root);
    frame(stage);
    double baseline = 0;
    for (int64_t i = 0; i < state.iterations(); ++i) {
        const auto start = Clock::now();
        for (int f = 0; f < kFrames; ++f) {
            // Rows move up by the same step and wrap by one row height, as a
            // list that recycled its rows would.
            root->setPositionY(std::fmod(static_cast<float>(f) * step, kItemHeight));
            frame(stage);
        }
        baseline += seconds(start);
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["frame_us"] = ours * 1e6 / frames;
    state.counters["baseline_frame_us"] = baseline * 1e6 / frames;
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_ListViewScroll)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
