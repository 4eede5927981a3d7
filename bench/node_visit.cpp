// Visiting a 10,000-node tree once per frame (CPU time, no GL): the static
// case, where cached matrices are reused, and the case where every node moves
// each frame and every matrix is rebuilt.
//
// Beside each visit, in the same iteration, runs a hand-written loop over
// plain arrays holding the same 10,000 2D transforms: for the moving tree it
// moves them the same way and composes each into a world matrix (its own
// local matrix from position, rotation, scale and anchor, times its parent's
// world matrix); for the static tree it reads every world matrix once. The
// counters give ns per node for both and ratio = tree / hand-written loop.
//
// Run (RelWithDebInfo, the default build type):
//   cmake -S . -B build -G Ninja -DGE_BUILD_BENCH=ON && cmake --build build --target bench_node_visit
//   build/bench/bench_node_visit --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "core/Director.h"
#include "core/Log.h"
#include "core/math/Mat4.h"
#include "scene/Node.h"

namespace {

constexpr int kGroups = 100;
constexpr int kLeavesPerGroup = 99;  // 100 groups of 1 + 99 nodes: 10,000 below the root
constexpr float kDegreesToRadians = 0.0174532924f;

struct Tree {
    ge::Node* root = nullptr;
    std::vector<ge::Node*> nodes;

    Tree() {
        root = ge::Node::create();
        root->retain();
        for (int g = 0; g < kGroups; ++g) {
            ge::Node* group = ge::Node::create();
            group->setPosition(g * 3.0f, g * 2.0f);
            group->setContentSize(ge::Size(50, 50));
            group->setAnchorPoint(ge::Vec2(0.5f, 0.5f));
            root->addChild(group, g % 3 - 1);
            nodes.push_back(group);
            for (int l = 0; l < kLeavesPerGroup; ++l) {
                ge::Node* leaf = ge::Node::create();
                leaf->setPosition(l * 1.5f, l * 0.5f);
                leaf->setRotation(static_cast<float>(l));
                leaf->setScale(1.0f + l * 0.001f);
                group->addChild(leaf, l % 5 - 2);
                nodes.push_back(leaf);
            }
        }
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
        root->visit(nullptr, ge::Mat4::IDENTITY, 0);  // first sort and matrices
    }
    ~Tree() { root->release(); }
};

// The baseline: the same transforms as plain arrays, parents before their
// children, composed as 2D affine transforms and written out as 4x4 world
// matrices. Sines and cosines are computed once, as the rotations never
// change.
struct HandWritten {
    struct Item {
        int parent;  // -1: the root (identity)
        float x, y, cos, sin, scaleX, scaleY, scaleZ, anchorX, anchorY;
        float world[7];  // a, b, c, d, tx, ty and the z scale
    };
    std::vector<Item> items;
    std::vector<ge::Mat4> worlds;

    HandWritten() {
        for (int g = 0; g < kGroups; ++g) {
            items.push_back(Item{-1, g * 3.0f, g * 2.0f, 1, 0, 1, 1, 1, 25, 25, {}});
            const int group = static_cast<int>(items.size()) - 1;
            for (int l = 0; l < kLeavesPerGroup; ++l) {
                const float radians = -static_cast<float>(l) * kDegreesToRadians;
                const float scale = 1.0f + l * 0.001f;
                items.push_back(Item{group, l * 1.5f, l * 0.5f, std::cos(radians), std::sin(radians), scale,
                                     scale, scale, 0, 0, {}});
            }
        }
        worlds.resize(items.size());
    }

    void move(float delta) {
        for (Item& item : items) item.x += delta;
    }

    void compose() {
        for (size_t i = 0; i < items.size(); ++i) {
            Item& n = items[i];
            const float ax = n.anchorX * n.scaleX, ay = n.anchorY * n.scaleY;
            const float a = n.cos * n.scaleX, b = n.sin * n.scaleX;
            const float c = -n.sin * n.scaleY, d = n.cos * n.scaleY;
            const float tx = n.x - n.cos * ax + n.sin * ay, ty = n.y - n.sin * ax - n.cos * ay;
            float* w = n.world;
            if (n.parent < 0) {
                w[0] = a; w[1] = b; w[2] = c; w[3] = d; w[4] = tx; w[5] = ty; w[6] = n.scaleZ;
            } else {
                const float* p = items[n.parent].world;
                w[0] = p[0] * a + p[2] * b;
                w[1] = p[1] * a + p[3] * b;
                w[2] = p[0] * c + p[2] * d;
                w[3] = p[1] * c + p[3] * d;
                w[4] = p[0] * tx + p[2] * ty + p[4];
                w[5] = p[1] * tx + p[3] * ty + p[5];
                w[6] = p[6] * n.scaleZ;
            }
            float* m = worlds[i].m;
            m[0] = w[0]; m[1] = w[1]; m[2] = 0; m[3] = 0;
            m[4] = w[2]; m[5] = w[3]; m[6] = 0; m[7] = 0;
            m[8] = 0;    m[9] = 0;    m[10] = w[6]; m[11] = 0;
            m[12] = w[4]; m[13] = w[5]; m[14] = 0; m[15] = 1;
        }
    }

    // Element-wise sums, so that the loop is bound by reading the matrices.
    ge::Mat4 read() const {
        ge::Mat4 sum = ge::Mat4::ZERO;
        for (const ge::Mat4& m : worlds) {
            for (int e = 0; e < 16; ++e) sum.m[e] += m.m[e];
        }
        return sum;
    }

    // Whether the arrays describe the same matrices as the tree's last visit.
    bool matches(const Tree& tree) const {
        for (size_t i = 0; i < items.size(); ++i) {
            const float* got = tree.nodes[i]->getModelViewTransform().m;
            for (int e = 0; e < 16; ++e) {
                if (std::fabs(got[e] - worlds[i].m[e]) > 1e-3f * (1.0f + std::fabs(got[e]))) return false;
            }
        }
        return true;
    }
};

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double>(end - start).count();
}

void report(benchmark::State& state, size_t nodes, double treeSeconds, double baselineSeconds) {
    const double perNode = 1e9 / static_cast<double>(state.iterations()) / static_cast<double>(nodes);
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["ns_per_node"] = treeSeconds * perNode;
    state.counters["baseline_ns_per_node"] = baselineSeconds * perNode;
    state.counters["ratio"] = treeSeconds / baselineSeconds;
}

void BM_VisitStaticTree(benchmark::State& state) {
    ge::setLogToStdout(false);
    Tree tree;
    HandWritten baseline;
    baseline.compose();
    if (!baseline.matches(tree)) {
        state.SkipWithError("the hand-written loop composes other matrices than the tree");
        return;
    }
    double treeSeconds = 0, baselineSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        tree.root->visit(nullptr, ge::Mat4::IDENTITY, 0);
        const Clock::time_point visited = Clock::now();
        benchmark::DoNotOptimize(baseline.read());
        const Clock::time_point end = Clock::now();
        state.SetIterationTime(secondsSince(start, visited));
        treeSeconds += secondsSince(start, visited);
        baselineSeconds += secondsSince(visited, end);
    }
    report(state, tree.nodes.size(), treeSeconds, baselineSeconds);
}
BENCHMARK(BM_VisitStaticTree)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_VisitMovingTree(benchmark::State& state) {
    ge::setLogToStdout(false);
    Tree tree;
    HandWritten baseline;
    baseline.compose();
    if (!baseline.matches(tree)) {
        state.SkipWithError("the hand-written loop composes other matrices than the tree");
        return;
    }
    float offset = 0.0f;
    double treeSeconds = 0, baselineSeconds = 0;
    for (auto _ : state) {
        offset = offset == 0.0f ? 1.0f : 0.0f;
        const Clock::time_point start = Clock::now();
        for (ge::Node* node : tree.nodes) node->setPositionX(node->getPositionX() + (offset - 0.5f));
        tree.root->visit(nullptr, ge::Mat4::IDENTITY, 0);
        const Clock::time_point visited = Clock::now();
        baseline.move(offset - 0.5f);
        baseline.compose();
        benchmark::DoNotOptimize(baseline.worlds.data());
        benchmark::ClobberMemory();
        const Clock::time_point end = Clock::now();
        state.SetIterationTime(secondsSince(start, visited));
        treeSeconds += secondsSince(start, visited);
        baselineSeconds += secondsSince(visited, end);
    }
    if (!baseline.matches(tree)) state.SkipWithError("the hand-written loop drifted from the tree");
    report(state, tree.nodes.size(), treeSeconds, baselineSeconds);
}
BENCHMARK(BM_VisitMovingTree)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace
