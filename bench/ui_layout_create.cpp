// Creating many panels: every layout takes a render-group id when it is
// made, so the cost of handing out an id must not grow with the ids already
// handed out.
//
//   BM_CreatePanels/N   N layouts created and kept alive, then released
//                       ("panel_us" per layout); baseline: N plain widgets
//                       made and released the same way in the same
//                       iteration ("widget_us"; "ratio" = ours / baseline).
//                       The ratio should be the same at 2,000 and 20,000.
//
// Run (Release or RelWithDebInfo build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_ui_layout_create --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "EngineReset.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "ui/Layout.h"
#include "ui/Widget.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Seconds to make `count` objects with `make`, keep them all, then release them.
template <typename Make>
double makeAndRelease(int count, Make make) {
    std::vector<ge::Ref*> kept;
    kept.reserve(static_cast<size_t>(count));
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        ge::Ref* object = make();
        object->retain();
        kept.push_back(object);
    }
    for (ge::Ref* object : kept) object->release();
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
    return seconds(start);
}

void BM_CreatePanels(benchmark::State& state) {
    ge::setLogToStdout(false);
    ge::Director::getInstance();
    const int count = static_cast<int>(state.range(0));
    double ours = 0;
    double baseline = 0;
    for (auto _ : state) {
        ours += makeAndRelease(count, [] { return ge::ui::Layout::create(); });
        baseline += makeAndRelease(count, [] { return ge::ui::Widget::create(); });
    }
    const double made = static_cast<double>(state.iterations()) * count;
    state.counters["panel_us"] = ours / made * 1e6;
    state.counters["widget_us"] = baseline / made * 1e6;
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
    state.SetItemsProcessed(static_cast<int64_t>(made));
    ge::test::resetEngine();
}
BENCHMARK(BM_CreatePanels)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
