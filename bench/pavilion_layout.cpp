// The landscape resource pavilion's screen (667 × 375, three activities in
// the grid, two privilege rows: about 120 views, a third of them
// constrained), laid out again:
//
//   BM_LandscapeSolve          the toolkit's constraint solve of the whole
//                              tree (both rounds, with the views' own
//                              layout steps), as every layout pass does;
//   BM_LandscapeFramesAssigned baseline: the same frames, found once, set
//                              directly on every view, as a screen laid out
//                              by hand would.
// Counters: views, microseconds per layout, and "ratio" = solve / assign.
//
// Run: build/bench/bench_pavilion_layout
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

#include "LocalSdkServer.h"
#include "SettingsFolder.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "foundation/MainQueue.h"
#include "foundation/URLSession.h"
#include "operations/core/SdkSettings.h"
#include "operations/pavilion/ResourcePavilionView.h"
#include "views/Layout.h"
#include "views/Window.h"

namespace {

namespace ui = platform::ui;
using Steady = std::chrono::steady_clock;

double lastSolve = 0;

void handleReplies() {
    while (platform::URLSession::running() > 0 || platform::MainQueue::shared().pending() > 0) {
        if (platform::MainQueue::shared().pending() == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
        platform::MainQueue::shared().drain();
    }
}

// The pavilion loaded with its lists, and every view of its tree.
struct Screen {
    ge::test::TempDir temp;
    ge::test::SettingsFolder settings{temp.str()};
    sdktest::LocalSdkServer server{"qwertyui"};
    ge::RefPtr<pavilion::ResourcePavilionView> pavilion;
    std::vector<ui::View*> views;

    Screen() {
        ge::setLogToStdout(false);
        SdkSettings::set({server.baseURL(), "qwertyui", "A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6",
                          "c2lnbmluZyBjb25zdGFudCBvZiB0aGUgdGVzdHMhIQ="});
        server.reply("/v1/game/sourceActList?",
                     {200, "application/json",
                      R"({"code":1,"data":{"list":[{"activity_id":1,"price":"6"},{"activity_id":2},{"activity_id":3}]}})"});
        server.reply("/v1/game/sourceActInfo?", {200, "application/json", R"({"code":0})"});
        server.reply("/v1/game/privilegeActList?",
                     {200, "application/json",
                      R"({"code":1,"data":{"list":[{"activity_id":"1","activity_info":{"is_buy":1}},)"
                      R"({"activity_id":"2","activity_info":{"is_buy":0}}]}})"});
        ui::Application::shared().reset();
        ui::Application::shared().setMainScreenBounds({0, 0, 667, 375});
        ui::Application::shared().ensureKeyWindow();
        pavilion = ui::make<pavilion::ResourcePavilionView>();
        pavilion->view();
        handleReplies();
        pavilion->ZztqpBtn_onclick();
        handleReplies();
        ui::solveLayout(pavilion->view());
        collect(pavilion->view());
    }
    ~Screen() {
        platform::URLSession::cancelAllAndWait();
        platform::MainQueue::shared().drain();
        pavilion = nullptr;
        ui::Application::shared().reset();
        SdkSettings::reset();
    }
    void collect(ui::View* view) {
        views.push_back(view);
        for (auto& sub : view->subviews()) collect(sub.get());
    }
};

void BM_LandscapeSolve(benchmark::State& state) {
    Screen screen;
    ui::View* root = screen.pavilion->view();
    double total = 0;
    for (auto _ : state) {
        auto start = Steady::now();
        benchmark::DoNotOptimize(ui::solveLayout(root));
        total += std::chrono::duration<double>(Steady::now() - start).count();
    }
    lastSolve = total / double(state.iterations());
    state.counters["views"] = double(screen.views.size());
    state.counters["us_per_layout"] = lastSolve * 1e6;
}

void BM_LandscapeFramesAssigned(benchmark::State& state) {
    Screen screen;
    std::vector<ui::Rect> frames;
    for (ui::View* view : screen.views) frames.push_back(view->frame());
    double total = 0;
    for (auto _ : state) {
        auto start = Steady::now();
        for (size_t i = 0; i < screen.views.size(); ++i) screen.views[i]->setFrame(frames[i]);
        benchmark::ClobberMemory();
        total += std::chrono::duration<double>(Steady::now() - start).count();
    }
    const double baseline = total / double(state.iterations());
    state.counters["views"] = double(screen.views.size());
    state.counters["us_per_layout"] = baseline * 1e6;
    if (lastSolve > 0 && baseline > 0) state.counters["ratio"] = lastSolve / baseline;
}

BENCHMARK(BM_LandscapeSolve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LandscapeFramesAssigned)->Unit(benchmark::kMicrosecond);

}  // namespace
