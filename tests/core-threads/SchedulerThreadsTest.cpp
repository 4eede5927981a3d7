/*
 * Checks that functions handed to the scheduler from other threads run on the main thread, once
 * each and in the order each worker queued them. The fixture's workers only queue; the functions
 * fill one list per worker when the main thread calls update. One test joins the workers before a
 * single update, the other keeps updating while they are still queuing.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/Ref.h"
#include "core/Scheduler.h"

namespace {

constexpr int kWorkers = 4;
constexpr int kPerWorker = 250;

class SchedulerThreadsTest : public ::testing::Test {
protected:
    void SetUp() override { scheduler = new ge::Scheduler(); }
    void TearDown() override {
        scheduler->release();
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Queues kPerWorker functions from each worker; each records its worker
    // and sequence number. Only the main thread touches `ran`.
    std::vector<std::thread> startWorkers(std::vector<std::vector<int>>& ran) {
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([this, w, &ran] {
                for (int i = 0; i < kPerWorker; ++i) {
                    scheduler->performFunctionInEngineThread([this, w, i, &ran] {
                        EXPECT_EQ(std::this_thread::get_id(), mainThread);
                        ran[w].push_back(i);
                    });
                }
            });
        }
        return workers;
    }

    static void expectAllInOrder(const std::vector<std::vector<int>>& ran) {
        for (int w = 0; w < kWorkers; ++w) {
            SCOPED_TRACE(w);
            // The size check comes first so that the indexing below stays in range; together they
            // rule out lost, repeated and reordered entries.
            ASSERT_EQ(ran[w].size(), static_cast<size_t>(kPerWorker));
            for (int i = 0; i < kPerWorker; ++i) ASSERT_EQ(ran[w][i], i);
        }
    }

    ge::Scheduler* scheduler = nullptr;
    // Set when the fixture is constructed, on the thread that also runs the test body.
    const std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(SchedulerThreadsTest, FunctionsFromWorkersAllRunInOrderOnTheNextUpdate) {
    std::vector<std::vector<int>> ran(kWorkers);
    auto workers = startWorkers(ran);
    for (auto& t : workers) t.join();

    // Queuing alone must run nothing, even with all workers finished.
    for (const auto& r : ran) EXPECT_TRUE(r.empty());
    scheduler->update(1.0f / 60);
    expectAllInOrder(ran);
}

TEST_F(SchedulerThreadsTest, FunctionsQueuedWhileTheMainThreadUpdatesAreNeitherLostNorRepeated) {
    std::vector<std::vector<int>> ran(kWorkers);
    // Per-frame work queues a task that queues a follow-up, as tasks do: the
    // task runs at the end of the same update, the follow-up one update later.
    int tasks = 0, followUps = 0;
    int target = 0;
    scheduler->schedulePerFrame(
        [&](float) {
            scheduler->performFunctionInEngineThread([&] {
                ++tasks;
                scheduler->performFunctionInEngineThread([&] { ++followUps; });
            });
        },
        &target, 0, false);

    auto workers = startWorkers(ran);
    int updates = 0;
    auto total = [&] {
        size_t n = 0;
        for (const auto& r : ran) n += r.size();
        return n;
    };
    // Runs until all 4 * 250 = 1000 functions have been recorded, however many updates that takes.
    while (total() < static_cast<size_t>(kWorkers * kPerWorker)) {
        scheduler->update(1.0f / 60);
        ++updates;
        std::this_thread::yield();
    }
    for (auto& t : workers) t.join();
    // One more update would expose a function that runs a second time.
    scheduler->update(1.0f / 60);
    ++updates;

    expectAllInOrder(ran);
    EXPECT_EQ(tasks, updates);
    // The last update's follow-up is still queued: after 3 updates, 3 tasks but 2 follow-ups have
    // run.
    EXPECT_EQ(followUps, updates - 1);
}

}  // namespace
