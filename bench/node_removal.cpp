// Adding and removing children in a running tree, the path every removal
// and every addition to a running parent takes (hooks, holds, the list):
// 64 leaves added to a node eight levels down a running tree, then taken off
// one by one (removeFromParent), or all at once (removeAllChildren).
//
// Beside it, in the same iteration, runs a hand-written tree of plain
// structs doing the same bookkeeping: a reference count, a parent pointer,
// a child list, a running flag and an empty enter and exit callback checked
// on each node. The counters give CPU ns per leaf for both and ratio = ours
// / hand-written.
//
// BM_EnterAndLeaveASubtree measures the enter and exit walks themselves: a
// subtree of 1 + 8 + 64 + 512 nodes added to a running node and removed, so
// that every node of it enters and leaves once; the hand-written tree walks
// the same shape, recursively, with the same bookkeeping. The counters give
// CPU ns per node.
//
// Run (RelWithDebInfo, the default build type):
//   cmake --build build --target bench_node_removal
//   build/bench/bench_node_removal --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "core/Log.h"
#include "core/Ref.h"
#include "scene/Node.h"

namespace {

constexpr int kDepth = 8;
constexpr int kLeaves = 64;

// The hand-written tree: what a removal must do at the least.
struct PlainNode {
    int references = 1;
    PlainNode* parent = nullptr;
    std::vector<PlainNode*> children;
    bool running = false;
    std::function<void()> onEnter;
    std::function<void()> onExit;

    void enter() {
        if (onEnter) onEnter();
        for (PlainNode* child : children) child->enter();
        running = true;
    }
    void exit() {
        if (onExit) onExit();
        running = false;
        for (PlainNode* child : children) child->exit();
    }
    void add(PlainNode* child) {
        ++child->references;
        children.push_back(child);
        child->parent = this;
        if (running) child->enter();
    }
    void remove(PlainNode* child) {
        if (child->running) child->exit();
        child->parent = nullptr;
        children.erase(std::find(children.begin(), children.end(), child));
        --child->references;
    }
    void removeAll() {
        for (PlainNode* child : children) {
            if (child->running) child->exit();
            child->parent = nullptr;
            --child->references;
        }
        children.clear();
    }
};

// The thread's CPU time: the machine is shared, and wall time counts others'.
double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_AddAndRemoveInARunningTree(benchmark::State& state) {
    const bool all = state.range(0) != 0;
    ge::setLogToStdout(false);

    ge::Node* root = ge::Node::create();
    root->retain();
    ge::Node* deepest = root;
    for (int level = 1; level < kDepth; ++level) {
        ge::Node* node = ge::Node::create();
        deepest->addChild(node);
        deepest = node;
    }
    root->onEnter();
    std::vector<ge::Node*> leaves;
    for (int i = 0; i < kLeaves; ++i) {
        leaves.push_back(ge::Node::create());
        leaves.back()->retain();
    }
    ge::PoolManager::getInstance()->getCurrentPool()->clear();

    std::vector<PlainNode> plainLevels(kDepth);
    for (int level = 1; level < kDepth; ++level) plainLevels[level - 1].add(&plainLevels[level]);
    plainLevels[0].enter();
    PlainNode& plainDeepest = plainLevels[kDepth - 1];
    std::vector<PlainNode> plainLeaves(kLeaves);

    double ours = 0;
    double plain = 0;
    for (auto _ : state) {
        double start = cpuSeconds();
        for (ge::Node* leaf : leaves) deepest->addChild(leaf);
        if (all) {
            deepest->removeAllChildren();
        } else {
            for (ge::Node* leaf : leaves) leaf->removeFromParent();
        }
        ours += cpuSeconds() - start;

        start = cpuSeconds();
        for (PlainNode& leaf : plainLeaves) plainDeepest.add(&leaf);
        if (all) {
            plainDeepest.removeAll();
        } else {
            for (PlainNode& leaf : plainLeaves) plainDeepest.remove(&leaf);
        }
        benchmark::DoNotOptimize(plainDeepest.children.data());
        plain += cpuSeconds() - start;
    }
    const double leavesDone = static_cast<double>(state.iterations()) * kLeaves;
    state.counters["ours_ns_per_leaf"] = ours * 1e9 / leavesDone;
    state.counters["plain_ns_per_leaf"] = plain * 1e9 / leavesDone;
    state.counters["ratio"] = ours / plain;

    root->onExit();
    for (ge::Node* leaf : leaves) leaf->release();
    root->release();
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_AddAndRemoveInARunningTree)->ArgName("all")->Arg(0)->Arg(1);

constexpr int kFanOut = 8;
constexpr int kSubtreeLevels = 4;  // 1 + 8 + 64 + 512 nodes

int buildSubtree(ge::Node* node, int level) {
    int count = 1;
    if (level + 1 == kSubtreeLevels) return count;
    for (int i = 0; i < kFanOut; ++i) {
        ge::Node* child = ge::Node::create();
        node->addChild(child);
        count += buildSubtree(child, level + 1);
    }
    return count;
}

void buildPlainSubtree(PlainNode* node, int level, std::vector<std::unique_ptr<PlainNode>>& store) {
    if (level + 1 == kSubtreeLevels) return;
    for (int i = 0; i < kFanOut; ++i) {
        store.push_back(std::make_unique<PlainNode>());
        node->add(store.back().get());
        buildPlainSubtree(store.back().get(), level + 1, store);
    }
}

void BM_EnterAndLeaveASubtree(benchmark::State& state) {
    ge::setLogToStdout(false);

    ge::Node* root = ge::Node::create();
    root->retain();
    root->onEnter();
    ge::Node* subtree = ge::Node::create();
    subtree->retain();
    const int nodes = buildSubtree(subtree, 0);
    ge::PoolManager::getInstance()->getCurrentPool()->clear();

    PlainNode plainRoot;
    plainRoot.enter();
    std::vector<std::unique_ptr<PlainNode>> plainStore;
    PlainNode plainSubtree;
    buildPlainSubtree(&plainSubtree, 0, plainStore);

    double ours = 0;
    double plain = 0;
    for (auto _ : state) {
        double start = cpuSeconds();
        root->addChild(subtree);
        subtree->removeFromParent();
        ours += cpuSeconds() - start;

        start = cpuSeconds();
        plainRoot.add(&plainSubtree);
        plainRoot.remove(&plainSubtree);
        benchmark::DoNotOptimize(plainRoot.children.data());
        plain += cpuSeconds() - start;
    }
    const double nodesDone = static_cast<double>(state.iterations()) * nodes;
    state.counters["ours_ns_per_node"] = ours * 1e9 / nodesDone;
    state.counters["plain_ns_per_node"] = plain * 1e9 / nodesDone;
    state.counters["ratio"] = ours / plain;

    root->onExit();
    subtree->release();
    root->release();
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_EnterAndLeaveASubtree);

}  // namespace
