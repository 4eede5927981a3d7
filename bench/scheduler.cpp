// The scheduler's two hot paths: one frame's update with many per-frame
// updates and timers, and the main-thread queue fed by several threads.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/Ref.h"
#include "core/Scheduler.h"

namespace {

class Counter : public ge::Ref {
public:
    void update(float dt) { total += dt; }
    void tick(float dt) { total += dt; }
    float total = 0.0f;
};

// 10,000 per-frame updates spread over the three priority lists and 1,000
// timers firing every frame, one target each.
void BM_SchedulerUpdate(benchmark::State& state) {
    const int updates = static_cast<int>(state.range(0));
    const int timers = static_cast<int>(state.range(1));
    std::vector<std::unique_ptr<Counter>> targets;
    auto* scheduler = new ge::Scheduler();
    for (int i = 0; i < updates; ++i) {
        targets.push_back(std::make_unique<Counter>());
        scheduler->scheduleUpdate(targets.back().get(), i % 3 - 1, false);
    }
    for (int i = 0; i < timers; ++i) {
        targets.push_back(std::make_unique<Counter>());
        scheduler->schedule(GE_SCHEDULE_SELECTOR(Counter::tick), targets.back().get(), 0.0f, false);
    }
    for (auto _ : state) {
        scheduler->update(1.0f / 60);
    }
    scheduler->release();
    benchmark::DoNotOptimize(targets.front()->total);
    state.SetItemsProcessed(state.iterations() * (updates + timers));
}
BENCHMARK(BM_SchedulerUpdate)->Args({10000, 1000})->Unit(benchmark::kMicrosecond);

// Every thread queues one function per iteration; thread 0 is also the main
// thread and drains the queue every 64 iterations. At the end every queued
// function must have run exactly once.
ge::Scheduler* g_queueScheduler = nullptr;
std::atomic<long> g_queued{0};
std::atomic<int> g_finishedThreads{0};
long g_ran = 0;  // main thread only

void BM_PerformFunctionInEngineThread(benchmark::State& state) {
    const bool isMain = state.thread_index() == 0;
    if (isMain) {
        g_queueScheduler = new ge::Scheduler();
        g_queued = 0;
        g_finishedThreads = 0;
        g_ran = 0;
    }
    long queued = 0;
    long i = 0;
    for (auto _ : state) {
        g_queueScheduler->performFunctionInEngineThread([] { ++g_ran; });
        ++queued;
        if (isMain && (++i & 63) == 0) g_queueScheduler->update(0.0f);
    }
    g_queued += queued;
    ++g_finishedThreads;
    if (isMain) {
        while (g_finishedThreads < state.threads()) std::this_thread::yield();
        g_queueScheduler->update(0.0f);
        if (g_ran != g_queued) state.SkipWithError("queued functions were lost or repeated");
        g_queueScheduler->release();
        g_queueScheduler = nullptr;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PerformFunctionInEngineThread)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
